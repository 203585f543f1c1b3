// The main window: owns everything the program shares (displayed image, computation, colour
// table, palette, band buffers, views) and handles every command. Its handlers are split by menu
// over main_window_*.cpp files.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/history.h"
#include "color/color_load.h"
#include "color/color_table.h"
#include "compute/ahead.h"
#include "compute/job.h"
#include "compute/setup.h"
#include "compute/smooth.h"
#include "image/image_file.h"
#include "image/settings.h"
#include "platform/gui/frame_window.h"
#include "platform/gui/palette.h"
#include "workflow/compute_settings.h"
#include "workflow/describe.h"

enum View : std::uint16_t { VIEW_IMAGE = 1, VIEW_DATA = 2, VIEW_ZOOM = 4 };

// The logical palette as the colour loader fills it.
class PaletteAdapter : public PaletteSink {
  public:
    explicit PaletteAdapter(platform::LogicalPalette& palette) : m_palette(palette) {}
    void Resize(std::size_t entries) override;
    void SetEntries(std::size_t first, std::span<const PaletteEntry> entries) override;

  private:
    platform::LogicalPalette& m_palette;
};

// The probe's window goes with its object; the deleter lives where the class is complete.
struct ProbeDeleter {
    void operator()(class CProbeWnd* probe) const;
};

class CMainWindow : public platform::FrameWindow {
  public:
    // ---- State, grouped by concern. Members keep the design's names; a group's fields keep
    // them without the m_ ----

    // The display check of creation: exactly one of nopalette and palettedev is set.
    struct DisplayState {
        bool created = false;     // the display was accepted
        bool nopalette = false;   // images are drawn with four-byte colours
        bool palettedev = false;  // a 256-entry palette device: images are drawn with indices
    };
    // The zoom selection and the probe (main_window_select.cpp).
    struct SelectionState {
        platform::Rect select{};  // all zero: no selection
        platform::Rect proberect{};
        std::unique_ptr<CProbeWnd, ProbeDeleter> probe;
        bool probeshown = false;
        // The displayed image has been painted since it opened; selection and probe wait for it.
        bool painted = false;
        // What the left button is doing: pressed (the probe shows; a drag from there draws a
        // selection), drawing, moving or resizing the selection.
        enum class Drag { none, pressed, drawing, moving, resizing };
        Drag drag = Drag::none;
        int anchorx = 0, anchory = 0;  // the press, or the corner a resize keeps
        int grabx = 0, graby = 0;      // where a moved selection was taken, from its top left
        // The selection was drawn with the mouse: it is moved and resized by dragging, not by
        // F4's click rules.
        bool dragged = false;
        // The preview of the selected region, made anew at the next idle call once the
        // selection has changed and the button is up.
        std::unique_ptr<platform::ChildWindow> preview;
        // The preview kept while Computation Setup is open, the selection gone.
        std::unique_ptr<platform::ChildWindow> setupPreview;
        bool previewDirty = false;
        std::uint16_t previewDepth = 0;
    };
    // Client size, font metrics and the scroll bars of the image view (main_window_paint.cpp).
    struct ScrollState {
        int cxclient = 0, cyclient = 0;
        int cxchar = 0, cychar = 0, cxcaps = 0;
        int xunit = 8, yunit = 8;  // pixels per scroll unit
        int xpos = 0, ypos = 0;    // in units
        int xmax = 0, ymax = 0;
    };
    // The live colour table, the logical palette it fills, and its editors
    // (main_window_color.cpp, editors/).
    struct ColorState {
        CColorTable colortable{CColorTable::kMaxIterations};
        platform::LogicalPalette palette{256};
        PaletteAdapter paletteSink{palette};
        std::uint16_t npalentries = 0;  // palette entries in use
    };
    // Palette animation (main_window_color.cpp).
    struct AnimationState {
        bool animating = false;
        std::uint16_t animspeed = 200;  // idle counts per step; the dialog takes it as signed
        std::uint16_t animdir = 0;      // 0 forward, 1 backward, as the dialog shows it
        // The colours a stop puts back: those captured at the start, until the table's entries
        // are generated anew (a load or an edit), then the table's.
        std::array<platform::PaletteEntry, 236> saved{};
        std::array<PaletteEntry, 236> base{};
        bool captured = false;
    };
    // What a set-up is asked for: where its bounds and values come from.
    struct SetupRequest {
        enum class Kind {
            kSelection,    // the selected region of the displayed image, through the dialog
            kRedo,         // the displayed image's bounds, through the dialog
            kCorners,      // bounds found for it (a minibrot), through the dialog
            kDescription,  // one description, computed without the dialog
            kColourOnly,   // one description of which only the colour file is made
        };
        Kind kind = Kind::kSelection;
        // The description's file; for one read from a picture, the picture (named in messages).
        std::string descPath;
        // A picture's description, applied from memory instead of descPath.
        std::optional<std::string> descText;
        // Named on the command line: one that cannot be opened says so. The menu's dialog
        // offers only files that are there.
        bool named = false;
        std::optional<FullCoordinates> corners;  // kCorners

