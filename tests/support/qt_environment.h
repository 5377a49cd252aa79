#pragma once
// One Qt application object for a whole test binary, made before the first test and
// destroyed after the last. ctest sets QT_QPA_PLATFORM=offscreen; a binary started by hand
// gets it here, so it never opens windows on the desktop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace morvi::test {

template <class App>
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = std::make_unique<App>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "morvi-tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<App> app_;
};

// In one source file of the binary: MORVI_QT_TEST_ENVIRONMENT(QApplication);
#define MORVI_QT_TEST_ENVIRONMENT(App)                        \
  [[maybe_unused]] static ::testing::Environment* const kQt = \
      ::testing::AddGlobalTestEnvironment(new ::morvi::test::QtEnvironment<App>)

}  // namespace morvi::test
