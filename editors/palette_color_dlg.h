// The Palette Color Editor (dialog 300): one colour of one range, as red, green and blue (edits
// with arrows) or hue, intensity and saturation (scroll bars with edits). The two forms follow
// each other, and every change goes into the range and onto the screen at once; OK keeps it,
// Cancel puts the range (and the palette) back as they were when it opened.
#pragma once

#include <array>
#include <cstdint>

#include "color/color_table.h"
#include "editors/color_strip.h"
#include "editors/spin_edit.h"
#include "platform/gui/dialog.h"

class CPaletteColorDlg : public platform::Dialog {
  public:
    // The start colour of range `range` when `start`, else its end colour.
    CPaletteColorDlg(platform::Window* parent, int range, bool start, CColorTable* table,
                     const ColorDisplay& display);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    long OnCommand(int id, int code) override;
    void OnHScroll(int id, int code, int pos) override;
    void OnDrawItem(platform::DrawItem& item) override;

    // The colour as the dialog holds it: red, green, blue and hue, intensity, saturation.
    std::array<std::int16_t, 3> Rgb() const { return m_rgb; }
    std::array<std::int16_t, 3> His() const { return m_his; }

  private:
    void RgbToHisValues();
    void HisToRgbValues();
    void ShowRgb();
    void ShowHis();
    // The preview: the colour into the range, the range regenerated, the palette updated.
    void Apply();

    std::array<std::int16_t, 3> m_rgb{};
    std::array<CSpinEdit, 3> m_rgbEdits;
    std::array<std::int16_t, 3> m_his{};
    std::array<CSpinEdit, 3> m_hisEdits;
    // Set while the dialog rewrites its own fields, so that their change notices stop there.
    std::uint16_t m_busy = 0;
    int m_range;
    bool m_start;
    // The range and the number of ranges as they were, for Cancel.
    ColorRange m_original{};
    std::int16_t m_originalRanges = 0;
    CColorTable* m_table;
    ColorDisplay m_display;
};