        static SetupRequest Of(Kind kind) {
            SetupRequest r;
            r.kind = kind;
            return r;
        }
        static SetupRequest Corners(const FullCoordinates& corners) {
            SetupRequest r = Of(Kind::kCorners);
            r.corners = corners;
            return r;
        }
        static SetupRequest Description(std::string path, bool named = false) {
            SetupRequest r = Of(Kind::kDescription);
            r.descPath = std::move(path);
            r.named = named;
            return r;
        }
        // A picture's description: its text, and the picture it came from.
        static SetupRequest DescriptionText(std::string picture, std::string text) {
            SetupRequest r = Description(std::move(picture));
            r.descText = std::move(text);
            return r;
        }
        static SetupRequest ColourOnly(std::string path) {
            SetupRequest r = Description(std::move(path));
            r.kind = Kind::kColourOnly;
            return r;
        }
        bool FromDescription() const {
            return kind == Kind::kDescription || kind == Kind::kColourOnly;
        }
    };
    // Compute Description's queue: its descriptions, set up one after the other as each job
    // ends (main_window_compute.cpp).
    struct DescriptionQueue {
        static constexpr std::size_t kMax = 256;
        std::vector<SetupRequest> requests;
        std::size_t next = 0;  // the request the next set-up takes
    };

    // Creates the window; Display().created says whether the display was accepted.
    CMainWindow();
    ~CMainWindow() override;

    // The idle branches: animation step, computation, start-up resume. True while there is more
    // to do without input.
    bool OnIdle(long count);

    // Frame window handlers.
    void OnPaint(platform::PaintContext& pc) override;
    void OnSize(int cx, int cy) override;
    void OnCommand(int id) override;
    void OnScroll(platform::ScrollBarId bar, int code, int pos) override;
    void OnMouse(platform::MouseEvent event, unsigned flags, int x, int y) override;
    void OnClose() override;

    void UpdateMenus();

    // Geometry of the image view.
    int ScrollOffsetX() const;
    int ScrollOffsetY() const;
    int CentreOffsetX(const CImageFile& image) const;
    int CentreOffsetY(const CImageFile& image) const;
    // The complex coordinates of a client pixel's left (top) edge in the displayed image, taking
    // scrolling and centring into account. Columns and rows left of or above the image are
    // negative, so a point in the margin lies beyond the image's edge.
    long double PixelToReal(int x) const;
    long double PixelToImag(int y) const;
    // Whether a client pixel lies over the displayed image.
    bool PixelOnImage(int x, int y) const;

    // The image the image view shows: the computation when it is shown, else the displayed one.
    CImageFile& ShownImage();
    CComputation& Computation() { return m_comp; }
    bool ComputationShown() const { return m_job.active && !m_job.background; }

