#include "compute/job.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "compute/ahead.h"
#include "compute/count_stats.h"
#include "compute/kernel.h"
#include "compute/mp_kernel.h"
#include "image/paths.h"
#include "platform/bytes.h"

using platform::GetExtended;
using platform::GetU16;
using platform::PutExtended;
using platform::PutU16;

ComputeJob::Bytes ComputeJob::ToBytes() const {
    Bytes b{};
    PutU16(&b[0], background);
    PutU16(&b[2], reserved);
    PutU16(&b[4], squareCutoff);
    PutU16(&b[6], active);
    PutU16(&b[8], zoomOut);
    PutExtended(&b[10], minX);
    PutExtended(&b[20], minY);
    PutExtended(&b[30], maxX);
    PutExtended(&b[40], maxY);
    PutU16(&b[50], width);
    PutU16(&b[52], height);
    PutU16(&b[54], row);
    PutU16(&b[56], column);
    PutExtended(&b[58], cx);
    PutExtended(&b[68], cy);
    PutExtended(&b[78], stepX);
    PutExtended(&b[88], stepY);
    ImageHeader::Bytes h = header.ToBytes();
    std::copy(h.begin(), h.end(), b.begin() + 98);
    return b;
}

ComputeJob ComputeJob::FromBytes(const std::uint8_t* b) {
    ComputeJob j;
    j.background = GetU16(&b[0]);
    j.reserved = GetU16(&b[2]);
    j.squareCutoff = GetU16(&b[4]);
    j.active = GetU16(&b[6]);
    j.zoomOut = GetU16(&b[8]);
    j.minX = GetExtended(&b[10]);
    j.minY = GetExtended(&b[20]);
    j.maxX = GetExtended(&b[30]);
    j.maxY = GetExtended(&b[40]);
    j.width = GetU16(&b[50]);
    j.height = GetU16(&b[52]);
    j.row = GetU16(&b[54]);
    j.column = GetU16(&b[56]);
    j.cx = GetExtended(&b[58]);
    j.cy = GetExtended(&b[68]);
    j.stepX = GetExtended(&b[78]);
    j.stepY = GetExtended(&b[88]);
    j.header = ImageHeader::FromBytes(&b[98]);
    return j;
}

CComputation::CComputation() : m_host(m_quiet) {}

CComputation::CComputation(JobHost& host) : m_host(host) {}

CComputation::~CComputation() {
    m_kernel->Stop();
    DropContextSpace();
}

void CComputation::SetComputeAhead(CComputeAhead* ahead) {
    m_kernel->Stop();
    m_ahead = ahead;
    m_aheadKernel.reset(ahead ? new AheadKernel(*ahead) : nullptr);
    ChooseKernel();
    if (m_job.active)
        m_kernel->Begin(m_job, &m_mirror);
}

void CComputation::ChooseKernel() {
    m_kernel = m_deep ? m_deep.get() : m_aheadKernel ? m_aheadKernel.get() : &m_extended;
}

bool CComputation::MakeDeepKernel(const FullCoordinates& corners) {
    const unsigned threads = m_ahead ? std::max(1u, m_ahead->Workers()) : 1u;
    m_deep = MultiPrecisionKernel::Create(corners, m_job, threads, &m_deepProblem);
    return m_deep != nullptr;
}

