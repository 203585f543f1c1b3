// The window of a computation that nobody watches: no title, nothing to repaint, and at the end
// the image is completed and closed, as the window does for a computation in the background.
// For tools, benchmarks and tests that run jobs without a window.
#pragma once

#include "compute/job.h"
#include "workflow/start_job.h"

class HeadlessHost : public JobHost {
  public:
    CComputation* comp = nullptr;  // the computation to end; set once it exists

    void SetTitle(std::string_view) override {}
    std::string DisplayedBaseName() const override { return {}; }
    void EndComputation() override {
        if (!comp)
            return;
        EndUnseenComputation(*comp);
    }
    void BlockWriteFailed(const platform::FileException&, const EndReport&) override {}
};
