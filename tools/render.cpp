#include "tools/render.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "color/color_load.h"
#include "compute/ahead.h"
#include "compute/job.h"
#include "compute/mp_kernel.h"
#include "compute/setup.h"
#include "compute/smooth.h"
#include "image/paths.h"
#include "image/settings.h"
#include "interchange/description.h"
#include "interchange/png.h"
#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/format.h"
#include "tools/render_progress.h"
#include "tools/render_rows.h"
#include "workflow/compute_settings.h"
#include "workflow/describe.h"
#include "workflow/export.h"
#include "workflow/first_run.h"
#include "workflow/setup_check.h"
#include "workflow/start_job.h"
#include "workflow/zoom.h"
#include "workflow/zoom_frames.h"

using platform::Format;

namespace {

// A name from a file, shown with anything unprintable escaped and cut after 64 characters.
std::string Printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text.substr(0, 64)) {
        if (c >= 0x20 && c < 0x7f)
            out += static_cast<char>(c);
        else
            out += Format("\\x%02x", unsigned{c});
    }
    if (text.size() > 64)
        out += "...";
    return out;
}

// Long enough to amortise the clock reads, short enough that a signal stops the job at once.
constexpr auto kStepBudget = std::chrono::milliseconds(4);

// A path as a user may paste it into a shell.
std::string ShellQuoted(const std::string& path) {
    if (!path.empty() &&
        path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                               "0123456789_-./~+,:@") == std::string::npos)
        return path;
    std::string out = "'";
    for (char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Why a description file cannot be read, in the system's words: its open's error, or else a
// read that failed.
std::string ReadFailure(int openError) {
    if (openError == platform::kNotRegularFile)
        return "it is not a regular file";
    return openError ? std::strerror(openError) : "reading it failed";
}

// True when the file begins as a PNG does, whatever its name.
bool IsPngFile(const std::string& dosPath) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char head[8] = {};
    try {
        platform::File file;
        if (!file.Open(dosPath, platform::File::modeRead))
            return false;
        return file.Read(head, sizeof head) == sizeof head &&
               std::equal(std::begin(head), std::end(head), std::begin(kSignature));
    } catch (const platform::FileException&) {
        return false;
    }
}

// Why a file could not be written: a link or special file in its place, which the program
// refuses itself (the call's code would not say so), or the system's error.
std::string WriteFailure(const std::string& dosPath, int osError) {
    if (const auto host = platform::HostPathOf(dosPath)) {
        std::error_code ec;
        const auto st = std::filesystem::symlink_status(*host, ec);
        if (!ec && std::filesystem::is_symlink(st))
            return "it is a symbolic link, which is not followed";
        if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
            !std::filesystem::is_directory(st))
            return "it is not a regular file";
    }
    return osError ? std::strerror(osError) : "writing it failed";
}

// Why a colour file could not be loaded, without the path the window's message holds.
std::string ColorFailure(const ColorLoadResult& r) {
    using S = ColorLoadResult::Status;
    switch (r.status) {
        case S::kOk:
            break;
        case S::kCannotOpen:
            return "cannot open the colour file, nor DEFAULT.CLR beside it";
        case S::kFileError:
            return std::string("cannot read the colour file: ") + std::strerror(r.osError);
        case S::kMemoryError:
            return "out of memory loading the colour file";
        case S::kDamaged:
            return "the colour file is damaged and was not loaded";
    }
    return {};
}

// Every field the description makes unusable, in the order of the file's lines; fields it does
// not give (taken from MAIN) after them.
std::string InvalidFieldsInFileOrder(const Description& desc, const ComputeSetup& prefilled) {
    ComputeSetup check = prefilled;
    ApplyDescriptionFields(desc, check);
    check.newImageName = DescriptionImageName(desc).value_or("");
    std::vector<SetupField> bad = InvalidFields(check);
    auto place = [&](SetupField f) {
        const auto& order = desc.valueOrder;
        return std::find(order.begin(), order.end(), InfoOf(f).keyword) - order.begin();
    };
    std::stable_sort(bad.begin(), bad.end(),
                     [&](SetupField a, SetupField b) { return place(a) < place(b); });
    std::string text;
    for (SetupField f : bad) {
        text += (text.empty() ? "" : "; ") + LinePrefix(desc, InfoOf(f).keyword) +
                DescriptionProblem(f, FieldText(check, f));
    }
    return text;
}

// The window's part in a computation, without a window: titles and repaints go nowhere; a job
// that ends is taken up from the engine's report, as the window takes up one in the background.
class Renderer {
  public:
    Renderer(const RenderOptions& options, RenderEnv& env,
             const ComputeSettings& settings = ReadComputeSettings())
        : m_options(options),
          m_env(env),
          m_progress(env.err, env.terminal, options.quiet),
          m_ahead(options.threads ? options.threads : settings.threads) {
        m_comp.SetComputeAhead(&m_ahead);
        m_comp.SetCheckpointInterval(options.checkpoint ? *options.checkpoint
                                                        : settings.checkpointSeconds);
    }

    int Run();

  private:
    // What the job did: a completed job keeps its image open until its pictures are written
    // from it; a failed block write stopped it.
    void TakeUp(const StepReport& step) {
        if (step.finished) {
            m_end = step.end;
            m_completed = true;
        }
        if (step.writeFailed) {
            m_writeError = step.writeError;
            m_end = step.end;
        }
    }
    enum class Outcome { kCompleted, kStopped, kFailed };

