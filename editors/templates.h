// The templates of the colour dialogs (300 Palette Color Editor, 500 Color Editor, 600 Animation
// Settings) and their control ids, by row where a dialog repeats a row.
#pragma once

#include <array>

#include "platform/gui/dialog.h"

// The MicroScroll messages the dialogs send: associate an edit, set the range, set the position.
inline constexpr unsigned MSCM_SETASSOCIATE = 0x0401;
inline constexpr unsigned MSCM_SETRANGE = 0x0403;
inline constexpr unsigned MSCM_SETPOS = 0x0405;

// ---- 500 Color Editor ----
struct BandRowIds {
    int bar, rngs, start, rep, repArrows, off, offArrows, alt;
};
struct RangeRowIds {
    int bar, start, end, style, size, sizeArrows, redToBlue;
};
inline constexpr std::array<BandRowIds, 4> kBandRows{{
    {501, 576, 515, 516, 618, 517, 611, 518},
    {502, 582, 524, 525, 612, 526, 613, 527},
    {503, 595, 533, 534, 614, 535, 615, 536},
    {504, 588, 542, 543, 616, 544, 617, 545},
}};
inline constexpr std::array<RangeRowIds, 8> kRangeRows{{
    {507, 550, 551, 552, 541, 596, 554},
    {506, 555, 556, 557, 558, 597, 559},
    {508, 561, 562, 563, 564, 598, 565},
    {509, 566, 567, 568, 569, 599, 570},
    {510, 571, 572, 573, 574, 606, 575},
    {511, 577, 578, 579, 580, 607, 581},
    {512, 583, 584, 585, 586, 608, 587},
    {513, 589, 590, 591, 592, 609, 593},
}};
inline constexpr int IDC_CE_VIEW = 560;
// The style list's entries, in the order of the style codes.
inline constexpr std::array<const char*, 5> kStyleNames{"His", "His Sym.", "Rgb", "Rgb Sym.",
                                                        "Pure"};

// ---- 300 Palette Color Editor ----
inline constexpr std::array<int, 3> kRgbEdits{316, 337, 338};
inline constexpr std::array<int, 3> kRgbArrows{339, 346, 347};
inline constexpr std::array<int, 3> kHisBars{348, 349, 350};
inline constexpr std::array<int, 3> kHisEdits{351, 352, 353};
inline constexpr int IDC_PC_SWATCH = 354;

// ---- 600 Animation Settings ----
inline constexpr int IDC_AN_SPEED = 601;
inline constexpr int IDC_AN_FORWARD = 602;
inline constexpr int IDC_AN_BACKWARD = 603;
inline constexpr int IDC_AN_ARROWS = 604;
inline constexpr int IDC_AN_ANIMATE = 605;
inline constexpr int IDC_AN_KEYS = 619;

const platform::DialogTemplate& ColorEditTemplate();          // 500
const platform::DialogTemplate& PaletteColorTemplate();       // 300
const platform::DialogTemplate& AnimationSettingsTemplate();  // 600
