// zelto-render as a child process, as a user or a batch system starts it: stderr read as it
// comes, signals sent, the exit status collected.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

struct RunResult {
    int exitCode = -1;  // -1 when killed by a signal
    std::string err;
};

class Child {
  public:
    // Starts the binary with stderr into a pipe.
    explicit Child(const std::vector<std::string>& args, const char* binary = ZELTO_RENDER_BIN,
                   char** env = environ) {
        std::vector<std::string> all{binary};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0)
            std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), env) != 0)
            std::abort();
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_fd = fds[0];
    }
    ~Child() {
        if (m_fd >= 0)
            close(m_fd);
    }

    // Reads stderr until the text appears (true) or the stream ends (false).
    bool ReadUntil(const std::string& text) {
        while (m_err.find(text) == std::string::npos) {
            if (!ReadSome())
                return false;
        }
        return true;
    }
    void Signal(int sig) { kill(m_pid, sig); }
    RunResult Wait() {
        while (ReadSome()) {
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, m_err};
    }

  private:
    bool ReadSome() {
        char buf[4096];
        const ssize_t n = read(m_fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_err.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_err;
};

// zelto-render run to its end.
inline RunResult Render(const std::vector<std::string>& args) {
    return Child(args).Wait();
}

// The same, for a run that might wait for ever (on a FIFO, say): should it still run after a
// generous while, it is killed (exit -1) and *hung says so.
inline RunResult Render(const std::vector<std::string>& args, bool* hung) {
    Child child(args);
    std::atomic<bool> done{false}, killed{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            killed = true;
            child.Signal(SIGKILL);
        }
    });
    RunResult r = child.Wait();
    done = true;
    watchdog.join();
    *hung = killed;
    return r;
}

#ifdef PAUSED_RENDER_BIN
// zelto-render holding its first job at the row until it is signalled.
inline Child PausedAt(unsigned row, std::vector<std::string> args) {
    args.insert(args.begin(), {"--pause-at-row", std::to_string(row)});
    return Child(args, PAUSED_RENDER_BIN);
}
// The same, going on once the file `until` exists.
inline Child PausedAtUntil(unsigned row, const std::string& until, std::vector<std::string> args) {
    args.insert(args.begin(), {"--pause-at-row", std::to_string(row), "--until", until});
    return Child(args, PAUSED_RENDER_BIN);
}
#endif

}  // namespace testing_support
