// The Bookmarks menu: the shown image kept under a name as a description file, and the list of
// bookmarks to open or remove.
#include <filesystem>

#include "app/bookmarks.h"
#include "app/main_window.h"
#include "image/paths.h"
#include "interchange/description.h"
#include "platform/file.h"
#include "platform/gui/dialog.h"
#include "platform/gui/message_box.h"
#include "resources/dialogs.h"

namespace {

// Keeps the shown image under a name as a bookmark, and lets the user open or remove the ones
// kept. Two small dialogs collect a name or a choice, and the window's handlers turn the name into
// a path with BookmarkPath and do the file work. Adding writes a description of the image, so
// opening can use the image file if it is there or compute the picture from the bookmark. The
// handlers read a dialog's result after DoModal has returned.
class CAddBookmarkDlg : public platform::Dialog {
  public:
    CAddBookmarkDlg(platform::Window* owner, std::string& name)
        : Dialog(AddBookmarkTemplate(), owner), m_name(name) {}

    bool OnInitDialog() override {
        SetItemText(IDC_BOOKMARKNAME, m_name);
        SelectAll(IDC_BOOKMARKNAME);
        return true;
    }
    void OnOK() override {
        const std::string text = GetItemText(IDC_BOOKMARKNAME);
        // A refused name leaves the dialog open with the text selected, because EndDialog is not
        // reached.
        if (!IsBookmarkName(text)) {
            platform::MessageBox(this,
                                 "A bookmark name is 1 to 40 letters, digits, blanks, _, - or ., "
                                 "and starts with neither a blank nor a dot.",
                                 AddBookmarkTemplate().caption);
            SetFocus(IDC_BOOKMARKNAME);
            SelectAll(IDC_BOOKMARKNAME);
            return;
        }
        // Written only for an accepted name, so cancelling leaves the caller's string as it was.
        m_name = text;
        EndDialog(platform::kIdOk);
    }

  private:
    std::string& m_name;
};

// Ends with kIdOk (open) or IDC_BOOKMARKREMOVE, the chosen entry in Chosen().
class CBookmarksDlg : public platform::Dialog {
  public:
    CBookmarksDlg(platform::Window* owner, const std::vector<std::string>& names)
        : Dialog(BookmarksTemplate(), owner), m_names(names) {}

    int Chosen() const { return m_chosen; }

    bool OnInitDialog() override {
        for (const std::string& n : m_names)
            AddListString(IDC_BOOKMARKLIST, n);
        // The list has at least one entry here, since OnBookmarks returns before opening the
        // dialog when there are no names.
        SetListSelection(IDC_BOOKMARKLIST, 0);
        return true;
    }
    void OnOK() override {
        m_chosen = GetListSelection(IDC_BOOKMARKLIST);
        EndDialog(platform::kIdOk);
    }
    // The Remove button closes the dialog with its own id as the result, which is how OnBookmarks
    // tells it from OK.
    long OnCommand(int id, int code) override {
        if (id == IDC_BOOKMARKREMOVE && code == platform::kBnClicked) {
            m_chosen = GetListSelection(IDC_BOOKMARKLIST);
            EndDialog(IDC_BOOKMARKREMOVE);
            return 1;
        }
        return Dialog::OnCommand(id, code);
    }

  private:
    // Refers to the caller's vector, which must outlive the dialog; OnBookmarks applies the chosen
    // index to that same vector.
    const std::vector<std::string>& m_names;
    // Stays -1 when the dialog ends by neither OK nor Remove, and OnBookmarks then returns.
    int m_chosen = -1;
};

}  // namespace

void CMainWindow::OnAddBookmark() {
    if (!m_image.IsOpen()) {
        Message("No image is open.", "Add Bookmark");
        return;
    }
    std::string name = m_image.BaseName();
    CAddBookmarkDlg dlg(this, name);
    if (dlg.DoModal() != platform::kIdOk)
        return;
    const std::string path = BookmarkPath(name);
    if (platform::File::Exists(path) &&
        platform::MessageBox(this, "Replace the bookmark " + name + "?", "Add Bookmark",
                             platform::MbButtons::yesNo) != platform::kIdYes) {
        return;
    }
    std::error_code ec;
    // The error code form reports no failure by throwing; a directory that could not be made shows
    // up as a failed WriteDescription below.
    std::filesystem::create_directories(BookmarkDirectory(), ec);
    if (!WriteDescription(path, m_image, m_colors.colortable)) {
        Message("Cannot write description file", path);
        return;
    }
    SetStatusText("Bookmarked " + name + " in " + path);
}

void CMainWindow::OnBookmarks() {
    // Each round reads the names afresh, so a removed bookmark is gone from the next list, and
    // removing the last one ends in the message for an empty list.
    for (;;) {
        const std::vector<std::string> names = BookmarkNames();
        if (names.empty()) {
            Message("There are no bookmarks yet: Bookmarks > Add Bookmark keeps the shown image.",
                    "Bookmarks");
            return;
        }
        CBookmarksDlg dlg(this, names);
        const int result = dlg.DoModal();
        const int i = dlg.Chosen();
        if (i < 0 || i >= static_cast<int>(names.size()))
            return;
        const std::string& name = names[static_cast<std::size_t>(i)];
        if (result == platform::kIdOk) {
            OpenBookmark(name);
            return;
        }
        if (result != IDC_BOOKMARKREMOVE)
            return;
        if (platform::MessageBox(this, "Remove the bookmark " + name + "?", "Bookmarks",
                                 platform::MbButtons::yesNo) == platform::kIdYes) {
            try {
                platform::File::Remove(BookmarkPath(name));
            } catch (const platform::FileException&) {
                Message("Cannot remove the bookmark", BookmarkPath(name));
                return;
            }
        }
    }
}

void CMainWindow::OpenBookmark(const std::string& name) {
    const std::string path = BookmarkPath(name);
    const std::optional<Description> desc = ReadDescriptionFile(path);
    const std::optional<std::string> image = desc ? DescriptionImageName(*desc) : std::nullopt;
    if (!image) {
        Message("Cannot read the bookmark", path);
        return;
    }
    // Its image when it is there, else computed from it as Compute Description does.
    const std::string zim = m_images.PathOf(*image, theImageExt);
    if (platform::File::Exists(zim)) {
        OpenImageFile(zim);
        return;
    }
    // Checked only on this path: opening an existing image does not get in the way of a running
    // computation.
    if (RefuseWhileComputing())
        return;
    ComputeDescriptionFiles({path});
}
