// The record of the running computation and the step that computes one pixel of it.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compute/coordinates.h"
#include "compute/mirror.h"
#include "compute/pixel_kernel.h"
#include "image/image_file.h"
#include "image/image_header.h"
#include "image/image_lock.h"

struct ComputeJob {
    static constexpr std::size_t kSize = 258;

    std::uint16_t background = 1;  // 1: runs unseen; 0: the window shows it
    std::uint16_t reserved = 0;    // kDeepJob for a job computed in deep mode, else 0
    std::uint16_t squareCutoff = 0;
    std::uint16_t active = 0;
    std::uint16_t zoomOut = 0;
    long double minX = 0.0L;
    long double minY = 0.0L;
    long double maxX = 0.0L;
    long double maxY = 0.0L;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t row = 0;     // next pixel's row; also the number of finished rows
    std::uint16_t column = 0;  // next pixel's column
    long double cx = 0.0L;     // minX plus `column` additions of stepX
    long double cy = 0.0L;     // maxY plus `row` additions of stepY
    long double stepX = 0.0L;
    long double stepY = 0.0L;
    ImageHeader header;  // live statistics, limit and name

    // A deep job's context says so, so that it is never continued without its corners.
    static constexpr std::uint16_t kDeepJob = 1;

    using Bytes = std::array<std::uint8_t, kSize>;
    Bytes ToBytes() const;
    static ComputeJob FromBytes(const std::uint8_t* bytes);
};

// One block of 8 rows of counts; element (row mod 8) * width + column. It holds
// BlockElements(width) counts, as the context file stores them.
using CountBuffer = std::vector<std::uint16_t>;
// 8 rows of 1280 counts for an image up to 1280 wide, else 8 rows of its width.
constexpr std::size_t BlockElements(unsigned width) {
    return std::size_t{CImageFile::kBlockRows} * std::max(width, CImageFile::kNarrowWidth);
}
// The bytes of a context file: the job record, then the block.
constexpr std::size_t ContextSize(unsigned width) {
    return ComputeJob::kSize + 2 * BlockElements(width);
}

// How a computation that stops or ends left its files.
struct EndReport {
    enum class Kind { NotActive, Completed, Stopped };
    Kind kind = Kind::NotActive;
    bool headerWritten = false;
    int headerError = 0;
    std::string contextPath;
    bool contextWritten = false;  // Stopped: the context file holds the rest of the job
    // The image's directory took no context: contextPath is below the user's state directory.
    bool contextElsewhere = false;
    int contextError = 0;
    // Stopped without a new context: an earlier one of this computation (its last checkpoint, or
    // the context it was resumed from) is still in contextPath, at row earlierRow.
    bool earlierContext = false;
    unsigned earlierRow = 0;
};

// How far the job is, as of a moment of its run: what a host needs for its title.
struct JobProgress {
    std::string name;
    unsigned row = 0;     // finished rows
    unsigned height = 0;  // rows of the image
    bool background = true;
    bool deep = false;
    unsigned Percent() const { return height ? row * 100u / height : 0u; }
};

// What the job did during the calls since the last report, for the host to act on after they
// return: the engine ends no window, starts no next job and writes no UI text.
struct StepReport {
    unsigned pixels = 0;  // computed by the Advance that returned the report
    // Rows now in the image file, in the order written: first row and rows of each block (8 rows,
    // or the image's last few).
    std::vector<std::pair<unsigned, unsigned>> blocks;
    // The job at its first pixel and at the end of each block, for a title that counts up.
    std::vector<JobProgress> progress;
    // The last row is done: the job has ended (final header, context deleted, lock released);
    // its image is left open for the host to show or close. `end` says how its files were left.
    bool finished = false;
    // A block could not be written: the job went back to before it and stopped as on closing
    // the window (`end` says what was saved).
    bool writeFailed = false;
    int writeError = 0;
    std::string writePath;
    EndReport end;
    // A checkpoint could not be saved; the job goes on and tries again at the next one.
    std::optional<EndReport> checkpointFailed;

