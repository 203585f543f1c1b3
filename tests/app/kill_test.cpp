// The window program killed outright: the next start resumes from the last checkpoint.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/app_fixture.h"
#include "compute/job_fixture.h"

extern char** environ;

using namespace app_testing;

namespace {

// Starts the zelto binary headless, with this test's settings and image directory.
pid_t StartProgram(const testing_support::TempDir& tmp) {
    std::vector<std::string> env = {
        "QT_QPA_PLATFORM=offscreen",
        "XDG_DATA_HOME=" + (tmp.Path() / "data").string(),
        "XDG_CONFIG_HOME=" + (tmp.Path() / "config").string(),
        "HOME=" + tmp.Path().string(),
    };
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("PATH=", 0) == 0 || v.rfind("ASAN_OPTIONS=", 0) == 0 ||
            v.rfind("UBSAN_OPTIONS=", 0) == 0)
            env.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string bin = ZELTO_BIN;
    char* argv[] = {bin.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Polls until cond holds; false after five minutes (a loaded machine under a sanitizer is slow).
template <typename F>
bool WaitFor(F cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void Kill(pid_t pid, int sig) {
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

TEST_F(AppTest, KilledAfterACheckpointTheNextStartResumesFromIt) {
    Put("MAIN.ZIM", ImageFile(
                        16, 16, 50, [](unsigned, unsigned) { return 1; }, 16, "MAIN"));
    Put("MAIN.CLR", ColorFile());
    Put("DEEP.CLR", ColorFile());  // else the colour message would wait for an answer
    {
        std::ofstream ini(tmp.Path() / "config" / "zelto" / "zelto.ini");
        ini << "[Compute]\ncheckpoint=1\nthreads=1\n";
    }
    // A computation of a few seconds on one thread, stopped at row 3, for the program to resume at
    // start-up.
    const ComputeJob job =
        MakeJob(480, 480, 20000, "DEEP",
                Region{-0.743643887037159L - 1e-12L, 0.131825904205312L - 1e-12L,
                       -0.743643887037159L + 1e-12L, 0.131825904205312L + 1e-12L});
    std::vector<unsigned char> expected;
    {
        FakeHost h;
        CComputation c(h);
        h.comp = &c;
        CComputeAhead ahead(8);
        c.SetComputeAhead(&ahead);
        ASSERT_EQ(c.Start(job, "C:\\ZELTO\\DEEP.ZIM"), 1);
        while (c.Job().active)
            c.Advance(std::chrono::milliseconds(50));
        expected = ReadBytes(OnZelto("DEEP.ZIM"));
        ASSERT_EQ(c.Start(job, "C:\\ZELTO\\DEEP.ZIM"), 1);
        while (c.Job().row != 3)
            c.ComputeNextPixel();
        ASSERT_TRUE(c.EndJob().contextWritten);
    }
    auto savedRow = [&] {
        const auto ctx = ReadBytes(OnZelto("DEEP.CTX"));
        return ctx.size() == 20738 ? ComputeJob::FromBytes(ctx.data()).row : 0;
    };

    const pid_t first = StartProgram(tmp);
    ASSERT_GT(first, 0);
    // A checkpoint has replaced the context: killed without a chance to save anything else.
    ASSERT_TRUE(WaitFor([&] { return savedRow() > 3; }));
    Kill(first, SIGKILL);
    const unsigned checkpointRow = savedRow();
    ASSERT_GT(checkpointRow, 3u);
    ASSERT_LT(checkpointRow, 480u);

    const pid_t second = StartProgram(tmp);
    ASSERT_GT(second, 0);
    ASSERT_TRUE(WaitFor([&] { return !std::filesystem::exists(OnZelto("DEEP.CTX")); }));
    Kill(second, SIGKILL);
    EXPECT_EQ(ReadBytes(OnZelto("DEEP.ZIM")), expected);
}
