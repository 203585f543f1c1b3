// Stopping, completing, resuming and cancelling a computation: the file work.
//
// Room first: a computation reserves, when it starts, a temporary file of a context's size beside
// its image. Saving the context writes into that room and renames it over the context file, so a
// save never needs new space and a crash at any moment leaves the previous context whole. After a
// rename while the job goes on, new room is reserved (the old context's blocks have just been
// freed); should that fail, the context file itself is the room: it is overwritten in place.
//
// A directory that takes no new file (read-only) cannot hold the context: it is saved instead
// below the user's state directory, in a folder that mirrors the image directory's host path, and
// resuming looks there too. Whichever of the two is newer is the one continued.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "compute/ahead.h"
#include "compute/job.h"
#include "compute/kernel.h"
#include "compute/mp_kernel.h"
#include "compute/setup.h"
#include "image/paths.h"
#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "platform/format.h"
#include "platform/xdg.h"

namespace {
static_assert(ContextSize(1) == 20738 && ContextSize(CImageFile::kNarrowWidth) == 20738);
static_assert(ContextSize(1281) == 258 + 16 * 1281);
constexpr const char* kContextTempExt = "$CT";

std::string TemporarySuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::string suffix = "~";
    for (int i = 0; i < 6; ++i)
        suffix += kChars[random() % (sizeof kChars - 1)];
    return suffix;
}

std::string NewTemporaryPath(const CImageFile& image, const std::string& name) {
    return MakePath(image.Drive(), image.Directory(), name + TemporarySuffix(), kContextTempExt);
}

// Host directory below the state directory for the contexts of an image directory; empty when
// the image directory has no host path.
std::string StateContextHostDir(std::string_view drive, std::string_view dir) {
    const auto beside = platform::HostPathOf(MakePath(drive, dir, "X", theContextExt));
    if (!beside || beside->empty() || beside->front() != '/')
        return {};
    return platform::XdgStateHome() + "/zelto/contexts" + beside->substr(0, beside->rfind('/'));
}

// DOS path of an image's context below the state directory; empty when there is none to have.
std::string StateContextPath(std::string_view drive, std::string_view dir, std::string_view name) {
    const std::string hostDir = StateContextHostDir(drive, dir);
    if (hostDir.empty() || !IsPlainBaseName(name))
        return {};
    return platform::DosPathOf(hostDir + "/" + std::string(name) + "." + theContextExt);
}

// The errors of a directory that takes no new file or rename.
bool DirectoryRefusesWrites(int osError) {
    return osError == EROFS || osError == EACCES || osError == EPERM;
}

// When a file was last written; 0 when it cannot be told.
std::int64_t ModifiedNanoseconds(const std::string& dosPath) {
    const auto host = platform::HostPathOf(dosPath);
    struct stat st {};
    if (!host || ::stat(host->c_str(), &st) != 0)
        return 0;
    return std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

void RemoveIfThere(const std::string& dosPath) {
    if (dosPath.empty())
        return;
    try {
        platform::File::Remove(dosPath);
    } catch (const platform::FileException&) {
    }
}

std::vector<std::uint8_t> ContextBytes(const ComputeJob& job, const CountBuffer& buffer) {
    std::vector<std::uint8_t> bytes(ContextSize(job.width));
    ComputeJob stopped = job;
    stopped.active = 0;
    ComputeJob::Bytes record = stopped.ToBytes();
    std::copy(record.begin(), record.end(), bytes.begin());
    for (std::size_t i = 0; i < BlockElements(job.width); ++i)
        platform::PutU16(&bytes[ComputeJob::kSize + 2 * i], buffer[i]);
    return bytes;
}

}  // namespace

bool CComputation::WriteHeader(EndReport& report) {
    try {
        ImageHeader::Bytes bytes = m_job.header.ToBytes();
        m_jobimage.Seek(0, platform::File::begin);
        m_jobimage.Write(bytes.data(), bytes.size());
        report.headerWritten = true;
    } catch (const platform::FileException& e) {
        report.headerError = e.OsError();
    }
    return report.headerWritten;
}

