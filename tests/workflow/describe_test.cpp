// A description file applied to a pre-filled set-up: what refuses it, and that a refusal
// changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "workflow/describe.h"

namespace {

using Status = DescriptionOutcome::Status;

ComputeSetup Prefilled() {
    ComputeSetup s;
    s.iterationDepth = "50";
    s.horizontalSize = "32";
    s.verticalSize = "24";
    s.initialColoring = "MAIN";
    s.minXCoord = "-2.0";
    s.maxXCoord = "1.0";
    s.minYCoord = "-1.125";
    s.maxYCoord = "1.125";
    return s;
}

}  // namespace

TEST(ComputeDescription, RefusalsLeaveTheSetupAndTheDirectoryAsTheyWere) {
    struct Case {
        const char* what;
        const char* text;  // nullptr: no such file
        bool colourOnly;
        bool complete;
        Status status;
    } cases[] = {
        {"no file", nullptr, false, false, Status::kCannotRead},
        {"climbing name", "ITER 20\nIMAGEDESC ..\\X\n", false, false, Status::kUnsafeName},
        {"fields missing, none to take", "ITER 20\nIMAGEDESC A\n", false, true,
         Status::kMissingFields},
        {"too wide", "WIDTH 70000\nIMAGEDESC A\n", false, false, Status::kInvalidField},
        {"too wide, colours only", "WIDTH 70000\nIMAGEDESC A\n", true, false, Status::kApplied},
        {"fields from the set-up", "ITER 20\nIMAGEDESC a\n", false, false, Status::kApplied},
        {"band list past the range slots", "BAND 0 9 1 0 (0,9) CONCATENATE\nIMAGEDESC A\n", false,
         false, Status::kRefused},
        {"band list past the range slots, colours only",
         "BAND 0 9 1 0 (0,9) CONCATENATE\nIMAGEDESC A\n", true, false, Status::kRefused},
        {"inverted region", "ULX 1.5\nLRX -1\nIMAGEDESC A\n", false, false, Status::kRefused},
        {"region of the set-up without height", "ULY -1.125\nIMAGEDESC A\n", false, false,
         Status::kRefused},
        {"no description line", "IMAGEDESCRIPTION A\nhello\n", false, false, Status::kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir tmp;
        std::filesystem::create_directories(tmp.OnC("IMG"));
        if (c.text) {
            const std::string t = c.text;
            testing_support::WriteBytes(tmp.OnC("A.DSC"), {t.begin(), t.end()});
        }
        ComputeSetup s = Prefilled();
        DescriptionPlan plan;
        plan.colourOnly = c.colourOnly;
        plan.complete = c.complete;
        // Only the colour file: the job is another test's.
        plan.claimed = [](ComputeSetup&) { return DescriptionPlan::Go::kColourFileOnly; };
        CComputation comp;
        const DescriptionOutcome o =
            ComputeDescription(comp, LoadDescriptionFile("C:\\A.DSC"), s, "C:", "\\IMG", plan);
        EXPECT_EQ(o.status, c.status);
        // Applied: the set-up takes the file's fields and the colour file is written; refused:
        // the set-up is as it was and nothing is written.
        const bool applied = o.Passed();
        EXPECT_EQ(s.newImageName, applied ? "A" : "");
        EXPECT_EQ(s.horizontalSize, applied && c.colourOnly ? "70000" : "32");
        EXPECT_EQ(o.applied.colorWritten, applied);
        EXPECT_EQ(std::filesystem::exists(tmp.OnC("IMG/A.CLR")), applied);
        EXPECT_EQ(std::filesystem::is_empty(tmp.OnC("IMG")), !applied);
        EXPECT_FALSE(comp.Active());
    }
    // The first field that cannot be computed is named.
    testing_support::TempDir tmp;
    const std::string t = "ITER 0\nWIDTH 2000\n";
    testing_support::WriteBytes(tmp.OnC("B.DSC"), {t.begin(), t.end()});
    ComputeSetup s = Prefilled();
    EXPECT_EQ(CheckDescription(LoadDescriptionFile("C:\\B.DSC"), s).invalid, SetupField::depth);
}

TEST(CheckDescription, RegionErrorsNameTheLineOfTheirCorner) {
    ComputeSetup s = Prefilled();
    const DescriptionOutcome o =
        CheckDescription(LoadDescriptionText("ITER 20\nLRX -3\nULY -2\nIMAGEDESC A\n", {}), s);
    ASSERT_EQ(o.status, Status::kRefused);
    EXPECT_EQ(o.lineErrors, (std::vector<DescriptionLineError>{
                                {2, "ULX -2.0 is not left of LRX -3: the region has no width"},
                                {3, "LRY -1.125 is not below ULY -2: the region has no height"}}));
    // Corners the set-up gave have no line.
    ComputeSetup flat = Prefilled();
    flat.maxXCoord = flat.minXCoord;
    EXPECT_EQ(CheckDescription(LoadDescriptionText("ITER 20\n", {}), flat).lineErrors,
              (std::vector<DescriptionLineError>{
                  {0, "ULX -2.0 is not left of LRX -2.0: the region has no width"}}));
}
