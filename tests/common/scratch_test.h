// Tests that run the game's executable: a fresh folder of the test's own, and the executable run
// with arguments.
#pragma once

#include "common/run_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mp::test {

/// A fixture with an empty folder per test, `<temp>/mp_<prefix>_<pid>_<test name>`; it is kept
/// for a look when the test failed and removed otherwise.
class ScratchTest : public ::testing::Test {
 protected:
  explicit ScratchTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("mp_" + prefix_ + "_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty() && !HasFailure()) std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;

 private:
  std::string prefix_;
};

/// Runs the game's executable with these arguments (after the program's name).
inline ProcessResult runMotorpool(const std::vector<std::string>& args, bool mergeStderr = true) {
  std::vector<std::string> argv{MP_MOTORPOOL_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, mergeStderr);
}

}  // namespace mp::test