EndReport CComputation::EndJob() {
    EndReport report;
    if (!m_job.active)
        return report;
    m_job.active = 0;
    m_kernel->Stop();
    WriteHeader(report);
    report.contextPath = ContextPath();
    if (m_job.row == m_job.height) {
        report.kind = EndReport::Kind::Completed;
        // Without its final header the image lacks its statistics: a context file from an earlier
        // stop is kept, so the image can still be computed again from there.
        if (report.headerWritten && IsPlainBaseName(m_job.header.Name())) {
            // Most images never had a context file.
            RemoveIfThere(report.contextPath);
            RemoveIfThere(
                StateContextPath(m_jobimage.Drive(), m_jobimage.Directory(), m_job.header.Name()));
        }
        Finish();
        return report;
    }
    report.kind = EndReport::Kind::Stopped;
    m_jobimage.Close();
    report.contextWritten = WriteContext(report, false);
    if (report.contextWritten) {
        Finish();
    } else if (m_savedRow) {
        // The job stays claimed: the window may take it up again (Continue) to save it later.
        report.earlierContext = true;
        report.earlierRow = *m_savedRow;
        if (!m_savedPath.empty())
            report.contextPath = m_savedPath;
    }
    return report;
}

void CComputation::Finish() {
    DropContextSpace();
    {
        // The job's lock ends with it.
        const CImageLock ended = std::move(m_lock);
    }
    m_savedRow.reset();
    m_savedPath.clear();
}

int CComputation::Continue() {
    if (m_job.active)
        return 1;
    if (!IsPlainBaseName(m_job.header.Name()) || m_job.row >= m_job.height)
        return 0;
    m_jobimage.Close();
    m_jobimage.SetPath(
        MakePath(m_jobimage.Drive(), m_jobimage.Directory(), m_job.header.Name(), theImageExt));
    if (!TakeLock(m_jobimage.Path(), {}, false))
        return 0;
    if (!m_jobimage.OpenForUpdate() || !m_lock.Covers(m_jobimage)) {
        m_jobimage.Close();
        return 0;
    }
    int error = 0;
    ReserveContextSpace(&error);  // may fail on a full disk: the context file is the room then
    Run();
    return 1;
}

EndReport CComputation::Checkpoint() {
    EndReport report;
    if (!m_job.active)
        return report;
    m_nextCheckpoint = std::chrono::steady_clock::now() + m_checkpointEvery;
    report.kind = EndReport::Kind::Stopped;
    report.contextPath = ContextPath();
    // The rows must be on the disk before a context file counts on them.
    if (WriteHeader(report)) {
        try {
            m_jobimage.Flush();
        } catch (const platform::FileException& e) {
            report.headerError = e.OsError();
            return report;
        }
        report.contextWritten = WriteContext(report, true);
    }
    return report;
}

bool CComputation::ReserveContextSpace(int* osError) {
    if (m_spare.IsOpen())
        return true;
    const std::string name = m_job.header.Name();
    if (!IsPlainBaseName(name)) {
        *osError = EINVAL;
        return false;
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::string path = NewTemporaryPath(m_jobimage, name);
        if (!m_spare.Open(path, platform::File::modeReadWrite | platform::File::modeCreateNew,
                          osError)) {
            if (*osError == EEXIST)
                continue;
            return false;
        }
        try {
            m_spare.Allocate(ContextSize(m_job.width));
            return true;
        } catch (const platform::FileException& e) {
            *osError = e.OsError();
            DropContextSpace();
            return false;
        }
    }
    return false;
}

void CComputation::DropContextSpace() {
    if (!m_spare.IsOpen())
        return;
    const std::string path = m_spare.FilePath();
    m_spare.Abort();
    try {
        platform::File::Remove(path);
    } catch (const platform::FileException&) {
    }
}

void CComputation::RemoveStaleTemporaries() {
    // Under the image's lock every temporary of its contexts (NAME~XXXXXX.$CT) and every new file
    // meant to replace it (NAME~XXXXXX.$IM) is one a dead process left.
    const std::string name = m_job.header.Name();
    if (!IsPlainBaseName(name))
        return;
    for (const char* ext : {kContextTempExt, CImageLock::kReplacementExt}) {
        const std::string pattern =
            MakePath(m_jobimage.Drive(), m_jobimage.Directory(), name + "~*", ext);
        for (const std::string& found : platform::FindFiles(pattern)) {
            try {
                platform::File::Remove(MakePath(m_jobimage.Drive(), m_jobimage.Directory(),
                                                SplitPath(found).base, ext));
            } catch (const platform::FileException&) {
            }
        }
    }
}

