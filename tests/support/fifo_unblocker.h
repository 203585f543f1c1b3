// Should an open wait on a FIFO after all, the other end is opened after a while, so that the test
// fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace testing_support {

class FifoUnblocker {
  public:
    explicit FifoUnblocker(std::filesystem::path fifo,
                           std::chrono::milliseconds patience = std::chrono::seconds(2))
        : m_thread([fifo, patience, this] {
              const auto until = std::chrono::steady_clock::now() + patience;
              while (!m_done && std::chrono::steady_clock::now() < until)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (m_done)
                  return;
              m_waited = true;
              // Either end frees a waiting open of the other.
              int r = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
              int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
              std::this_thread::sleep_for(std::chrono::milliseconds(200));
              if (r >= 0)
                  ::close(r);
              if (w >= 0)
                  ::close(w);
          }) {}
    ~FifoUnblocker() { Stop(); }
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

    // Whether the other end had to be opened; from here on it no longer is.
    bool Waited() {
        Stop();
        return m_waited;
    }

  private:
    void Stop() {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<bool> m_done{false}, m_waited{false};
    std::thread m_thread;
};

}  // namespace testing_support