    bool Empty() const {
        return pixels == 0 && blocks.empty() && progress.empty() && !finished && !writeFailed &&
               !checkpointFailed;
    }
};

// Who watches a computation while it steps: it may only record what it is told. Whatever acts
// on it (ending the job, the next job, messages) waits for the StepReport once the call returns.
class JobHost {
  public:
    virtual ~JobHost() = default;
    virtual void BlocksWritten(unsigned /*firstRow*/, unsigned /*rows*/) {}
    virtual void Progressed(const JobProgress& /*progress*/) {}
    // The last row is done and the job ended with this report.
    virtual void Completed(const EndReport& /*report*/) {}
    virtual void BlockWriteFailed(const platform::FileException& /*error*/,
                                  const EndReport& /*stopped*/) {}
    virtual void CheckpointFailed(const EndReport& /*report*/) {}
};

class CComputeAhead;
class MultiPrecisionKernel;

class CComputation {
  public:
    // A computation nobody watches while it steps: its reports say everything.
    CComputation();
    explicit CComputation(JobHost& host);
    ~CComputation();

    // Workers that compute counts ahead of the job (none: the job computes every pixel itself).
    // The counts are the same either way. Not owned; must outlive the job's use of it.
    void SetComputeAhead(CComputeAhead* ahead);

    // The record of the running job, or of the last one (its flags are what a next set-up
    // starts from).
    const ComputeJob& Job() const { return m_job; }
    bool Active() const { return m_job.active != 0; }
    // The block of rows being computed, as a context file stores it.
    const CountBuffer& Block() const { return m_cbuff; }
    // The job's image file: its path, colour file and header.
    const CImageFile& Image() const { return m_jobimage; }
    // The same file for reading the finished rows while the job runs. Only through this handle:
    // a second one would have to be closed, and the file stays the job's to open and close.
    CImageFile& ImageToRead() { return m_jobimage; }

    // Takes the record (which must have its start values), creates the image file at imagePath
    // with its header and starts the job. From here the job owns the image's lock and the room
    // to save its context, so that it can always stop safely; the lock goes when the job ends.
    // 0 when it cannot start (see LastStartProblem); the job stays idle then, without the lock.
    // claim: the image's lock as the host took it before writing anything of the image
    // (CImageLock::Claim); without one on imagePath, Start takes it itself.
    // With deep, the image is computed in deep mode from those corners (the job's bounds are
    // their rounding), which go into its coordinates file; without, any coordinates file of an
    // earlier image of that name is removed.
    int Start(const ComputeJob& job, std::string_view imagePath,
              const FullCoordinates* deep = nullptr, CImageLock claim = {});
    // True when the computation holds the lock of that image: its job runs, or stopped without
    // a new context and may be taken up again (EndJob).
    bool HoldsLockOf(std::string_view imagePath) const;
    enum class StartProblem {
        kNone,
        kBusy,          // another computation has the image
        kCannotCreate,  // the image or the room for its context cannot be made (StartError)
        kDeep,          // deep mode cannot compute the region (LastDeepProblem says why)
    };
    StartProblem LastStartProblem() const { return m_startProblem; }
    int LastStartError() const { return m_startError; }
    const std::string& LastDeepProblem() const { return m_deepProblem; }
    // The full corners of the running (or last) job when it is computed in deep mode.
    const std::optional<FullCoordinates>& Deep() const { return m_coordinates; }
    // The deep kernel of the running (or last) deep job, for its statistics and checks.
    const MultiPrecisionKernel* DeepKernel() const { return m_deep.get(); }
    // Whether the job runs unseen (1) or the window shows it (0); the window changes it as it
    // shows another image or this one.
    void SetBackground(bool background) { m_job.background = background ? 1 : 0; }
    // Closes the image of a completed job (EndJob leaves it open for the window to show).
    void CloseImage() { m_jobimage.Close(); }
    // Drops the running job without writing anything more: no header, no context file.
    void Abandon();

