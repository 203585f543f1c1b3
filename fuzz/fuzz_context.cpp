// Context files and the resume that follows them. An input is the context file (20,738 bytes)
// followed by the image file it names; with nothing after the context file the image is made to
// fit its record, so that most inputs get past the checks and really continue. The job then runs
// for a bounded number of pixels (fewer when the record's reserved word says so), is checkpointed
// half-way and stopped; a context file it wrote must resume to the same record.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compute/job.h"
#include "image/paths.h"
#include "sandbox.h"

namespace {

constexpr std::size_t kContextSize = 20738;
// A deep job must not run for ever: a few thousand pixels, fewer when each may take many passes.
constexpr unsigned kMinPixels = 64;
constexpr unsigned kMaxPixels = 4096;
constexpr unsigned long kMaxPasses = 1ul << 22;

class Host : public JobHost {
  public:
    CComputation* comp = nullptr;
    void Progressed(const JobProgress& p) override { m_titleChars += p.name.size(); }
    void BlocksWritten(unsigned firstRow, unsigned rows) override {
        if (rows == 0 || rows > 8 || firstRow % 8 != 0)
            std::abort();  // the job only reports whole blocks or the image's last rows
    }
    void Completed(const EndReport&) override { comp->CloseImage(); }

  private:
    std::size_t m_titleChars = 0;
};

// The record as a resumed job holds it: running in the background.
ComputeJob::Bytes Resumed(ComputeJob job) {
    job.background = 1;
    job.active = 1;
    return job.ToBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Sandbox& box = fuzz::Sandbox::Get();
    box.Reset();
    const std::size_t ctx = std::min(size, kContextSize);
    box.WriteWork("JOB.CTX", data, ctx);

    if (size >= ComputeJob::kSize) {
        const ComputeJob job = ComputeJob::FromBytes(data);
        const std::string name = job.header.Name();
        if (IsPlainBaseName(name)) {
            const std::string file = name + ".ZIM";
            if (size > kContextSize) {
                box.WriteWork(file, data + kContextSize, size - kContextSize);
            } else {
                // The header the record carries, and room for every finished block (sparse).
                const ImageHeader::Bytes header = job.header.ToBytes();
                box.WriteWork(file, header.data(), header.size());
                const std::uint64_t rows = job.row - job.row % 8u;
                std::error_code ec;
                std::filesystem::resize_file(
                    box.WorkDir() / file, ImageHeader::kSize + std::uint64_t{2} * job.width * rows,
                    ec);
            }
        }
    }

    Host host;
    CComputation comp(host);
    host.comp = &comp;
    const auto result = comp.Resume(fuzz::Sandbox::kWorkDrive, fuzz::Sandbox::kWorkDir);
    if (result.status != CComputation::ResumeResult::Status::Resumed) {
        if (comp.Job().active)
            std::abort();  // a refused context file must leave no job running
        return 0;
    }
    // From here on the only context file is the one this job writes.
    std::filesystem::remove(box.WorkDir() / "JOB.CTX");

    const unsigned long limit = std::max<unsigned long>(comp.Job().header.limit, 1);
    unsigned pixels = static_cast<unsigned>(
        std::clamp<unsigned long>(kMaxPasses / limit, kMinPixels, kMaxPixels));
    // The job never reads its reserved word: a non-zero one says after how many pixels to stop,
    // so that inputs reach stopping and saving as well as completing.
    if (comp.Job().reserved != 0)
        pixels = std::min<unsigned>(pixels, comp.Job().reserved);
    for (unsigned i = 0; i < pixels && comp.Job().active; ++i) {
        comp.ComputeNextPixel();
        if (i == pixels / 2 && comp.Job().active)
            comp.Checkpoint();
    }
    if (!comp.Job().active)
        return 0;

    const EndReport stopped = comp.EndJob();
    if (!stopped.contextWritten)
        return 0;
    // What was saved must be what the next start continues.
    Host again;
    CComputation next(again);
    again.comp = &next;
    const auto resumed = next.Resume(fuzz::Sandbox::kWorkDrive, fuzz::Sandbox::kWorkDir);
    if (resumed.status != CComputation::ResumeResult::Status::Resumed ||
        Resumed(next.Job()) != Resumed(comp.Job()) || next.Block() != comp.Block())
        std::abort();
    return 0;
}
