/*
 * Edits the bands and ranges of a colour table through rows of fields. Opening fills the rows from
 * the table; Apply checks them, writes them back, purges empty ranges and lets ShowTable rebuild
 * the colours and the screen. A change in a range row takes a shorter path through ApplyRangeRow,
 * which writes that row alone and skips the purge. m_opened and m_rowWritten decide whether a row
 * past the ranges in use is written at all.
 */
#include "editors/color_edit_dlg.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editors/palette_color_dlg.h"
#include "editors/templates.h"
#include "platform/gui/message_box.h"

namespace {

// The masks keep a negative low from spilling its sign bits into the high word. MakeLong(0, 32000)
// gives 0x7D000000.
std::intptr_t MakeLong(int low, int high) {
    return static_cast<std::intptr_t>((static_cast<unsigned>(high & 0xFFFF) << 16) |
                                      static_cast<unsigned>(low & 0xFFFF));
}

// atoi on a 16-bit int: blanks, a sign, digits up to the first non-digit; no digits give 0.
std::uint16_t AtoI(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    // Kept to 16 bits at each digit, so larger numbers wrap: "65537" gives 1, and "-1" ends as
    // 65535.
    std::uint16_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = static_cast<std::uint16_t>(v * 10 + (s[i] - '0'));
    return negative ? static_cast<std::uint16_t>(-v) : v;
}

}  // namespace

// "0, 2,,5x" splits into "0", "2" and "5x" and gives 0, 2, 5; a piece such as "x" gives 0.
std::vector<std::uint16_t> ParseRangeList(std::string_view text) {
    std::vector<std::uint16_t> out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < ColorBand::kMaxRanges) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != ',')
            ++i;
        // Separators at the end of the text leave an empty piece, which would otherwise add a
        // range 0 nobody typed.
        if (i > start)
            out.push_back(AtoI(text.substr(start, i - start)));
    }
    return out;
}

CColorEditDlg::CColorEditDlg(const ColorDisplay& display)
    : Dialog(ColorEditTemplate(), nullptr), m_display(display) {}

void CColorEditDlg::Associate(int arrows, int edit, int low, int high, int pos) {
    SendItemMessage(arrows, MSCM_SETASSOCIATE, ItemHandle(edit), 0);
    SendItemMessage(arrows, MSCM_SETRANGE, 0, MakeLong(low, high));
    SendItemMessage(arrows, MSCM_SETPOS, static_cast<std::uintptr_t>(pos & 0xFFFF), 0);
}

// An empty or unreadable field counts as 0, so clearing a size while typing briefly gives its
// range length 0.
int CColorEditDlg::FieldInt(int id) const {
    return GetItemInt(id, true).value_or(0);
}

bool CColorEditDlg::OnInitDialog() {
    for (int b = 0; b < 4; ++b)
        FillBandRow(b);
    for (int r = 0; r < 8; ++r)
        FillRangeRow(r);
    // Until here OnCommand ignores the range rows, so a change reported while a row is being
    // filled cannot write it back half filled.
    m_ready = true;
    return true;
}

void CColorEditDlg::FillBandRow(int b) {
    const BandRowIds& ids = kBandRows[b];
    const bool exists = b < m_table->NBands();
    const ColorBand& band = m_table->Band(b);

    std::string list;
    if (exists) {
        for (int k = 0; k < band.ListLength(); ++k) {
            if (k > 0)
                list += ',';
            list += std::to_string(band.ranges[k]);
        }
    }
    SetItemText(ids.rngs, list);

    m_bandStart[b].BindToDialogItem(ids.start, *this, SES_DIGITS);
    // 32767 lies past any limit, so a row left as it opens colours no counts.
    SetItemInt(ids.start, exists ? band.start : 32767, true);
    const int rep = exists ? band.width : 1;
    m_bandRep[b].BindToDialogItem(ids.rep, *this, SES_DIGITS);
    SetItemInt(ids.rep, rep, true);
    Associate(ids.repArrows, ids.rep, 0, 32000, rep);
    const int off = exists ? band.offset : 0;
    m_bandOff[b].BindToDialogItem(ids.off, *this, SES_DIGITS);
    SetItemInt(ids.off, off, true);
    Associate(ids.offArrows, ids.off, 0, 32000, off);
    CheckButton(ids.alt, exists && band.alternate != 0);
}

