// The window program killed outright: the next start resumes from the last checkpoint.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "app/app_fixture.h"
#include "compute/job_fixture.h"

extern char** environ;

using namespace app_testing;

namespace {

// Starts the zelto binary with this test's settings, image directory and temporary directory, and
// the environment given (headless unless it says otherwise); stderr into *err_fd when given.
pid_t StartProgram(const testing_support::TempDir& tmp,
                   std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen"},
                   int* err_fd = nullptr) {
    env.insert(env.end(), {
                              "XDG_DATA_HOME=" + (tmp.Path() / "data").string(),
                              "XDG_CONFIG_HOME=" + (tmp.Path() / "config").string(),
                              "HOME=" + tmp.Path().string(),
                              "TMPDIR=" + tmp.Tmp().string(),
                          });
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
    int fds[2] = {-1, -1};
    if (err_fd && pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (err_fd) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (err_fd) {
        close(fds[1]);
        *err_fd = fds[0];
    }
    return pid;
}

// The exit status of a finished program (-1 when a signal ended it) and all it wrote to stderr.
std::pair<int, std::string> Finish(pid_t pid, int err_fd) {
    std::string err;
    char buf[4096];
    ssize_t n;
    while ((n = read(err_fd, buf, sizeof buf)) > 0)
        err.append(buf, static_cast<std::size_t>(n));
    close(err_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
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

// MAIN, and DEEP stopped at row 3 with its context for the program to resume at start-up (a
// computation of a few seconds on one thread); zelto.ini with one thread and a checkpoint every
// `checkpoint` seconds. *whole, when given, gets DEEP as an uninterrupted run computes it.
void PutStoppedDeep(const testing_support::TempDir& tmp, int checkpoint,
                    std::vector<unsigned char>* whole = nullptr) {
    const std::filesystem::path images = tmp.OnC("ZELTO");
    WriteBytes(images / "MAIN.ZIM",
               ImageFile(
                   16, 16, 50, [](unsigned, unsigned) { return 1; }, 16, "MAIN"));
    WriteBytes(images / "MAIN.CLR", ColorFile());
    // DEEP's colours, else the colour message would wait for an answer.
    WriteBytes(images / "DEEP.CLR", ColorFile());
    std::ofstream(tmp.Path() / "config" / "zelto" / "zelto.ini")
        << "[Compute]\ncheckpoint=" << checkpoint << "\nthreads=1\n";
    const ComputeJob job =
        MakeJob(480, 480, 20000, "DEEP",
                Region{-0.743643887037159L - 1e-12L, 0.131825904205312L - 1e-12L,
                       -0.743643887037159L + 1e-12L, 0.131825904205312L + 1e-12L});
    FakeHost h;
    CComputation c(h);
    h.comp = &c;
    CComputeAhead ahead(8);
    c.SetComputeAhead(&ahead);
    if (whole) {
        ASSERT_EQ(c.Start(job, "C:\\ZELTO\\DEEP.ZIM"), 1);
        while (c.Job().active)
            c.Advance(std::chrono::milliseconds(50));
        *whole = ReadBytes(images / "DEEP.ZIM");
    }
    ASSERT_EQ(c.Start(job, "C:\\ZELTO\\DEEP.ZIM"), 1);
    while (c.Job().row != 3)
        c.ComputeNextPixel();
    ASSERT_TRUE(c.EndJob().contextWritten);
}

}  // namespace

TEST_F(AppTest, KilledAfterACheckpointTheNextStartResumesFromIt) {
    std::vector<unsigned char> expected;
    ASSERT_NO_FATAL_FAILURE(PutStoppedDeep(tmp, 1, &expected));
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

// SIGINT (Ctrl+C in the terminal) and SIGTERM (a session's end, kill) close the window as its
// close box does: the running computation stops with its context saved beside the image, no
// temporary is left, and the next start resumes from there.
TEST_F(AppTest, StoppedBySignalTheWindowSavesItsComputation) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
        // No checkpoint of its own during the test: what is saved, the signal saved.
        ASSERT_NO_FATAL_FAILURE(PutStoppedDeep(tmp, 3600));
        const auto rowBytes = 2u * 480u;
        int err = -1;
        const pid_t pid = StartProgram(tmp, {"QT_QPA_PLATFORM=offscreen"}, &err);
        ASSERT_GT(pid, 0);
        // Well past the stored rows, and still computing.
        ASSERT_TRUE(WaitFor([&] {
            std::error_code ec;
            return std::filesystem::file_size(OnZelto("DEEP.ZIM"), ec) >= 160 + 24 * rowBytes;
        }));
        kill(pid, sig);
        const auto [status, text] = Finish(pid, err);
        EXPECT_EQ(status, 130) << text;

        const auto zim = ReadBytes(OnZelto("DEEP.ZIM"));
        const auto ctx = ReadBytes(OnZelto("DEEP.CTX"));
        ASSERT_EQ(ctx.size(), 20738u);
        const unsigned row = ComputeJob::FromBytes(ctx.data()).row;
        EXPECT_GE(row, 24u) << "the context is the one of the stop, not the one it resumed from";
        EXPECT_LT(row, 480u);
        // The rows of the last whole block of 8 are in the image, the rest in the context.
        EXPECT_GE(zim.size(), 160 + (row - row % 8) * rowBytes);
        for (const auto& e : std::filesystem::directory_iterator(OnZelto("")))
            EXPECT_NE(e.path().extension(), ".$CT") << e.path();
        std::filesystem::remove_all(OnZelto(""));
    }
}

// Without a display the window cannot start: a message that says so and exit status 1, not the
// toolkit's abort.
TEST_F(AppTest, WithoutADisplayTheProgramSaysSoAndExits1) {
    const struct {
        std::vector<std::string> env;
        const char* says;
    } cases[] = {
        {{}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        // An X display number no server listens on.
        {{"DISPLAY=:9871"}, "the display :9871 could not be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.env));
        int err = -1;
        const pid_t pid = StartProgram(tmp, c.env, &err);
        ASSERT_GT(pid, 0);
        const auto [status, text] = Finish(pid, err);
        EXPECT_EQ(status, 1) << text;
        EXPECT_NE(text.find("zelto: no display to show the window on (" + std::string(c.says)),
                  std::string::npos)
            << text;
        EXPECT_FALSE(std::filesystem::exists(OnZelto("MAIN.ZIM"))) << "nothing set up";
    }
}