    // What the window holds, read-only: for its parts (the probe, the program) and for tests.
    const CImageFile& DisplayedImage() const { return m_image; }
    const ComputeJob& Job() const { return m_job; }
    const ComputeSetup& Setup() const { return m_setup; }
    std::uint16_t ViewState() const { return m_view; }
    const DisplayState& Display() const { return m_display; }
    bool SmoothColors() const { return m_smooth; }
    const SelectionState& Selection() const { return m_sel; }
    const ScrollState& Scroll() const { return m_scroll; }
    const ColorState& Colors() const { return m_colors; }
    const AnimationState& Animation() const { return m_anim; }
    const DescriptionQueue& Descriptions() const { return m_desc; }
    // A finished image the window offers, not yet opened.
    const std::string& FinishedImage() const { return m_finished; }
    std::size_t PlannedCount() const { return m_planned.size(); }
    const ImageHistory& History() const { return m_history; }
    bool HelpUsed() const { return m_helpused; }
    // The preview of the selection, while there is one; its window's id.
    const platform::ChildWindow* Preview() const {
        return m_sel.preview ? m_sel.preview.get() : m_sel.setupPreview.get();
    }
    std::uint16_t PreviewDepth() const { return m_sel.previewDepth; }
    static constexpr int kPreviewId = 1001;
    // The probe while the left button shows it, else null.
    class CProbeWnd* Probe() const {
        return m_sel.probe.get();
    }

    // Loads a colour file into the live table and the palette; shows the loader's message on
    // failure.
    bool LoadColorFile(const std::string& path, unsigned count);

    // Computation: set-up, end, resume, cancel, default image.
    int SetUpComputation(const SetupRequest& request);
    // Ends the running job (stopped: its context is saved) and shows how it ended.
    void EndComputation();
    int ResumeFromContext();
    void OpenDefaultImage();
    // Uses a file of the command line (a DOS path) as the menu command for its kind would, once
    // the window's start-up (the default image, a resumed computation) is done.
    void OpenOnStart(std::string dosPath) { m_startFile = std::move(dosPath); }
    void CancelComputation();
    // Removes the zoom selection from the screen (an all-zero rectangle) or draws a new one.
    void DrawSelection(const platform::Rect& r);

    // What the job did in its last steps, taken up once they returned: repaints, title, its end
    // (the image shown, the next queued description started) or a failed write.
    void TakeUp(const StepReport& step);
    // The job ended with this report: shown, closed, messages, the next queued one.
    void JobEnded(const EndReport& r);
    void BlocksWritten(unsigned firstRow, unsigned rows);
    void BlockWriteFailed(int osError, const std::string& path, const EndReport& stopped);

  private:
    // The [Compute] settings are read once, here.
    explicit CMainWindow(const ComputeSettings& settings);
    void OnCreate();
    // A message box owned by this window.
    int Message(std::string_view text, std::string_view caption);
    // The displayed image's name as the title, or the program's name when none is open.
    void ShowImageTitle();
    // Makes the image at path the displayed one, in its colours ("Can't Open" when it does not
    // open). A running computation goes on unseen.
    bool OpenDisplayedImage(const std::string& path);

    // Painting and scrolling (main_window_paint.cpp).
    void PaintImage(platform::PaintContext& pc);
    void PaintZoom(platform::PaintContext& pc);
    void PaintNoImage(platform::PaintContext& pc);
    void PaintData(platform::PaintContext& pc);
    bool ReadBlock(CImageFile& img, unsigned n);
    void BlitBlock(platform::Framebuffer& fb, int x, int y, int w, int h, unsigned imageWidth,
                   int sx);
    void RecomputeScrollRanges();

    // File menu (main_window_file.cpp).
    void OnSetImagePath();
    void OnOpenImage();
    void OnOpenColor();
    // Open Image with the file chosen (its dialog when none), Open Color after its dialog.
    void OpenImageFile(std::string chosen);
    void OpenColorFile(const std::string& file);
    void OnSaveColorAs();
    void OnWriteBmp();
    void OnWritePng();
    // Write BMP and Write PNG: the displayed image as the screen colours it.
    void WritePicture(bool png);
    bool WritePictureTo(bool png, const std::string& name);
    void OnWriteDesc();
    bool WriteDescTo(const std::string& name);
    // The status line names the file written (a name in the current directory or a full path).
    void ReportWritten(const std::string& name);
    // A picture or description where the user chooses, from the pictures directory.
    void OnExportAs();
    void OnExit();

