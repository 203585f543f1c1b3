/*
 * Supplies the main menu and its keyboard shortcuts as constant tables, returned as spans over
 * static arrays that stay valid for the whole run. Both tables lead to the same IDM_ numbers, so a
 * key and a menu item with the same number mean the same command. The key name shown in an item
 * and the key that acts are kept separately and must be changed together.
 */
#include "resources/menu.h"

#include "resources/commands.h"

using platform::AccelDef;
using platform::Key;
using platform::MenuItemDef;
using platform::MenuPopupDef;

namespace {

// The text after the tab is only a label; F2 itself works through kMainAccelTable. "P&NG" marks N
// because "Image &Path" already has P.
constexpr MenuItemDef kFile[] = {
    {"Set Image &Path...", IDM_SETIMAGEPATH},
    {"Open &Image...\tF2", IDM_OPENIMAGE},
    {"Open &Color...\tF3", IDM_OPENCOLOR},
    {"&Save Color As...", IDM_SAVECOLORAS},
    {"Write &BMP", IDM_WRITEBMP},
    {"Write P&NG", IDM_WRITEPNG},
    {"Write &Desc", IDM_WRITEDESC},
    {"Export &As...", IDM_EXPORTAS},
    {"&Exit\tF10", IDM_EXIT},
};
constexpr MenuItemDef kView[] = {
    {"&Data", IDM_VIEWDATA},
    {"&Image", IDM_VIEWIMAGE},
    {"&Compute", IDM_VIEWCOMPUTE},
    {"&Zoom\tF12", IDM_ZOOM},
    {"&Back\tAlt+Left", IDM_BACK},
    {"&Forward\tAlt+Right", IDM_FORWARD},
    {"Open &Finished Image\tShift+F2", IDM_OPENFINISHED},
};
constexpr MenuItemDef kColor[] = {
    {"&Setup Animation...", IDM_SETUPANIM},
    {"&Edit Colors...\tF5", IDM_EDITCOLORS},
    {"S&mooth Colors", IDM_SMOOTHCOLORS},
};
constexpr MenuItemDef kCompute[] = {
    {"&Select\tF4", IDM_COMPUTESELECT},     {"&Redo", IDM_REDO},
    {"&Description\tF11", IDM_COMPUTEDESC}, {".DSC &to .CLR", IDM_DSCTOCLR},
    {"&Cancel Compute", IDM_CANCELCOMPUTE}, {"Nearest &Minibrot...", IDM_NEARESTMINIBROT},
};
constexpr MenuItemDef kBookmarks[] = {
    {"&Add Bookmark...", IDM_ADDBOOKMARK},
    {"&Bookmarks...", IDM_BOOKMARKS},
};
constexpr MenuItemDef kHelp[] = {
    {"Help &Contents\tF1", IDM_HELPCONTENTS},
    {"Help on &Help", IDM_HELPONHELP},
    {"&About Zelto", IDM_ABOUT},
};
// The marked letters differ across the bar: C belongs to Color, so Compute takes p.
constexpr MenuPopupDef kMainMenu[] = {
    {"&File", kFile},       {"&View", kView},           {"&Color", kColor},
    {"Com&pute", kCompute}, {"B&ookmarks", kBookmarks}, {"&Help", kHelp},
};

// F6 to F9, Enter and Escape lead to commands with no menu item, so of the two tables only this
// one offers them.
constexpr AccelDef kMainAccelTable[] = {
    {Key::f1, IDM_HELPCONTENTS},  {Key::f2, IDM_OPENIMAGE},         {Key::f3, IDM_OPENCOLOR},
    {Key::f4, IDM_COMPUTESELECT}, {Key::f5, IDM_EDITCOLORS},        {Key::f6, IDM_REVERSEANIM},
    {Key::f7, IDM_SPEEDUP},       {Key::f8, IDM_SLOWDOWN},          {Key::f9, IDM_TOGGLEANIM},
    {Key::f10, IDM_EXIT},         {Key::f11, IDM_COMPUTEDESC},      {Key::f12, IDM_ZOOM},
    {Key::enter, IDM_ENTER},      {Key::escape, IDM_ESCAPE},        {Key::altLeft, IDM_BACK},
    {Key::altRight, IDM_FORWARD}, {Key::shiftF2, IDM_OPENFINISHED},
};

}  // namespace

std::span<const MenuPopupDef> MainMenu() {
    return kMainMenu;
}
std::span<const AccelDef> MainAccelTable() {
    return kMainAccelTable;
}
