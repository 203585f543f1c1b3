// zelto-render on images wider than 1280: the counts of the plain one-pixel loop, and a kill
// after a checkpoint resumed into the same file; the counts as a 16-bit PNG; supersampling;
// smooth colouring; one image in bands of rows, joined.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "compute/job.h"
#include "compute/setup.h"
#include "compute/smooth.h"
#include "interchange/png.h"
#include "platform/dos_path.h"
#include "reference/reference.h"
#include "support/example_description.h"
#include "support/png_gray16.h"
#include "tools/child_process.h"
#include "tools/render_fixture.h"
#include "tools/render_options.h"
#include "tools/render_rows.h"

using testing_support::Child;
using testing_support::Has;
using testing_support::PausedAt;
using testing_support::ReadBytes;
using testing_support::Render;
using testing_support::RunResult;
namespace fs = std::filesystem;

namespace {

// Every image test compares bytes against a reference computed in this process, while the tested
// image comes from a separate run of the renderer. The two share only the description's values, so
// agreement covers the argument parsing, the threading and the file writing together.
struct WideTest : testing_support::RenderFixture {
    // The image of the description Description(name, width, height, depth) as the plain loop
    // computes it, written to a directory of its own.
    std::vector<unsigned char> Plain(const std::string& name, unsigned width, unsigned height,
                                     unsigned depth) {
        // The setup is filled in by hand instead of parsed from the description text. The region
        // below must therefore stay equal to the one Description writes, or each comparison with
        // Plain fails.
        ComputeSetup s;
        s.newImageName = s.initialColoring = name;
        s.iterationDepth = std::to_string(depth);
        s.horizontalSize = std::to_string(width);
        s.verticalSize = std::to_string(height);
        s.minXCoord = "-2.0";
        s.maxXCoord = "1.0";
        s.minYCoord = "-1.125";
        s.maxYCoord = "1.125";
        ComputeJob job = FittedJob(s);
        // Works on the fitted job, so it has to follow FittedJob and come before the loop runs.
        SetStartValues(job);
        // The reference has the same file name as the rendered image; a separate directory keeps
        // one from replacing the other.
        const fs::path dir = Dir("plain-" + name);
        return reference::Image(job, platform::DosPathOf((dir / (name + ".ZIM")).string()));
    }
};

}  // namespace

TEST_F(WideTest, FramesOfTodaysScreensAreThePlainLoopsCounts) {
    const struct {
        const char* name;
        unsigned width, height, depth;
    } cases[] = {{"HD", 1920, 1080, 24}, {"UHD", 3840, 2160, 12}};
    for (const auto& c : cases) {
        const fs::path img = Dir(std::string("img-") + c.name);
        const std::string dsc =
            Dsc(std::string(c.name) + ".dsc",
                testing_support::Description(c.name, c.width, c.height, c.depth));
        const RunResult r = Render({"--quiet", "--image-dir", img.string(), dsc});
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        const auto image = ReadBytes(img / (std::string(c.name) + ".ZIM"));
        // 160 header bytes, then two bytes per pixel: HD gives 160 + 2 x 1920 x 1080 = 4147360.
        // The check is fatal because FromBytes gets a bare pointer and cannot tell that the buffer
        // is too short.
        ASSERT_EQ(image.size(), 160u + 2u * c.width * c.height) << c.name;
        const ImageHeader h = ImageHeader::FromBytes(image.data());
        EXPECT_EQ(h.Width(), c.width);
        EXPECT_EQ(h.Height(), c.height);
        // Comparing inside EXPECT_TRUE keeps a failure message to the case's name instead of
        // listing bytes of both images.
        EXPECT_TRUE(image == Plain(c.name, c.width, c.height, c.depth)) << c.name;
    }
}

