#include "workflow/start_job.h"

#include "image/paths.h"

JobStart StartComputation(CComputation& comp, const ComputeSetup& setup, std::string_view drive,
                          std::string_view dir) {
    JobStart result;
    ComputeJob j = comp.Job();
    ConvertSetup(setup, j);
    const std::string name = j.header.Name();
    result.copied = CopyColorFile(setup.initialColoring,
                                  MakePath(drive, dir, setup.initialColoring, theColorExt), name,
                                  MakePath(drive, dir, name, theColorExt), j.header.limit);
    FitToAspect(j);
    SetStartValues(j);
    result.imagePath = MakePath(drive, dir, name, theImageExt);
    result.started = comp.Start(j, result.imagePath) != 0;
    return result;
}

EndReport EndUnseenComputation(CComputation& comp) {
    const EndReport report = comp.EndJob();
    comp.CloseImage();
    return report;
}