    // View menu (main_window_view.cpp).
    void OnViewImage();
    void OnViewData();
    void OnViewCompute();
    void OnZoom();
    void OnEscapeKey();
    // Opens the image a background computation finished.
    void OnOpenFinished();
    // Back and Forward through the images shown, each opened as Open Image does.
    void OnBack();
    void OnForward();
    void StepTo(const std::optional<std::string>& path);
    // The displayed image goes into the history (not while stepping or starting up).
    void NoteShown();
    // At start-up, the image last shown when it is still there.
    void ReopenLastShown();

    // Zoom selection and probe (main_window_select.cpp).
    void OnComputeSelect();
    // Inverts the part of the selection a paint has just covered, so that it stays on screen.
    void RedrawSelection(platform::PaintContext& pc);
    void CreateProbe(int x, int y);
    void DestroyProbe();
    // Computes and shows the preview of the selection, or removes it without one.
    void UpdatePreview();
    // The left button over the image view with the mouse's own selection rules; true when taken.
    bool OnDragMouse(platform::MouseEvent event, unsigned flags, int x, int y);
    // The selection from the corner (ax, ay) towards (x, y) at the aspect of the image the
    // set-up computes, so that the region fitted to that size is the one selected.
    platform::Rect AspectRect(int ax, int ay, int x, int y) const;

    // Compute menu and descriptions (main_window_compute.cpp).
    void OnEnterKey();
    void OnRedo();
    // Compute > Nearest Minibrot: the set-up pre-filled with a region about the nucleus of the
    // minibrot nearest the selection's centre (the image's without one).
    void OnNearestMinibrot();
    // The displayed image's full corners when it is a deep image.
    std::optional<FullCoordinates> DisplayedCorners() const;
    void OnComputeDescription();
    // Compute Description after its dialog.
    void ComputeDescriptionFiles(const std::vector<std::string>& files);
    // Queues these description requests (the first kMax) and sets up the first.
    void QueueDescriptions(std::vector<SetupRequest> requests);
    // Sets up the next queued description, if any is left.
    void SetUpNextDescription();
    void OnDscToClr();
    // The file of the command line, used once (main_window_open.cpp).
    void OpenStartFile();
    // Computes the request's description (read into loaded) as the set-up m_setup is pre-filled:
    // checked, its image claimed, its colour file written and its job started, with the
    // messages of what went wrong. Colour-only: the colour file alone, the sizes not checked.
    void ComputeDescriptionRequest(const SetupRequest& request, const LoadedDescription& loaded);
    // Where a new image and its colour file go: beside the displayed image.
    std::string NewImagePath(std::string_view base, std::string_view ext) const;
    // The name of the image a set-up computes.
    std::string JobName(const ComputeSetup& setup) const;
    // Asks before computing into the name of an existing image, naming the files replaced (its
    // colour file too, unless the new image keeps it); false: leave them.
    bool ConfirmReplacing(const std::string& name, bool keepsColors);
    // The same for the image a description names.
    bool ConfirmReplacingFor(const LoadedDescription& loaded);
    // Starts a confirmed set-up; parent: the image it was selected from (empty: none).
    void StartSetUp(const ComputeSetup& s, const std::string& parent, const std::string& drive,
                    const std::string& dir);
    // Shows what a start did: the new job's image, or why it did not start.
    void ShowStart(const JobStart& start, const std::string& parent);
    // The first zoom planned while another computed, once none does.
    void StartPlanned();
    // A message shown while no set-up may start: a computation runs.
    bool RefuseWhileComputing();