int CComputation::Start(const ComputeJob& job, std::string_view imagePath,
                        const FullCoordinates* deep, CImageLock claim) {
    m_kernel->Stop();
    m_job = job;
    m_job.active = 0;
    m_job.reserved = deep ? ComputeJob::kDeepJob : 0;
    m_startProblem = StartProblem::kCannotCreate;
    m_startError = 0;
    m_deepProblem.clear();
    m_deep.reset();
    m_coordinates.reset();
    ChooseKernel();
    if (m_job.width < 1 || m_job.width > CImageFile::kMaxWidth || m_job.height < 1 ||
        m_job.height > CImageFile::kMaxHeight)
        return 0;
    // Resized, not cleared: what a narrow image's context stores past the counts so far is what
    // the buffer held before, as it always was.
    m_cbuff.resize(BlockElements(m_job.width), 0);
    m_jobimage.Close();
    m_jobimage.SetPath(imagePath);
    if (!TakeLock(m_jobimage.Path(), std::move(claim), true))
        return 0;
    m_startProblem = StartProblem::kCannotCreate;
    m_savedRow.reset();
    if (deep && !MakeDeepKernel(*deep)) {
        m_startProblem = StartProblem::kDeep;
        Finish();
        return 0;
    }
    RemoveStaleTemporaries();
    // The corners go beside the image before its header, so that no deep image is ever without
    // them; an earlier image's corners go before this one could be taken for it. Both after the
    // room for the context, so that a full disk changes nothing.
    bool wroteCorners = false;
    auto corners = [&](int* osError) {
        if (!deep)
            return RemoveCoordinatesOf(m_jobimage.Path(), osError);
        wroteCorners = WriteCoordinatesOf(m_jobimage.Path(), *deep, osError);
        return wroteCorners;
    };
    bool ready = ReserveContextSpace(&m_startError);
    if (ready && m_lock.Created() && m_lock.Empty()) {
        ready = corners(&m_startError) && m_jobimage.Create(m_job.header, &m_startError);
    } else if (ready) {
        // An image there already (one a stopped job of this computation left under the lock it
        // kept, too) is replaced by a new file (the lock's own) rather than written into; it
        // takes the image's place only with its header, so that a start that fails keeps the
        // image that was there.
        const ImageHeader::Bytes header = m_job.header.ToBytes();
        const CImageLock::Result renewed = m_lock.Renew([&](platform::File& file, int* osError) {
            try {
                file.Write(header.data(), header.size());
            } catch (const platform::FileException& e) {
                *osError = e.OsError();
                return false;
            }
            return corners(osError);
        });
        if (renewed == CImageLock::Result::kBusy)
            m_startProblem = StartProblem::kBusy;
        m_startError = m_lock.OsError();
        ready = renewed == CImageLock::Result::kLocked && m_jobimage.OpenForUpdate();
    }
    if (ready && !m_lock.Covers(m_jobimage)) {
        m_startError = EBUSY;
        ready = false;
    }
    if (!ready) {
        // Corners without their image would only mislead.
        if (wroteCorners)
            RemoveCoordinatesOf(m_jobimage.Path(), nullptr);
        const std::string path = m_jobimage.Path();
        m_jobimage.Close();
        m_jobimage.SetPath(path);
        m_deep.reset();
        ChooseKernel();
        Finish();
        return 0;
    }
    if (deep)
        m_coordinates = *deep;
    ChooseKernel();
    m_startProblem = StartProblem::kNone;
    Run();
    return 1;
}

void CComputation::Abandon() {
    m_kernel->Stop();
    m_job.active = 0;
    m_jobimage.Close();
    Finish();
}

bool CComputation::HoldsLockOf(std::string_view imagePath) const {
    return m_lock.Held() && EqualsIgnoringCase(m_lock.Path(), imagePath);
}

bool CComputation::TakeLock(std::string_view imagePath, CImageLock claim, bool create) {
    // The running job keeps its own image.
    if (m_job.active) {
        m_startProblem = StartProblem::kCannotCreate;
        m_startError = EBUSY;
        return false;
    }
    const bool kept = HoldsLockOf(imagePath);
    const bool given = claim.Held() && EqualsIgnoringCase(claim.Path(), imagePath);
    if (!kept || given) {
        // The room reserved for another image's context goes with that image's lock.
        DropContextSpace();
        m_lock = CImageLock{};
        m_lock = given ? std::move(claim) : CImageLock::Claim(imagePath, create);
    }
    const CImageLock::Result r = m_lock.Status();
    m_startProblem = r == CImageLock::Result::kBusy     ? StartProblem::kBusy
                     : r == CImageLock::Result::kLocked ? StartProblem::kNone
                                                        : StartProblem::kCannotCreate;
    m_startError = m_lock.OsError();
    return r == CImageLock::Result::kLocked;
}

