#include "workflow/zoom_frames.h"

#include <unistd.h>

#include "compute/job.h"
#include "compute/mp_kernel.h"
#include "image/image_file.h"
#include "image/image_lock.h"
#include "image/paths.h"
#include "platform/dos_path.h"
#include "platform/file.h"

namespace {

bool SameFrame(const ImageHeader& a, const ImageHeader& b) {
    auto same = [](const char* x, const char* y) {
        return ImageHeader::FieldText(x, ImageHeader::kTextSize) ==
               ImageHeader::FieldText(y, ImageHeader::kTextSize);
    };
    return same(a.minXText, b.minXText) && same(a.minYText, b.minYText) &&
           same(a.maxXText, b.maxXText) && same(a.maxYText, b.maxYText) && a.limit == b.limit &&
           a.Width() == b.Width() && a.Height() == b.Height() &&
           EqualsIgnoringCase(a.Name(), b.Name());
}

// The job record at the start of a context file, with the header it computes.
std::optional<ImageHeader> ContextHeader(const std::string& contextPath) {
    platform::File file;
    if (!file.Open(contextPath, platform::File::modeRead))
        return std::nullopt;
    std::array<std::uint8_t, ComputeJob::kSize> bytes{};
    try {
        if (file.Read(bytes.data(), bytes.size()) != bytes.size())
            return std::nullopt;
    } catch (const platform::FileException&) {
        return std::nullopt;
    }
    return ComputeJob::FromBytes(bytes.data()).header;
}

}  // namespace

namespace {

// The frame's job as starting it makes it, and its deep corners when it is computed in deep mode.
std::optional<FullCoordinates> FrameJob(const ComputeSetup& frame, ComputeJob& job) {
    job = FittedJob(frame);
    SetStartValues(job);
    return DeepCornersFor(frame, job);
}

}  // namespace

ImageHeader FrameHeader(const ComputeSetup& frame) {
    ComputeJob job;
    FrameJob(frame, job);
    return job.header;
}

FrameState ProbeFrame(std::string_view drive, std::string_view dir, const ComputeSetup& frame,
                      bool withLock) {
    ComputeJob wantJob;
    // A deep frame is this frame only with its own full corners: the header's are rounded.
    const std::optional<FullCoordinates> wantCorners = FrameJob(frame, wantJob);
    const ImageHeader want = wantJob.header;
    const std::string name = frame.newImageName;
    // A frame stopped in a read-only directory has its context in the state directory.
    std::string contextPath = MakePath(drive, dir, name, theContextExt);
    if (!platform::File::Exists(contextPath)) {
        const std::string saved = CComputation::StateContextPathOf(drive, dir, name);
        if (!saved.empty() && platform::File::Exists(saved))
            contextPath = saved;
    }
    const bool hasContext = platform::File::Exists(contextPath);

    const std::string imagePath = MakePath(drive, dir, name, theImageExt);
    if (withLock && CImageLock::IsLocked(imagePath))
        return FrameState::kBusy;
    CImageFile image;
    image.SetPath(imagePath);
    if (!image.OpenForRead())
        return FrameState::kToCompute;
    std::uint64_t length = 0;
    try {
        length = image.GetLength();
    } catch (const platform::FileException&) {
        return FrameState::kToCompute;
    }
    const ImageHeader have = image.Header();
    image.Close();

    if (hasContext) {
        const std::optional<ImageHeader> stopped = ContextHeader(contextPath);
        if (!stopped)
            return FrameState::kToCompute;
        return SameFrame(*stopped, want) && ReadCoordinatesOf(imagePath, *stopped) == wantCorners
                   ? FrameState::kStopped
                   : FrameState::kOther;
    }
    // Complete: every row stored and the final header's statistics (every count is at least 1).
    const std::uint64_t full =
        ImageHeader::kSize + std::uint64_t{2} * have.Width() * std::uint64_t{have.Height()};
    if (length != full || have.minCount < 1 || have.maxCount < 1)
        return FrameState::kToCompute;
    return SameFrame(have, want) && ReadCoordinatesOf(imagePath, have) == wantCorners
               ? FrameState::kComplete
               : FrameState::kOther;
}

bool WriteFileWhole(std::string_view dosPath, std::string_view text) {
    try {
        platform::File in;
        if (in.Open(dosPath, platform::File::modeRead)) {
            std::string have(text.size() + 1, '\0');
            have.resize(in.Read(have.data(), have.size()));
            if (have == text)
                return true;
        }
    } catch (const platform::FileException&) {
    }
    // A name of this process's own, so that two processes writing the same frame never meet;
    // written as every file is, never through a link, then renamed over the old one.
    const std::string temp = std::string(dosPath) + "." + std::to_string(getpid()) + ".tmp";
    try {
        platform::File out;
        if (!out.Open(temp, platform::File::modeWrite | platform::File::modeCreateNew))
            return false;
        out.Write(text.data(), text.size());
        out.Close();
        platform::File::Replace(temp, dosPath);
        return true;
    } catch (const platform::FileException&) {
        try {
            platform::File::Remove(temp);
        } catch (const platform::FileException&) {
        }
        return false;
    }
}