    // Computes the next pixel exactly once: count, statistics, block writes, and at the last
    // pixel the end of the job (EndJob). What happened goes into the report TakeReport gives.
    // Returns the pixel's count.
    std::uint16_t ComputeNextPixel();
    // Computes pixels while the job runs and the budget lasts (at least one pixel when active),
    // then returns what happened since the last report (TakeReport).
    StepReport Advance(std::chrono::nanoseconds budget);
    // What happened since the last report (pixel by pixel, or the last Advance), and a new one.
    StepReport TakeReport();
    // The running (or last) job's progress as of now.
    JobProgress Progress() const;

    // The file side of ending: final header at byte 0; when complete the context file is deleted
    // (the image stays open for the window to close); otherwise the image is closed and the
    // context file written. Does nothing when no job is active.
    EndReport EndJob();

    // Saves the running job as stopping would (final header, context file), and goes on. The
    // context file is replaced whole, so a crash at any moment leaves the previous one usable.
    EndReport Checkpoint();
    // Seconds between checkpoints made by Advance; 0 makes none.
    void SetCheckpointInterval(unsigned seconds) {
        SetCheckpointInterval(std::chrono::milliseconds(std::chrono::seconds(seconds)));
    }
    void SetCheckpointInterval(std::chrono::milliseconds every) {
        m_checkpointEvery = every;
        m_nextCheckpoint = std::min(m_nextCheckpoint, std::chrono::steady_clock::now() + every);
    }
    bool CheckpointsOn() const { return m_checkpointEvery.count() > 0; }

    // Takes up a job that was just stopped (EndJob) again where it stands, for when its context
    // could not be saved: the image is opened for update again. 0 when it cannot be.
    int Continue();

    // Path of the running job's context file.
    std::string ContextPath() const;

    // Rows the running (or last) job copied from their mirror image instead of computing them.
    unsigned MirroredRows() const { return m_mirror.Copied(); }

    struct ResumeResult {
        enum class Status {
            NoContext,     // no context file in the directory
            CannotOpen,    // the context file cannot be read
            Invalid,       // cut short, or its record cannot be continued; left in place
            ImageMissing,  // its image cannot be opened for update; left in place
            Resumed,
        };
        Status status = Status::NoContext;
        std::string contextPath;
        std::string imagePath;
        std::string problem;  // Invalid: what does not match, for the message
        int osError = 0;      // ImageMissing: the system's reason, 0 when the file is unusable
        // Contexts passed over because their image is being computed by another computation.
        std::vector<std::string> busy;
    };
    // Continues the first context file found in drive and dir, or the one of the image named (in
    // name order, leaving out those in skip and those whose image another computation holds):
    // reads the record and the row
    // buffer, checks them against the image and the job's own arithmetic, opens the image for
    // update and runs the job (in the background) at the stored pixel. Nothing is created or
    // deleted; a context that fails a check is refused and kept.
    ResumeResult Resume(std::string_view drive, std::string_view dir, std::string_view name = {},
                        const std::vector<std::string>& skip = {});

    // Images in drive and dir whose file is shorter than their header says, with no context to
    // continue them and no computation holding them: what a computation killed before its first
    // checkpoint leaves. DOS paths, in name order.
    static std::vector<std::string> IncompleteImages(std::string_view drive, std::string_view dir);

    // Host path where an image's context is saved when its own directory takes no new file (below
    // the state directory); empty when there is none to have.
    static std::string StateContextPathOf(std::string_view drive, std::string_view dir,
                                          std::string_view name);

    // The files a cancelled job leaves: context, image, colour file, in the order to delete them.
    std::array<std::string, 3> JobFilePaths() const;
    // Deletes each file that exists; a file that cannot be deleted is skipped.
    static void DeleteFiles(const std::array<std::string, 3>& paths);