bool CComputation::WriteContext(EndReport& report, bool goingOn) {
    // The name comes from a set-up or a context file; it may only name a file in this directory.
    if (!IsPlainBaseName(m_job.header.Name())) {
        report.contextError = EINVAL;
        return false;
    }
    const std::vector<std::uint8_t> bytes = ContextBytes(m_job, m_cbuff);
    if (WriteContextBeside(report, bytes, goingOn)) {
        // A copy saved elsewhere while the directory was read-only is older now.
        if (!m_savedPath.empty())
            RemoveIfThere(m_savedPath);
        m_savedPath.clear();
        return true;
    }
    return DirectoryRefusesWrites(report.contextError) && WriteContextElsewhere(report, bytes);
}

bool CComputation::WriteContextElsewhere(EndReport& report,
                                         const std::vector<std::uint8_t>& bytes) {
    const std::string name = m_job.header.Name();
    const std::string path = StateContextPath(m_jobimage.Drive(), m_jobimage.Directory(), name);
    const std::string hostDir = StateContextHostDir(m_jobimage.Drive(), m_jobimage.Directory());
    if (path.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(hostDir, ec);
    // Written whole under a temporary name and renamed, as beside the image.
    const std::string stem = path.substr(0, path.size() - theContextExt.size() - 1);
    platform::File file;
    std::string temp;
    int error = 0;
    for (int attempt = 0; attempt < 20 && !file.IsOpen(); ++attempt) {
        temp = stem + TemporarySuffix() + "." + kContextTempExt;
        if (!file.Open(temp, platform::File::modeWrite | platform::File::modeCreateNew, &error) &&
            error != EEXIST)
            return false;
    }
    if (!file.IsOpen())
        return false;
    try {
        file.Write(bytes.data(), bytes.size());
        file.Flush();
        file.Close();
        platform::File::Replace(temp, path);
    } catch (const platform::FileException&) {
        file.Abort();
        RemoveIfThere(temp);
        return false;
    }
    report.contextPath = path;
    report.contextElsewhere = true;
    m_savedRow = m_job.row;
    m_savedPath = path;
    return true;
}

bool CComputation::WriteContextBeside(EndReport& report, const std::vector<std::uint8_t>& bytes,
                                      bool goingOn) {
    int error = 0;
    if (ReserveContextSpace(&error)) {
        // Written into the reserved room and renamed over the context file: the old one stays
        // whole until the new one is complete on the disk.
        const std::string temp = m_spare.FilePath();
        try {
            m_spare.Seek(0, platform::File::begin);
            m_spare.Write(bytes.data(), bytes.size());
            m_spare.Flush();
            m_spare.Close();
            platform::File::Replace(temp, report.contextPath);
        } catch (const platform::FileException& e) {
            report.contextError = e.OsError();
            m_spare.Abort();
            try {
                platform::File::Remove(temp);
            } catch (const platform::FileException&) {
            }
            return false;
        }
        m_savedRow = m_job.row;
        if (goingOn)
            ReserveContextSpace(&error);  // a full disk leaves the context file as the room
        return true;
    }
    // No room beside it: the context file this computation saved before is overwritten in place.
    platform::File file;
    report.contextError = error;
    if (!m_savedRow || !file.Open(report.contextPath, platform::File::modeReadWrite))
        return false;
    try {
        if (file.GetLength() != ContextSize(m_job.width)) {
            report.contextError = ENOSPC;
            return false;
        }
        file.Write(bytes.data(), bytes.size());
        file.Flush();
        file.Close();
    } catch (const platform::FileException& e) {
        report.contextError = e.OsError();
        file.Abort();
        return false;
    }
    m_savedRow = m_job.row;
    return true;
}

namespace {

bool SameText(const char* field, long double value) {
    char text[ImageHeader::kTextSize] = {};
    FormatCoordinate(text, value);
    return ImageHeader::FieldText(field, ImageHeader::kTextSize) ==
           ImageHeader::FieldText(text, ImageHeader::kTextSize);
}

// What makes a context unfit to continue its image; empty when it fits. The format has no
// checksum, so everything is checked that the image and the job's own arithmetic determine.
// Its name is checked before, against the file's.
std::string ContextProblem(const ComputeJob& job, const CountBuffer& buffer, CImageFile& image,
                           PixelKernel& kernel) {
    const ImageHeader& h = job.header;
    if (job.active != 0 || job.background > 1 || job.squareCutoff > 1 || job.zoomOut > 1 ||
        job.reserved > ComputeJob::kDeepJob)
        return "its flags are damaged";
    if (job.width < 1 || job.width > CImageFile::kMaxWidth || job.height < 1 ||
        job.height > CImageFile::kMaxHeight || h.limit < 1 || h.Width() != job.width ||
        h.Height() != job.height || job.row >= job.height || job.column >= job.width)
        return "its size or position is damaged";

    // The header, statistics aside, is the image's: both were written from the same record.
    ImageHeader mine = h;
    mine.minCount = image.Header().minCount;
    mine.maxCount = image.Header().maxCount;
    mine.totalCount = image.Header().totalCount;
    if (mine.ToBytes() != image.Header().ToBytes())
        return "its header does not match the image's";

    // Bounds as the set-up left them (the header's texts are formatted from them), steps and the
    // current point as the job forms them.
    if (!SameText(h.minXText, job.minX) || !SameText(h.minYText, job.minY) ||
        !SameText(h.maxXText, job.maxX) || !SameText(h.maxYText, job.maxY))
        return "its bounds do not match the header";
    ComputeJob fresh = job;
    SetStartValues(fresh);
    if (!(fresh.stepX == job.stepX) || !(fresh.stepY == job.stepY))
        return "its steps do not match its bounds";
    long double cx = job.minX;
    for (unsigned c = 0; c < job.column; ++c)
        cx = cx + job.stepX;
    long double cy = job.maxY;
    for (unsigned r = 0; r < job.row; ++r)
        cy = cy + job.stepY;
    if (!(cx == job.cx) || !(cy == job.cy))
        return "its current point does not match its row and column";

    // The statistics are those of the stored rows and the buffered counts together.
    const unsigned blockStart = job.row - job.row % 8u;
    const std::uint64_t stored = ImageHeader::kSize + std::uint64_t{2} * job.width * blockStart;
    std::uint64_t length = 0;
    try {
        length = image.GetLength();
    } catch (const platform::FileException&) {
    }
    if (length < stored)
        return "the image is shorter than the context needs";
    // Bytes past the last row are none of this image's: continuing would keep them.
    if (length > ImageHeader::kSize + std::uint64_t{2} * job.width * job.height)
        return "the image is longer than its header says";
    std::uint32_t total = 0;
    std::uint16_t least = 0, most = 0;
    bool any = false;
    auto count = [&](std::uint16_t v) {
        total += v;
        least = any ? std::min(least, v) : v;
        most = std::max(most, v);
        any = true;
    };
    std::vector<std::uint8_t> row(std::size_t{2} * job.width);
    try {
        image.Seek(ImageHeader::kSize, platform::File::begin);
        for (unsigned r = 0; r < blockStart; ++r) {
            if (image.Read(row.data(), row.size()) != row.size())
                return "the image cannot be read";
            for (std::size_t i = 0; i < job.width; ++i)
                count(platform::GetU16(&row[2 * i]));
        }
    } catch (const platform::FileException&) {
        return "the image cannot be read";
    }
    const std::size_t buffered = std::size_t{job.row % 8u} * job.width + job.column;
    for (std::size_t i = 0; i < buffered; ++i)
        count(buffer[i]);
    if (total != h.totalCount || least != h.minCount || most != h.maxCount)
        return "its counts do not match its statistics";

    // A few buffered counts computed again: the last ones, and some spread over the block.
    std::vector<std::size_t> probes;
    for (std::size_t i = buffered; i > 0 && probes.size() < 8; --i)
        probes.push_back(i - 1);
    for (std::size_t k = 1; k <= 8 && buffered > 8; ++k)
        probes.push_back(buffered * k / 9);
    long double blockY = job.maxY;
    for (unsigned r = 0; r < blockStart; ++r)
        blockY = blockY + job.stepY;
    for (std::size_t i : probes) {
        long double y = blockY;
        for (std::size_t r = 0; r < i / job.width; ++r)
            y = y + job.stepY;
        long double x = job.minX;
        for (std::size_t c = 0; c < i % job.width; ++c)
            x = x + job.stepX;
        if (kernel.Probe(job, blockStart + static_cast<unsigned>(i / job.width),
                         static_cast<unsigned>(i % job.width), x, y) != buffer[i])
            return "its buffered counts are damaged";
    }
    return {};
}

}  // namespace

CComputation::ResumeResult CComputation::Resume(std::string_view drive, std::string_view dir,
                                                std::string_view imageName,
                                                const std::vector<std::string>& skip) {
    using Status = ResumeResult::Status;
    ResumeResult result;
    // The contexts beside the images and those saved in the state directory, by image name; of
    // two for one image the newer.
    const std::string pattern = imageName.empty() ? "*" : std::string(imageName);
    std::map<std::string, std::string> contexts;
    auto add = [&](const std::string& base, const std::string& path) {
        std::string key = base;
        for (char& c : key)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        auto [it, inserted] = contexts.emplace(key, path);
        if (!inserted && ModifiedNanoseconds(path) > ModifiedNanoseconds(it->second))
            it->second = path;
    };
    for (const std::string& found :
         platform::FindFiles(MakePath(drive, dir, pattern, theContextExt)))
        add(SplitPath(found).base, MakePath(drive, dir, SplitPath(found).base, theContextExt));
    if (const std::string stateDir = StateContextHostDir(drive, dir); !stateDir.empty()) {
        const std::string dosDir = platform::DosPathOf(stateDir);
        for (const std::string& found :
             platform::FindFiles(dosDir + "\\" + pattern + "." + theContextExt))
            add(SplitPath(found).base, dosDir + "\\" + found);
    }
    std::string base;
    for (const auto& [key, contextPath] : contexts) {
        base = SplitPath(contextPath).base;
        if (std::find(skip.begin(), skip.end(), contextPath) != skip.end())
            continue;
        // Its computation may be running elsewhere and saving it now.
        if (IsPlainBaseName(base) &&
            CImageLock::IsLocked(MakePath(drive, dir, base, theImageExt))) {
            result.busy.push_back(contextPath);
            continue;
        }
        result.contextPath = contextPath;
        break;
    }
    if (result.contextPath.empty())
        return result;

    // One byte more than the widest image's context holds tells a longer file from a whole one.
    std::vector<std::uint8_t> bytes(ContextSize(CImageFile::kMaxWidth) + 1);
    {
        platform::File file;
        if (!file.Open(result.contextPath, platform::File::modeRead)) {
            result.status = Status::CannotOpen;
            return result;
        }
        std::size_t got = 0;
        try {
            got = file.Read(bytes.data(), bytes.size());
        } catch (const platform::FileException&) {
            result.status = Status::CannotOpen;
            return result;
        }
        if (got < ContextSize(1) || got >= bytes.size()) {
            result.status = Status::Invalid;
            result.problem = "it is not a context file's size";
            return result;
        }
        // The record says the width; the block it is followed by must be that width's.
        const unsigned width = ComputeJob::FromBytes(bytes.data()).width;
        if (got != ContextSize(width)) {
            result.status = Status::Invalid;
            result.problem =
                platform::Format("its size (%zu bytes) does not fit an image %u wide (%zu bytes)",
                                 got, width, ContextSize(width));
            return result;
        }
    }

    ComputeJob job = ComputeJob::FromBytes(bytes.data());
    const std::string name = job.header.Name();
    if (!IsPlainBaseName(name) || !EqualsIgnoringCase(name, base)) {
        result.status = Status::Invalid;
        result.problem = "it names another image";
        return result;
    }

    Abandon();
    m_deep.reset();
    m_coordinates.reset();
    ChooseKernel();
    m_jobimage.SetPath(MakePath(drive, dir, name, theImageExt));
    result.imagePath = m_jobimage.Path();
    TakeLock(result.imagePath, {}, false);
    const CImageLock::Result locked = m_lock.Status();
    if (locked == CImageLock::Result::kBusy) {
        // Taken between the look and now: another computation has just resumed it.
        result.busy.push_back(result.contextPath);
        result.status = Status::NoContext;
        return result;
    }
    if (locked != CImageLock::Result::kLocked || !m_jobimage.OpenForUpdate() ||
        !m_lock.Covers(m_jobimage)) {
        // A read-only directory, for one, is not a missing image: the message says which.
        result.osError = locked == CImageLock::Result::kLocked ? 0 : m_lock.OsError();
        Abandon();
        result.status = Status::ImageMissing;
        return result;
    }
    CountBuffer buffer(BlockElements(job.width));
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = platform::GetU16(&bytes[ComputeJob::kSize + 2 * i]);
    // A deep image continues from its corners: the kernel computes its reference from them again,
    // the same every time.
    m_job = job;
    if (job.reserved == ComputeJob::kDeepJob) {
        m_coordinates = ReadCoordinatesOf(result.imagePath, m_jobimage.Header());
        if (!m_coordinates)
            result.problem = "the full coordinates beside its image are missing or not its own";
        else if (!MakeDeepKernel(*m_coordinates))
            result.problem = "its deep region cannot be computed: " + m_deepProblem;
    }
    ChooseKernel();
    if (result.problem.empty())
        result.problem = ContextProblem(job, buffer, m_jobimage, *m_kernel);
    if (!result.problem.empty()) {
        Abandon();
        m_deep.reset();
        m_coordinates.reset();
        ChooseKernel();
        result.status = Status::Invalid;
        return result;
    }

    m_job = job;
    m_cbuff = buffer;
    m_job.background = 1;
    m_savedRow = m_job.row;
    if (!EqualsIgnoringCase(result.contextPath, MakePath(drive, dir, name, theContextExt)))
        m_savedPath = result.contextPath;
    RemoveStaleTemporaries();
    int error = 0;
    ReserveContextSpace(&error);  // without room the context file itself is overwritten
    Run();
    result.status = Status::Resumed;
    return result;
}

std::vector<std::string> CComputation::IncompleteImages(std::string_view drive,
                                                        std::string_view dir) {
    std::vector<std::string> orphans;
    for (const std::string& found : platform::FindFiles(MakePath(drive, dir, "*", theImageExt))) {
        const std::string base = SplitPath(found).base;
        const std::string path = MakePath(drive, dir, base, theImageExt);
        CImageFile image;
        image.SetPath(path);
        std::uint64_t length = 0, whole = ImageHeader::kSize;
        bool locked = false;
        try {
            if (image.OpenForRead()) {
                length = image.GetLength();
                whole += std::uint64_t{2} * image.Width() * image.Height();
                locked = image.LockedElsewhere();
            } else {
                // Shorter than its header, empty too: killed before the header was written. A
                // whole header that cannot be used is not an image this program left.
                platform::File raw;
                if (!raw.Open(path, platform::File::modeRead))
                    continue;
                length = raw.GetLength();
                locked = raw.LockedElsewhere();
            }
        } catch (const platform::FileException&) {
            continue;
        }
        if (length >= whole || platform::File::Exists(MakePath(drive, dir, base, theContextExt)) ||
            platform::File::Exists(StateContextPath(drive, dir, base)) || locked)
            continue;
        orphans.push_back(path);
    }
    return orphans;
}

std::string CComputation::StateContextPathOf(std::string_view drive, std::string_view dir,
                                             std::string_view name) {
    return StateContextPath(drive, dir, name);
}

std::array<std::string, 3> CComputation::JobFilePaths() const {
    const std::string name = m_job.header.Name();
    if (!IsPlainBaseName(name))
        return {};
    const std::string& drive = m_jobimage.Drive();
    const std::string& dir = m_jobimage.Directory();
    return {MakePath(drive, dir, name, theContextExt), MakePath(drive, dir, name, theImageExt),
            MakePath(drive, dir, name, theColorExt)};
}

void CComputation::DeleteFiles(const std::array<std::string, 3>& paths) {
    // The context may have been saved in the state directory instead.
    if (!paths[0].empty()) {
        const PathParts parts = SplitPath(paths[0]);
        RemoveIfThere(StateContextPath(parts.drive, parts.dir, parts.base));
    }
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        try {
            platform::File::Remove(path);
        } catch (const platform::FileException&) {
            // The colour file, for one, may never have been written.
        }
    }
}
