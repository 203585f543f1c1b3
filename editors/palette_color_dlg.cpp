/*
 * Edits the start or end colour of one range through RGB fields and through HIS fields with scroll
 * bars, kept in step. A change on either side is converted to the other and shown there, then
 * Apply writes the RGB fields to the table and regenerates the range, so the effect is seen before
 * OK. Fields filled by the code can report changes just as typing does; m_busy marks those, so
 * that one edit is converted and applied once. Cancel undoes the edits from the copies the
 * constructor took.
 */
#include "editors/palette_color_dlg.h"

#include <algorithm>

#include "color/color_convert.h"
#include "editors/templates.h"
#include "platform/gui/message_box.h"

namespace {

// A 0..1 component on the dialog's 0..255 scale: times 256, truncated, clamped.
std::int16_t ToScale(double v) {
    const double scaled = v * 256;
    if (scaled < 0)
        return 0;
    // 0.5 gives 128, while 1.0 gives 256 and is cut to 255. A value n / 256.0 comes back as
    // exactly n.
    return static_cast<std::int16_t>(std::min(255.0, scaled));
}

int IndexOf(const std::array<int, 3>& ids, int id) {
    for (int i = 0; i < 3; ++i)
        if (ids[i] == id)
            return i;
    return -1;
}

}  // namespace

CPaletteColorDlg::CPaletteColorDlg(platform::Window* parent, int range, bool start,
                                   CColorTable* table, const ColorDisplay& display)
    : Dialog(PaletteColorTemplate(), parent),
      m_range(range),
      m_start(start),
      m_table(table),
      m_display(display) {
    // Taken before any edit; the number of ranges is kept too, because Apply may append one.
    m_original = table->Range(range);
    m_originalRanges = table->NRanges();
    const ColorTriple& c = start ? table->Range(range).start : table->Range(range).end;
    const std::uint16_t in[3] = {c.red, c.green, c.blue};
    // 300 becomes 255. A value of 32768 or more turns negative in the cast and so becomes 0.
    for (int i = 0; i < 3; ++i)
        m_rgb[i] = std::clamp<std::int16_t>(static_cast<std::int16_t>(in[i]), 0, 255);
}

void CPaletteColorDlg::RgbToHisValues() {
    const ColorPoint p = RgbToHis(m_rgb[0] / 256.0, m_rgb[1] / 256.0, m_rgb[2] / 256.0);
    for (int i = 0; i < 3; ++i)
        m_his[i] = ToScale(p.c[i]);
}

void CPaletteColorDlg::HisToRgbValues() {
    const ColorPoint p = HisToRgb(m_his[0] / 256.0, m_his[1] / 256.0, m_his[2] / 256.0);
    for (int i = 0; i < 3; ++i)
        m_rgb[i] = ToScale(p.c[i]);
}

void CPaletteColorDlg::ShowRgb() {
    for (int i = 0; i < 3; ++i) {
        SendItemMessage(kRgbArrows[i], MSCM_SETPOS,
                        static_cast<std::uintptr_t>(static_cast<std::uint16_t>(m_rgb[i])), 0);
        SetItemInt(kRgbEdits[i], m_rgb[i], true);
    }
}

void CPaletteColorDlg::ShowHis() {
    for (int i = 0; i < 3; ++i)
        SetScrollPos(kHisBars[i], m_his[i]);
    for (int i = 0; i < 3; ++i)
        SetItemInt(kHisEdits[i], m_his[i], true);
}

bool CPaletteColorDlg::OnInitDialog() {
    // While this is set, OnCommand takes field changes into m_rgb and m_his but does not convert
    // or apply them, so filling the fields cannot alter the table or append a range.
    m_busy = 1;
    RgbToHisValues();
    for (int i = 0; i < 3; ++i) {
        m_rgbEdits[i].BindToDialogItem(static_cast<std::uint16_t>(kRgbEdits[i]), *this, SES_DIGITS);
        SendItemMessage(kRgbArrows[i], MSCM_SETASSOCIATE, ItemHandle(kRgbEdits[i]), 0);
        SendItemMessage(kRgbArrows[i], MSCM_SETRANGE, 0, std::intptr_t{255} << 16);
    }
    for (int bar : kHisBars)
        SetScrollRange(bar, 0, 255);
    for (int i = 0; i < 3; ++i)
        m_hisEdits[i].BindToDialogItem(static_cast<std::uint16_t>(kHisEdits[i]), *this, SES_DIGITS);
    m_busy = 1;
    ShowRgb();
    ShowHis();
    m_busy = 0;
    return true;
}

void CPaletteColorDlg::OnOK() {
    EndDialog(platform::kIdOk);
}

void CPaletteColorDlg::OnCancel() {
    m_table->Range(m_range) = m_original;
    m_table->SetNRanges(m_originalRanges);
    const ColorRange& range = m_table->Range(m_range);
    // An empty range has no entries to regenerate or send to the palette.
    if (range.length > 0) {
        m_table->GenerateRange(m_range);
        if (m_display.palette) {
            SetPaletteFromTable(*m_display.palette, *m_table, m_table->FirstEntry(m_range),
                                range.length);
            platform::RealizePalette(*m_display.palette);
        }
    }
    EndDialog(platform::kIdCancel);
}

