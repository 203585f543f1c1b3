// Stopping, completing, resuming and cancelling a computation: the file work.
#include <cerrno>
#include <vector>

#include "compute/ahead.h"
#include "compute/job.h"
#include "image/paths.h"
#include "platform/bytes.h"
#include "platform/dos_path.h"

namespace {
constexpr std::size_t kBufferBytes = sizeof(CountBuffer::value_type) * CountBuffer{}.size();
constexpr std::size_t kContextSize = ComputeJob::kSize + kBufferBytes;
static_assert(kContextSize == 20738);
constexpr const char* kContextTempExt = "$CT";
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
    if (m_ahead)
        m_ahead->Stop();
    WriteHeader(report);
    report.contextPath = ContextPath();
    if (m_job.row == m_job.height) {
        report.kind = EndReport::Kind::Completed;
        // Without its final header the image lacks its statistics: a context file from an earlier
        // stop is kept, so the image can still be computed again from there.
        if (report.headerWritten && IsPlainBaseName(m_job.header.Name())) {
            try {
                platform::File::Remove(report.contextPath);
            } catch (const platform::FileException&) {
                // Most images never had a context file.
            }
        }
        return report;
    }
    report.kind = EndReport::Kind::Stopped;
    m_jobimage.Close();
    report.contextWritten = WriteContext(report);
    return report;
}

int CComputation::Continue() {
    if (m_job.active)
        return 1;
    if (!IsPlainBaseName(m_job.header.Name()) || m_job.row >= m_job.height)
        return 0;
    m_jobimage.Close();
    m_jobimage.SetPath(
        MakePath(m_jobimage.Drive(), m_jobimage.Directory(), m_job.header.Name(), theImageExt));
    if (!m_jobimage.OpenForUpdate())
        return 0;
    Run();
    return 1;
}

EndReport CComputation::Checkpoint() {
    EndReport report;
    if (!m_job.active)
        return report;
    m_lastCheckpoint = std::chrono::steady_clock::now();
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
        report.contextWritten = WriteContext(report);
    }
    return report;
}

bool CComputation::WriteContext(EndReport& report) {
    // The name comes from a set-up or a context file; it may only name a file in this directory.
    if (!IsPlainBaseName(m_job.header.Name())) {
        report.contextError = EINVAL;
        return false;
    }
    std::vector<std::uint8_t> bytes(kContextSize);
    ComputeJob stopped = m_job;
    stopped.active = 0;
    ComputeJob::Bytes job = stopped.ToBytes();
    std::copy(job.begin(), job.end(), bytes.begin());
    for (std::size_t i = 0; i < m_cbuff.size(); ++i) {
        platform::PutU16(&bytes[ComputeJob::kSize + 2 * i], m_cbuff[i]);
    }
    // Written beside the context file and renamed over it: the old one stays whole until the
    // new one is complete on the disk.
    const std::string temp =
        MakePath(m_jobimage.Drive(), m_jobimage.Directory(), m_job.header.Name(), kContextTempExt);
    platform::File file;
    if (!file.Open(temp, platform::File::modeWrite | platform::File::modeCreate,
                   &report.contextError)) {
        return false;
    }
    try {
        file.Write(bytes.data(), bytes.size());
        file.Flush();
        file.Close();
        platform::File::Replace(temp, report.contextPath);
    } catch (const platform::FileException& e) {
        report.contextError = e.OsError();
        file.Abort();
        try {
            platform::File::Remove(temp);
        } catch (const platform::FileException&) {
        }
        return false;
    }
    return true;
}

CComputation::ResumeResult CComputation::Resume(std::string_view drive, std::string_view dir,
                                                std::string_view imageName) {
    using Status = ResumeResult::Status;
    ResumeResult result;
    auto found = platform::FindFirstFile(
        MakePath(drive, dir, imageName.empty() ? "*" : imageName, theContextExt));
    if (!found)
        return result;
    result.contextPath = MakePath(drive, dir, SplitPath(*found).base, theContextExt);

    std::vector<std::uint8_t> bytes(kContextSize);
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
        if (got != kContextSize) {
            result.status = Status::Invalid;
            return result;
        }
    }

    ComputeJob job = ComputeJob::FromBytes(bytes.data());
    const std::string name = job.header.Name();
    const bool usable = IsPlainBaseName(name) && job.width >= 1 &&
                        job.width <= CImageFile::kMaxWidth && job.height >= 1 &&
                        job.row < job.height && job.column < job.width && job.header.limit >= 1 &&
                        job.header.Width() == job.width && job.header.Height() == job.height;
    if (!usable) {
        result.status = Status::Invalid;
        return result;
    }

    m_job.active = 0;
    if (m_ahead)
        m_ahead->Stop();
    m_jobimage.Close();
    m_jobimage.SetPath(MakePath(drive, dir, name, theImageExt));
    result.imagePath = m_jobimage.Path();
    if (!m_jobimage.OpenForUpdate()) {
        result.status = Status::ImageMissing;
        return result;
    }
    // The image must hold every finished block, or continuing would leave a gap in it.
    const std::uint64_t stored =
        ImageHeader::kSize + std::uint64_t{2} * job.width * (job.row - job.row % 8u);
    bool fits = m_jobimage.Width() == job.width && m_jobimage.Height() == job.height;
    try {
        fits = fits && m_jobimage.GetLength() >= stored;
    } catch (const platform::FileException&) {
        fits = false;
    }
    if (!fits) {
        m_jobimage.Close();
        result.status = Status::Invalid;
        return result;
    }

    m_job = job;
    for (std::size_t i = 0; i < m_cbuff.size(); ++i) {
        m_cbuff[i] = platform::GetU16(&bytes[ComputeJob::kSize + 2 * i]);
    }
    m_job.background = 1;
    Run();
    result.status = Status::Resumed;
    return result;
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