void CColorEditDlg::FillRangeRow(int r) {
    const RangeRowIds& ids = kRangeRows[r];
    const bool exists = r < m_table->NRanges();
    const ColorRange& range = m_table->Range(r);

    // The selected position is stored as the range's style, so these names must stand in the order
    // of the style numbers.
    for (const char* name : kStyleNames)
        AddListString(ids.style, name);
    SetListSelection(ids.style, exists ? range.style : PURE);
    const int size = exists ? range.length : 0;
    m_rangeSize[r].BindToDialogItem(ids.size, *this, SES_DIGITS);
    SetItemInt(ids.size, size, true);
    Associate(ids.sizeArrows, ids.size, 0, m_table->NEntries(), size);
    CheckButton(ids.redToBlue, exists && range.dir != 0);
    m_opened[r] = RangeRowNow(r);
}

// The size is compared as text, so a cleared field differs from "0" and counts as a change.
CColorEditDlg::RangeRowFields CColorEditDlg::RangeRowNow(int r) const {
    const RangeRowIds& ids = kRangeRows[r];
    return {GetListSelection(ids.style), GetItemText(ids.size), IsChecked(ids.redToBlue)};
}

void CColorEditDlg::ReadBandRow(int b) {
    const BandRowIds& ids = kBandRows[b];
    // FieldProblem cuts the text at the same 127 characters, so the list stored here is the one it
    // checked.
    const std::vector<std::uint16_t> list = ParseRangeList(GetItemText(ids.rngs).substr(0, 127));
    // An empty list leaves the whole band as it was.
    if (list.empty())
        return;
    ColorBand& band = m_table->Band(b);
    band.nranges = static_cast<std::int16_t>(list.size());
    std::copy(list.begin(), list.end(), band.ranges.begin());
    band.start = static_cast<std::uint16_t>(FieldInt(ids.start));
    band.width = static_cast<std::uint16_t>(FieldInt(ids.rep));
    band.offset = static_cast<std::uint16_t>(FieldInt(ids.off));
    band.alternate = IsChecked(ids.alt) ? 1 : 0;
}

void CColorEditDlg::ReadRangeRow(int r) {
    // A row beyond the ranges in use that was never changed keeps its slot: the defaults it shows
    // would otherwise count as an edit, and OK would offer to save an unchanged table.
    if (r >= m_table->NRanges() && !m_rowWritten[r] && RangeRowNow(r) == m_opened[r])
        return;
    // Stays set for the rest of the dialog. If a row's size goes from 0 to 5 and back to 0, it
    // matches m_opened again, but the table holds the 5 and must still be overwritten.
    m_rowWritten[r] = true;
    const RangeRowIds& ids = kRangeRows[r];
    ColorRange& range = m_table->Range(r);
    range.style = static_cast<std::uint16_t>(GetListSelection(ids.style));
    range.length = static_cast<std::int16_t>(FieldInt(ids.size));
    range.dir = IsChecked(ids.redToBlue) ? REDTOBLUE : REDTOGREEN;
}

std::string CColorEditDlg::FieldProblem() const {
    // A band naming a range slot that does not exist would be saved into a file that no later
    // open could load. (A size past the signed 16 bits does not parse, and reads as 0.)
    for (int b = 0; b < 4; ++b) {
        const std::string text = GetItemText(kBandRows[b].rngs).substr(0, 127);
        // A negative number is caught too, since AtoI turns -1 into 65535. Numbers past the list's
        // cap are not checked because they are not stored either.
        for (const std::uint16_t n : ParseRangeList(text)) {
            if (n >= CColorTable::kMaxRanges) {
                return "Band " + std::to_string(b) + ", Rngs \"" + text +
                       "\": range numbers go from 0 to " +
                       std::to_string(CColorTable::kMaxRanges - 1) + ".";
            }
        }
    }
    return {};
}

bool CColorEditDlg::Apply() {
    if (const std::string problem = FieldProblem(); !problem.empty()) {
        platform::MessageBox(this, problem, "Color Editor");
        return false;
    }
    for (int b = 0; b < 4; ++b)
        ReadBandRow(b);
    for (int r = 0; r < 8; ++r)
        ReadRangeRow(r);
    // The purge may renumber ranges, and each row writes to the slot of its own number, so all
    // rows have to be in first.
    m_table->PurgeEmptyRanges();
    // The rows are not refilled: they show what was typed, even where the purge renumbered.
    ShowTable();
    return true;
}

void CColorEditDlg::ApplyRangeRow(int r) {
    ReadRangeRow(r);
    if (!m_rowWritten[r])
        return;
    ShowTable();
}

