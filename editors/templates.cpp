/*
 * Holds the layouts of the three colour dialogs as constant tables: each control array belongs to
 * one template, and each template is handed out by reference through its accessor. A control row
 * gives id, kind, text, left, top, width and height, then optional style bits and, for custom
 * controls, a class name. Ids written as plain numbers must agree with the tables in templates.h;
 * a mismatch still compiles and shows only when a dialog looks the control up. Labels with
 * kIdStatic share one id, so a lookup cannot single one out.
 */
#include "editors/templates.h"

using platform::ControlDef;
using platform::ControlKind;
using platform::DialogTemplate;
using platform::kIdCancel;
using platform::kIdOk;
using platform::kIdStatic;
using platform::kWsTabStop;

namespace {

// Shared by the edits of all three dialogs. Automatic horizontal scrolling lets text grow past the
// visible box; without it an edit stops taking characters once the box is full, which matters for
// fields as narrow as the range sizes, 20 units wide.
constexpr unsigned kEdit = platform::kWsBorder | platform::kWsTabStop | platform::kEsAutoHScroll;
// The colour bars are drawn by the dialog and never take the focus.
constexpr unsigned kBar = platform::kWsDisabled;
// MicroScroll styles: stacked arrows, side-by-side arrows, stacked (speed).
constexpr unsigned kStacked = 0x0001;
// Used for the red, green and blue arrows, which lie beneath their edits instead of beside them.
// CSpinEdit reads a horizontal line-up as minus one, so the orientation decides which arrow raises
// the number.
constexpr unsigned kSideBySide = 0x0006;
// Only the Animation Settings arrows take this style; they are also larger, 15 by 23 against 8 by
// 12 in the Color Editor.
constexpr unsigned kSpeedArrows = 0x0011;

// Four band rows come first, their bars 26 units apart, then eight ranges in two columns: even
// ranges start at left 7, odd ones at 184, and each pair lies 25 below the last, so range 7 has
// its label at 117 + 3 * 25 = 192. The ids follow no formula: range 0 has bar 507 but range 1 has
// 506. Go through kBandRows and kRangeRows instead of computing them. A drop-down's height
// includes its opened list, which is why 127 + 55 = 182 reaches over the row that begins at 142.
constexpr ControlDef kColorEdit[] = {
    {kIdStatic, ControlKind::staticLeft, "Band 0", 15, 7, 33, 8},
    {501, ControlKind::ownerDrawButton, "", 49, 8, 292, 7, kBar},
    {kIdStatic, ControlKind::staticLeft, "Rngs", 50, 20, 18, 8},
    {576, ControlKind::edit, "", 70, 18, 48, 12, kEdit},
    {kIdStatic, ControlKind::staticLeft, "St.", 126, 20, 11, 8},
    {515, ControlKind::edit, "", 138, 18, 41, 12, kEdit},
    {kIdStatic, ControlKind::staticLeft, "Rep.", 189, 20, 16, 8},
    {516, ControlKind::edit, "", 206, 18, 33, 12, kEdit},
    {618, ControlKind::custom, "", 241, 18, 8, 12, kStacked, "MicroScroll"},
    {kIdStatic, ControlKind::staticLeft, "Off.", 257, 20, 14, 8},
    {517, ControlKind::edit, "", 272, 18, 33, 12, kEdit},
    {611, ControlKind::custom, "", 307, 18, 8, 12, kStacked, "MicroScroll"},
    {518, ControlKind::checkBox, "Alt.", 321, 20, 23, 10, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "Band 1", 15, 34, 33, 8},
    {502, ControlKind::ownerDrawButton, "", 49, 34, 292, 7, kBar},
    {kIdStatic, ControlKind::staticLeft, "Rngs", 50, 46, 18, 8},
    {582, ControlKind::edit, "", 70, 44, 48, 12, kEdit},
    {kIdStatic, ControlKind::staticLeft, "St.", 126, 46, 11, 8},
    {524, ControlKind::edit, "", 138, 44, 41, 12, kEdit},
    {kIdStatic, ControlKind::staticLeft, "Rep.", 189, 46, 16, 8},
    {525, ControlKind::edit, "", 206, 44, 33, 12, kEdit},
    {612, ControlKind::custom, "", 241, 44, 8, 12, kStacked, "MicroScroll"},
    {kIdStatic, ControlKind::staticLeft, "Off.", 257, 46, 14, 8},
    {526, ControlKind::edit, "", 272, 44, 33, 12, kEdit},
    {613, ControlKind::custom, "", 307, 44, 8, 12, kStacked, "MicroScroll"},
    {527, ControlKind::checkBox, "Alt.", 321, 46, 23, 10, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "Band 2", 15, 60, 33, 8},
    {503, ControlKind::ownerDrawButton, "", 49, 60, 292, 7, kBar},
    {kIdStatic, ControlKind::staticLeft, "Rngs", 50, 73, 18, 8},
    {595, ControlKind::edit, "", 70, 70, 48, 12, kEdit},
    {kIdStatic, ControlKind::staticLeft, "St.", 126, 73, 11, 8},
    {533, ControlKind::edit, "", 138, 71, 41, 12, kEdit},
    {kIdStatic, ControlKind::staticLeft, "Rep.", 189, 73, 16, 8},
    {534, ControlKind::edit, "", 206, 71, 33, 12, kEdit},
    {614, ControlKind::custom, "", 241, 71, 8, 12, kStacked, "MicroScroll"},
    {kIdStatic, ControlKind::staticLeft, "Off.", 257, 73, 14, 8},
    {535, ControlKind::edit, "", 272, 71, 33, 12, kEdit},
    {615, ControlKind::custom, "", 307, 71, 8, 12, kStacked, "MicroScroll"},
    {536, ControlKind::checkBox, "Alt.", 321, 73, 23, 10, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "Band 3", 15, 85, 33, 8},
    {504, ControlKind::ownerDrawButton, "", 49, 86, 292, 7, kBar},
    {kIdStatic, ControlKind::staticLeft, "Rngs", 50, 99, 18, 8},
    {588, ControlKind::edit, "", 70, 96, 48, 12, kEdit},
    {kIdStatic, ControlKind::staticLeft, "St.", 126, 99, 11, 8},
    {542, ControlKind::edit, "", 138, 97, 41, 12, kEdit},
    {kIdStatic, ControlKind::staticLeft, "Rep.", 189, 99, 16, 8},
    {543, ControlKind::edit, "", 206, 97, 33, 12, kEdit},
    {616, ControlKind::custom, "", 241, 97, 8, 12, kStacked, "MicroScroll"},
    {kIdStatic, ControlKind::staticLeft, "Off.", 257, 99, 14, 8},
    {544, ControlKind::edit, "", 272, 97, 33, 12, kEdit},
    {617, ControlKind::custom, "", 307, 97, 8, 12, kStacked, "MicroScroll"},
    {545, ControlKind::checkBox, "Alt.", 321, 99, 23, 10, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "Range 0", 7, 117, 31, 8},
    {507, ControlKind::ownerDrawButton, "", 40, 118, 134, 6, kBar},
    {550, ControlKind::pushButton, "St", 8, 128, 18, 12, kWsTabStop},
    {551, ControlKind::pushButton, "End", 31, 128, 18, 12, kWsTabStop},
    {552, ControlKind::dropDownList, "", 60, 127, 41, 55, kWsTabStop},
    {541, ControlKind::edit, "", 108, 127, 20, 12, kEdit},
    {596, ControlKind::custom, "", 131, 127, 8, 12, kStacked, "MicroScroll"},
    {554, ControlKind::checkBox, "R->G", 145, 128, 28, 10, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "Range 1", 184, 117, 31, 8},
    {506, ControlKind::ownerDrawButton, "", 217, 118, 134, 6, kBar},
    {555, ControlKind::pushButton, "St", 185, 128, 18, 12, kWsTabStop},
    {556, ControlKind::pushButton, "End", 208, 128, 18, 12, kWsTabStop},
    {557, ControlKind::dropDownList, "", 237, 127, 41, 55, kWsTabStop},
    {558, ControlKind::edit, "", 285, 127, 20, 12, kEdit},
    {597, ControlKind::custom, "", 308, 127, 8, 12, kStacked, "MicroScroll"},
    {559, ControlKind::checkBox, "R->G", 322, 128, 28, 10, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "Range 2", 7, 142, 31, 8},
    {508, ControlKind::ownerDrawButton, "", 40, 143, 134, 6, kBar},
    {561, ControlKind::pushButton, "St", 8, 153, 18, 12, kWsTabStop},
    {562, ControlKind::pushButton, "End", 31, 153, 18, 12, kWsTabStop},
    {563, ControlKind::dropDownList, "", 60, 152, 41, 55, kWsTabStop},
    {564, ControlKind::edit, "", 108, 152, 20, 12, kEdit},
    {598, ControlKind::custom, "", 131, 152, 8, 12, kStacked, "MicroScroll"},
    {565, ControlKind::checkBox, "R->G", 145, 153, 28, 10, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "Range 3", 184, 142, 31, 8},
    {509, ControlKind::ownerDrawButton, "", 217, 143, 134, 6, kBar},
    {566, ControlKind::pushButton, "St", 185, 153, 18, 12, kWsTabStop},
    {567, ControlKind::pushButton, "End", 208, 153, 18, 12, kWsTabStop},
    {568, ControlKind::dropDownList, "", 237, 152, 41, 55, kWsTabStop},
    {569, ControlKind::edit, "", 285, 152, 20, 12, kEdit},
    {599, ControlKind::custom, "", 308, 152, 8, 12, kStacked, "MicroScroll"},
    {570, ControlKind::checkBox, "R->G", 322, 153, 28, 10, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "Range 4", 7, 167, 31, 8},
    {510, ControlKind::ownerDrawButton, "", 40, 168, 134, 6, kBar},
    {571, ControlKind::pushButton, "St", 8, 178, 18, 12, kWsTabStop},
    {572, ControlKind::pushButton, "End", 31, 178, 18, 12, kWsTabStop},
    {573, ControlKind::dropDownList, "", 60, 177, 41, 55, kWsTabStop},
    {574, ControlKind::edit, "", 108, 177, 20, 12, kEdit},
    {606, ControlKind::custom, "", 131, 177, 8, 12, kStacked, "MicroScroll"},
    {575, ControlKind::checkBox, "R->G", 145, 178, 28, 10, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "Range 5", 184, 167, 31, 8},
    {511, ControlKind::ownerDrawButton, "", 217, 168, 134, 6, kBar},
    {577, ControlKind::pushButton, "St", 185, 178, 18, 12, kWsTabStop},
    {578, ControlKind::pushButton, "End", 208, 178, 18, 12, kWsTabStop},
    {579, ControlKind::dropDownList, "", 237, 177, 41, 55, kWsTabStop},
    {580, ControlKind::edit, "", 285, 177, 20, 12, kEdit},
    {607, ControlKind::custom, "", 308, 177, 8, 12, kStacked, "MicroScroll"},
    {581, ControlKind::checkBox, "R->G", 322, 178, 28, 10, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "Range 6", 7, 192, 31, 8},
    {512, ControlKind::ownerDrawButton, "", 40, 193, 134, 6, kBar},
    {583, ControlKind::pushButton, "St", 8, 203, 18, 12, kWsTabStop},
    {584, ControlKind::pushButton, "End", 31, 203, 18, 12, kWsTabStop},
    {585, ControlKind::dropDownList, "", 60, 202, 41, 55, kWsTabStop},
    {586, ControlKind::edit, "", 108, 202, 20, 12, kEdit},
    {608, ControlKind::custom, "", 131, 202, 8, 12, kStacked, "MicroScroll"},
    {587, ControlKind::checkBox, "R->G", 145, 203, 28, 10, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "Range 7", 184, 192, 31, 8},
    {513, ControlKind::ownerDrawButton, "", 217, 193, 134, 6, kBar},
    {589, ControlKind::pushButton, "St", 185, 203, 18, 12, kWsTabStop},
    {590, ControlKind::pushButton, "End", 208, 203, 18, 12, kWsTabStop},
    {591, ControlKind::dropDownList, "", 237, 202, 41, 55, kWsTabStop},
    {592, ControlKind::edit, "", 285, 202, 20, 12, kEdit},
    {609, ControlKind::custom, "", 308, 202, 8, 12, kStacked, "MicroScroll"},
    {593, ControlKind::checkBox, "R->G", 322, 203, 28, 10, kWsTabStop},
    {IDC_CE_VIEW, ControlKind::pushButton, "View", 9, 222, 40, 14, kWsTabStop},
    {kIdCancel, ControlKind::pushButton, "Cancel", 161, 222, 40, 14, kWsTabStop},
    {kIdOk, ControlKind::defPushButton, "Ok", 310, 222, 40, 14, kWsTabStop},
};
// After the title come left, top, width and height, then point size and font. The box must enclose
// its controls: the Ok button ends at 310 + 40 = 350 of 358 across and 222 + 14 = 236 of 239 down,
// so another row needs a taller template as well as lower buttons.
constexpr DialogTemplate kColorEditTemplate{"Color Editor",  14,        16, 358, 239, 8,
                                            "MS Sans Serif", kColorEdit};

// Three columns on top hold red, green and blue, each an edit, a letter and arrows; three rows
// below hold hue, intensity and saturation, each a scroll bar, a letter and an edit. Index 1 of
// kRgbEdits, kRgbArrows, kHisBars and kHisEdits thus gives 337, 346, 349 and 352, the middle
// component each time. Keep that order, because the dialog's value arrays use it too. The scroll
// bars are given no tab stop; the keyboard reaches the same values through the edits beside them.
constexpr ControlDef kPaletteColor[] = {
    {316, ControlKind::edit, "", 4, 5, 21, 12, kEdit},
    {337, ControlKind::edit, "", 32, 5, 21, 12, kEdit},
    {338, ControlKind::edit, "", 59, 5, 21, 12, kEdit},
    {kIdStatic, ControlKind::staticCenter, "R", 10, 17, 11, 8},
    {kIdStatic, ControlKind::staticCenter, "G", 37, 17, 11, 8},
    {kIdStatic, ControlKind::staticCenter, "B", 64, 17, 11, 8},
    {339, ControlKind::custom, "", 4, 26, 21, 8, kSideBySide, "MicroScroll"},
    {346, ControlKind::custom, "0,255,0", 32, 26, 21, 8, kSideBySide, "MicroScroll"},
    {347, ControlKind::custom, "0,255,0", 59, 26, 19, 8, kSideBySide, "MicroScroll"},
    {348, ControlKind::hScrollBar, "", 4, 38, 77, 10},
    {349, ControlKind::hScrollBar, "", 4, 54, 77, 10},
    {350, ControlKind::hScrollBar, "", 4, 70, 77, 10},
    {334, ControlKind::staticLeft, "H", 85, 40, 9, 8},
    {335, ControlKind::staticLeft, "I", 86, 55, 9, 8},
    {336, ControlKind::staticLeft, "S", 85, 71, 9, 8},
    {351, ControlKind::edit, "", 94, 38, 21, 12, kEdit},
    {352, ControlKind::edit, "", 94, 53, 21, 12, kEdit},
    {353, ControlKind::edit, "", 94, 69, 21, 12, kEdit},
    {IDC_PC_SWATCH, ControlKind::ownerDrawButton, "", 88, 5, 27, 29, kBar},
    {kIdOk, ControlKind::defPushButton, "Ok", 66, 87, 49, 14, kWsTabStop},
    {kIdCancel, ControlKind::pushButton, "Cancel", 4, 87, 49, 14, kWsTabStop},
};
// The width leaves a margin of 4 on both sides: the swatch, the lower edits and the Ok button all
// end at 115 of 119.
constexpr DialogTemplate kPaletteColorTemplate{
    "Palette Color Editor", 9, 15, 119, 105, 8, "MS Sans Serif", kPaletteColor};

// The radio buttons form one group: kWsGroup on Forward opens it, Backward follows without the
// flag, and kWsGroup on the check box ends it. A control with that flag between the two would
// split the pair, and choosing one direction would no longer clear the other. The F7, F8 and F9
// hints are plain text and have to be kept in step with the key bindings by hand.
constexpr ControlDef kAnimation[] = {
    {IDC_AN_SPEED, ControlKind::edit, "", 19, 19, 32, 12, kEdit},
    {IDC_AN_ARROWS, ControlKind::custom, "", 59, 13, 15, 23, kSpeedArrows, "MicroScroll"},
    {IDC_AN_FORWARD, ControlKind::autoRadio, "Forward", 98, 18, 39, 10,
     kWsTabStop | platform::kWsGroup},
    {IDC_AN_BACKWARD, ControlKind::autoRadio, "Backward", 98, 32, 46, 10},
    {IDC_AN_ANIMATE, ControlKind::checkBox, "Animate Palette", 18, 39, 67, 10,
     kWsTabStop | platform::kWsGroup},
    {kIdStatic, ControlKind::staticLeft, "Speed", 19, 9, 27, 8},
    {kIdStatic, ControlKind::staticLeft, "Direction", 96, 8, 33, 8},
    {kIdStatic, ControlKind::staticLeft, "Use the F9 key to start/stop palette animation.", 10, 51,
     128, 8},
    {IDC_AN_KEYS, ControlKind::staticLeft, "F7 to speed up, F8 to slow down", 13, 59, 112, 8},
    {kIdOk, ControlKind::defPushButton, "Ok", 28, 72, 40, 14, kWsTabStop},
    {kIdCancel, ControlKind::pushButton, "Cancel", 92, 72, 40, 14, kWsTabStop},
};
constexpr DialogTemplate kAnimationTemplate{"Animation Settings", 6,         18, 168, 89, 8,
                                            "MS Sans Serif",      kAnimation};

}  // namespace

// Templates and control arrays are constexpr with static storage, so the reference stays valid for
// the whole run and can be used even by the constructor of a global object, before main.
const DialogTemplate& ColorEditTemplate() {
    return kColorEditTemplate;
}
const DialogTemplate& PaletteColorTemplate() {
    return kPaletteColorTemplate;
}
const DialogTemplate& AnimationSettingsTemplate() {
    return kAnimationTemplate;
}