TEST_F(WideTest, AKilledWideComputationResumesIntoTheSameFile) {
    const fs::path img = Dir("img");
    const std::string dsc = Dsc("wide.dsc", testing_support::Description("WIDE", 4096, 40, 200));
    // Row 21 is chosen to fall between two writes to the image: 16 rows are already out and five
    // more are finished but held back, so a resume has to recover both kinds.
    Child child = PausedAt(21, {"--checkpoint", "60", "--image-dir", img.string(), dsc});
    // The kill must wait for this message. SIGKILL cannot be caught, so whatever the child has not
    // written by then is lost, and the checks below would look at files of an unknown state.
    ASSERT_TRUE(child.ReadUntil("checkpoint at row 21"));
    child.Signal(SIGKILL);
    child.Wait();
    const auto ctx = ReadBytes(img / "WIDE.CTX");
    // 258 + 16 x 4096 = 65794 bytes. The block's size follows the image's width and not the number
    // of rows waiting in it.
    ASSERT_EQ(ctx.size(), 258u + 16u * 4096u);
    // The stored row is the next one to compute: rows 0 to 20 are done.
    EXPECT_EQ(ComputeJob::FromBytes(ctx.data()).row, 21);
    // Rows 0-15 are in the image; rows 16-20 wait in the context's block.
    EXPECT_EQ(fs::file_size(img / "WIDE.ZIM"), 160u + 2u * 4096u * 16u);

    // No description is passed: the image directory alone must be enough for the run to find the
    // context and go on.
    const RunResult resumed = Render({"--quiet", "--resume", "--image-dir", img.string()});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_FALSE(fs::exists(img / "WIDE.CTX"));
    // Equality with an uninterrupted computation shows that no row was lost, repeated or shifted
    // at the seam between rows 20 and 21.
    EXPECT_TRUE(ReadBytes(img / "WIDE.ZIM") == Plain("WIDE", 4096, 40, 200));
}

TEST_F(WideTest, Png16HoldsTheCountsOfTheImageAndItsDescription) {
    const fs::path img = Dir("img");
    // A depth of 3000 lets counts pass 255, which the check on the largest count below relies on.
    const std::string dsc = Dsc("raw.dsc", testing_support::Description("RAW", 1500, 20, 3000));
    // --png24 is there for its description text, which is compared with that of the 16-bit file at
    // the end.
    const RunResult r = Render({"--quiet", "--png16", "--png24", "--image-dir", img.string(), dsc});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto image = ReadBytes(img / "RAW.ZIM");
    ASSERT_EQ(image.size(), 160u + 2u * 1500u * 20u);
    std::vector<std::uint16_t> counts;
    // Counts are stored low byte first: the bytes B8 0B make 0x0BB8 = 3000. PNG stores 16-bit
    // samples high byte first, so the comparison below also catches a missing byte swap.
    for (std::size_t i = 160; i < image.size(); i += 2)
        counts.push_back(static_cast<std::uint16_t>(image[i] | image[i + 1] << 8));
    const auto png = testing_support::DecodePng((img / "RAW-16.png").string());
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.bitDepth, 16);
    EXPECT_EQ(png.width, 1500u);
    EXPECT_EQ(png.height, 20u);
    EXPECT_TRUE(png.samples == counts);
    // If all counts stayed below 256, a writer that dropped the high byte would still pass the
    // comparison above.
    EXPECT_GT(*std::max_element(counts.begin(), counts.end()), 255) << "both bytes are used";
    // The same description as the coloured picture's, which computes the image again.
    const auto described = ReadPngDescription(platform::DosPathOf((img / "RAW.png").string()));
    // Fatal, since the optional is dereferenced on the next line.
    ASSERT_TRUE(described.has_value());
    EXPECT_EQ(png.description, *described);
}