void CColorEditDlg::ShowTable() {
    // Colours come first, then the lookup built for the iteration count, then the palette and the
    // redraw that use them. The count is capped before it is narrowed, so 70000 becomes
    // kMaxIterations and does not wrap to 4464.
    m_table->GenerateAllRanges();
    m_table->SetIterations(static_cast<std::uint16_t>(
        std::min<unsigned>(CColorTable::kMaxIterations, m_display.displayedMaxCount)));
    m_table->BuildLookup();
    if (platform::LogicalPalette* palette = m_display.palette) {
        palette->Resize(CColorTable::kPaletteEntries);
        SetPaletteFromTable(*palette, *m_table, 0, CColorTable::kPaletteEntries);
        platform::RealizePalette(*palette);
    }
    Invalidate(true);
    if (m_display.mainWindow)
        m_display.mainWindow->Invalidate(true);
}

void CColorEditDlg::OnOK() {
    // The dialog stays open on a field it cannot store, for the user to mend it.
    if (Apply())
        EndDialog(platform::kIdOk);
}

long CColorEditDlg::OnCommand(int id, int code) {
    // A range's style, size or direction shows as it changes, as the colours' own editor does.
    for (int r = 0; r < 8 && m_ready; ++r) {
        const RangeRowIds& ids = kRangeRows[r];
        if ((id == ids.style && code == platform::kCbnSelChange) ||
            (id == ids.size && code == platform::kEnChange) ||
            (id == ids.redToBlue && code == platform::kBnClicked)) {
            ApplyRangeRow(r);
            return 0;
        }
    }
    if (code != platform::kBnClicked)
        return 0;
    if (id == IDC_CE_VIEW) {
        Apply();
        return 0;
    }
    for (int r = 0; r < 8; ++r) {
        const RangeRowIds& ids = kRangeRows[r];
        if (id != ids.start && id != ids.end)
            continue;
        // The editor previews with the row's current style, size and direction.
        ReadRangeRow(r);
        // The editor shares this table: it stores each change as it is made, and its Cancel
        // restores the range itself, so DoModal's result is not needed.
        CPaletteColorDlg editor(this, r, id == ids.start, m_table, m_display);
        editor.DoModal();
        return 0;
    }
    return 0;
}

void CColorEditDlg::OnDrawItem(platform::DrawItem& item) {
    // One pixel in on each side, so that a focus change can redraw the frame without touching the
    // colours.
    const platform::Rect strip{item.rect.left + 1, item.rect.top + 1, item.rect.right - 1,
                               item.rect.bottom - 1};
    if (item.action & platform::kOdaDrawEntire) {
        for (int b = 0; b < 4; ++b) {
            if (item.id != kBandRows[b].bar)
                continue;
            const int nbands = m_table->NBands();
            // A missing band starts and ends at NIter and so draws no colours. With bands at 0 and
            // 100 and NIter 300, the four bars get 100, 200, 0 and 0 colours.
            const std::uint16_t first = b < nbands ? m_table->Band(b).start : m_table->NIter();
            const std::uint16_t end =
                b + 1 < nbands ? m_table->Band(b + 1).start : m_table->NIter();
            const auto count = static_cast<std::uint16_t>(end - first);
            DrawColorStrip(first, std::min<std::uint16_t>(count, 512), m_table->Lookup().data(),
                           item.fb, strip, false, *m_table);
        }
        for (int r = 0; r < 8; ++r) {
            if (item.id != kRangeRows[r].bar)
                continue;
            const ColorRange& range = m_table->Range(r);
            // Clamped while still signed, so a negative length draws nothing instead of wrapping
            // to a large count.
            const auto count = static_cast<std::uint16_t>(
                std::clamp<int>(range.length, 0, CColorTable::kPaletteEntries));
            DrawColorStrip(m_table->FirstEntry(r), count, nullptr, item.fb, strip,
                           range.style == PURE, *m_table);
        }
    }
    if (item.action & (platform::kOdaDrawEntire | platform::kOdaFocus)) {
        // Without the focus the frame is drawn in the scroll-bar colour, which wipes out an
        // earlier focus frame.
        const platform::Color frame = (item.state & platform::kOdsFocus)
                                          ? platform::Color::PaletteIndex(0)
                                          : platform::SysColor(platform::SysColorId::scrollBar);
        item.fb.FrameRect(item.rect, frame);
    }
}
