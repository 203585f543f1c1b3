// The "Computation Setup" dialog: the new image's name, depth, size, colouring, bounds and
// options. Ok takes the texts only when every field can be computed; otherwise it says which
// field is wrong and leaves the dialog open with that field selected.
#pragma once

#include "compute/setup.h"
#include "platform/gui/dialog.h"

class CComputeDlg : public platform::Dialog {
  public:
    CComputeDlg(platform::Window* owner, ComputeSetup& setup);

    bool OnInitDialog() override;
    void OnOK() override;

  private:
    ComputeSetup& m_setup;
};
