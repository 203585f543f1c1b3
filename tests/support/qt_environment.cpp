// One Qt application for a whole test program, on the offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gui/application.h"

namespace {

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "zelto_tests";
        static char* argv[] = {name, nullptr};
        m_app = new platform::Application(argc, argv);
    }
    void TearDown() override { delete m_app; }

  private:
    platform::Application* m_app = nullptr;
};

[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
