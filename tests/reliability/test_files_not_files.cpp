// Files that are not files: a FIFO, a device or a directory where the program reads a scenario, a
// recording, the build list, a template or a clip, or appends its events or its log; and a file far
// larger than any real one. Each is refused at once with one line naming the file: nothing blocks,
// nothing reads without end. A file the program writes (a map, a recording) is checked the same way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/run_process.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "reliability/reliability_util.h"

namespace mp {
namespace {

namespace fs = std::filesystem;
using rel::TempDir;
using rel::writeBytes;

/// How long a refusal may take before the run counts as blocked (far above a refusal's real time).
constexpr const char* kLimitSeconds = "60";
constexpr int kTimedOut = 124;  // the exit status of timeout(1) when it had to stop the program

void fifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

/// A file whose size says it is far beyond any real one, without taking the disk space.
void huge(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(Files::kMaxReadBytes) + 1), 0);
  ::close(fd);
}

/// A content folder whose one scene places the template "Crate" and plays the clip "Horn".
void makeContent(const std::string& dir) {
  fs::create_directories(dir + "/scenes");
  fs::create_directories(dir + "/templates");
  fs::create_directories(dir + "/clips");
  writeBytes(dir + "/build.json", R"({"scenes": [{"name": "S", "file": "scenes/s.json"}]})");
  writeBytes(dir + "/scenes/s.json", R"({"objects": [{"template": "Crate"}]})");
  writeBytes(dir + "/templates/Crate.json", R"({"name": "Crate"})");
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(FilesThatAreNotFiles, TheProgramRefusesEachWithOneLineNamingItAndNeverBlocks) {
  TempDir d("mp_files");
  const std::string content = d.path() + "/content";
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::vector<std::string> args;  ///< after the program
    std::string named;              ///< the path the refusal names
    const char* says;               ///< what it says of it
  };
  const std::string scn = d.path() + "/fifo.scn", rec = d.path() + "/fifo.rec", big = d.path() + "/big.scn";
  const std::vector<Case> cases = {
      {"a FIFO as a scenario file", [&] { fifo(scn); }, {"run", scn}, scn, "is a FIFO, not a regular file"},
      {"a device as a scenario file", [] {}, {"run", "/dev/zero"}, "/dev/zero", "is a device, not a regular file"},
      {"a directory as a recording", [] {}, {"replay", d.path()}, d.path(), "is a directory, not a regular file"},
      {"a scenario file far too large", [&] { huge(big); }, {"run", big}, big, "is larger than"},
      {"a FIFO as a recording", [&] { fifo(rec); }, {"replay", rec}, rec, "is a FIFO, not a regular file"},
      {"a FIFO as the build list",
       [&] {
         makeContent(content);
         fs::remove(content + "/build.json");
         fifo(content + "/build.json");
       },
       {"check-content", "--content", content}, content + "/build.json", "is a FIFO, not a regular file"},
      {"a template linked to a device",
       [&] {
         makeContent(content);
         fs::remove(content + "/templates/Crate.json");
         fs::create_symlink("/dev/zero", content + "/templates/Crate.json");
       },
       {"check-content", "--content", content}, content + "/templates/Crate.json", "is a device, not a regular file"},
      {"a template far too large",
       [&] {
         makeContent(content);
         huge(content + "/templates/Crate.json");
       },
       {"check-content", "--content", content}, content + "/templates/Crate.json", "is larger than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(content, ec);
    fs::remove(scn, ec);
    fs::remove(rec, ec);
    fs::remove(big, ec);
    c.prepare();
    std::vector<std::string> argv = {"timeout", kLimitSeconds, MP_MOTORPOOL_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    test::ProcessResult r = test::runProcess(argv);
    EXPECT_NE(r.status, kTimedOut) << "the program blocked on the file";
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_EQ(count(r.output, "\"" + c.named + "\" " + c.says), 1) << r.output;
  }
  // What the program writes: a map of a level that is a FIFO is refused, and the run goes on.
  const std::string maps = d.path() + "/maps";
  fs::create_directories(maps);
  fifo(maps + "/mission_level_1.svg");
  test::ProcessResult r =
      test::runProcess({"timeout", kLimitSeconds, MP_MOTORPOOL_EXE, "autoplay", "--levels", "1-1", "--maps", maps});
  EXPECT_NE(r.status, kTimedOut) << "the program blocked on the map";
  EXPECT_EQ(count(r.output, "\"" + maps + "/mission_level_1.svg\" is a FIFO, not a regular file"), 1) << r.output;
  EXPECT_NE(r.output.find("won"), std::string::npos) << r.output;
}

// The game's own files in the data dir: the events it appends and the log of a window session.
// A FIFO there must not stop the game at its first event or line.
TEST(FilesThatAreNotFiles, AFifoInTheDataDirIsRefusedOnceAndTheGameGoesOn) {
  TempDir d("mp_files");
  fifo(d.path() + "/events.jsonl");
  fifo(d.path() + "/motorpool.log");
  int code = rel::inChild([&] {
    alarm(60);  // a block ends the child by the signal, which the test reports
    Log::setStderr(false);
    Log::clearCapture();
    if (Log::openFile(d.path() + "/motorpool.log")) return 10;
    EngineSettings settings;
    settings.dataDir = d.path();
    Engine engine(settings, nullptr);
    AnalyticsClient::recordEvent("level_started_Mission_1");
    AnalyticsClient::recordEvent("level_started_Mission_2");
    int refusals = 0;
    for (auto& l : Log::captured()) {
      refusals += l.text.find("\"" + d.path() + "/events.jsonl\" is a FIFO, not a regular file") != std::string::npos;
    }
    if (refusals != 1) return 11;
    return engine.records().events.size() == 2 ? 0 : 12;
  });
  EXPECT_EQ(code, 0) << "10: the log file was taken, 11: not one refusal naming the events file, 12: the events "
                        "were not recorded for the run; 142: blocked";
}

}  // namespace
}  // namespace mp