  private:
    // The job runs from here: workers start ahead of it and the checkpoint clock restarts.
    void Run();
    bool WriteHeader(EndReport& report);
    // Saves the context; going on: the job runs on and wants room for its next save.
    bool WriteContext(EndReport& report, bool goingOn);
    bool WriteContextBeside(EndReport& report, const std::vector<std::uint8_t>& bytes,
                            bool goingOn);
    // Below the state directory, for an image directory that takes no new file.
    bool WriteContextElsewhere(EndReport& report, const std::vector<std::uint8_t>& bytes);
    // Room for the next context beside the image, taken before it is needed (false: none free).
    bool ReserveContextSpace(int* osError);
    void DropContextSpace();
    void RemoveStaleTemporaries();
    // The job's lock of imagePath from here: the claim given when it is that image's, the one
    // a stopped job of that image kept, or a new one (with create, of a new empty file). Sets
    // the start problem; false when the image is not the job's.
    bool TakeLock(std::string_view imagePath, CImageLock claim, bool create);
    // The computation is over: its lock and reserved room go.
    void Finish();
    void WriteRows(unsigned firstRow, unsigned rows);
    // Writes the blocks Advance kept back, at once; reports each as written, in order, with its
    // title. Should that fail, they are written one by one, and the job stops at the first that
    // fails exactly as it would have without keeping them back. False when the job stopped.
    bool WritePendingBlocks();
    // ComputeNextPixel; `before` is the job as it was before this pixel when the pixel
    // completes a block, else null.
    std::uint16_t NextPixel(const ComputeJob* before);
    // Pixels from the next one on that need nothing but their count, statistics and block
    // entry: none that starts the image or ends a row. At most the rest of a look-ahead chunk.
    unsigned PlainRun() const;
    // Those pixels, their counts and statistics in bulk; returns their work (counts plus 16 a
    // pixel), as the pixels one by one would have.
    unsigned PlainPixels(unsigned run);
    void NoteProgress();
    // The kernel this job's counts come from.
    void ChooseKernel();
    // The deep kernel for the corners, or none (and m_deepProblem) when it cannot be made.
    bool MakeDeepKernel(const FullCoordinates& corners);

    JobHost m_quiet;
    JobHost& m_host;
    StepReport m_report;
    ComputeJob m_job;
    CountBuffer m_cbuff{};
    CImageFile m_jobimage;
    CComputeAhead* m_ahead = nullptr;
    ExtendedKernel m_extended;
    std::unique_ptr<PixelKernel> m_aheadKernel;
    std::unique_ptr<MultiPrecisionKernel> m_deep;
    std::optional<FullCoordinates> m_coordinates;
    std::string m_deepProblem;
    PixelKernel* m_kernel = &m_extended;
    CRowMirror m_mirror;  // rows whose counts are an earlier row's
    // Blocks an Advance finished but has not yet written: one large write costs the system far
    // less than several small ones, and the host reads none of them before the call returns, by
    // which time they are written. Each keeps the job as it was before its last pixel and its
    // title, for when its write fails or goes through.
    struct PendingBlock {
        ComputeJob before;
        unsigned firstRow = 0, rows = 0;
        std::optional<JobProgress> progress;
    };
    bool m_keepBlocks = false;  // within Advance
    std::vector<PendingBlock> m_pending;
    std::vector<std::uint16_t> m_pendingCounts;  // their rows' counts, in order
    // The job's cx at each column: minX plus that many additions of stepX, as the job forms it.
    std::vector<long double> m_columnX;
    std::chrono::milliseconds m_checkpointEvery{std::chrono::seconds(60)};
    std::chrono::steady_clock::time_point m_nextCheckpoint;
    CImageLock m_lock;                   // the image's, from the start until the job ends
    platform::File m_spare;              // the reserved temporary of the next context
    std::optional<unsigned> m_savedRow;  // row of the context this computation has on the disk
    std::string m_savedPath;             // that context, when it is below the state directory
    StartProblem m_startProblem = StartProblem::kNone;
    int m_startError = 0;
};
