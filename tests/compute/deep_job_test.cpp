// The job computing deep images: its counts, its coordinates file, stopping and resuming; and the
// kernels the job chooses from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "compute/ahead.h"
#include "compute/job_fixture.h"
#include "compute/mp_kernel.h"
#include "compute/pixel_kernel.h"
#include "platform/bytes.h"
#include "reference/deep_reference.h"
#include "support/small_fs.h"

using testing_support::ReadBytes;

namespace {

// A region 1e-19 wide on the set's edge above the main cardioid: past what 80-bit numbers tell
// apart at 24 pixels.
const FullCoordinates kValley{"-0.5000000000000000000500", "0.60205395892221386788450",
                              "-0.4999999999999999999500", "0.60205395892221386795950"};
constexpr unsigned kWidth = 24, kHeight = 18;
constexpr std::uint16_t kDepth = 1500;

ComputeJob DeepJob(const char* name, const FullCoordinates& corners = kValley) {
    ComputeJob job = MakeJob(kWidth, kHeight, kDepth, name);
    ApplyDeepCorners(job, corners);
    return job;
}

std::vector<std::uint16_t> CountsOf(const std::vector<unsigned char>& zim) {
    std::vector<std::uint16_t> counts;
    for (std::size_t i = ImageHeader::kSize; i + 1 < zim.size(); i += 2)
        counts.push_back(platform::GetU16(&zim[i]));
    return counts;
}

std::string TextOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct DeepJobTest : JobFixture {
    void StartDeep(const ComputeJob& job, const FullCoordinates& corners = kValley) {
        ASSERT_EQ(comp.Start(job, "C:\\ZELTO\\" + job.header.Name() + ".ZIM", &corners), 1);
    }
};

TEST_F(DeepJobTest, EveryCountIsTheDirectComputations) {
    const ComputeJob job = DeepJob("VALLEY");
    ASSERT_FALSE(PixelsApart(job));
    StartDeep(job);
    RunToEnd(comp);
    ASSERT_EQ(host.completions, 1);

    DeepRequest request{
        {kValley.minX, kValley.minY, kValley.maxX, kValley.maxY}, kWidth, kHeight, kDepth, false};
    const reference::DeepGrid grid{kValley.minX, kValley.minY, kValley.maxX,
                                   kValley.maxY, kWidth,       kHeight,
                                   kDepth,       false,        DeepPrecisionBits(request) + 64};
    const std::vector<std::uint16_t> counts = CountsOf(ReadBytes(OnZelto("VALLEY.ZIM")));
    const std::vector<std::uint16_t> expected = reference::DeepCounts(grid);
    ASSERT_EQ(counts.size(), std::size_t{kWidth} * kHeight);
    EXPECT_EQ(counts, expected);
    // The fixture is worth its name only when the counts vary.
    EXPECT_NE(*std::min_element(expected.begin(), expected.end()),
              *std::max_element(expected.begin(), expected.end()));
    // The header keeps its rounded corners; the whole texts are beside it.
    EXPECT_EQ(TextOf(OnZelto("VALLEY.ZXY")), FormatCoordinatesFile(kValley));
    EXPECT_TRUE(comp.Deep().has_value());
}

// Stopped at pixels inside a block and at a block's start, with and without workers: the
// resumed image and its files are those of an unbroken computation.
struct StopCase {
    unsigned row, column, threads;
};

class DeepResumeTest : public DeepJobTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(DeepResumeTest, StoppedAndResumedIsByteIdentical) {
    const StopCase p = GetParam();
    std::unique_ptr<CComputeAhead> ahead;
    if (p.threads)
        ahead = std::make_unique<CComputeAhead>(p.threads);
    comp.SetComputeAhead(ahead.get());
    StartDeep(DeepJob("WHOLE"));
    RunToEnd(comp);
    const auto whole = ReadBytes(OnZelto("WHOLE.ZIM"));

