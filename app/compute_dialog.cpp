#include "app/compute_dialog.h"

#include <algorithm>
#include <cmath>

#include "compute/coordinates.h"
#include "platform/gui/message_box.h"
#include "resources/dialogs.h"
#include "workflow/setup_check.h"

namespace {

// An edit holds at most this much of what the user types; a coordinate's edit one character more
// than a coordinate may have, so that a longer one is refused rather than cut.
constexpr std::size_t kEditChars = 255;
constexpr std::size_t kCoordinateEditChars = kMaxCoordinateChars + 1;

bool IsCoordinateEdit(int id) {
    return id == IDC_MINX || id == IDC_MAXX || id == IDC_MINY || id == IDC_MAXY;
}

struct TextField {
    int id;
    std::string ComputeSetup::*member;
};

// The edit that holds each checked field.
int ControlOf(SetupField field) {
    switch (field) {
        case SetupField::name:
            return IDC_NEWNAME;
        case SetupField::depth:
            return IDC_DEPTH;
        case SetupField::width:
            return IDC_HSIZE;
        case SetupField::height:
            return IDC_VSIZE;
        case SetupField::minX:
            return IDC_MINX;
        case SetupField::maxX:
            return IDC_MAXX;
        case SetupField::minY:
            return IDC_MINY;
        case SetupField::maxY:
            return IDC_MAXY;
    }
    return IDC_NEWNAME;
}

constexpr TextField kTextFields[] = {
    {IDC_NEWNAME, &ComputeSetup::newImageName},     {IDC_DEPTH, &ComputeSetup::iterationDepth},
    {IDC_HSIZE, &ComputeSetup::horizontalSize},     {IDC_VSIZE, &ComputeSetup::verticalSize},
    {IDC_COLORING, &ComputeSetup::initialColoring}, {IDC_MINX, &ComputeSetup::minXCoord},
    {IDC_MAXX, &ComputeSetup::maxXCoord},           {IDC_MINY, &ComputeSetup::minYCoord},
    {IDC_MAXY, &ComputeSetup::maxYCoord},
};

struct BoxField {
    int id;
    int ComputeSetup::*member;
};

constexpr BoxField kBoxes[] = {
    {IDC_BACKGROUND, &ComputeSetup::computeInBackground},
    {IDC_SQUARE, &ComputeSetup::squareCutoffBox},
    {IDC_DEEP, &ComputeSetup::deepBox},
    {IDC_ZOOMOUT, &ComputeSetup::zoomOutBox},
};

// The job these (checked) texts start, as far as its bounds and steps.
bool PixelsApart(const ComputeSetup& setup) {
    ComputeJob job = FittedJob(setup);
    SetStartValues(job);
    return PixelsApart(job);
}

}  // namespace

CComputeDlg::CComputeDlg(platform::Window* owner, ComputeSetup& setup)
    : Dialog(ComputeBoxTemplate(), owner), m_setup(setup) {}

bool CComputeDlg::OnInitDialog() {
    // The name proposed is selected, so that typing replaces it.
    for (const TextField& f : kTextFields)
        SetItemText(f.id, m_setup.*f.member);
    for (const BoxField& b : kBoxes)
        CheckButton(b.id, m_setup.*b.member != 0);
    SelectAll(IDC_NEWNAME);
    // The default focus: the name, the first edit.
    return true;
}

void CComputeDlg::OnOK() {
    ComputeSetup entered = m_setup;
    for (const TextField& f : kTextFields)
        entered.*f.member =
            GetItemText(f.id).substr(0, IsCoordinateEdit(f.id) ? kCoordinateEditChars : kEditChars);
    for (const BoxField& b : kBoxes)
        entered.*b.member = IsChecked(b.id) ? 1 : 0;
    if (const auto bad = FirstInvalidField(entered)) {
        platform::MessageBox(this, DialogProblem(*bad), ComputeBoxTemplate().caption);
        const int id = ControlOf(*bad);
        SetFocus(id);
        SelectAll(id);
        return;
    }
    // Deep mode asked for needs no warning; reached only by the size of the region, it does.
    if (!entered.deepBox && !PixelsApart(entered) &&
        platform::MessageBox(this,
                             "This region is too small for 80-bit numbers: neighbouring pixels "
                             "fall on the same number, and the image would come out in blocks. "
                             "It will be computed in deep mode, in arbitrary precision, which "
                             "takes longer. Compute it?",
                             ComputeBoxTemplate().caption,
                             platform::MbButtons::okCancel) != platform::kIdOk) {
        SetFocus(IDC_MINX);
        SelectAll(IDC_MINX);
        return;
    }
    m_setup = entered;
    EndDialog(platform::kIdOk);
}
