// The main window: owns everything the program shares (displayed image, computation, colour
// table, palette, band buffers, views) and handles every command. Its handlers are split by menu
// over main_window_*.cpp files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "color/color_load.h"
#include "color/color_table.h"
#include "compute/ahead.h"
#include "compute/job.h"
#include "compute/setup.h"
#include "image/image_file.h"
#include "platform/gui/frame_window.h"
#include "platform/gui/palette.h"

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

class CMainWindow : public platform::FrameWindow, public JobHost {
  public:
    // Creates the window; m_created says whether the display was accepted.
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
    // The image the image view shows: the computation when it is shown, else m_image.
    CImageFile& ShownImage();
    CComputation& Computation() { return m_comp; }
    bool ComputationShown() const { return m_job.active && !m_job.background; }

    // Loads a colour file into the live table and the palette; shows the loader's message on
    // failure.
    bool LoadColorFile(const std::string& path, unsigned count);

    // Computation: set-up, end, resume, cancel, default image.
    int SetUpComputation();
    void EndComputation() override;
    int ResumeFromContext();
    void OpenDefaultImage();
    void CancelComputation();
    // Removes the zoom selection from the screen (an all-zero rectangle) or draws a new one.
    void DrawSelection(const platform::Rect& r);

    // JobHost.
    void SetTitle(std::string_view title) override { FrameWindow::SetTitle(title); }
    std::string DisplayedBaseName() const override { return m_image.BaseName(); }
    View CurrentView() const override;
    void InvalidateRect(const ::ClientRect& rect) override;
    void BlockWriteFailed(const platform::FileException& error, const EndReport& stopped) override;

    // ---- state, in the order the program's design lists it ----
    std::uint16_t m_view = VIEW_IMAGE;
    CColorTable m_colortable{CColorTable::kMaxIterations};
    CImageFile m_image;
    platform::Rect m_select{};
    platform::Rect m_proberect{};
    std::uint16_t m_probeshown = 0;
    std::uint16_t m_painted = 0;
    std::uint16_t m_created = 0;
    std::uint16_t m_redo = 0;
    std::uint16_t m_descpending = 0;
    std::uint16_t m_desconly = 0;
    std::uint16_t m_helpused = 0;
    std::string m_descpath;
    ComputeSetup m_setup;

  private:
    // Workers first: the computation stops them when it goes.
    CComputeAhead m_ahead;
    CComputation m_comp;

  public:
    ComputeJob& m_job;
    CImageFile& m_jobimage;
    CountBuffer& m_cbuff;
    std::vector<std::uint8_t> m_colbuff;    // 8 rows of palette indices for painting
    std::vector<std::uint32_t> m_lnbuff;    // 8 rows of four-byte colours for painting
    std::vector<std::uint16_t> m_lcolbuff;  // 8 rows of counts read back for painting
    std::uint16_t m_descnext = 0;
    std::uint16_t m_desccount = 0;
    std::array<std::string, 256> m_descqueue;
    platform::LogicalPalette m_palette{256};
    PaletteAdapter m_paletteSink{m_palette};
    std::uint16_t m_npalentries = 0;
    std::uint16_t m_nopalette = 0;
    std::uint16_t m_palettedev = 0;
    std::uint16_t m_animating = 0;
    std::uint16_t m_animspeed = 200;
    std::uint16_t m_animdir = 0;
    int m_cxclient = 0, m_cyclient = 0;
    int m_cxchar = 0, m_cychar = 0, m_cxcaps = 0;
    int m_xunit = 8, m_yunit = 8;
    int m_xpos = 0, m_ypos = 0;
    int m_xmax = 0, m_ymax = 0;

    // The start-up resume is still to be tried.
    bool m_resumePending = true;
    // How the last computation ended (EndComputation).
    EndReport m_lastEnd;

  private:
    void OnCreate();
    // A message box owned by this window.
    int Message(std::string_view text, std::string_view caption);
    // The displayed image's name as the title, or the program's name when none is open.
    void ShowImageTitle();
    // Makes the image at path the displayed one, in its colours ("Can't Open" when it does not
    // open). A running computation goes on unseen.
    bool OpenDisplayedImage(const std::string& path);

    // Painting (main_window_paint.cpp).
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
    void OnSaveColorAs();
    void OnWriteBmp();
    void OnWriteDesc();
    void OnExit();
    // View menu (main_window_view.cpp).
    void OnViewImage();
    void OnViewData();
    void OnViewCompute();
    void OnZoom();
    void OnEscapeKey();
    // ---- Zoom selection, probe, set-up, data view, descriptions and exports ----
    // (main_window_compute.cpp and the files of that work; add its members here.)
  public:
    // The complex coordinates of a client pixel's left (top) edge in the displayed image, taking
    // scrolling and centring into account. Columns and rows left of or above the image are
    // negative, so a point in the margin lies beyond the image's edge.
    long double PixelToReal(int x) const;
    long double PixelToImag(int y) const;
    // Whether a client pixel lies over the displayed image.
    bool PixelOnImage(int x, int y) const;
    // The probe while the left button shows it, else null.
    class CProbeWnd* Probe() const {
        return m_probe.get();
    }

  private:
    void OnComputeSelect();
    void OnEnterKey();
    void OnRedo();
    void OnComputeDescription();
    void OnDscToClr();
    // Inverts the part of the selection a paint has just covered, so that it stays on screen.
    void RedrawSelection(platform::PaintContext& pc);
    void CreateProbe(int x, int y);
    void DestroyProbe();
    // Reads, checks and applies the pending description (its colour file included); false ends
    // the set-up as a cancelled dialog does. With colourOnly the sizes are not checked.
    bool ApplyPendingDescription(bool colourOnly);
    // Where a new image and its colour file go: beside the displayed image.
    std::string NewImagePath(std::string_view base, std::string_view ext) const;
    // A message shown while no set-up may start: a computation runs.
    bool RefuseWhileComputing();

    // The probe's window goes with its object; the deleter lives where the class is complete.
    struct ProbeDeleter {
        void operator()(class CProbeWnd* probe) const;
    };
    std::unique_ptr<CProbeWnd, ProbeDeleter> m_probe;
    // ---- end of the selection section ----

    // ---- Colour editing and palette animation (main_window_color.cpp, editors/) ----
    // Sets m_animating and tells the loop whether to pace the idle calls for it.
    void SetAnimating(bool on);
    // The colours a stop puts back: those captured at the start, until the table's entries
    // are generated anew (a load or an edit), then the table's.
    std::array<platform::PaletteEntry, 236> AnimationRestoreColors() const;
    std::array<platform::PaletteEntry, 236> m_animsaved{};
    std::array<PaletteEntry, 236> m_animbase{};
    bool m_animcaptured = false;
    void OnEditColors();
    void OnSetupAnimation();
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
    // ---- end of the colour section ----
    // Help menu (main_window_help.cpp).
    void OnHelpContents();
    void OnHelpOnHelp();
    void OnAbout();

    bool m_defaultTried = false;
};

// The file dialogs of the program. kind: 0 colour files, 2 description files (several), 3 one
// description file, any other value image files. file: in, the initial name; out, the chosen
// path. title: out, the chosen name without directory. files: out, every chosen path.
int RunFileDialog(platform::Window* owner, bool open, int kind, std::string& file,
                  std::string& title, std::vector<std::string>* files = nullptr);
