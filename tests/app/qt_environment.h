#pragma once
// One Qt application object for a whole test binary, made before the first test and
// destroyed after the last (tests run with QT_QPA_PLATFORM=offscreen unless told otherwise).

#include <gtest/gtest.h>

#include <memory>

namespace morvi::test {

template <class App>
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<App>(argc_, argv_); }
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