TEST_F(WideTest, SupersamplingComputesTheSamplesAndWritesTheirAverage) {
    // The image is the one of the description three times as wide and high, over the same region.
    const fs::path img = Dir("img"), big = Dir("big");
    const std::string dsc = Dsc("aa.dsc", testing_support::Description("AA", 300, 200, 60));
    const RunResult r = Render({"--quiet", "--supersample", "3", "--image-dir", img.string(), dsc});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The name stays AA so that both runs write a file called AA.ZIM; only the directories differ.
    const std::string bigDsc = Dsc("big.dsc", testing_support::Description("AA", 900, 600, 60));
    ASSERT_EQ(Render({"--quiet", "--image-dir", big.string(), bigDsc}).exitCode, 0);
    // The .ZIM file keeps all 900 x 600 samples. Averaging happens only in the picture, which is
    // 300 x 200.
    EXPECT_TRUE(ReadBytes(img / "AA.ZIM") == ReadBytes(big / "AA.ZIM"));

    // The command asked for no picture format, yet AA.png exists, because --supersample turns the
    // RGB PNG on by itself.
    const auto png = testing_support::DecodePng((img / "AA.png").string());
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 300u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB);
    // The description computes the samples again, and says how the picture was made of them.
    EXPECT_NE(png.description.find("WIDTH 900\nHEIGHT 600\n"), std::string::npos)
        << png.description;
    EXPECT_NE(png.description.find("# supersampled 3 x 3: WIDTH and HEIGHT are the samples'; the "
                                   "picture is 300 x 200, each pixel the average of its samples' "
                                   "colours in linear light\n"),
              std::string::npos)
        << png.description;

    // Samples past what the header holds are refused before anything is written.
    const fs::path none = Dir("none");
    // Only the width breaks the limit: 3 x 30000 = 90000 is above 65535, while 3 x 10 = 30 rows
    // would fit.
    const RunResult tooWide =
        Render({"--quiet", "--supersample", "3", "--image-dir", none.string(),
                Dsc("wide.dsc", testing_support::Description("WIDE", 30000, 10, 20))});
    EXPECT_EQ(tooWide.exitCode, 1);
    EXPECT_NE(tooWide.err.find("WIDTH 30000 and HEIGHT 10 with --supersample 3 make 90000 x 30 "
                               "samples; an image holds at most 65535 x 32768"),
              std::string::npos)
        << tooWide.err;
    EXPECT_TRUE(fs::is_empty(none));
}

TEST(SupersampleArgs, RangeAndCompanions) {
    // These cases call the parser directly and start no process. The values 1 and 9 lie just
    // outside the accepted range, and 2 and 8 are its ends.
    const struct {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
    } cases[] = {
        {{"--supersample", "2", "a"}, ""},
        {{"--supersample=8", "--png24", "--png16", "a"}, ""},
        {{"--supersample", "1", "a"}, "--supersample needs a whole number from 2 to 8"},
        {{"--supersample", "9", "a"}, "--supersample needs a whole number from 2 to 8"},
        {{"--supersample", "a"}, "--supersample needs a whole number from 2 to 8"},
        {{"--supersample", "2", "--bmp24", "a"},
         "--supersample writes its picture as the RGB PNG: use --png24, not --bmp, --bmp24 or "
         "--png"},
        {{"--supersample", "2", "--png", "a"},
         "--supersample writes its picture as the RGB PNG: use --png24, not --bmp, --bmp24 or "
         "--png"},
        {{"--supersample", "2", "--zoom-frames", "3", "a", "b"},
         "--supersample does not go with --zoom-frames"},
    };
    for (const auto& c : cases) {
        const ParsedArgs p = ParseRenderArgs(c.args);
        // The whole message is compared, so a change of wording in the parser must be made here
        // too; an accepted line must leave the error empty.
        EXPECT_EQ(p.error, c.error) << ::testing::PrintToString(c.args);
    }
    EXPECT_TRUE(ParseRenderArgs({"--supersample", "2", "a"}).options.png24);
    EXPECT_EQ(ParseRenderArgs({"--supersample", "4", "a"}).options.supersample, 4u);
}

