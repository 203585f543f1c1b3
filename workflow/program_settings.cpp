/*
 * Gathers three readers' results into one value; use matters only to ReadComputeSettings.
 */
#include "workflow/program_settings.h"

#include "image/settings.h"

ProgramSettings ReadProgramSettings(ComputeUse use) {
    ProgramSettings s;
    s.images = ReadImageSettings();
    s.smooth = ReadSmoothSetting();
    s.compute = ReadComputeSettings(use);
    return s;
}
