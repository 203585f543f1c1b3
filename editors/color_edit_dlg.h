// The Color Editor (dialog 500): the four bands and eight ranges of the live colour table. View
// applies the fields to the table and the screen at once; St and End open the Palette Color
// Editor on a range's colours. It works on the table itself: undoing is the caller's backup.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "color/color_table.h"
#include "editors/color_strip.h"
#include "editors/spin_edit.h"
#include "platform/gui/dialog.h"

class CColorEditDlg : public platform::Dialog {
  public:
    explicit CColorEditDlg(const ColorDisplay& display);

    // The table to edit; set before the dialog runs.
    void SetTable(CColorTable* table) { m_table = table; }

    bool OnInitDialog() override;
    void OnOK() override;
    long OnCommand(int id, int code) override;
    void OnDrawItem(platform::DrawItem& item) override;

    // View: the fields into the table, the table ready for display, the screen updated. False,
    // after a message and with nothing changed, when a field holds what the table cannot store.
    bool Apply();

  private:
    // The first field the colour file could not store as typed, worded for the user.
    std::string FieldProblem() const;
    void FillBandRow(int b);
    void FillRangeRow(int r);
    void ReadBandRow(int b);
    void ReadRangeRow(int r);
    // A range row's edit shown at once: its colours regenerated and on the screen, the other
    // rows as they stand (no purge, so that the rows keep their ranges' numbers).
    void ApplyRangeRow(int r);
    // The table generated from its ranges, its lookup and the palette built, both windows redrawn.
    void ShowTable();
    void Associate(int arrows, int edit, int low, int high, int pos);
    int FieldInt(int id) const;

    // What a range row showed when the dialog opened.
    struct RangeRowFields {
        int style = 0;
        std::string size;
        bool redToBlue = false;
        bool operator==(const RangeRowFields&) const = default;
    };
    RangeRowFields RangeRowNow(int r) const;

    CColorTable* m_table = nullptr;
    std::array<RangeRowFields, 8> m_opened;
    std::array<bool, 8> m_rowWritten{};
    // The rows are filled: from then on their changes are the user's.
    bool m_ready = false;
    std::array<CSpinEdit, 4> m_bandStart;
    std::array<CSpinEdit, 4> m_bandRep;
    std::array<CSpinEdit, 4> m_bandOff;
    std::array<CSpinEdit, 8> m_rangeSize;
    ColorDisplay m_display;
};

// A band's range list as the Rngs field reads it: the pieces between spaces and commas, each
// converted as atoi does, at most eight. Empty when the text holds no piece.
std::vector<std::uint16_t> ParseRangeList(std::string_view text);