    // Color menu and palette animation (main_window_color.cpp).
    void OnEditColors();
    // The Color menu's Smooth Colors check item: saved at once, the image repainted.
    void OnSmoothColors();
    // On the direct display with Smooth Colors on: blends the `rows` rows of m_lnbuff from
    // image row `top` by the image's NAME.ZSM, where it has one for each pixel.
    // The displayed image's smooth values opened for a paint, when they are to be shown and fit it.
    bool OpenSmoothFor(const CImageFile& img, platform::File& file);
    // Blends rows top .. top + rows - 1 of the block just read by `smooth` (none: as by count).
    void BlendSmoothRows(const CImageFile& img, platform::File* smooth, unsigned top,
                         unsigned rows);
    // NAME.ZSM beside an image (a DOS path).
    static std::string SmoothPathOf(const std::string& imagePath);
    // Whether NAME.ZSM beside the image holds one value a pixel and is no older than the image
    // (values left from an earlier image of the name are not this one's). `stamp` gets the
    // image's modification time as text (empty: none).
    static bool SmoothFileFits(const CImageFile& img, std::string* stamp = nullptr);
    // An idle call's share of writing NAME.ZSM for the displayed image when Smooth Colors shows
    // it and it has none; true while there is more to do.
    bool SmoothIdle();
    void OnSetupAnimation();
    // Sets animating and tells the loop whether to pace the idle calls for it.
    void SetAnimating(bool on);
    std::array<platform::PaletteEntry, 236> AnimationRestoreColors() const;
    void StartAnimation();
    void StopAnimation();
    void ToggleAnimation();
    void ReverseAnimation();
    void SpeedUpAnimation();
    void SlowDownAnimation();
    void AnimateStep(long count);
    // The mouse buttons while the palette turns; true when the event was taken. The selection's
    // mouse handler asks this first.
    bool OnAnimationMouse(platform::MouseEvent event, unsigned flags, int x, int y);

    // Bookmarks menu (main_window_bookmarks.cpp).
    void OnAddBookmark();
    void OnBookmarks();
    // Opens the bookmark's image, or computes it from the bookmark when it is not there.
    void OpenBookmark(const std::string& name);

    // Help menu (main_window_help.cpp).
    void OnHelpContents();
    void OnHelpOnHelp();
    void OnAbout();

    std::uint16_t m_view = VIEW_IMAGE;
    CImageFile m_image;  // the displayed image
    DisplayState m_display;
    SelectionState m_sel;
    ScrollState m_scroll;
    ColorState m_colors;
    AnimationState m_anim;
    DescriptionQueue m_desc;
    ComputeSetup m_setup;  // kept between set-ups
    bool m_helpused = false;
    bool m_smooth = ReadSmoothSetting();  // Color menu: Smooth Colors
    SmoothFileWriter m_smoothWriter;      // NAME.ZSM being written for the displayed image
    CImageFile m_smoothImage;             // that image, read through a descriptor of its own
    std::string m_smoothTried;  // the image (path and time) last given one, never tried twice

    // Workers first: the computation stops them when it goes.
    CComputeAhead m_ahead;
    CComputation m_comp;
    const ComputeJob& m_job;
    const CImageFile& m_jobimage;
    std::vector<std::uint8_t> m_colbuff;    // 8 rows of palette indices for painting
    std::vector<std::uint32_t> m_lnbuff;    // 8 rows of four-byte colours for painting
    std::vector<std::uint16_t> m_lcolbuff;  // 8 rows of counts read back for painting

    // A file named on the command line, for when the start-up is done.
    std::string m_startFile;
    // The start-up resume is still to be tried, and the default image with it.
    bool m_resumePending = true;
    bool m_defaultTried = false;
    // How the last computation ended (JobEnded).
    EndReport m_lastEnd;
    // The images shown, for Back and Forward; stepping through it adds nothing.
    ImageHistory m_history{HistoryFile()};
    bool m_stepping = false;
    // Zooms set up while another computed, in order, each with the image it was selected from
    // and the directory it goes to.
    struct PlannedSetUp {
        ComputeSetup setup;
        std::string parent, drive, dir;
    };
    std::vector<PlannedSetUp> m_planned;
    // The image the running computation was set up from, and a finished image not yet opened.
    std::string m_zoomParent;
    std::string m_finished;
};

// What a file dialog of the program offers.
enum class FileDialogKind {
    kColor,
    kImage,
    kDescriptions,  // description files, several at once when opening
    kDescription,   // one description file
};

// The file dialogs of the program. file: in, the initial name; out, the chosen path. title: out,
// the chosen name without directory. files: out, every chosen path.
int RunFileDialog(platform::Window* owner, bool open, FileDialogKind kind, std::string& file,
                  std::string& title, std::vector<std::string>* files = nullptr);