TEST_F(WideTest, SmoothColouringBlendsTheRgbPicturesAndLeavesTheRestAsTheyWere) {
    const fs::path plain = Dir("plain"), smooth = Dir("smooth");
    const std::string dsc = Dsc("sm.dsc",
                                "ULX -0.75\nULY 0.11\nLRX -0.74\nLRY 0.10\nITER 500\nWIDTH 120\n"
                                "HEIGHT 90\nRANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\n"
                                "BAND 0 499 1 0 (0) CONCATENATE\nIMAGEDESC SM\n");
    // Both runs take the same arguments apart from --smooth and the directory, so a difference
    // between their files can come only from that option.
    ASSERT_EQ(Render({"--quiet", "--png", "--png24", "--png16", "--bmp", "--image-dir",
                      plain.string(), dsc})
                  .exitCode,
              0);
    const RunResult r = Render({"--quiet", "--smooth", "--png", "--png24", "--png16", "--bmp",
                                "--image-dir", smooth.string(), dsc});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Without --smooth nothing of it; with it the counts and the palette pictures are the same.
    EXPECT_FALSE(fs::exists(plain / "SM.ZSM"));
    EXPECT_FALSE(fs::exists(plain / "SM-16s.png"));
    for (const char* same : {"SM.ZIM", "SM.CLR", "SM.png", "SM.bmp", "SM-16.png"})
        EXPECT_TRUE(ReadBytes(plain / same) == ReadBytes(smooth / same)) << same;

    // One float per pixel, each the value of the pixel's own point and count.
    const auto values = ReadBytes(smooth / "SM.ZSM");
    // 4 x 120 x 90 = 43200 bytes: the file of values has no header, unlike the .ZIM file with its
    // 160 bytes.
    ASSERT_EQ(values.size(), 4u * 120 * 90);
    const auto image = ReadBytes(smooth / "SM.ZIM");
    // The same region and depth as the text above, set by hand: ULX and LRX are the smallest and
    // largest x, LRY and ULY the smallest and largest y.
    ComputeSetup s;
    s.newImageName = s.initialColoring = "SM";
    s.iterationDepth = "500";
    s.horizontalSize = "120";
    s.verticalSize = "90";
    s.minXCoord = "-0.75";
    s.maxXCoord = "-0.74";
    s.minYCoord = "0.10";
    s.maxYCoord = "0.11";
    ComputeJob job = FittedJob(s);
    SetStartValues(job);
    // The first, a middle and the last row. The last has gone through the most additions, so a
    // different way of stepping would show there most clearly.
    for (unsigned row : {0u, 45u, 89u}) {
        // The coordinate is built by repeated addition, as is cx below. Computing maxY + row x
        // stepY would round differently, and the exact comparison of the floats could then fail.
        long double cy = job.maxY;
        for (unsigned k = 0; k < row; ++k)
            cy = cy + job.stepY;
        long double cx = job.minX;
        for (unsigned c = 0; c < 120; ++c) {
            // For row 45 and column 7 the index is 5407: the count starts at byte 160 + 10814 =
            // 10974 of the image, and the float at byte 21628 of the values.
            const std::size_t i = std::size_t{row} * 120 + c;
            const auto count =
                static_cast<std::uint16_t>(image[160 + 2 * i] | image[160 + 2 * i + 1] << 8);
            float stored;
            // memcpy reads the float out of a byte buffer without breaking the aliasing or
            // alignment rules.
            std::memcpy(&stored, &values[4 * i], 4);
            ASSERT_EQ(stored, SmoothValue(cx, cy, count, 500, 0)) << row << "," << c;
            cx = cx + job.stepX;
        }
    }

    // The values as 16-bit grey, scaled as the description's last line says.
    const auto grey = testing_support::DecodePng((smooth / "SM-16s.png").string());
    ASSERT_TRUE(grey.ok);
    ASSERT_EQ(grey.samples.size(), 120u * 90);
    const ImageHeader h = ImageHeader::FromBytes(image.data());
    // The scale runs from one below the smallest count to two above the largest. With counts from
    // 10 to 110, lo is 9 and span is 103, so white is reached at 112.
    const double lo = h.minCount - 1.0, span = h.maxCount + 3.0 - h.minCount;
    char note[160];
    // The note is built from the header's own limits, so the text in the PNG and the scaling
    // checked below must agree on both numbers.
    std::snprintf(note, sizeof note,
                  "# smooth values: grey = 65535 x (value - %g) / %g; inside the set 65535\n", lo,
                  span);
    EXPECT_TRUE(Has(grey.description, note)) << grey.description;
    bool inside = false;
    for (std::size_t i = 0; i < grey.samples.size(); ++i) {
        const auto count =
            static_cast<std::uint16_t>(image[160 + 2 * i] | image[160 + 2 * i + 1] << 8);
        float v;
        std::memcpy(&v, &values[4 * i], 4);
        // Values outside the scale are clamped, not wrapped. With lo 9 and span 103, a value of
        // 60.5 gives t = 0.5, and 32767.5 rounds to 32768.
        const double t = std::min(1.0, std::max(0.0, (v - lo) / span));
        // A count equal to the depth marks a point that never escaped; it is full white whatever
        // its stored value.
        const long expected = count == 500 ? 65535 : std::lround(t * 65535.0);
        inside = inside || count == 500;
        ASSERT_EQ(grey.samples[i], expected) << i;
    }
    // Without such a point the special case above would go untested and the loop would still pass.
    EXPECT_TRUE(inside) << "the region has points of the set";

    // The RGB picture: the bands' few colours become many.
    auto colours = [](const fs::path& png) {
        const auto d = testing_support::DecodePng(png.string());
        std::set<std::uint32_t> distinct;
        // Three bytes make one pixel and are packed into one number, so (255,0,0) becomes
        // 0xFF0000. The bound i + 2 also keeps an empty result from being read.
        for (std::size_t i = 0; i + 2 < d.bytes.size(); i += 3)
            distinct.insert(std::uint32_t{d.bytes[i]} << 16 | d.bytes[i + 1] << 8 | d.bytes[i + 2]);
        return distinct.size();
    };
    // The RGB picture carries the suffix -24 here because --png was requested as well and its
    // palette picture takes the plain name SM.png.
    const std::size_t banded = colours(plain / "SM-24.png"),
                      blended = colours(smooth / "SM-24.png");
    // A factor and not a fixed number: 30 colours without blending would demand more than 120 with
    // it.
    EXPECT_GT(blended, 4 * banded) << banded << " colours without --smooth, " << blended << " with";
}