    bool Stopping() const { return m_env.stop && m_env.stop->load(); }
    bool UseImageDirectory();
    void ResumeContexts();
    // The description a host path names, read once: a picture's text chunk, or the file. None
    // after a message.
    std::optional<LoadedDescription> LoadDescription(const std::string& hostPath);
    // Pre-fills m_setup from MAIN, and the plan that goes with it: every value given when there
    // is no MAIN to take them from (mainProblem: why it cannot give them), and --supersample's
    // samples (refusal: why the image cannot hold them).
    DescriptionPlan PlanDescription(std::string& mainProblem, std::string& refusal);
    // When what was dropped from a description is told: with the first look at it, or only once
    // it passed the checks (a first look is what refuses it), or never.
    enum class Notes { kNone, kWithChecks, kWhenPassed };
    // The messages of a description step, in the order the step met them; false when it was
    // refused (or declined: the caller says why).
    bool TellDescription(const std::string& hostPath, const LoadedDescription& loaded,
                         const DescriptionOutcome& o, Notes notes, const std::string& mainProblem,
                         const std::string& refusal);
    // Checks a description against m_setup, pre-filled from MAIN, and puts its values into it,
    // writing nothing. False after a message when it cannot be computed.
    bool PrepareDescription(const std::string& hostPath, const LoadedDescription& loaded);
    // The image's state looked at under its lock: computed, only its colour file written, or
    // left alone.
    using ClaimedLook = std::function<DescriptionPlan::Go(ComputeSetup&)>;
    // The description step: checked, its image claimed (claim, when held already), looked at,
    // its colour file written, and its job started and run to its end; messages for what went
    // wrong.
    DescriptionOutcome ComputeDescription(const std::string& hostPath,
                                          const LoadedDescription& loaded,
                                          const ClaimedLook& look = {}, CImageLock claim = {});
    // A description named on the command line: computed, continued from the context a stopped
    // run left, or kept when its image is already complete.
    void RenderDescription(const std::string& hostPath);
    void RunZoom();
    void ComputeFrame(const ZoomSequence& zoom, unsigned k);
    Outcome RunJob();
    void Finish(const std::string& label, Outcome outcome);
    // --verify: the completed image's counts against the direct computation.
    void Verify(const std::string& name);
    // onlyMissing: the pictures whose files do not exist yet.
    void WriteBmps(const std::string& label, const std::string& name, bool onlyMissing = false);
    // --rows I/N and --join N.
    void RenderBand(const std::string& hostPath);
    void JoinBandsOf(const std::string& hostPath);
    // The job of the description just prepared, when it is an 80-bit one (bands are not made of
    // deep images); the failure told otherwise.
    std::optional<ComputeJob> BandJob(const std::string& hostPath);
    std::string PartHostPath(const std::string& name, unsigned index, unsigned count) const {
        return HostOf(
            ImagePath(name + "-" + std::to_string(index) + "of" + std::to_string(count), "ZRP"));
    }
    // NAME.ZSM of a complete image; false (the failure told) when it cannot be written. A deep
    // image has none: smoothPath is cleared.
    bool WriteSmoothValues(const std::string& label, const std::string& name,
                           std::string& smoothPath);
    void Fail(const std::string& what, const std::string& reason) {
        m_progress.ClearLine();
        m_env.err << "zelto-render: " << what << ": " << reason << '\n' << std::flush;
        m_failed = true;
    }
    void Note(const std::string& text) {
        if (m_options.quiet)
            return;
        m_progress.ClearLine();
        m_env.err << text << '\n' << std::flush;
    }
    std::string ImagePath(const std::string& base, const std::string& ext) const {
        return MakePath(m_drive, m_dir, base, ext);
    }
    // A file as the user knows it: under the --image-dir given, by that directory as typed;
    // elsewhere by its host path. The drive letters are the program's own business.
    std::string HostOf(const std::string& dosPath) const {
        const std::string host = platform::HostPathOf(dosPath).value_or(dosPath);
        if (!m_imageHost.empty() && host.size() > m_imageHost.size() &&
            host.compare(0, m_imageHost.size(), m_imageHost) == 0 &&
            host[m_imageHost.size()] == '/') {
            std::string dir = m_options.imageDir;
            while (dir.size() > 1 && dir.back() == '/')
                dir.pop_back();
            return (dir == "/" ? "" : dir) + host.substr(m_imageHost.size());
        }
        return host;
    }
    std::string BusyMessage(const std::string& imagePath) const {
        return HostOf(imagePath) + " is being computed by another process";
    }

    const RenderOptions& m_options;
    RenderEnv& m_env;
    Progress m_progress;
    CComputeAhead m_ahead;  // before the computation, which stops it when it goes
    CComputation m_comp;
    ComputeSetup m_setup;  // kept between set-ups, as the window keeps its own
    std::string m_drive, m_dir;
    std::string m_imageHost;  // the --image-dir given, as an absolute host path
    bool m_failed = false;
    // A file that belongs to the result could not be written (a colour file): the run goes on,
    // and its status says so.
    bool m_incomplete = false;
    std::set<std::string> m_computedHere;  // images this run completed
    bool m_interrupted = false;
    bool m_completed = false;
    bool m_colorWritten = false;  // the description applied last wrote its image's colour file
    int m_writeError = 0;
    EndReport m_end;
    // A zoom: what became of the frames of this run's shard.
    struct ZoomCounts {
        unsigned computed = 0, complete = 0, busy = 0;
    };
    std::optional<ZoomCounts> m_zoom;
    Progress::Sequence m_sequence;
};

bool Renderer::UseImageDirectory() {
    if (m_options.imageDir.empty()) {
        // A fresh account gets the image directory the window's first start would give it.
        InstallFirstRunImages();  // reads the image settings
        m_drive = theImageDrive;
        m_dir = theImageDir;
    } else {
        std::error_code ec;
        const std::filesystem::path host = std::filesystem::absolute(m_options.imageDir, ec);
        if (ec || !std::filesystem::is_directory(host, ec)) {
            Fail(m_options.imageDir, std::filesystem::exists(host, ec)
                                         ? "the image directory is not a directory"
                                         : "the image directory does not exist; create it with "
                                           "mkdir -p " +
                                               ShellQuoted(m_options.imageDir) +
                                               " or choose another with --image-dir");
            return false;
        }
        // A drive letter of its own keeps every path short, whatever the host directory's length.
        for (char letter = 'Y'; letter >= 'D'; --letter) {
            if (!platform::DriveRoot(letter)) {
                platform::SetDriveRoot(letter, host.string());
                m_drive = std::string(1, letter) + ":";
                m_dir = "\\";
                break;
            }
        }
        if (m_drive.empty()) {
            const PathParts parts = SplitPath(platform::DosPathOf(host.string()) + "\\");
            m_drive = parts.drive;
            m_dir = parts.dir;
        }
        theImageDrive = m_drive;
        theImageDir = m_dir;
        m_imageHost = host.lexically_normal().string();
        while (m_imageHost.size() > 1 && m_imageHost.back() == '/')
            m_imageHost.pop_back();
    }
    const std::string dir = MakePath(m_drive, m_dir, "", "");
    const std::optional<std::string> host = platform::HostPathOf(dir);
    std::error_code ec;
    if (!host || !std::filesystem::is_directory(*host, ec)) {
        Fail(host.value_or(dir),
             host ? "the image directory does not exist; create it with mkdir -p " +
                        ShellQuoted(*host) + " or choose one with --image-dir"
                  : "the image directory does not exist");
        return false;
    }
    return true;
}

