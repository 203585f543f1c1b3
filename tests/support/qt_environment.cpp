// One Qt application for a whole test program, on the offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/gui/application.h"
#include "support/temp_dir.h"

namespace {

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Without a runtime directory Qt makes TMPDIR/runtime-USER, a fixed name that every test
        // program would share: this program gets one of its own, gone at the end.
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            m_runtime = testing_support::MakeOwnFolder("zelto-runtime-");
            std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
            setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        }
        static int argc = 1;
        static char name[] = "zelto_tests";
        static char* argv[] = {name, nullptr};
        m_app = new platform::Application(argc, argv);
    }
    void TearDown() override {
        delete m_app;
        std::error_code ec;
        if (!m_runtime.empty())
            std::filesystem::remove_all(m_runtime, ec);
    }

  private:
    platform::Application* m_app = nullptr;
    std::filesystem::path m_runtime;
};

[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
