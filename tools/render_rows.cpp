/*
 * Computes one band of an image's rows into a part file and later joins the parts into the image.
 * ComputeBand locks the part, decides from its header and size how many rows can be kept, computes
 * the rest in rounds of one row per thread, and sets the completion mark last. JoinBands checks
 * the parts against the job and BandOf's split, then copies their rows behind a header with the
 * merged statistics. Both sides depend on the same header layout and the same split, and on points
 * being reached by the same repeated additions.
 */
#include "tools/render_rows.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "compute/kernel.h"
#include "platform/bytes.h"

namespace {

struct PartHead {
    ImageHeader::Bytes header{};
    std::uint32_t first = 0, rows = 0, complete = 0;
    std::uint16_t least = 0, most = 0;
    std::uint32_t total = 0;
};

// The offsets must match those in ParseHead. The fields follow the 160 header bytes and end at 176
// + 4 = 180, which is kPartHeaderSize. Writing them one by one keeps struct padding out of the
// file.
std::vector<std::uint8_t> HeadBytes(const PartHead& h) {
    std::vector<std::uint8_t> b(kPartHeaderSize);
    std::copy(h.header.begin(), h.header.end(), b.begin());
    platform::PutU32(&b[160], h.first);
    platform::PutU32(&b[164], h.rows);
    platform::PutU32(&b[168], h.complete);
    platform::PutU16(&b[172], h.least);
    platform::PutU16(&b[174], h.most);
    platform::PutU32(&b[176], h.total);
    return b;
}

// Reads without checking, so the caller must supply kPartHeaderSize bytes and judge the values
// itself.
PartHead ParseHead(const std::uint8_t* b) {
    PartHead h;
    std::copy(b, b + ImageHeader::kSize, h.header.begin());
    h.first = platform::GetU32(&b[160]);
    h.rows = platform::GetU32(&b[164]);
    h.complete = platform::GetU32(&b[168]);
    h.least = platform::GetU16(&b[172]);
    h.most = platform::GetU16(&b[174]);
    h.total = platform::GetU32(&b[176]);
    return h;
}

// The whole of n bytes at `at` through pread or pwrite, continued after short transfers and
// signals.
template <typename Byte, typename Io>
bool TransferAll(Io io, int fd, Byte* p, std::size_t n, off_t at) {
    while (n > 0) {
        const ssize_t done = io(fd, p, n, at);
        if (done < 0 && errno == EINTR)
            continue;
        // Zero from pread means the end of the file, so a file shorter than the range asked for
        // fails the transfer.
        if (done <= 0)
            return false;
        p += done;
        n -= static_cast<std::size_t>(done);
        at += done;
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n, off_t at) {
    return TransferAll(::pwrite, fd, p, n, at);
}

bool ReadAll(int fd, std::uint8_t* p, std::size_t n, off_t at) {
    return TransferAll(::pread, fd, p, n, at);
}

// Statistics as the job keeps them, over counts in order.
struct Stats {
    bool any = false;
    std::uint16_t least = 0, most = 0;
    std::uint32_t total = 0;
    void Add(std::uint16_t v) {
        // The first value replaces the initial 0, which would otherwise remain the least. For 5,
        // 3, 9 the results are least 3, most 9 and total 17.
        least = any ? std::min(least, v) : v;
        most = std::max(most, v);
        total += v;
        any = true;
    }
};

// The counts of one row at cy, its points from minX by repeated additions, as the job's.
void CountRow(const ComputeJob& job, long double cy, std::uint16_t* out) {
    long double cx = job.minX;
    long double points[kRowPixelsMax];
    // A row wider than kRowPixelsMax goes to RowCounts in pieces. cx runs on from one piece to the
    // next, because recomputing it as minX + c * stepX could round differently and change counts.
    for (unsigned c = 0; c < job.width; c += kRowPixelsMax) {
        const unsigned n = std::min<unsigned>(kRowPixelsMax, job.width - c);
        for (unsigned i = 0; i < n; ++i) {
            points[i] = cx;
            cx = cx + job.stepX;
        }
        RowCounts(points, cy, n, job.header.limit, job.squareCutoff, out + c);
    }
}

}  // namespace

// A band ends where the next begins, so the bands cover the rows without gap or overlap. Height 10
// in 3 bands gives rows 0-2, 3-5 and 6-9. With more bands than rows some bands are empty. The
// count must not be 0, and the 64-bit product avoids overflow.
RowBand BandOf(unsigned index, unsigned count, unsigned height) {
    RowBand b;
    b.index = index;
    b.count = count;
    b.first = static_cast<unsigned>(std::uint64_t{index} * height / count);
    b.rows = static_cast<unsigned>(std::uint64_t{index + 1} * height / count) - b.first;
    return b;
}

BandOutcome ComputeBand(const ComputeJob& job, const RowBand& band, const std::string& partPath,
                        unsigned threads, const std::atomic<bool>* stop, bool replace) {
    using Status = BandOutcome::Status;
    BandOutcome out;
    // Opened without O_TRUNC, since rows from an earlier run must survive until they have been
    // examined.
    const int fd = ::open(partPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        out.osError = errno;
        return out;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The lock goes with the descriptor: a killed process leaves none.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        out.status = errno == EWOULDBLOCK ? Status::kBusy : Status::kFailed;
        out.osError = errno;
        return out;
    }
    PartHead head;
    head.header = job.header.ToBytes();
    head.first = band.first;
    head.rows = band.rows;
    const std::size_t rowBytes = 2 * std::size_t{job.width};
    struct stat st {};
    ::fstat(fd, &st);
    unsigned done = 0;
    if (st.st_size >= static_cast<off_t>(kPartHeaderSize)) {
        std::vector<std::uint8_t> b(kPartHeaderSize);
        if (!ReadAll(fd, b.data(), b.size(), 0)) {
            out.osError = errno ? errno : EIO;
            return out;
        }
        const PartHead have = ParseHead(b.data());
        const bool same =
            have.header == head.header && have.first == head.first && have.rows == head.rows;
        // With replace set, a part of another image or band falls through with done still 0, so
        // the truncation below drops its rows.
        if (!same && !replace) {
            out.status = Status::kOther;
            return out;
        }
        if (same && have.complete == 1 &&
            static_cast<std::uint64_t>(st.st_size) == kPartHeaderSize + rowBytes * band.rows) {
            out.status = Status::kComplete;
            return out;
        }
        if (same) {
            // Counts whole rows by file size. At width 100 a row takes 200 bytes, so a file of 180
            // + 1050 bytes keeps 5 rows and loses the last 50 bytes. The minimum caps a file
            // longer than its band.
            done = static_cast<unsigned>(
                std::min<std::uint64_t>((st.st_size - kPartHeaderSize) / rowBytes, band.rows));
        }
    }
    out.resumedAt = done;
    // The statistics of the rows kept, read back; a row cut short goes.
    Stats stats;
    std::vector<std::uint8_t> bytes(rowBytes);
    // The header gets its statistics only when the band is finished, so those of the kept rows
    // have to be gathered from the counts themselves.
    for (unsigned r = 0; r < done; ++r) {
        if (!ReadAll(fd, bytes.data(), rowBytes,
                     static_cast<off_t>(kPartHeaderSize + rowBytes * r))) {
            out.osError = errno ? errno : EIO;
            return out;
        }
        for (std::size_t i = 0; i < job.width; ++i)
            stats.Add(platform::GetU16(&bytes[2 * i]));
    }
    if (::ftruncate(fd, static_cast<off_t>(kPartHeaderSize + rowBytes * done)) != 0) {
        out.osError = errno;
        return out;
    }
    // The mark is cleared before new rows are written, so a run that ends early leaves a part that
    // JoinBands refuses and a later run can continue.
    head.complete = 0;
    const std::vector<std::uint8_t> start = HeadBytes(head);
    if (!WriteAll(fd, start.data(), start.size(), 0)) {
        out.osError = errno ? errno : EIO;
        return out;
    }

    // The point of the band's first row left to compute: as many additions as the whole
    // computation makes to reach it.
    long double cy = job.maxY;
    for (unsigned r = 0; r < band.first + done; ++r)
        cy = cy + job.stepY;
    const unsigned lanes = std::max(1u, threads);
    std::vector<std::uint16_t> counts(std::size_t{lanes} * job.width);
    std::vector<std::uint8_t> block(rowBytes * lanes);
    for (unsigned r = done; r < band.rows;) {
        // Checked between rounds only: rows under way are finished and written first, so a stop
        // leaves whole rows behind.
        if (stop && stop->load()) {
            out.status = Status::kStopped;
            return out;
        }
        const unsigned n = std::min(lanes, band.rows - r);
        std::vector<long double> ys(n);
        // The row points are made here in order, because each depends on the one before; the
        // threads then need nothing from each other.
        for (unsigned k = 0; k < n; ++k) {
            ys[k] = cy;
            cy = cy + job.stepY;
        }
        std::vector<std::thread> pool;
        // Rows 1 to n-1 get threads and the calling thread takes row 0. Each fills its own stretch
        // of counts, so no lock is needed, but all must be joined before counts is read.
        for (unsigned k = 1; k < n; ++k)
            pool.emplace_back(
                [&, k] { CountRow(job, ys[k], &counts[std::size_t{k} * job.width]); });
        CountRow(job, ys[0], counts.data());
        for (auto& t : pool)
            t.join();
        for (std::size_t i = 0; i < std::size_t{n} * job.width; ++i) {
            stats.Add(counts[i]);
            platform::PutU16(&block[2 * i], counts[i]);
        }
        if (!WriteAll(fd, block.data(), rowBytes * n,
                      static_cast<off_t>(kPartHeaderSize + rowBytes * r))) {
            out.osError = errno ? errno : EIO;
            return out;
        }
        r += n;
    }
    head.complete = 1;
    head.least = stats.least;
    head.most = stats.most;
    head.total = stats.total;
    const std::vector<std::uint8_t> end = HeadBytes(head);
    // The order matters: the rows are synced before the mark is written, so that a crash does not
    // leave a header claiming rows that never reached the disk.
    if (::fsync(fd) != 0 || !WriteAll(fd, end.data(), end.size(), 0) || ::fsync(fd) != 0) {
        out.osError = errno ? errno : EIO;
        return out;
    }
    out.status = Status::kComputed;
    return out;
}

JoinOutcome JoinBands(const ComputeJob& job, unsigned count,
                      const std::function<std::string(unsigned)>& partPath,
                      const std::string& imagePath) {
    JoinOutcome out;
    const std::size_t rowBytes = 2 * std::size_t{job.width};
    const ImageHeader::Bytes expected = job.header.ToBytes();
    // Every part whole and of this image first; the statistics as the one-pixel job keeps them.
    Stats stats;
    std::vector<PartHead> heads;
    for (unsigned i = 0; i < count; ++i) {
        const RowBand band = BandOf(i, count, job.height);
        const std::string path = partPath(i);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::vector<std::uint8_t> b(kPartHeaderSize);
        const bool read = f && std::fread(b.data(), 1, b.size(), f) == b.size();
        struct stat st {};
        const bool sized = f && ::fstat(::fileno(f), &st) == 0;
        if (f)
            std::fclose(f);
        if (!read || !sized) {
            out.problem = path + ": " + (f ? "cut short" : "missing") + ": compute its band first";
            return out;
        }
        const PartHead h = ParseHead(b.data());
        // Parts made with another number of bands fail here too: at height 10, band 1 of 2 starts
        // at row 5, but band 1 of 3 starts at row 3.
        if (h.header != expected || h.first != band.first || h.rows != band.rows) {
            out.problem = path + ": holds another image or band than this one";
            return out;
        }
        if (h.complete != 1 ||
            static_cast<std::uint64_t>(st.st_size) != kPartHeaderSize + rowBytes * band.rows) {
            out.problem = path + ": incomplete: compute its band again to continue it";
            return out;
        }
        // An empty band's header holds zeros as statistics; merging them would wrongly pull the
        // image's least count down to 0.
        if (band.rows > 0) {
            Stats part;
            part.any = true;
            part.least = h.least;
            part.most = h.most;
            stats.least = stats.any ? std::min(stats.least, part.least) : part.least;
            stats.most = std::max(stats.most, part.most);
            stats.total += h.total;
            stats.any = true;
        }
    }
    ImageHeader header = job.header;
    header.minCount = stats.least;
    header.maxCount = stats.most;
    header.totalCount = stats.total;

    // Written beside the image and renamed at the end, so a failed join leaves an existing image
    // as it was.
    const std::string temp = imagePath + ".join";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        out.osError = errno;
        out.problem = temp + ": cannot be created";
        return out;
    }
    const ImageHeader::Bytes hb = header.ToBytes();
    bool ok = WriteAll(fd, hb.data(), hb.size(), 0);
    // The output offset runs on across the parts, while from restarts behind each part's own
    // header, so the rows follow one another directly after a single image header.
    off_t at = ImageHeader::kSize;
    std::vector<std::uint8_t> buffer(1 << 20);
    for (unsigned i = 0; ok && i < count; ++i) {
        const int in = ::open(partPath(i).c_str(), O_RDONLY | O_CLOEXEC);
        ok = in >= 0;
        std::uint64_t left = rowBytes * BandOf(i, count, job.height).rows;
        off_t from = kPartHeaderSize;
        while (ok && left > 0) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
            ok = ReadAll(in, buffer.data(), n, from) && WriteAll(fd, buffer.data(), n, at);
            from += static_cast<off_t>(n);
            at += static_cast<off_t>(n);
            left -= n;
        }
        if (in >= 0)
            ::close(in);
    }
    // Synced before the rename, so that the image's name is not given to data still waiting to be
    // written.
    if (ok)
        ok = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (ok && std::rename(temp.c_str(), imagePath.c_str()) != 0)
        ok = false;
    if (!ok) {
        out.osError = errno ? errno : error;
        out.problem = imagePath + ": cannot be written";
        ::unlink(temp.c_str());
        return out;
    }
    out.ok = true;
    return out;
}
