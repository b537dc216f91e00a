// The command line as a user meets it: every bad option value or use of a verb is one clear line and
// exit status 2, never an uncaught exception; content faults are named where they are, whichever
// verb meets them.
#include "common/scratch_test.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace mp::test {
namespace {

namespace fs = std::filesystem;

// Takes the arguments already separated, one string each, so nothing here has to quote or split
// them.
ProcessResult motorpool(const std::vector<std::string>& args) { return runMotorpool(args); }

// Gives each test here the scratch folder `dir`, under which the content folders to be broken are
// made.
class CommandLine : public ScratchTest {
 protected:
  CommandLine() : ScratchTest("cli") {}
  /// A copy of the shipped content to break.
  fs::path contentCopy() {
    fs::copy(MP_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
    return dir / "content";
  }
  // Replaces the whole file. The stream is a temporary, so it is flushed and closed by the end of
  // the statement, before a program started next reads the file. The parent folder must already
  // exist, as a stream creates none.
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
};

TEST_F(CommandLine, ABadOptionValueOrUseIsOneLineAndExitStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Each text is the start of the expected output, so it may stop before wording that is not
  // pinned here. The values cover more than plain non-numbers: 'nan' and 'inf' are spellings that
  // number parsers commonly accept, 1e999 is too large for a double, 99999999999 does not fit in
  // 32 bits, and 4-2 is a range that runs backwards.
  const Case cases[] = {
      {{"play", "--screenshot-at", "x", "f.png"}, "motorpool play: --screenshot-at takes seconds"},
      {{"play", "--screenshot-at", "1e999", "f.png"}, "motorpool play: --screenshot-at takes seconds"},
      {{"play", "--screenshot-at", "-1", "f.png"}, "motorpool play: --screenshot-at takes seconds"},
      {{"play", "--exit-after", "nan"}, "motorpool play: --exit-after takes seconds"},
      {{"play", "--exit-after", "inf"}, "motorpool play: --exit-after takes seconds"},
      {{"play", "--size", "0x720"}, "motorpool play: --size takes WxH"},
      {{"play", "--size", "99999999999x1"}, "motorpool play: --size takes WxH"},
      {{"play", "--size", "wide"}, "motorpool play: --size takes WxH"},
      {{"play", "--fps", "-1"}, "motorpool play: --fps takes a whole number from 0 to 1000"},
      {{"play", "--fps", "60.5"}, "motorpool play: --fps takes a whole number from 0 to 1000"},
      {{"play", "--fps", "1e999"}, "motorpool play: --fps takes a whole number from 0 to 1000"},
      {{"autoplay", "--seed", "-1"}, "motorpool autoplay: --seed takes a whole number"},
      {{"autoplay", "--seed", "1e999"}, "motorpool autoplay: --seed takes a whole number"},
      {{"autoplay", "--levels", "0"}, "motorpool autoplay: --levels takes A-B or A"},
      {{"autoplay", "--levels", "99999999999"}, "motorpool autoplay: --levels takes A-B or A"},
      {{"autoplay", "--levels", "4-2"}, "motorpool autoplay: --levels takes A-B or A"},
      {{"autoplay", "--mode", "boat"}, "motorpool autoplay: --mode"},
      {{"autoplay", "--no-such-option"}, "motorpool autoplay: The following argument was not expected"},
      {{"check-content", "extra"}, "motorpool check-content: The following argument was not expected"},
      {{"check-content", "--content", "/no/such/folder"}, "motorpool check-content: --content"},
      {{"run"}, "motorpool run: give at least one scenario file"},
      {{"replay"}, "motorpool replay: file is required"},
      {{"--no-such-option"}, "motorpool: The following argument was not expected"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (auto& a : c.args) line += a + " ";
    ProcessResult r = motorpool(c.args);
    EXPECT_EQ(r.status, 2) << line << "\n" << r.output;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(r.output.rfind(c.says, 0), 0u) << line << "\n" << r.output;
    // The C++ runtime typically prints this word when an exception is left uncaught.
    EXPECT_EQ(r.output.find("terminate"), std::string::npos) << line << "\n" << r.output;
    // The first newline must also be the last character, which allows exactly one line. With empty
    // output both sides would be npos and agree, so it is the prefix test above that rules out
    // silence.
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "one line\n" << line << "\n" << r.output;
  }
  // The counterpart to the refusals: asking for help is a valid use, so it exits with 0.
  ProcessResult help = motorpool({"autoplay", "--help"});
  EXPECT_EQ(help.status, 0) << help.output;
  EXPECT_NE(help.output.find("--levels"), std::string::npos) << help.output;
}

// Here the folder exists and its list is at fault, which gives exit status 1; a --content folder
// that does not exist is a bad option value and gives 2 in the test above.
TEST_F(CommandLine, CheckContentNamesWhatIsWrongWithTheBuildList) {
  struct Case {
    const char* what;
    const char* buildJson;  ///< nullptr: no build.json at all
    const char* says;
  };
  const Case cases[] = {
      {"missing", nullptr, "content: cannot read"},
      {"not JSON", "{ \"scenes\": [", "build.json: "},
      {"an entry without a file", "{\"scenes\": [{\"name\": \"Main\"}]}", "a scene entry needs a \"name\" and a \"file\""},
      {"a file outside the folder", "{\"scenes\": [{\"name\": \"Main\", \"file\": \"../x.json\"}]}",
       "leaves the content folder"},
  };
  for (const Case& c : cases) {
    fs::path content = dir / "broken";
    // The cases share one folder, so it is emptied each time; otherwise a build.json from an
    // earlier case could stand in for one that should be missing.
    fs::remove_all(content);
    fs::create_directories(content);
    if (c.buildJson) write(content / "build.json", c.buildJson);
    ProcessResult r = motorpool({"check-content", "--content", content.string()});
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;
    // A list that could not be read must not be reported as an empty one as well, which would hide
    // the real cause.
    EXPECT_EQ(r.output.find("no scenes in the build list"), std::string::npos) << c.what << "\n" << r.output;
  }
}

TEST_F(CommandLine, AutoplayOnBrokenContentPrintsItsFaultsAndExitsTwo) {
  fs::path content = contentCopy();
  // Well-formed JSON with an unknown component type, so the fault lies in what the scene says and
  // not in its syntax.
  write(content / "scenes" / "day1.json", "{\"objects\": [{\"name\": \"X\", \"components\": [{\"type\": \"NoSuchThing\"}]}]}");
  ProcessResult r = motorpool({"autoplay", "--content", content.string()});
  // Status 1 is kept for a level that was played and lost; here no level could start.
  EXPECT_EQ(r.status, 2) << r.output;
  // Both messages are required: the content fault with its file, object and type, and then the
  // verb's own line saying why it stopped.
  EXPECT_NE(r.output.find("day1.json: object 'X': unknown component type 'NoSuchThing'"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("motorpool autoplay: the mission scene never loaded"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace mp::test