    StartDeep(DeepJob("BROKEN"));
    while (comp.Job().row != p.row || comp.Job().column != p.column)
        comp.ComputeNextPixel();
    const EndReport stopped = comp.EndJob();
    ASSERT_EQ(stopped.kind, EndReport::Kind::Stopped);
    ASSERT_TRUE(stopped.contextWritten);

    FakeHost host2;
    CComputation again(host2);
    host2.comp = &again;
    again.SetComputeAhead(ahead.get());
    const auto resumed = again.Resume("C:", "\\ZELTO");
    ASSERT_EQ(resumed.status, CComputation::ResumeResult::Status::Resumed) << resumed.problem;
    EXPECT_TRUE(again.Deep().has_value());
    RunToEnd(again);
    ASSERT_EQ(host2.completions, 1);

    auto broken = ReadBytes(OnZelto("BROKEN.ZIM"));
    ImageHeader::SetField(reinterpret_cast<char*>(&broken[148]), 12, "WHOLE");
    EXPECT_EQ(broken, whole);
    EXPECT_EQ(TextOf(OnZelto("BROKEN.ZXY")), TextOf(OnZelto("WHOLE.ZXY")));
    EXPECT_FALSE(std::filesystem::exists(OnZelto("BROKEN.CTX")));
}

INSTANTIATE_TEST_SUITE_P(Points, DeepResumeTest,
                         ::testing::Values(StopCase{9, 13, 0}, StopCase{8, 0, 0},
                                           StopCase{3, 5, 4}));

TEST_F(DeepJobTest, ContextWhoseCornersAreGoneOrOfAnotherRegionIsRefused) {
    StartDeep(DeepJob("GONE"));
    while (comp.Job().row != 5)
        comp.ComputeNextPixel();
    ASSERT_TRUE(comp.EndJob().contextWritten);
    const auto side = OnZelto("GONE.ZXY");
    const std::string corners = TextOf(side);

    // Corners of another region: their rounding is not the header's.
    FullCoordinates other = kValley;
    other.maxX = "-0.4999999999999999990000";
    std::ofstream(side, std::ios::binary | std::ios::trunc) << FormatCoordinatesFile(other);
    for (int missing = 0; missing < 2; ++missing) {
        FakeHost h;
        CComputation c(h);
        h.comp = &c;
        const auto r = c.Resume("C:", "\\ZELTO");
        // Taken as an 80-bit image, its buffered counts are not the job's.
        EXPECT_EQ(r.status, CComputation::ResumeResult::Status::Invalid);
        EXPECT_TRUE(std::filesystem::exists(OnZelto("GONE.CTX")));
        std::filesystem::remove(side);
    }
    std::ofstream(side, std::ios::binary) << corners;
    FakeHost h;
    CComputation c(h);
    h.comp = &c;
    EXPECT_EQ(c.Resume("C:", "\\ZELTO").status, CComputation::ResumeResult::Status::Resumed);
}

TEST_F(DeepJobTest, ALinkPlantedAsTheCornersFileIsReplacedNotFollowed) {
    const auto elsewhere = tmp.Path() / "elsewhere.txt";
    std::ofstream(elsewhere) << "keep";
    std::filesystem::create_symlink(elsewhere, OnZelto("LINKED.ZXY"));
    StartDeep(DeepJob("LINKED"));
    RunToEnd(comp);
    EXPECT_EQ(TextOf(elsewhere), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(OnZelto("LINKED.ZXY")));
    EXPECT_EQ(TextOf(OnZelto("LINKED.ZXY")), FormatCoordinatesFile(kValley));
}

TEST_F(DeepJobTest, AFullDiskRefusesTheStartAndLeavesNoFiles) {
    // No room for the context; room for the context and the image, not for the corners too.
    // Either way the computation does not start, and leaves nothing beside the image.
    const struct {
        std::size_t filled;
        bool eightyBitFits;
    } cases[] = {{60u * 1024, false}, {36u * 1024, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filled);
        testing_support::SmallFileSystem fs;
        ZELTO_MOUNT_SMALL_FS(fs, OnZelto(""), 64);
        testing_support::WriteBytes(fs.Path() / "FILL", std::vector<unsigned char>(c.filled, 1));
        const std::string path = "C:\\ZELTO\\" + fs.Path().filename().string() + "\\TIGHT.ZIM";
        // Refused, or the image's header write raises as every write on a full disk does.
        int started = -1;
        try {
            started = comp.Start(DeepJob("TIGHT"), path, &kValley);
        } catch (const platform::FileException& e) {
            EXPECT_EQ(e.OsError(), ENOSPC);
            comp.Abandon();
        }
        EXPECT_NE(started, 1);
        EXPECT_FALSE(std::filesystem::exists(fs.Path() / "TIGHT.ZIM"));
        EXPECT_FALSE(std::filesystem::exists(fs.Path() / "TIGHT.ZXY"));
        EXPECT_EQ(comp.Start(MakeJob(kWidth, kHeight, kDepth, "TIGHT"), path),
                  c.eightyBitFits ? 1 : 0);
        comp.Abandon();
    }
}

TEST_F(DeepJobTest, AnEightyBitImageOfTheSameNameDropsTheOldCorners) {
    StartDeep(DeepJob("SAME"));
    RunToEnd(comp);
    ASSERT_TRUE(std::filesystem::exists(OnZelto("SAME.ZXY")));
    Start(MakeJob(8, 8, 50, "SAME"));
    EXPECT_FALSE(std::filesystem::exists(OnZelto("SAME.ZXY")));
    EXPECT_FALSE(comp.Deep().has_value());
    RunToEnd(comp);
    const ComputeJob plain = MakeJob(8, 8, 50, "SAME");
    EXPECT_EQ(CountsOf(ReadBytes(OnZelto("SAME.ZIM"))), ReferenceCounts(plain));
}

TEST_F(DeepJobTest, ARegionDeepModeCannotComputeIsRefusedBeforeAnyFile) {
    // Wider than the image's exponent reaches: nothing to compute it from.
    const FullCoordinates empty{"0.5", "0.25", "0.5", "0.25"};
    ComputeJob job = DeepJob("EMPTY", empty);
    EXPECT_EQ(comp.Start(job, "C:\\ZELTO\\EMPTY.ZIM", &empty), 0);
    EXPECT_EQ(comp.LastStartProblem(), CComputation::StartProblem::kDeep);
    EXPECT_FALSE(comp.LastDeepProblem().empty());
    EXPECT_FALSE(std::filesystem::exists(OnZelto("EMPTY.ZIM")));
    EXPECT_FALSE(std::filesystem::exists(OnZelto("EMPTY.ZXY")));
}

// The 80-bit kernels the job can be given: every one counts as the design's loop does.
TEST(PixelKernelTest, EightyBitKernelsCountAsTheDesignsLoop) {
    ComputeJob job = MakeJob(40, 30, 400, "K", Region{-1.9L, -0.6L, 0.45L, 1.1L});
    const std::vector<std::uint16_t> expected = ReferenceCounts(job);
    CComputeAhead ahead(3);
    ExtendedKernel extended;
    PortableKernel portable;
    AheadKernel withWorkers(ahead);
    for (PixelKernel* kernel :
         std::initializer_list<PixelKernel*>{&extended, &portable, &withWorkers}) {
        ComputeJob j = job;
        kernel->Begin(j, nullptr);
        std::vector<std::uint16_t> counts, probes;
        for (j.row = 0; j.row < j.height; ++j.row) {
            j.cx = j.minX;
            for (j.column = 0; j.column < j.width; ++j.column) {
                counts.push_back(kernel->Count(j));
                probes.push_back(kernel->Probe(j, j.row, j.column, j.cx, j.cy));
                j.cx = j.cx + j.stepX;
            }
            kernel->RowDone(j.row);
            j.cy = j.cy + j.stepY;
        }
        kernel->Stop();
        EXPECT_EQ(counts, expected);
        EXPECT_EQ(probes, expected);
    }
}

}  // namespace