int Renderer::Run() {
    if (!UseImageDirectory())
        return kExitFailed;
    if (m_options.resume)
        ResumeContexts();
    if (m_options.zoomFrames && !m_interrupted) {
        RunZoom();
        return m_interrupted ? kExitInterrupted : m_failed || m_incomplete ? kExitFailed : kExitOk;
    }
    if ((m_options.rowsCount || m_options.joinCount) && !m_interrupted) {
        if (m_options.rowsCount)
            RenderBand(m_options.files.front());
        else
            JoinBandsOf(m_options.files.front());
        return m_interrupted ? kExitInterrupted : m_failed || m_incomplete ? kExitFailed : kExitOk;
    }
    for (const std::string& file : m_options.files) {
        // A stop between two images ends the run before the next image is created.
        if (Stopping())
            m_interrupted = true;
        if (m_interrupted)
            break;
        RenderDescription(file);
    }
    if (m_interrupted)
        return kExitInterrupted;
    return m_failed || m_incomplete ? kExitFailed : kExitOk;
}

void Renderer::ResumeContexts() {
    using Status = CComputation::ResumeResult::Status;
    // Every context is tried once: one that cannot be continued is named and kept, and the
    // others are still resumed.
    std::vector<std::string> tried;
    std::set<std::string> busy;
    while (!m_interrupted) {
        if (Stopping()) {
            m_interrupted = true;
            return;
        }
        CComputation::ResumeResult r = m_comp.Resume(m_drive, m_dir, {}, tried);
        for (const std::string& b : r.busy) {
            if (busy.insert(b).second) {
                Note(HostOf(b) + ": its image is being computed by another process; left to it");
            }
        }
        tried.push_back(r.contextPath);
        switch (r.status) {
            case Status::NoContext:
                break;
            case Status::CannotOpen:
                Fail(HostOf(r.contextPath), "cannot read the context file");
                continue;
            case Status::Invalid:
                Fail(HostOf(r.contextPath),
                     "the context file cannot be continued: " + r.problem + "; it is kept");
                continue;
            case Status::ImageMissing:
                if (r.osError != 0 && r.osError != ENOENT)
                    Fail(HostOf(r.imagePath), "cannot be opened to continue the context " +
                                                  HostOf(r.contextPath) + ": " +
                                                  std::strerror(r.osError) + "; both are kept");
                else
                    Fail(HostOf(r.contextPath),
                         "Cannot find image for context " + HostOf(r.imagePath));
                continue;
            case Status::Resumed: {
                const std::string name = m_comp.Job().header.Name();
                Note(Format("%s: resuming at row %u of %u", name.c_str(),
                            unsigned{m_comp.Job().row}, unsigned{m_comp.Job().height}));
                Outcome outcome = RunJob();
                Finish(name, outcome);
                if (outcome != Outcome::kCompleted)
                    return;
                if (platform::File::Exists(r.contextPath))
                    Fail(HostOf(r.contextPath),
                         "the context file of a completed image cannot be deleted");
                continue;
            }
        }
        break;
    }
    // What a computation killed before its first checkpoint left cannot be resumed: named.
    for (const std::string& m :
         OrphanMessages(m_drive, m_dir, [this](const std::string& p) { return HostOf(p); })) {
        m_progress.ClearLine();
        m_env.err << "zelto-render: " << m << '\n' << std::flush;
        m_failed = true;
    }
}

std::optional<LoadedDescription> Renderer::LoadDescription(const std::string& hostPath) {
    // A picture carries its description in a text chunk: that is what is read, as the window
    // reads it, never the picture's bytes taken for lines of text.
    const std::string dosPath = platform::DosPathOf(hostPath);
    if (!IsPngFile(dosPath))
        return LoadDescriptionFile(dosPath);
    const std::optional<std::string> text = ReadPngDescription(dosPath);
    if (!text) {
        Fail(hostPath, "the picture carries no Zelto description to compute");
        return std::nullopt;
    }
    if (text->find('\0') != std::string::npos) {
        Fail(hostPath, "the picture's description holds a NUL byte: it is no Zelto description");
        return std::nullopt;
    }
    return LoadDescriptionText(*text, dosPath);
}

DescriptionPlan Renderer::PlanDescription(std::string& mainProblem, std::string& refusal) {
    // Pre-fill as from the displayed image, which is MAIN here; coordinates as Redo takes them,
    // since there is no selection to take them from.
    BeginSetup(m_setup, m_comp.Job());
    const bool haveMain = PrefillFromMain(m_setup, m_drive, m_dir, &mainProblem);
    DescriptionPlan plan;
    plan.complete = !haveMain;
    // Anti-aliased: the image is the samples, n times as wide and high over the same region.
    plan.adjust = [this, &refusal](ComputeSetup& s) {
        const unsigned n = m_options.supersample;
        if (n <= 1)
            return true;
        const unsigned long w = std::strtoul(s.horizontalSize.c_str(), nullptr, 10) * n;
        const unsigned long h = std::strtoul(s.verticalSize.c_str(), nullptr, 10) * n;
        if (w > CImageFile::kMaxWidth || h > CImageFile::kMaxHeight) {
            refusal = Format(
                "WIDTH %s and HEIGHT %s with --supersample %u make %lu x %lu "
                "samples; an image holds at most %u x %u",
                s.horizontalSize.c_str(), s.verticalSize.c_str(), n, w, h, CImageFile::kMaxWidth,
                CImageFile::kMaxHeight);
            return false;
        }
        s.horizontalSize = std::to_string(w);
        s.verticalSize = std::to_string(h);
        return true;
    };
    return plan;
}