void CComputation::Run() {
    m_job.active = 1;
    // The first checkpoint comes early, so that a computation killed in its first minute loses
    // only its first seconds; the configured interval follows.
    constexpr std::chrono::milliseconds kFirstCheckpoint{3000};
    m_nextCheckpoint =
        std::chrono::steady_clock::now() + std::min(kFirstCheckpoint, m_checkpointEvery);
    m_kernel->Stop();  // the workers read which rows are copied
    // A deep job's pixels are not the 80-bit sums the mirror compares.
    if (m_deep)
        m_mirror.Clear();
    else
        m_mirror.Begin(m_job);
    m_columnX.resize(m_job.width);
    long double cx = m_job.minX;
    for (auto& x : m_columnX) {
        x = cx;
        cx = cx + m_job.stepX;
    }
    m_kernel->Begin(m_job, &m_mirror);
}

JobProgress CComputation::Progress() const {
    JobProgress p;
    p.name = m_job.header.Name();
    p.row = m_job.row;
    p.height = m_job.height;
    p.background = m_job.background == 1;
    p.deep = m_coordinates.has_value();
    return p;
}

void CComputation::NoteProgress() {
    m_report.progress.push_back(Progress());
    m_host.Progressed(m_report.progress.back());
}

StepReport CComputation::TakeReport() {
    return std::exchange(m_report, StepReport{});
}

void CComputation::WriteRows(unsigned firstRow, unsigned rows) {
    const unsigned w = m_job.width;
    const std::size_t n = std::size_t{w} * rows;
    // The view reads the same file and may leave the position anywhere: write at the block's own
    // offset.
    m_jobimage.Seek(static_cast<std::int64_t>(ImageHeader::kSize + std::size_t{2} * w * firstRow),
                    platform::File::begin);
    // The file's counts are little-endian, as the buffer's already are on such a host.
    if constexpr (std::endian::native == std::endian::little) {
        m_jobimage.Write(m_cbuff.data(), 2 * n);
    } else {
        std::vector<std::uint8_t> bytes(2 * n);
        for (std::size_t i = 0; i < n; ++i)
            PutU16(&bytes[2 * i], m_cbuff[i]);
        m_jobimage.Write(bytes.data(), bytes.size());
    }
}

bool CComputation::WritePendingBlocks() {
    if (m_pending.empty())
        return true;
    const unsigned w = m_job.width;
    const unsigned firstRow = m_pending.front().firstRow;
    bool written = false;
    try {
        m_jobimage.Seek(
            static_cast<std::int64_t>(ImageHeader::kSize + std::size_t{2} * w * firstRow),
            platform::File::begin);
        if constexpr (std::endian::native == std::endian::little) {
            m_jobimage.Write(m_pendingCounts.data(), 2 * m_pendingCounts.size());
        } else {
            std::vector<std::uint8_t> bytes(2 * m_pendingCounts.size());
            for (std::size_t i = 0; i < m_pendingCounts.size(); ++i)
                PutU16(&bytes[2 * i], m_pendingCounts[i]);
            m_jobimage.Write(bytes.data(), bytes.size());
        }
        written = true;
    } catch (const platform::FileException&) {
        // One by one below, to find the block the job stops at.
    }
    std::vector<PendingBlock> pending;
    pending.swap(m_pending);
    std::vector<std::uint16_t> counts;
    counts.swap(m_pendingCounts);
    std::size_t at = 0;
    for (PendingBlock& b : pending) {
        if (b.progress) {
            m_report.progress.push_back(*b.progress);
            m_host.Progressed(m_report.progress.back());
        }
        const std::size_t n = std::size_t{w} * b.rows;
        if (!written) {
            // The block buffer as it was when this block ended, as WriteRows writes it.
            std::copy(counts.begin() + at, counts.begin() + at + n, m_cbuff.begin());
            try {
                WriteRows(b.firstRow, b.rows);
            } catch (const platform::FileException& e) {
                m_job = b.before;
                m_report.writeFailed = true;
                m_report.writeError = e.OsError();
                m_report.writePath = e.Path();
                m_report.end = EndJob();
                m_host.BlockWriteFailed(e, m_report.end);
                m_pendingCounts.swap(counts);
                m_pendingCounts.clear();
                return false;
            }
        }
        at += n;
        m_report.blocks.emplace_back(b.firstRow, b.rows);
        m_host.BlocksWritten(b.firstRow, b.rows);
    }
    // The buffers stay for the next blocks.
    pending.clear();
    m_pending.swap(pending);
    counts.clear();
    m_pendingCounts.swap(counts);
    return true;
}