long CPaletteColorDlg::OnCommand(int id, int code) {
    if (code != platform::kEnChange)
        return 0;
    if (int i = IndexOf(kRgbEdits, id); i >= 0) {
        // Text that is no number counts as 0 here; Apply reads the field again and refuses it.
        m_rgb[i] = static_cast<std::int16_t>(GetItemInt(id, true).value_or(0));
        if (!m_busy) {
            // ShowHis changes the HIS fields, and without the flag their change reports would
            // convert back to RGB and overwrite the field being typed in.
            m_busy = 1;
            RgbToHisValues();
            ShowHis();
            m_busy = 0;
            Apply();
        }
    } else if (int k = IndexOf(kHisEdits, id); k >= 0) {
        m_his[k] = static_cast<std::int16_t>(GetItemInt(id, true).value_or(0));
        SetScrollPos(kHisBars[k], m_his[k]);
        if (!m_busy) {
            m_busy = 1;
            HisToRgbValues();
            ShowRgb();
            m_busy = 0;
            Apply();
        }
    }
    return 0;
}

void CPaletteColorDlg::OnHScroll(int id, int code, int pos) {
    const int i = IndexOf(kHisBars, id);
    if (i < 0) {
        m_busy = 0;
        return;
    }
    // From 10, a page up stops at 0 instead of -15; from 240, a page down stops at 255.
    constexpr int kMin = 0, kMax = 255, kPage = 25;
    const int now = GetScrollPos(id);
    int next = now;
    switch (code) {
        case platform::kLineUp:
            next = std::max(kMin, now - 1);
            break;
        case platform::kLineDown:
            next = std::min(kMax, now + 1);
            break;
        case platform::kPageUp:
            next = std::max(kMin, now - kPage);
            break;
        case platform::kPageDown:
            next = std::min(kMax, now + kPage);
            break;
        case platform::kThumbTrack:
            next = pos;
            break;
        case platform::kTop:
            next = kMin;
            break;
        case platform::kBottom:
            next = kMax;
            break;
        default:
            return;  // the thumb's release and the end code change nothing
    }
    SetScrollPos(id, next);
    m_busy = 1;
    m_his[i] = static_cast<std::int16_t>(next);
    SetItemInt(kHisEdits[i], next, true);
    HisToRgbValues();
    // Has to come before Apply, which takes the colour from the RGB fields and not from m_rgb.
    ShowRgb();
    Apply();
    m_busy = 0;
}

void CPaletteColorDlg::Apply() {
    // Editing the range just past the last one adds it.
    if (m_range == m_table->NRanges())
        m_table->AppendRange();
    // All three fields are read before the range's colour is written, so one bad field leaves the
    // stored colour as it was.
    for (int i = 0; i < 3; ++i) {
        std::optional<int> v = GetItemInt(kRgbEdits[i], true);
        if (!v) {
            platform::MessageBox(this, "illegal value\n");
            SelectAll(kRgbEdits[i]);
            SetFocus(kRgbEdits[i]);
            return;
        }
        m_rgb[i] = static_cast<std::int16_t>(*v);
    }
    ColorRange& range = m_table->Range(m_range);
    // Not clamped: a component typed above 255 is stored as it is.
    (m_start ? range.start : range.end) =
        ColorTriple{static_cast<std::uint16_t>(m_rgb[0]), static_cast<std::uint16_t>(m_rgb[1]),
                    static_cast<std::uint16_t>(m_rgb[2])};
    m_table->GenerateRange(m_range);
    // Where there is a palette, changing its entries recolours what is already drawn; otherwise
    // the dialog must be redrawn.
    if (range.length > 0 && m_display.palette) {
        SetPaletteFromTable(*m_display.palette, *m_table, m_table->FirstEntry(m_range),
                            range.length);
        platform::RealizePalette(*m_display.palette);
    } else {
        Invalidate(true);
    }
}

void CPaletteColorDlg::OnDrawItem(platform::DrawItem& item) {
    if (item.id != IDC_PC_SWATCH || !(item.action & platform::kOdaDrawEntire))
        return;
    const ColorRange& range = m_table->Range(m_range);
    // The symmetric styles reach the end colour halfway: for length 9, half is 5 and the entry is
    // first + 4. Other styles reach it on the last entry, first + 8.
    const int half =
        (range.style == HISSYM || range.style == RGBSYM) ? (range.length + 1) / 2 : range.length;
    // The end colour is where the generated run reaches it.
    const int first = m_table->FirstEntry(m_range);
    const auto entry = static_cast<std::uint16_t>(m_start ? first : first + half - 1);
    // Uniform, so all 64 columns show this one entry.
    DrawColorStrip(entry, 64, nullptr, item.fb, item.rect, true, *m_table);
}