namespace {

// 29 rows do not divide evenly by 3, so the bands of the join test differ in height. The text
// "ITER 300" is searched for and replaced by a later test.
const char* const kBandDescription =
    "ULX -0.75\nULY 0.11\nLRX -0.74\nLRY 0.10\nITER 300\nWIDTH 150\nHEIGHT 29\n"
    "RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\nBAND 0 299 1 0 (0) CONCATENATE\n"
    "IMAGEDESC BAND\n";

}  // namespace

TEST_F(WideTest, BandsRunInTurnOrAtOnceJoinAsOneRun) {
    const std::string dsc = Dsc("band.dsc", kBandDescription);
    // The undivided run is the reference for all six combinations of band count and launch order.
    const fs::path one = Dir("one");
    ASSERT_EQ(Render({"--quiet", "--png24", "--image-dir", one.string(), dsc}).exitCode, 0);
    // More bands than rows leaves some empty; one band is the whole image.
    for (unsigned n : {1u, 3u, 40u}) {
        SCOPED_TRACE(std::to_string(n) + " bands");
        for (bool atOnce : {false, true}) {
            // Each combination gets its own directory; otherwise complete bands from an earlier
            // round could be found and kept instead of computed.
            const fs::path dir = Dir("bands" + std::to_string(n) + (atOnce ? "-at-once" : ""));
            std::vector<Child> running;
            for (unsigned i = 0; i < n; ++i) {
                const std::vector<std::string> args = {"--quiet",
                                                       "--threads",
                                                       "2",
                                                       "--rows",
                                                       std::to_string(i) + "/" + std::to_string(n),
                                                       "--image-dir",
                                                       dir.string(),
                                                       dsc};
                if (atOnce) {
                    // The child starts here and is not waited for, so up to 40 processes write
                    // into one directory at the same time.
                    running.emplace_back(args);
                } else {
                    const RunResult r = Render(args);
                    ASSERT_EQ(r.exitCode, 0) << r.err;
                }
            }
            // Joining needs finished bands, so every child has to end first. In the sequential
            // case the list is empty and the loop does nothing.
            for (Child& c : running)
                EXPECT_EQ(c.Wait().exitCode, 0);
            EXPECT_FALSE(fs::exists(dir / "BAND.ZIM")) << "a band writes no image";
            // The picture option belongs to the join, since a single band refuses one.
            const RunResult joined = Render({"--quiet", "--png24", "--join", std::to_string(n),
                                             "--image-dir", dir.string(), dsc});
            ASSERT_EQ(joined.exitCode, 0) << joined.err;
            for (const char* f : {"BAND.ZIM", "BAND.CLR", "BAND.png"})
                EXPECT_TRUE(ReadBytes(one / f) == ReadBytes(dir / f)) << f;
        }
    }
}

