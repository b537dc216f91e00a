// Scenario texts the runner did not expect, as found by fuzzing the parser: each is answered with
// one error on its line or with commands, never with undefined behaviour.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/scenario_parser.h"
#include "reliability/reliability_util.h"

namespace mp {
namespace {

TEST(HostileScenarios, CountsPastTheRangeOfAnIntegerAreRefused) {
  struct Case {
    std::string text;
    bool parses;
  };
  // 2147483647 is the largest 32-bit int and must still parse; one more is refused. The longer
  // numbers also pass 64 bits, and the 400 digits pass even a double.
  const std::vector<Case> cases = {
      {"expect log \"two\" count 2147483647", true},
      {"expect log \"two\" count 2147483648", false},
      {"expect log \"two\" count +2222222222222222222222222222222222222222", false},
      {"expect opened \"x\" count 22222222222222222222222222222222222222222222222222222222222", false},
      {"expect event \"x\" count " + std::string(400, '9'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto r = scenario::parseScenario(c.text + "\n");
    EXPECT_EQ(r.error.empty(), c.parses) << r.error;
    if (!c.parses) {
      EXPECT_EQ(r.errorLine, 1);
    } else {
      ASSERT_EQ(r.commands.size(), 1u);
      // Only the first case gets here, hence the fixed number: the limit itself must arrive
      // unchanged.
      EXPECT_EQ(r.commands[0].cond.count, 2147483647);
    }
  }
}

TEST(HostileScenarios, FrameCountsAndSeedsPastWhatADoubleHoldsExactlyAreRefused) {
  struct Case {
    std::string text;
    bool parses;
  };
  // 9007199254740992 is 2^53, up to which a double holds every whole number exactly.
  // 18446744073709551616 is 2^64, one past the largest unsigned 64-bit value.
  const std::vector<Case> cases = {
      {"frames 9007199254740992", true},
      {"seed 9007199254740992", true},
      {"frames 99999999999999999999999", false},
      {"seed 99999999999999999999999", false},
      {"seed 18446744073709551616", false},
      {"frames " + std::string(400, '9'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto r = scenario::parseScenario(c.text + "\n");
    EXPECT_EQ(r.error.empty(), c.parses) << r.error;
  }
}

// A kept value reaches `frames` and `seed` only when the line runs, past the parser's checks.
TEST(HostileScenarios, KeptValuesOutOfRangeForFramesOrASeedStopTheFileWithAnError) {
  rel::TempDir dir("mp_scn");
  struct Case {
    const char* text;
    const char* error;  ///< expected on line 2; null: the file runs
  };
  // timescale is 1 here, so the kept values are 1e300, -1 and -4, all refused, and 3, which both
  // commands take. The last line of the good file checks that `let` left timescale itself alone.
  const std::vector<Case> cases = {
      {"let X timescale * 1e300\nframes $X\n", "'frames' takes a whole number of frames, 0 or more"},
      {"let X timescale - 2\nframes $X\n", "'frames' takes a whole number of frames, 0 or more"},
      {"let X timescale * 1e300\nseed $X\n", "'seed' takes a whole number, 0 or more"},
      {"let X timescale - 5\nseed $X\n", "'seed' takes a whole number, 0 or more"},
      {"let X timescale * 3\nframes $X\nseed $X\nexpect timescale == 1\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = dir.path() + "/case.scn";
    rel::writeBytes(file, c.text);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
      // Both streams go into one pipe, so the error is found whichever one it is written to.
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      execl(MP_MOTORPOOL_EXE, MP_MOTORPOOL_EXE, "run", file.c_str(), static_cast<char*>(nullptr));
      // Reached only if the program could not be started; 127 matches neither expected status.
      // _exit keeps the child from running the test process's own exit handlers.
      _exit(127);
    }
    // Without this the parent would hold the pipe open itself, and the read loop would never see
    // its end.
    close(out[1]);
    std::string output;
    char buf[4096];
    // Reads to the end before waiting: a child with more output than the pipe holds would
    // otherwise block while the parent waits for it.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // False when a signal ended the program, so a crash fails here before its status is looked at.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    if (c.error) {
      EXPECT_EQ(WEXITSTATUS(status), 2) << output;
      EXPECT_NE(output.find(file + ":2: error: " + c.error), std::string::npos) << output;
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    }
  }
}

}  // namespace
}  // namespace mp
