// A description file applied to a pre-filled set-up: what refuses it, and that a refusal
// changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "workflow/describe.h"

namespace {

using Status = DescriptionOutcome::Status;
using testing_support::FilesIn;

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

namespace {

// A host of the computation that only records what it is told.
struct Recorder : JobHost {
    std::vector<std::pair<unsigned, unsigned>> blocks;
    int completed = 0;
    void BlocksWritten(unsigned firstRow, unsigned rows) override {
        blocks.emplace_back(firstRow, rows);
    }
    void Completed(const EndReport&) override { ++completed; }
};

std::intmax_t SizeOf(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? -1 : static_cast<std::intmax_t>(size);
}

}  // namespace

// The description step without a window: what the host decides with the image claimed, and that
// the claim lives exactly as long as it should (with the job that took it, or not past the step).
TEST(ComputeDescription, TheHostDecidesAndTheClaimGoesWithTheStepOrTheJob) {
    using Go = DescriptionPlan::Go;
    constexpr std::intmax_t kWhole = 160 + 2 * 12 * 9;  // header and 12 x 9 counts
    struct Case {
        const char* what;
        std::optional<Go> answer;  // none: the host's adjustment refuses the description
        bool heldElsewhere;        // another computation has the image
        bool handedClaim;          // the host claimed the image before the step
        Status status;
        std::vector<std::string> files;  // in IMG after the step
        std::intmax_t imageSize;         // of A.ZIM once the job ended; -1: none
    } cases[] = {
        {"computed", Go::kCompute, false, false, Status::kStarted, {"A.CLR", "A.ZIM"}, kWhole},
        {"computed under the host's claim",
         Go::kCompute,
         false,
         true,
         Status::kStarted,
         {"A.CLR", "A.ZIM"},
         kWhole},
        {"colour file only", Go::kColourFileOnly, false, false, Status::kApplied, {"A.CLR"}, -1},
        {"declined", Go::kDecline, false, false, Status::kDeclined, {}, -1},
        {"declined under the host's claim", Go::kDecline, false, true, Status::kDeclined, {}, -1},
        {"refused by the host", std::nullopt, false, false, Status::kHostRefused, {}, -1},
        {"busy", Go::kCompute, true, false, Status::kBusy, {"A.ZIM"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir tmp;
        std::filesystem::create_directories(tmp.OnC("IMG"));
        const std::string image = "C:\\IMG\\A.ZIM";
        const CImageLock other = c.heldElsewhere ? CImageLock::Claim(image) : CImageLock{};
        ASSERT_EQ(other.Held(), c.heldElsewhere);
        CImageLock claim = c.handedClaim ? CImageLock::Claim(image) : CImageLock{};
        ASSERT_EQ(claim.Held(), c.handedClaim);
        int looks = 0;
        bool lockedWhenAsked = false;
        DescriptionPlan plan;
        plan.adjust = [&](ComputeSetup& s) {
            s.iterationDepth = "40";
            return c.answer.has_value();
        };
        plan.claimed = [&](ComputeSetup& s) {
            ++looks;
            lockedWhenAsked = CImageLock::IsLocked(image);
            EXPECT_EQ(s.iterationDepth, "40") << "the host's adjustment is in";
            s.horizontalSize = "12";
            return *c.answer;
        };
        Recorder host;
        CComputation comp(host);
        ComputeSetup s = Prefilled();
        const DescriptionOutcome o = ComputeDescription(
            comp, LoadDescriptionText("HEIGHT 9\nIMAGEDESC A\nRANGE 0 40 (1,2,3) (4,5,6)\n", {}), s,
            "C:", "\\IMG", plan, std::move(claim));
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.imagePath, c.status == Status::kHostRefused ? "" : image);
        const bool asked = c.answer && !c.heldElsewhere;
        EXPECT_EQ(looks, asked ? 1 : 0);
        EXPECT_EQ(lockedWhenAsked, asked);
        const bool started = c.status == Status::kStarted;
        EXPECT_EQ(o.start.started, started);
        EXPECT_EQ(comp.Active(), started);
        // Applied: the set-up is the job's, the host's last changes in it.
        EXPECT_EQ(s.horizontalSize, o.Passed() && c.status != Status::kChecked ? "12" : "32");
        EXPECT_EQ(CImageLock::IsLocked(image), started || c.heldElsewhere)
            << "a started job holds the image";
        while (comp.Active())
            comp.Advance(std::chrono::milliseconds(50));
        comp.CloseImage();
        EXPECT_EQ(host.completed, started ? 1 : 0);
        EXPECT_EQ(host.blocks.size(), started ? 2u : 0u);
        EXPECT_EQ(SizeOf(tmp.OnC("IMG/A.ZIM")), c.imageSize);
        EXPECT_EQ(CImageLock::IsLocked(image), c.heldElsewhere)
            << "the step's claim is gone, and the job's with its end";
        EXPECT_EQ(FilesIn(tmp.OnC("IMG")), c.files);
    }
}