bool Renderer::TellDescription(const std::string& hostPath, const LoadedDescription& loaded,
                               const DescriptionOutcome& o, Notes notes,
                               const std::string& mainProblem, const std::string& refusal) {
    using Status = DescriptionOutcome::Status;
    switch (o.status) {
        case Status::kBusy:
            Fail(hostPath, BusyMessage(o.imagePath));
            return false;
        case Status::kCannotClaim:
            Fail(hostPath,
                 "Cannot create image " + HostOf(o.imagePath) + ": " + std::strerror(o.osError));
            return false;
        case Status::kCannotRead:
            Fail(hostPath, "cannot read the description file: " + ReadFailure(o.osError));
            return false;
        case Status::kRefused:
            for (const DescriptionLineError& e : o.lineErrors)
                Fail(hostPath, LineErrorText(e) + (e.line > 0 ? "; nothing is written" : ""));
            return false;
        case Status::kUnsafeName:
            Fail(hostPath, LinePrefix(*loaded.desc, "IMAGEDESC") + "IMAGEDESC name \"" +
                               Printable(loaded.desc->name.value_or("")) +
                               "\" is not a plain base name (1 to 11 letters, digits, '_' or '-')");
            return false;
        case Status::kMissingFields: {
            std::string list;
            for (const std::string& k : o.missing)
                list += (list.empty() ? "" : ", ") + k;
            const std::string main = theMainName + std::string(".") + theImageExt;
            Fail(hostPath, "missing " + list + ", and " +
                               (mainProblem.empty()
                                    ? "no " + main + " in the image directory to take them from"
                                    : HostOf(ImagePath(theMainName, theImageExt)) +
                                          " cannot give them: " + mainProblem));
            return false;
        }
        case Status::kDeclined:  // the host says why
            return false;
        case Status::kInvalidField:
        case Status::kHostRefused:
        case Status::kChecked:
        case Status::kApplied:
        case Status::kStarted:
            break;
    }
    const Description& desc = *loaded.desc;
    if ((notes == Notes::kWithChecks || (notes == Notes::kWhenPassed && o.Passed())) &&
        (desc.droppedRanges || desc.droppedBands || desc.truncated)) {
        Note(Format("%s: ignored %d RANGE and %d BAND lines past the colour table's slots%s",
                    hostPath.c_str(), desc.droppedRanges, desc.droppedBands,
                    desc.truncated ? ", and the text past 1 MiB" : ""));
    }
    // The values must make an image: the same checks as the window's set-up.
    if (o.status == Status::kInvalidField) {
        Fail(hostPath, InvalidFieldsInFileOrder(desc, m_setup));
        return false;
    }
    if (o.status == Status::kHostRefused) {
        Fail(hostPath, refusal);
        return false;
    }
    const bool applied = o.status == Status::kApplied || o.status == Status::kStarted;
    if (notes != Notes::kNone && applied && (desc.nranges == 0 || desc.nbands == 0)) {
        Note("zelto-render: warning: " + hostPath + " has no " +
             (desc.nranges == 0 ? "RANGE" : "BAND") +
             " lines: the image is computed, but its colour table colours every pixel black");
    }
    m_colorWritten = applied && o.applied.colorWritten;
    if (applied && !o.applied.colorWritten) {
        // Not a note -q hides: without it the image takes other colours than the description's.
        m_progress.ClearLine();
        m_env.err << "zelto-render: " << HostOf(o.applied.colorPath)
                  << ": cannot write the colour file ("
                  << WriteFailure(o.applied.colorPath, o.applied.colorError)
                  << "); the image is computed, but its colours fall back to DEFAULT.CLR\n"
                  << std::flush;
        m_incomplete = true;
    }
    return true;
}

bool Renderer::PrepareDescription(const std::string& hostPath, const LoadedDescription& loaded) {
    std::string mainProblem, refusal;
    const DescriptionPlan plan = PlanDescription(mainProblem, refusal);
    const DescriptionOutcome o = CheckDescription(loaded, m_setup, plan);
    return TellDescription(hostPath, loaded, o, Notes::kWithChecks, mainProblem, refusal);
}

DescriptionOutcome Renderer::ComputeDescription(const std::string& hostPath,
                                                const LoadedDescription& loaded,
                                                const ClaimedLook& look, CImageLock claim) {
    using Go = DescriptionPlan::Go;
    std::string mainProblem, refusal;
    DescriptionPlan plan = PlanDescription(mainProblem, refusal);
    plan.claimed = [&](ComputeSetup& s) {
        const Go go = look ? look(s) : Go::kCompute;
        // --deep, or the description's MODE DEEP line.
        if (go == Go::kCompute)
            s.deepBox = m_options.deep || s.deepBox ? 1 : 0;
        return go;
    };
    const DescriptionOutcome o =
        ::ComputeDescription(m_comp, loaded, m_setup, m_drive, m_dir, plan, std::move(claim));
    if (!TellDescription(hostPath, loaded, o, Notes::kWhenPassed, mainProblem, refusal) ||
        o.status != DescriptionOutcome::Status::kStarted)
        return o;
    const ComputeSetup& s = m_setup;
    const JobStart& start = o.start;
    if (const UserMessage m = MessageFor(start.copied); !m.text.empty())
        Note("zelto-render: warning: " + m.text + " " + HostOf(start.copied.path));
    if (!start.started) {
        if (start.busy) {
            Fail(hostPath, BusyMessage(start.imagePath));
            return o;
        }
        if (!start.deepProblem.empty()) {
            Fail(hostPath, "deep mode cannot compute this region: " + start.deepProblem);
            return o;
        }
        std::string why;
        if (const auto dir = platform::HostPathOf(MakePath(m_drive, m_dir, "", ""));
            dir && ::access(dir->c_str(), W_OK) != 0)
            why = std::string(": ") + std::strerror(errno);
        else if (start.osError)
            why = std::string(": ") + std::strerror(start.osError);
        Fail(hostPath, "Cannot create image " + HostOf(start.imagePath) + why);
        // Without its image the colour file the description wrote for it is of no use.
        if (m_colorWritten && !platform::File::Exists(start.imagePath)) {
            try {
                platform::File::Remove(ImagePath(s.newImageName, theColorExt));
            } catch (const platform::FileException&) {
            }
        }
        return o;
    }
    Finish(m_comp.Job().header.Name(), RunJob());
    return o;
}