TEST_F(WideTest, AStoppedOrKilledBandContinuesAndACompleteOneIsKept) {
    // Deep enough that a band runs for a while on one thread.
    const std::string dsc = Dsc("slow.dsc",
                                "ULX -0.75\nULY 0.11\nLRX -0.74\nLRY 0.10\nITER 20000\n"
                                "WIDTH 400\nHEIGHT 300\nIMAGEDESC SLOW\n");
    const fs::path one = Dir("one"), dir = Dir("bands");
    ASSERT_EQ(Render({"--quiet", "--image-dir", one.string(), dsc}).exitCode, 0);
    const fs::path part = dir / "SLOW-1of2.ZRP";
    // Two bytes for each of 400 pixels. Band 1 of 2 has 150 rows, so its finished file holds
    // 120000 bytes after the header, and the signal is sent once 2400 of them are there.
    const std::uintmax_t rowBytes = 2 * 400;
    for (int sig : {SIGKILL, SIGINT}) {
        SCOPED_TRACE(sig == SIGKILL ? "killed" : "stopped");
        // The first round leaves this band complete, and a complete band is kept: without the
        // removal the second child would have nothing to compute. Removing a file that does not
        // exist is no error.
        fs::remove(part);
        // One thread keeps the band slow enough to be caught midway. The wait below gives up after
        // 20000 sleeps of a millisecond, so a child that writes nothing cannot hang the test.
        Child child({"--threads", "1", "--rows", "1/2", "--image-dir", dir.string(), dsc});
        // Some rows in, and the band far from done.
        for (int i = 0; i < 20000 &&
                        (!fs::exists(part) || fs::file_size(part) < kPartHeaderSize + 3 * rowBytes);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        child.Signal(sig);
        const RunResult stopped = child.Wait();
        // A killed process has no exit code of its own, which Child reports as -1. SIGINT is
        // handled by the program, which ends with 130, the usual 128 + 2.
        EXPECT_EQ(stopped.exitCode, sig == SIGKILL ? -1 : 130) << stopped.err;
        // Proves that the signal came in time; with a finished band the checks for an incomplete
        // one would mean nothing.
        ASSERT_LT(fs::file_size(part), kPartHeaderSize + 150 * rowBytes);
        // Not joined while incomplete.
        ASSERT_EQ(Render({"--quiet", "--rows", "0/2", "--image-dir", dir.string(), dsc}).exitCode,
                  0);
        // Band 0 was completed just before, so the unfinished band 1 is the only reason left for a
        // refusal.
        const RunResult early = Render({"--join", "2", "--image-dir", dir.string(), dsc});
        EXPECT_EQ(early.exitCode, 1);
        EXPECT_TRUE(Has(early.err, part.string() + ": incomplete: compute its band again to "
                                                   "continue it"))
            << early.err;
        // The same command continues it.
        const RunResult again = Render({"--rows", "1/2", "--image-dir", dir.string(), dsc});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        // The message separates a real continuation from a silent restart, which would give the
        // same image. It goes to the error stream, so this run leaves out --quiet.
        EXPECT_TRUE(Has(again.err, ", continued at its row ")) << again.err;
        const RunResult kept = Render({"--rows", "1/2", "--image-dir", dir.string(), dsc});
        EXPECT_TRUE(Has(kept.err, "already complete in " + part.string() + "; kept")) << kept.err;
        ASSERT_EQ(Render({"--quiet", "--join", "2", "--image-dir", dir.string(), dsc}).exitCode, 0);
        // The interrupted band must fit its other half exactly, in the killed round as in the
        // stopped one.
        EXPECT_TRUE(ReadBytes(one / "SLOW.ZIM") == ReadBytes(dir / "SLOW.ZIM"));
    }
}

TEST_F(WideTest, ABandOfAnotherImageIsKeptUnlessReplaced) {
    const fs::path dir = Dir("bands");
    const std::string dsc = Dsc("band.dsc", kBandDescription);
    std::string other = kBandDescription;
    // Only the depth changes. IMAGEDESC stays BAND, so both descriptions lead to the same band
    // file name, and the file's content must tell them apart.
    other.replace(other.find("ITER 300"), 8, "ITER 301");
    const std::string otherDsc = Dsc("other.dsc", other);
    ASSERT_EQ(Render({"--quiet", "--rows", "0/2", "--image-dir", dir.string(), otherDsc}).exitCode,
              0);
    // Kept to show that the refusal leaves the existing file untouched, byte for byte.
    const auto before = ReadBytes(dir / "BAND-0of2.ZRP");
    const RunResult refused = Render({"--rows", "0/2", "--image-dir", dir.string(), dsc});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(Has(refused.err, "holds another image or band than")) << refused.err;
    EXPECT_EQ(ReadBytes(dir / "BAND-0of2.ZRP"), before);
    // Joined with a band of another image: refused, no image.
    ASSERT_EQ(Render({"--quiet", "--rows", "1/2", "--image-dir", dir.string(), dsc}).exitCode, 0);
    // Band 0 still has depth 301 and band 1 has 300. The description given decides which is
    // foreign, so the message names band 0.
    const RunResult mixed = Render({"--join", "2", "--image-dir", dir.string(), dsc});
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_TRUE(Has(mixed.err, "BAND-0of2.ZRP: holds another image or band than this one"))
        << mixed.err;
    EXPECT_FALSE(fs::exists(dir / "BAND.ZIM"));
    const RunResult replaced =
        Render({"--quiet", "--overwrite", "--rows", "0/2", "--image-dir", dir.string(), dsc});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    // With band 0 replaced, both halves belong to the same image and the join goes through.
    EXPECT_EQ(Render({"--quiet", "--join", "2", "--image-dir", dir.string(), dsc}).exitCode, 0);
}

TEST(RowsArgs, FormsAndCompanions) {
    // Bands count from 0, so 3/4 is the last of four and 4/4 is refused. Signs, spaces, a missing
    // N and an N of zero are refused as well. The error is only a fragment of the message here.
    const struct {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
    } cases[] = {
        {{"--rows", "0/1", "a"}, ""},
        {{"--rows=3/4", "--threads", "2", "a"}, ""},
        {{"--join", "4", "--png24", "--smooth", "a"}, ""},
        {{"--rows", "4/4", "a"}, "--rows needs I/N"},
        {{"--rows", "-1/4", "a"}, "--rows needs I/N"},
        {{"--rows", "1/0", "a"}, "--rows needs I/N"},
        {{"--rows", "1", "a"}, "--rows needs I/N"},
        {{"--rows", "1/ 4", "a"}, "--rows needs I/N"},
        {{"--rows", "0/32769", "a"}, "--rows needs I/N"},
        {{"--join", "0", "a"}, "--join needs the number of bands"},
        {{"--rows", "0/2", "--join", "2", "a"}, "two steps"},
        {{"--rows", "0/2", "a", "b"}, "take one description file"},
        {{"--rows", "0/2", "--png24", "a"}, "a band makes no picture"},
    };
    for (const auto& c : cases) {
        const ParsedArgs p = ParseRenderArgs(c.args);
        // An empty fragment would be found in any message, so whether the line was accepted is
        // checked separately from the text.
        EXPECT_EQ(p.error.empty(), std::string(c.error).empty()) << p.error;
        EXPECT_TRUE(Has(p.error, c.error)) << ::testing::PrintToString(c.args) << ": " << p.error;
    }
}