std::uint16_t CComputation::ComputeNextPixel() {
    const ComputeJob& j = m_job;
    // A pixel that completes a block writes it. Should that fail, the job goes back to just
    // before this pixel, so that what is saved is consistent and resuming repeats the write.
    // Only those pixels copy the job: the others are the hot path of cheap images.
    const bool writesBlock =
        j.column + 1u == j.width && ((j.row + 1u) % 8 == 0 || j.row + 1u == j.height);
    if (!writesBlock)
        return NextPixel(nullptr);
    const ComputeJob before = j;
    return NextPixel(&before);
}

std::uint16_t CComputation::NextPixel(const ComputeJob* before) {
    ComputeJob& j = m_job;
    std::uint16_t count;
    if (const std::uint16_t* mirrored = m_mirror.Copy(j.row))
        count = mirrored[j.column];
    else
        count = m_kernel->Count(j);
    m_cbuff[(j.row % 8u) * j.width + j.column] = count;
    // Within Advance a block is kept back, with its title, unless it is the image's last; that
    // one, or one outside Advance, goes after those kept back, and so does its title.
    const bool keep = before && m_keepBlocks && j.row + 1u != j.height;
    if (before && !keep && !WritePendingBlocks())
        return count;

    const bool first = j.row == 0 && j.column == 0;
    if (count < j.header.minCount || first)
        j.header.minCount = count;
    if (count > j.header.maxCount)
        j.header.maxCount = count;
    j.header.totalCount += count;

    std::optional<JobProgress> blockProgress;
    if (first || (j.row % 8u == 7 && j.column + 1u == j.width)) {
        if (keep && !first)
            blockProgress = Progress();
        else
            NoteProgress();
    }

    j.cx = j.cx + j.stepX;
    ++j.column;
    if (j.column != j.width)
        return count;

    j.cx = j.minX;
    j.column = 0;
    j.cy = j.cy + j.stepY;
    ++j.row;
    m_mirror.RowDone(j.row - 1u, &m_cbuff[((j.row - 1u) % 8u) * j.width]);
    m_kernel->RowDone(j.row - 1u);
    if (before) {
        // The block of the row just finished: 8 rows, or the image's last few.
        const unsigned firstRow = before->row - before->row % 8u;
        const unsigned rows = j.row - firstRow;
        if (keep) {
            m_pending.push_back(PendingBlock{*before, firstRow, rows, std::move(blockProgress)});
            const std::size_t n = std::size_t{j.width} * rows;
            m_pendingCounts.insert(m_pendingCounts.end(), m_cbuff.begin(), m_cbuff.begin() + n);
            // A few hundred kilobytes at a time: the large write's gain, in little memory.
            constexpr std::size_t kPendingCounts = 96 * 1024;
            if (m_pendingCounts.size() >= kPendingCounts)
                WritePendingBlocks();
            return count;
        }
        try {
            WriteRows(firstRow, rows);
        } catch (const platform::FileException& e) {
            m_job = *before;
            m_report.writeFailed = true;
            m_report.writeError = e.OsError();
            m_report.writePath = e.Path();
            m_report.end = EndJob();
            m_host.BlockWriteFailed(e, m_report.end);
            return count;
        }
        m_report.blocks.emplace_back(firstRow, rows);
        m_host.BlocksWritten(firstRow, rows);
    }
    if (j.row == j.height) {
        m_report.finished = true;
        m_report.end = EndJob();
        m_host.Completed(m_report.end);
    }
    return count;
}