void Renderer::RenderDescription(const std::string& hostPath) {
    using Go = DescriptionPlan::Go;
    const std::optional<LoadedDescription> loaded = LoadDescription(hostPath);
    if (!loaded)
        return;
    // What the image directory holds under the name, looked at under the image's lock, so that
    // no other process changes it between the look and the use.
    FrameState state = FrameState::kToCompute;
    const auto look = [&](ComputeSetup& s) {
        state = ProbeFrame(m_drive, m_dir, s, false);
        if (state == FrameState::kOther && !m_options.overwrite)
            return Go::kDecline;
        // Kept, with the colour file as the description gives it, since its colours may have
        // changed.
        if (state == FrameState::kComplete || state == FrameState::kStopped)
            return Go::kColourFileOnly;
        return Go::kCompute;
    };
    const DescriptionOutcome o = ComputeDescription(hostPath, *loaded, look);
    if (o.status == DescriptionOutcome::Status::kDeclined) {
        Fail(HostOf(o.imagePath), "holds another image (region, depth or size) than " + hostPath +
                                      " describes; it is kept: give --overwrite to replace it, "
                                      "or give the description another IMAGEDESC name");
        return;
    }
    if (o.status != DescriptionOutcome::Status::kApplied)
        return;
    const std::string name = m_setup.newImageName;
    if (state == FrameState::kComplete) {
        // Pictures asked for, coloured as the description now says; none twice in one run.
        if (m_computedHere.insert(name).second) {
            Note(name + ": already complete, computed from this description; kept");
            WriteBmps(name, name);
        }
        return;
    }
    using Status = CComputation::ResumeResult::Status;
    const CComputation::ResumeResult resumed = m_comp.Resume(m_drive, m_dir, name);
    switch (resumed.status) {
        case Status::Resumed:
            Note(Format("%s: resuming at row %u of %u", name.c_str(), unsigned{m_comp.Job().row},
                        unsigned{m_comp.Job().height}));
            Finish(name, RunJob());
            return;
        case Status::CannotOpen:
            Fail(HostOf(resumed.contextPath), "cannot read the context file");
            return;
        case Status::NoContext:
            if (!resumed.busy.empty()) {
                Fail(hostPath, BusyMessage(o.imagePath));
                return;
            }
            break;
        case Status::Invalid:
            Note(name + ": its context cannot be continued (" + resumed.problem +
                 "); computing the image anew");
            break;
        case Status::ImageMissing:
            break;
    }
    ComputeDescription(hostPath, *loaded);
}

Renderer::Outcome Renderer::RunJob() {
    m_completed = false;
    m_writeError = 0;
    m_end = EndReport{};
    const ComputeJob& j = m_comp.Job();
    // A deep image says so on its line: it is far slower per pixel than an 80-bit one.
    m_progress.Begin(j.header.Name() + (m_comp.Deep() ? " (deep mode)" : ""), j);
    while (j.active) {
        if (m_env.beforeStep) {
            m_env.beforeStep(m_comp, m_env.stop);
            TakeUp(m_comp.TakeReport());
            if (!j.active)
                break;
        }
        if (Stopping()) {
            m_end = m_comp.EndJob();
            m_progress.End(j);
            return Outcome::kStopped;
        }
        // The one place the pixels are computed; a multi-threaded engine would advance here.
        TakeUp(m_comp.Advance(kStepBudget));
        m_progress.Update(j);
    }
    m_progress.End(j);
    return m_completed ? Outcome::kCompleted : Outcome::kFailed;
}

void Renderer::Finish(const std::string& name, Outcome outcome) {
    const ComputeJob& j = m_comp.Job();
    const std::string image = HostOf(ImagePath(name, theImageExt));
    switch (outcome) {
        case Outcome::kCompleted:
            if (!m_end.headerWritten) {
                Fail(image, Format("writing the final header failed: %s",
                                   std::strerror(m_end.headerError)));
                m_comp.CloseImage();
                return;
            }
            // A zoom on a terminal shows its frames on its one line.
            if (!m_zoom || !m_env.terminal) {
                Note(Format("%s: done, %u x %u, depth %u%s, in %.1f s", name.c_str(),
                            unsigned{j.width}, unsigned{j.height}, unsigned{j.header.limit},
                            m_comp.Deep() ? ", deep mode" : "", m_progress.Seconds()));
            }
            m_computedHere.insert(name);
            if (m_options.verifyGiven)
                Verify(name);
            WriteBmps(name, name);
            m_comp.CloseImage();
            return;
        case Outcome::kStopped:
            m_interrupted = true;
            if (m_end.contextWritten) {
                Note(
                    Format("%s: stopped at row %u of %u; context saved in %s: run the same "
                           "command again (or zelto-render --resume) to continue",
                           name.c_str(), unsigned{j.row}, unsigned{j.height},
                           HostOf(m_end.contextPath).c_str()));
            } else if (m_end.earlierContext) {
                Fail(HostOf(m_end.contextPath),
                     Format("Can't create context: %s; the one of row %u is kept: --resume "
                            "continues from there",
                            std::strerror(m_end.contextError), m_end.earlierRow));
            } else {
                Fail(HostOf(m_end.contextPath),
                     Format("Can't create context: %s", std::strerror(m_end.contextError)));
            }
            return;
        case Outcome::kFailed:
            // What was saved, and how to go on from it.
            if (m_end.contextWritten) {
                Fail(image, Format("writing rows failed: %s; stopped at row %u of %u with its "
                                   "context saved in %s: free some space, then --resume "
                                   "completes it",
                                   std::strerror(m_writeError), unsigned{j.row}, unsigned{j.height},
                                   HostOf(m_end.contextPath).c_str()));
            } else if (m_end.earlierContext) {
                Fail(image, Format("writing rows failed: %s; its context could not be saved "
                                   "(%s), the one of row %u is kept in %s: free some space, "
                                   "then --resume continues from there",
                                   std::strerror(m_writeError), std::strerror(m_end.contextError),
                                   m_end.earlierRow, HostOf(m_end.contextPath).c_str()));
            } else {
                Fail(image, Format("writing rows failed: %s; no context file could be written "
                                   "(%s): compute its description again",
                                   std::strerror(m_writeError), std::strerror(m_end.contextError)));
            }
            return;
    }
}

