// The watcher of a computation that nobody sees: no title, nothing to repaint, and the image of a
// completed job closed, as the window does for a computation in the background.
// For tools, benchmarks and tests that run jobs without a window.
#pragma once

#include "compute/job.h"
#include "workflow/start_job.h"

class HeadlessHost : public JobHost {
  public:
    CComputation* comp = nullptr;  // the computation to end; set once it exists

    void Completed(const EndReport&) override {
        if (comp)
            comp->CloseImage();
    }
};
