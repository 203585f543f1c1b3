/*
 * Holds fixed dialog layouts as compile-time constants and hands them out by reference. Each
 * dialog is an array of controls followed by a template that names the array, so the array must be
 * declared first. The data has static storage, so the returned references stay valid for the whole
 * run and nothing has to free them. Control ids come from dialogs.h or from the platform's shared
 * ones, such as kIdOk.
 */
#include "resources/dialogs.h"

using platform::ControlDef;
using platform::ControlKind;
using platform::DialogTemplate;
using platform::kEsAutoHScroll;
using platform::kEsUpperCase;
using platform::kIdCancel;
using platform::kIdOk;
using platform::kIdStatic;
using platform::kWsBorder;
using platform::kWsTabStop;

namespace {

// Auto-scroll lets the text grow past the field's visible width, which long coordinates and names
// need.
constexpr unsigned kEdit = kWsBorder | kWsTabStop | kEsAutoHScroll;
// Adds upper-casing to kEdit. The coordinate fields and the bookmark name use plain kEdit, so
// their text keeps its case.
constexpr unsigned kUpperEdit = kEdit | kEsUpperCase;

// The four numbers place a control by left, top, width and height: the label "New Image Name"
// starts at 13 and is 8 high, so it ends at 21, just above its field at 22. Labels share kIdStatic
// and so cannot be told apart by id.
constexpr ControlDef kComputeBox[] = {
    {IDC_NEWNAME, ControlKind::edit, "", 8, 22, 63, 12, kUpperEdit},
    {IDC_DEPTH, ControlKind::edit, "", 8, 46, 63, 12, kUpperEdit},
    {IDC_BACKGROUND, ControlKind::checkBox, "Compute in Background", 10, 65, 100, 10, kWsTabStop},
    {IDC_SQUARE, ControlKind::checkBox, "Square cutoff region", 10, 77, 93, 10, kWsTabStop},
    {IDC_HSIZE, ControlKind::edit, "", 120, 23, 63, 11, kUpperEdit},
    {IDC_VSIZE, ControlKind::edit, "", 120, 47, 62, 12, kUpperEdit},
    {IDC_COLORING, ControlKind::edit, "", 120, 72, 63, 12, kUpperEdit},
    {IDC_MINX, ControlKind::edit, "", 8, 102, 132, 12, kEdit},
    {IDC_MAXX, ControlKind::edit, "", 144, 102, 132, 12, kEdit},
    {IDC_MINY, ControlKind::edit, "", 8, 124, 132, 12, kEdit},
    {IDC_MAXY, ControlKind::edit, "", 144, 124, 132, 12, kEdit},
    {kIdOk, ControlKind::defPushButton, "Ok", 224, 22, 40, 14, kWsTabStop},
    {kIdCancel, ControlKind::pushButton, "Cancel", 224, 50, 40, 14, kWsTabStop},
    {kIdStatic, ControlKind::staticLeft, "New Image Name", 8, 13, 71, 8},
    {kIdStatic, ControlKind::staticLeft, "Horizontal Size", 120, 13, 74, 8},
    {kIdStatic, ControlKind::staticLeft, "Vertical Size", 120, 38, 73, 8},
    {kIdStatic, ControlKind::staticLeft, "Iteration Depth", 8, 37, 74, 8},
    {kIdStatic, ControlKind::staticLeft, "Initial Coloring", 120, 63, 72, 8},
    {kIdStatic, ControlKind::staticLeft, "Image Min Complex X-coord", 8, 94, 129, 8},
    {kIdStatic, ControlKind::staticLeft, "Image Max Complex X-coord", 144, 94, 123, 8},
    {kIdStatic, ControlKind::staticLeft, "Image Min Complex Y-coord", 8, 116, 130, 8},
    {kIdStatic, ControlKind::staticLeft, "Image Max Complex Y-coord", 144, 116, 132, 8},
    {IDC_ZOOMOUT, ControlKind::checkBox, "Zoom out X 2", 207, 74, 65, 10, kWsTabStop},
    {IDC_DEEP, ControlKind::checkBox, "Deep mode", 207, 84, 65, 10, kWsTabStop},
};
constexpr DialogTemplate kComputeBoxTemplate{"Computation Setup", 6,          18, 278, 144, 8,
                                             "MS Sans Serif",     kComputeBox};

// Unlike the other layouts here, this one declares neither kIdOk nor kIdCancel, only the field and
// its label.
constexpr ControlDef kImagePath[] = {
    {IDC_IMAGEPATH, ControlKind::edit, "", 12, 19, 294, 14, kUpperEdit},
    {kIdStatic, ControlKind::staticLeft, "Path to Image Files:", 12, 9, 67, 8},
};
constexpr DialogTemplate kImagePathTemplate{"Set Image Path", 6,         18, 324, 44, 8,
                                            "MS Sans Serif",  kImagePath};

constexpr ControlDef kAddBookmark[] = {
    {kIdStatic, ControlKind::staticLeft, "Bookmark Name:", 8, 8, 120, 8},
    {IDC_BOOKMARKNAME, ControlKind::edit, "", 8, 18, 150, 12, kEdit},
    {kIdOk, ControlKind::defPushButton, "Ok", 168, 8, 40, 14, kWsTabStop},
    {kIdCancel, ControlKind::pushButton, "Cancel", 168, 26, 40, 14, kWsTabStop},
};
constexpr DialogTemplate kAddBookmarkTemplate{"Add Bookmark",  6,           18, 216, 46, 8,
                                              "MS Sans Serif", kAddBookmark};

// Open is kIdOk and Close is kIdCancel, while Remove has an id of its own, so the three choices
// stay distinct. The list's height of 80 reaches past the dialog's 64 because a drop-down's height
// counts its opened list, as in Win32 templates.
constexpr ControlDef kBookmarks[] = {
    {kIdStatic, ControlKind::staticLeft, "Bookmarks:", 8, 8, 120, 8},
    {IDC_BOOKMARKLIST, ControlKind::dropDownList, "", 8, 18, 150, 80, kWsTabStop},
    {kIdOk, ControlKind::defPushButton, "Open", 168, 8, 40, 14, kWsTabStop},
    {IDC_BOOKMARKREMOVE, ControlKind::pushButton, "Remove", 168, 26, 40, 14, kWsTabStop},
    {kIdCancel, ControlKind::pushButton, "Close", 168, 44, 40, 14, kWsTabStop},
};
constexpr DialogTemplate kBookmarksTemplate{"Bookmarks",     6,         18, 216, 64, 8,
                                            "MS Sans Serif", kBookmarks};

constexpr ControlDef kAboutBox[] = {
    {kIdStatic, ControlKind::staticCenter, "Zelto", 17, 18, 126, 8},
    {kIdStatic, ControlKind::staticCenter, "Version 1.0", 32, 42, 95, 8},
    {kIdOk, ControlKind::defPushButton, "OK", 57, 62, 40, 14, kWsTabStop},
};
// The tests compare this caption with "About Zelto", so a new wording must change there too.
constexpr DialogTemplate kAboutBoxTemplate{"About Zelto",   6,        18, 160, 100, 8,
                                           "MS Sans Serif", kAboutBox};

}  // namespace

const DialogTemplate& ComputeBoxTemplate() {
    return kComputeBoxTemplate;
}
const DialogTemplate& ImagePathTemplate() {
    return kImagePathTemplate;
}
const DialogTemplate& AboutBoxTemplate() {
    return kAboutBoxTemplate;
}

const DialogTemplate& AddBookmarkTemplate() {
    return kAddBookmarkTemplate;
}
const DialogTemplate& BookmarksTemplate() {
    return kBookmarksTemplate;
}