void Renderer::Verify(const std::string& name) {
    const MultiPrecisionKernel* deep = m_comp.DeepKernel();
    if (!m_comp.Deep() || !deep) {
        Note(name +
             ": --verify checks deep images; this one was computed with 80-bit numbers "
             "(--deep computes it in deep mode)");
        return;
    }
    const ComputeJob& j = m_comp.Job();
    const std::size_t pixels = std::size_t{j.width} * j.height;
    // K pixels spread evenly over the image, then every recomputed one.
    std::set<std::pair<unsigned, unsigned>> chosen;
    const std::size_t k = std::min<std::size_t>(m_options.verify, pixels);
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t at = i * pixels / k + pixels / (2 * k);
        chosen.emplace(static_cast<unsigned>(at / j.width), static_cast<unsigned>(at % j.width));
    }
    for (const auto& [column, row] : deep->Image().Recomputed())
        chosen.emplace(row, column);

    std::vector<std::uint8_t> bytes(2 * pixels);
    platform::File in;
    std::size_t got = 0;
    try {
        if (in.Open(ImagePath(name, theImageExt), platform::File::modeRead)) {
            in.Seek(ImageHeader::kSize, platform::File::begin);
            got = in.Read(bytes.data(), bytes.size());
        }
    } catch (const platform::FileException&) {
    }
    if (got != bytes.size()) {
        Fail(HostOf(ImagePath(name, theImageExt)), "cannot read the image to verify it");
        return;
    }
    std::size_t match = 0;
    for (const auto& [row, column] : chosen) {
        const std::uint16_t stored =
            platform::GetU16(&bytes[2 * (std::size_t{row} * j.width + column)]);
        match += deep->Image().DirectCount(column, row) == stored ? 1 : 0;
    }
    const std::string line = Format(
        "%s: verify: %zu of %zu pixels match the direct computation (%zu spread over the "
        "image, %zu recomputed)",
        name.c_str(), match, chosen.size(), k, deep->Image().Recomputed().size());
    if (match == chosen.size()) {
        // Asked for, so shown even when quiet.
        m_progress.ClearLine();
        m_env.err << line << '\n' << std::flush;
    } else {
        Fail(HostOf(ImagePath(name, theImageExt)), line);
    }
}

std::optional<ComputeJob> Renderer::BandJob(const std::string& hostPath) {
    ComputeJob job = FittedJob(m_setup);
    SetStartValues(job);
    if (DeepCornersFor(m_setup, job)) {
        Fail(hostPath, "bands of rows are made of 80-bit images only; this one needs deep mode");
        return std::nullopt;
    }
    return job;
}

void Renderer::RenderBand(const std::string& hostPath) {
    // Nothing of the image itself is written, so that every band can run at once.
    const std::optional<LoadedDescription> loaded = LoadDescription(hostPath);
    if (!loaded || !PrepareDescription(hostPath, *loaded))
        return;
    const std::optional<ComputeJob> job = BandJob(hostPath);
    if (!job)
        return;
    const std::string name = m_setup.newImageName;
    const RowBand band = BandOf(m_options.rowsIndex, m_options.rowsCount, job->height);
    const std::string part = PartHostPath(name, band.index, band.count);
    const BandOutcome o = ComputeBand(*job, band, part, std::max(1u, m_ahead.Workers()), m_env.stop,
                                      m_options.overwrite);
    const std::string rows =
        Format("rows %u to %u (band %u of %u)", band.first,
               band.first + band.rows - (band.rows ? 1 : 0), band.index, band.count);
    using Status = BandOutcome::Status;
    switch (o.status) {
        case Status::kComputed:
            Note(name + ": " + rows +
                 (o.resumedAt ? Format(", continued at its row %u", o.resumedAt) : std::string()) +
                 ", written to " + part);
            return;
        case Status::kComplete:
            Note(name + ": " + rows + " already complete in " + part + "; kept");
            return;
        case Status::kStopped:
            m_interrupted = true;
            Note(name + ": " + rows + " stopped; the same command continues " + part);
            return;
        case Status::kBusy:
            Fail(part, "is being computed by another process");
            return;
        case Status::kOther:
            Fail(part, "holds another image or band than " + hostPath +
                           " gives; it is kept: give --overwrite to replace it");
            return;
        case Status::kFailed:
            Fail(part, std::string("cannot be written: ") + std::strerror(o.osError));
            return;
    }
}

void Renderer::JoinBandsOf(const std::string& hostPath) {
    const std::optional<LoadedDescription> loaded = LoadDescription(hostPath);
    if (!loaded || !PrepareDescription(hostPath, *loaded))
        return;
    const std::optional<ComputeJob> job = BandJob(hostPath);
    if (!job)
        return;
    const std::string name = m_setup.newImageName;
    const unsigned n = m_options.joinCount;
    const std::string image = HostOf(ImagePath(name, theImageExt));
    const JoinOutcome o = JoinBands(
        *job, n, [&](unsigned i) { return PartHostPath(name, i, n); }, image);
    if (!o.ok) {
        Fail(hostPath, o.problem + (o.osError ? std::string(": ") + std::strerror(o.osError)
                                              : std::string()));
        return;
    }
    // The colour file as computing the description writes it.
    if (!ComputeDescription(hostPath, *loaded, [](ComputeSetup&) {
             return DescriptionPlan::Go::kColourFileOnly;
         }).Passed())
        return;
    Note(Format("%s: joined %u bands into %s", name.c_str(), n, image.c_str()));
    WriteBmps(name, name);
}

