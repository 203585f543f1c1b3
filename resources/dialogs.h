// Dialog templates: "ComputeBox", 700 (Set Image Path) and "AboutBox". The colour dialogs (300,
// 500, 600) live beside the editors that use them.
#pragma once

#include "platform/gui/dialog.h"

// Control ids of "ComputeBox".
enum ComputeBoxId : int {
    IDC_NEWNAME = 200,
    IDC_DEPTH = 201,
    IDC_BACKGROUND = 202,
    IDC_HSIZE = 203,
    IDC_VSIZE = 204,
    IDC_COLORING = 205,
    IDC_MINX = 206,
    IDC_MAXX = 207,
    IDC_MINY = 208,
    IDC_MAXY = 209,
    IDC_SQUARE = 210,
    IDC_DEEP = 211,
    IDC_ZOOMOUT = 401,
};

// The edit field of dialog 700.
inline constexpr int IDC_IMAGEPATH = 701;

// Add Bookmark's name edit; the Bookmarks list and its Remove button.
inline constexpr int IDC_BOOKMARKNAME = 801;
inline constexpr int IDC_BOOKMARKLIST = 802;
inline constexpr int IDC_BOOKMARKREMOVE = 803;

const platform::DialogTemplate& ComputeBoxTemplate();
const platform::DialogTemplate& ImagePathTemplate();
const platform::DialogTemplate& AboutBoxTemplate();
const platform::DialogTemplate& AddBookmarkTemplate();
const platform::DialogTemplate& BookmarksTemplate();