unsigned CComputation::PlainRun() const {
    const ComputeJob& j = m_job;
    if ((j.row == 0 && j.column == 0) || j.column + 1u >= j.width || j.column >= m_columnX.size() ||
        !SameBits(j.cx, m_columnX[j.column]))
        return 0;
    const unsigned rowEnd = j.width - 1u;  // the last pixel ends the row: one by one
    if (m_mirror.Copy(j.row))
        return rowEnd - j.column;
    return m_kernel->RunLength(j, rowEnd);
}

unsigned CComputation::PlainPixels(unsigned run) {
    ComputeJob& j = m_job;
    std::uint16_t* counts = &m_cbuff[(j.row % 8u) * j.width + j.column];
    if (const std::uint16_t* mirrored = m_mirror.Copy(j.row)) {
        std::copy(mirrored + j.column, mirrored + j.column + run, counts);
    } else {
        m_kernel->RunCounts(j, m_columnX.data(), run, counts);
    }
    // Never the image's first pixel, so the minimum is a plain minimum.
    CountStats stats{j.header.minCount, j.header.maxCount, 0};
    AddCountStats(counts, run, stats);
    j.header.minCount = stats.lo;
    j.header.maxCount = stats.hi;
    // The total wraps as the pixels one by one wrap it.
    j.header.totalCount += static_cast<decltype(j.header.totalCount)>(stats.total);
    j.column = static_cast<std::uint16_t>(j.column + run);
    j.cx = m_columnX[j.column];
    return static_cast<unsigned>(stats.total) + 16u * run;
}

StepReport CComputation::Advance(std::chrono::nanoseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // The blocks this call finishes are written together before it returns; should anything
    // throw, they are still written before the job is left.
    struct KeepBlocks {
        CComputation& c;
        explicit KeepBlocks(CComputation& comp) : c(comp) { c.m_keepBlocks = true; }
        ~KeepBlocks() {
            c.m_keepBlocks = false;
            try {
                c.WritePendingBlocks();
            } catch (...) {
            }
        }
    } keepBlocks(*this);
    unsigned n = 0;
    // The clock is read after a pixel that may have been slow, or after a run of cheap ones, so
    // that cheap pixels do not pay for it.
    constexpr unsigned kWorkBetweenClocks = 2048;  // iterations, about 15 microseconds
    unsigned work = 0;
    while (m_job.active) {
        // Rather than compute a count a worker is computing now, wait for it within the budget;
        // at the deadline the job computes it itself, so every call makes progress.
        m_kernel->WaitWhileComputing(m_job.row, m_job.column, deadline);
        if (const unsigned run = PlainRun()) {
            work += PlainPixels(run);
            n += run;
        } else {
            work += ComputeNextPixel() + 16u;
            ++n;
        }
        if (work >= kWorkBetweenClocks) {
            work = 0;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
        }
    }
    m_keepBlocks = false;
    WritePendingBlocks();
    if (m_job.active && CheckpointsOn() && std::chrono::steady_clock::now() >= m_nextCheckpoint) {
        EndReport saved = Checkpoint();
        if (!saved.contextWritten) {
            m_report.checkpointFailed = saved;
            m_host.CheckpointFailed(saved);
        }
    }
    m_report.pixels += n;
    return TakeReport();
}

std::string CComputation::ContextPath() const {
    return MakePath(m_jobimage.Drive(), m_jobimage.Directory(), m_job.header.Name(), theContextExt);
}