bool Renderer::WriteSmoothValues(const std::string& label, const std::string& name,
                                 std::string& smoothPath) {
    // The finished job's own record when it is this image's, else the description's start values,
    // which are the ones its computation started from.
    const ComputeJob& done = m_comp.Job();
    ComputeJob job = done;
    bool deep = job.reserved == ComputeJob::kDeepJob;
    if (m_comp.Active() || !EqualsIgnoringCase(done.header.Name(), name)) {
        job = FittedJob(m_setup);
        SetStartValues(job);
        ComputeJob fitted = job;
        deep = DeepCornersFor(m_setup, fitted).has_value();
    }
    if (deep) {
        Note(name + ": deep images have no smooth values; their pictures are coloured by count");
        smoothPath.clear();
        return true;
    }
    CImageFile image;
    image.SetPath(ImagePath(name, theImageExt));
    CImageFile& held = m_comp.ImageToRead();
    const bool ours = held.IsOpen() && !m_comp.Active() &&
                      EqualsIgnoringCase(held.Path(), ImagePath(name, theImageExt));
    if (!(ours ? image.OpenForReadFrom(held) : image.OpenForRead())) {
        Fail(HostOf(image.Path()), "cannot open the image to compute its smooth values");
        return false;
    }
    if (const int error = WriteSmoothFile(job, image, smoothPath); error != 0) {
        Fail(label, "writing " + HostOf(smoothPath) + " failed: " + std::strerror(error));
        return false;
    }
    Note(Format("%s: wrote %s", label.c_str(), HostOf(smoothPath).c_str()));
    return true;
}

void Renderer::WriteBmps(const std::string& label, const std::string& name, bool onlyMissing) {
    struct Wanted {
        bool on;
        PictureFormat format;
        std::string base;
    };
    const Wanted wanted[] = {
        {m_options.bmp8, PictureFormat::kBmp8, name},
        {m_options.bmp24, PictureFormat::kBmp24, m_options.bmp8 ? name + "-24" : name},
        {m_options.png8, PictureFormat::kPng8, name},
        {m_options.png24, PictureFormat::kPng24, m_options.png8 ? name + "-24" : name},
        {m_options.png16, PictureFormat::kPng16, name + "-16"},
        {m_options.png16 && m_options.smooth, PictureFormat::kPng16Smooth, name + "-16s"},
    };
    using Status = ExportAsOpenedResult::Status;
    // The smooth values first, from the image's own points: the 24-bit pictures blend by them.
    std::string smoothPath;
    if (m_options.smooth) {
        smoothPath = ImagePath(name, kSmoothExt);
        if (!WriteSmoothValues(label, name, smoothPath))
            return;
    }
    for (const Wanted& w : wanted) {
        if (!w.on)
            continue;
        const std::string bmpPath = ImagePath(w.base, PictureExtension(w.format));
        if (onlyMissing && platform::File::Exists(bmpPath))
            continue;
        // Only the RGB picture averages the samples; the counts' PNG keeps every one.
        const unsigned samples = w.format == PictureFormat::kPng24 ? m_options.supersample : 1;
        // Colours blend only where they are colours: the palette pictures keep their indices.
        const std::string smooth =
            IsIndexed(w.format) || w.format == PictureFormat::kPng16 ? std::string() : smoothPath;
        // From the file just computed, when it is the one: another file renamed over its name
        // meanwhile is not this computation's image.
        CImageFile& held = m_comp.ImageToRead();
        const ExportAsOpenedResult r =
            held.IsOpen() && !m_comp.Active() &&
                    EqualsIgnoringCase(held.Path(), ImagePath(name, theImageExt))
                ? ExportAsOpened(w.format, bmpPath, held, samples, smooth)
                : ExportAsOpened(w.format, bmpPath, ImagePath(name, theImageExt), samples, smooth);
        switch (r.status) {
            case Status::kOk:
                break;
            case Status::kCannotOpenImage:
                Fail(HostOf(r.imagePath), "cannot open the image to export it");
                return;
            case Status::kColorFailed:
                Fail(HostOf(r.color.path.empty() ? r.colorPath : r.color.path),
                     ColorFailure(r.color));
                return;
            case Status::kWriteFailed: {
                ExportResult shown = r.written;
                shown.path = HostOf(shown.path);
                Fail(label, Describe(shown));
                return;
            }
        }
        Note(Format("%s: wrote %s", label.c_str(), HostOf(bmpPath).c_str()));
    }
}

