// Computation Setup warns before a region too small for 80-bit numbers to tell neighbouring
// pixels apart; the user may go on or go back to the dialog.
#include "compute_fixture.h"

using namespace compute_testing;

// Runs each region through the Computation Setup dialog twice, once with Cancel and once with Ok
// as the answer to the warning. The answers are queued first, because the dialog and the message
// box both run inside ChooseMenu. Afterwards the new messages, the job's state and the image file
// must agree on whether a computation started.
TEST_F(ComputeTest, SetupWarnsWhereNeighbouringPixelsFallOnOneNumber) {
    struct Case {
        const char* what;
        // Kept as text so that the digits reach the dialog unrounded. With 64 columns, 1e-19
        // across gives steps of about 1.6e-21. Near 1.5 the 80-bit spacing is 2^-63, about
        // 1.1e-19, so neighbours coincide; near zero the spacing is far finer.
        const char *minX, *maxX, *minY, *maxY;
        bool warned;
    } cases[] = {
        {"a deep zoom, still apart", "1.5", "1.50000000000001", "0", "0.0000000000000075", false},
        {"as small near zero is fine", "0", "0.0000000000000000001", "0", "0.000000000000000000075",
         false},
        {"x steps below the spacing at 1.5", "1.5", "1.5000000000000000001", "0",
         "0.000000000000000000075", true},
        {"y steps below the spacing at -1.5", "0", "0.0000000000000000001", "-1.5",
         "-1.499999999999999999925", true},
    };
    OpenMain(64, 48);
    int n = 0;
    for (const Case& c : cases) {
        // Where no warning is due the answer is never queued, and both passes must start.
        for (const int answer : {platform::kIdCancel, platform::kIdOk}) {
            SCOPED_TRACE(std::string(c.what) + (answer == platform::kIdOk ? ", go on" : ", back"));
            // A fresh name for each pass, so a file left by an earlier one cannot satisfy the
            // Exists check.
            const std::string name = "P" + std::to_string(n++);
            // Messages pile up over the whole loop; only those from this index on belong to this
            // pass.
            const std::size_t before = driver.Messages().size();
            if (c.warned)
                driver.AnswerMessageBox(answer);
            bool stayed = false;
            driver.AnswerDialog(Fill({{IDC_NEWNAME, name},
                                      {IDC_HSIZE, "64"},
                                      {IDC_VSIZE, "48"},
                                      {IDC_MINX, c.minX},
                                      {IDC_MAXX, c.maxX},
                                      {IDC_MINY, c.minY},
                                      {IDC_MAXY, c.maxY}})
                                    .Inspect([&](platform::Dialog& d) {
                                        // Still open after Ok: back to the bounds.
                                        stayed = d.IsRunning();
                                        EXPECT_EQ(d.FocusId(), IDC_MINX);
                                    }));
            ASSERT_TRUE(driver.ChooseMenu(*win, IDM_REDO));
            const auto& m = driver.Messages();
            ASSERT_EQ(m.size(), before + (c.warned ? 1 : 0));
            // The warning, where one is due: the set-up's, Ok or Cancel, naming the blocks.
            std::vector<std::string> warnings;
            for (std::size_t i = before; i < m.size(); ++i) {
                // A text without "blocks" is kept whole, so that a failure prints what was really
                // said.
                warnings.push_back(
                    m[i].caption + (m[i].okCancel ? " (Ok/Cancel): " : ": ") +
                    (m[i].text.find("blocks") != std::string::npos ? "blocks" : m[i].text));
            }
            EXPECT_EQ(warnings, c.warned ? std::vector<std::string>{"Computation Setup "
                                                                    "(Ok/Cancel): blocks"}
                                         : std::vector<std::string>{});
            const bool started = !c.warned || answer == platform::kIdOk;
            EXPECT_EQ(stayed, !started);
            EXPECT_EQ(win->Job().active, started);
            // Finished before the next pass, since a second computation is refused while one runs.
            if (started)
                RunUntilDone();
            EXPECT_EQ(Exists(name + ".ZIM"), started);
        }
    }
}