void Renderer::RunZoom() {
    const unsigned frames = m_options.zoomFrames;
    const std::string& fromPath = m_options.files[0];
    const std::string& toPath = m_options.files[1];
    // The two ends as computing them would set them up, but nothing written for them.
    std::optional<ComputeSetup> from, to;
    Description fromDesc;
    if (const auto loaded = LoadDescription(fromPath);
        loaded && PrepareDescription(fromPath, *loaded)) {
        from = m_setup;
        fromDesc = *loaded->desc;
    }
    if (const auto loaded = LoadDescription(toPath); loaded && PrepareDescription(toPath, *loaded))
        to = m_setup;
    if (!from || !to)
        return;
    // --deep asks it of every frame, as of any image.
    if (m_options.deep)
        from->deepBox = to->deepBox = 1;
    if (const auto problem = ZoomPairProblem(*from, *to)) {
        Fail(fromPath + " and " + toPath, *problem);
        return;
    }
    std::string prefix = m_options.framePrefix;
    if (prefix.empty())
        prefix = DefaultFramePrefix(from->newImageName, frames);
    ZoomShard shard;
    if (m_options.shard) {
        shard = *m_options.shard;
    } else {
        const ArrayShard array = ShardOfArrayTask(std::getenv("SLURM_ARRAY_TASK_ID"),
                                                  std::getenv("SLURM_ARRAY_TASK_COUNT"),
                                                  std::getenv("SLURM_ARRAY_TASK_MIN"));
        if (!array.error.empty()) {
            Fail("--zoom-frames", array.error);
            return;
        }
        shard = array.shard.value_or(ZoomShard{});
    }

    const ZoomSequence zoom(*from, *to, fromDesc, frames, prefix);
    std::vector<unsigned> mine;
    for (unsigned k = 0; k < frames; ++k) {
        if (shard.Has(k))
            mine.push_back(k);
    }
    Note(
        Format("zoom: %u frames %s .. %s, %.10Lg times the width per frame; shard %u/%u: %zu "
               "frames",
               frames, zoom.Name(0).c_str(), zoom.Name(frames - 1).c_str(), zoom.FactorPerFrame(),
               shard.index, shard.count, mine.size()));

    m_zoom = ZoomCounts{};
    m_sequence = Progress::Sequence{};
    m_sequence.total = static_cast<unsigned>(mine.size());
    const double pixels =
        static_cast<double>(std::strtoul(from->horizontalSize.c_str(), nullptr, 10)) *
        static_cast<double>(std::strtoul(from->verticalSize.c_str(), nullptr, 10));
    for (const unsigned k : mine)
        m_sequence.workAfter += pixels * zoom.Depth(k);
    for (const unsigned k : mine) {
        // A stop between two frames ends the run before the next frame is touched.
        if (Stopping())
            m_interrupted = true;
        if (m_interrupted)
            break;
        m_sequence.workAfter -= pixels * zoom.Depth(k);
        ComputeFrame(zoom, k);
    }
    m_progress.EndSequence();
    Note(Format(
        "zoom: shard %u/%u: %u frames computed, %u already complete, %u left to another "
        "process, of %zu",
        shard.index, shard.count, m_zoom->computed, m_zoom->complete, m_zoom->busy, mine.size()));
}

void Renderer::ComputeFrame(const ZoomSequence& zoom, unsigned k) {
    const ComputeSetup frame = zoom.Setup(k);
    const std::string& name = frame.newImageName;
    const std::string imagePath = ImagePath(name, theImageExt);
    const std::string image = HostOf(imagePath);
    auto leftToOther = [&] {
        ++m_zoom->busy;
        Note(name + ": being computed by another process; left to it");
    };
    auto alreadyComplete = [&] {
        ++m_zoom->complete;
        ++m_sequence.done;
        // Pictures a stopped run did not get to.
        WriteBmps(name, name, true);
    };
    const FrameState state = ProbeFrame(m_drive, m_dir, frame);
    switch (state) {
        case FrameState::kComplete:
            alreadyComplete();
            return;
        case FrameState::kBusy:
            leftToOther();
            return;
        case FrameState::kOther:
            Fail(image, "holds another image (region, depth or size) than this zoom's frame " +
                            std::to_string(k) +
                            "; remove it or give the zoom another --frame-prefix");
            return;
        case FrameState::kStopped:
        case FrameState::kToCompute:
            break;
    }
    // Every frame on the disk comes with its description, so that it can be computed again alone.
    const std::string dscPath = ImagePath(name, "DSC");
    auto writeDescription = [&] {
        if (WriteFileWhole(dscPath, zoom.DescriptionText(k)))
            return true;
        Fail(HostOf(dscPath), "cannot write the frame's description");
        return false;
    };
    const bool failedBefore = m_failed;
    m_failed = false;
    m_completed = false;
    m_progress.SetSequence(m_sequence);
    const auto start = std::chrono::steady_clock::now();
    auto account = [&] {
        const bool done = m_completed && !m_failed;
        m_failed = m_failed || failedBefore;
        if (!done)
            return;
        m_sequence.workBefore +=
            zoom.Depth(k) * static_cast<double>(m_comp.Job().width) * m_comp.Job().height;
        m_sequence.secondsBefore +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++m_sequence.done;
        ++m_zoom->computed;
    };

    if (state == FrameState::kStopped) {
        // The resume takes the image's lock itself.
        using Status = CComputation::ResumeResult::Status;
        if (!writeDescription()) {
            account();
            return;
        }
        const CComputation::ResumeResult resumed = m_comp.Resume(m_drive, m_dir, name);
        switch (resumed.status) {
            case Status::Resumed:
                Note(Format("%s: resuming at row %u of %u", name.c_str(),
                            unsigned{m_comp.Job().row}, unsigned{m_comp.Job().height}));
                Finish(name, RunJob());
                account();
                return;
            case Status::CannotOpen:
                Fail(HostOf(resumed.contextPath), "cannot read the context file");
                account();
                return;
            case Status::Invalid:
                // The frame's own description computes it again.
                Note(name + ": its context cannot be continued (" + resumed.problem +
                     "); computing the frame anew");
                break;
            case Status::NoContext:
                if (!resumed.busy.empty()) {
                    m_failed = failedBefore;
                    leftToOther();
                    return;
                }
                break;  // another process completed it meanwhile: the look below finds it
            case Status::ImageMissing:
                break;
        }
    }
    // The lock before anything of the frame is written, so that two processes never meet in it;
    // then a second look, since another may have completed it since the first.
    CImageLock claim = CImageLock::Claim(imagePath);
    if (claim.Status() == CImageLock::Result::kBusy) {
        m_failed = failedBefore;
        leftToOther();
        return;
    }
    if (!claim.Held()) {
        Fail(image, Format("cannot lock the image: %s", std::strerror(claim.OsError())));
        account();
        return;
    }
    if (ProbeFrame(m_drive, m_dir, frame, false) == FrameState::kComplete) {
        claim = CImageLock{};
        m_comp.Abandon();
        m_failed = failedBefore;
        alreadyComplete();
        return;
    }
    if (writeDescription()) {
        const std::string dsc = HostOf(dscPath);
        if (const std::optional<LoadedDescription> loaded = LoadDescription(dsc))
            ComputeDescription(dsc, *loaded, {}, std::move(claim));
    } else {
        claim = CImageLock{};
        m_comp.Abandon();
    }
    account();
}

}  // namespace

int RunRender(const RenderOptions& options, RenderEnv& env) {
    Renderer renderer(options, env);
    return renderer.Run();
}
