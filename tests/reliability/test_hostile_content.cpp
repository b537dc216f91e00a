// Content files the game did not write: nesting deep enough to overflow a recursive reader, and
// names inside content (scene files, templates, clips) that would lead out of the content folder.
// Each is refused with a clear error naming what was refused; none may crash the loader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "common/run_process.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "reliability/reliability_util.h"

namespace mp {
namespace {

using rel::TempDir;
using rel::writeBytes;
namespace fs = std::filesystem;

/// A content folder with one scene "S" whose file holds `scene`, and the given templates.
class ContentDir {
 public:
  // An empty `build` means the default list, where "S" is scenes/s.json; a case passes its own
  // list only to test the list itself. `scene` is written to scenes/s.json either way, even when
  // the given list points "S" elsewhere.
  explicit ContentDir(const std::string& scene, const std::string& build = "") {
    fs::create_directories(dir_.path() + "/scenes");
    fs::create_directories(dir_.path() + "/templates");
    // Stays empty, so a case about a clip rests on the clip's name alone.
    fs::create_directories(dir_.path() + "/clips");
    writeBytes(dir_.path() + "/build.json",
               build.empty() ? R"({"scenes": [{"name": "S", "file": "scenes/s.json"}]})" : build);
    writeBytes(dir_.path() + "/scenes/s.json", scene);
  }
  // `name` goes into the path as it stands, so it must be a plain file name. The cases that place
  // "sub/Crate" or a path outside the folder never call this; there the name itself is what gets
  // refused.
  void addTemplate(const std::string& name, const std::string& text) {
    writeBytes(dir_.path() + "/templates/" + name + ".json", text);
  }
  const std::string& path() const { return dir_.path(); }

 private:
  // Built before the constructor body, which needs its path, and alive as long as the ContentDir.
  // Keep the ContentDir in scope until loadScene has returned.
  TempDir dir_{"mp_content"};
};

// One error to a line, for failure messages and for tests that search all errors at once instead
// of fixing their number.
std::string joined(const std::vector<std::string>& errors) {
  std::string out;
  for (auto& e : errors) out += e + "\n";
  return out;
}

/// Loads scene S of the folder; returns the content errors (with build list errors from the log).
std::vector<std::string> loadScene(const std::string& contentDir) {
  // Runs on each call, so many times in one process: registration has to bear being repeated.
  registerGameTypes();
  // Must come before the engine is built. Lines left from an earlier case would be counted below
  // and break the tests that expect exactly one error, and clearing later could drop what the
  // engine logs while it starts.
  Log::clearCapture();
  EngineSettings settings;
  settings.contentDir = contentDir;
  Engine engine(settings, nullptr);
  auto errors = engine.loadNow("S");
  // Logged errors are added to the returned ones without removing duplicates, so an error both
  // returned and logged would count twice. A test that asks for one error therefore also asks that
  // it is reported one way only. Warnings are left out.
  for (auto& l : Log::captured())
    if (l.level == LogLevel::Error) errors.push_back(l.text);
  return errors;
}

// `n` must not be negative: the cast would turn it into a huge size and reserve would throw.
// Reserving first keeps the large texts to one allocation, such as 200,000 bytes for "]}" taken
// 100,000 times.
std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

/// Loads the folder's scene S and expects exactly one error, naming `file` and saying `says`.
void expectOneError(const ContentDir& content, const std::string& file, const std::string& says) {
  auto errors = loadScene(content.path());
  ASSERT_EQ(errors.size(), 1u) << joined(errors);
  EXPECT_NE(errors[0].find(file), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(says), std::string::npos) << errors[0];
}

class HostileContent : public ::testing::Test {
 protected:
  test::QuietLog quiet;
};

TEST_F(HostileContent, NestingOfAHundredThousandLevelsIsRefusedWithAClearError) {
  constexpr int kDeep = 100'000;
  const std::string children = repeat(R"({"name": "a", "children": [)", kDeep) + repeat("]}", kDeep);
  struct Case {
    const char* name;
    std::string scene;
  };
  const std::vector<Case> cases = {
      {"lists", R"({"objects": )" + repeat("[", kDeep) + repeat("]", kDeep) + "}"},
      {"records", R"({"objects": [{"name": "x", "components": [{"type": "Canvas", "fields": )" +
                      repeat(R"({"a": )", kDeep) + "1" + repeat("}", kDeep) + "}]}]}"},
      {"children", R"({"objects": [)" + children + "]}"},
      // A quote inside a comment must not hide the brackets after it from the depth check.
      {"behind a quote in a line comment", "// \"\n{\"objects\": [" + children + "]}"},
      {"behind a quote in a block comment", "/* \" */ {\"objects\": [" + children + "]}"},
      {"unclosed", R"({"objects": )" + repeat("[", kDeep)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectOneError(ContentDir(c.scene), "scenes/s.json", "nesting deeper than");
  }
  // The same in a template, which is read on first use.
  ContentDir content(R"({"objects": [{"template": "Deep"}]})");
  content.addTemplate("Deep", R"({"object": )" + children + "}");
  expectOneError(content, "templates/Deep.json", "nesting deeper than");
}

// Found by fuzzing the loader: the parser refuses such numbers with a different kind of error.
TEST_F(HostileContent, NumbersBeyondTheRangeOfADoubleAreRefusedWithAnError) {
  for (const char* number : {"1e400", "-1e400", "1E99999", "123456789012345678901234567890e300"}) {
    SCOPED_TRACE(number);
    ContentDir content(std::string(R"({"objects": [{"name": "A", "position": [)") + number + ", 0, 0]}]}");
    content.addTemplate("T", std::string(R"({"object": {"name": "T", "scale": [1, )") + number + ", 1]}}");
    expectOneError(content, "scenes/s.json", "");
    ContentDir placing(R"({"objects": [{"template": "T"}]})");
    placing.addTemplate("T", std::string(R"({"object": {"name": "T", "scale": [1, )") + number + ", 1]}}");
    expectOneError(placing, "templates/T.json", "");
  }
}

// Finite in JSON, infinite as a float: 1e39 in a float field once crashed the driver's planner.
// Fields that need a sign (masses, sizes, radii, scales, time limits) refuse the other one. Each
// refusal names its object and field.
TEST_F(HostileContent, NumbersPastAFloatOrOfTheWrongSignAreRefusedByField) {
  auto component = [](const std::string& type, const std::string& fields) {
    return R"({"objects": [{"name": "A", "components": [{"type": ")" + type + R"(", "fields": )" + fields + "}]}]}";
  };
  struct Case {
    const char* name;
    std::string scene;
    std::string says;  ///< part of the one error
  };
  const std::vector<Case> cases = {
      {"a position past a float", R"({"objects": [{"name": "A", "position": [1e39, 0, 0]}]})",
       "object 'A': 'position' must be [x, y, z]: expected numbers that are finite as floats, got 1e+39"},
      {"a negative scale", R"({"objects": [{"name": "A", "scale": [1, -1, 1]}]})",
       "object 'A': 'scale' must not be negative, got [1,-1,1]"},
      {"a vector field past a float", component("RigidBody", R"({"centerOfMass": [1e39, 0, 0]})"),
       "RigidBody field 'centerOfMass': expected numbers that are finite as floats, got 1e+39"},
      {"a float field past a float", component("RigidBody", R"({"drag": -1e39})"),
       "RigidBody field 'drag': expected a number that is finite as a float, got -1e+39"},
      {"a colour past a float", component("Renderer", R"({"color": [1, 1e39, 1, 1]})"),
       "Renderer field 'color': expected numbers that are finite as floats, got 1e+39"},
      {"an int field past 32 bits", component("Camera", R"({"cullingMask": 99999999999})"),
       "Camera field 'cullingMask': expected a whole number from -2147483648 to 2147483647"},
      {"a layer past 32 bits", R"({"objects": [{"name": "A", "layer": 4294967304}]})",
       "object 'A': unknown layer 4294967304"},
      {"a mass of 0", component("RigidBody", R"({"mass": 0})"), "'mass' must be above 0, got 0"},
      {"a negative radius", component("SphereCollider", R"({"radius": -0.5})"), "'radius' must be above 0, got -0.5"},
      {"a negative size", component("BoxCollider", R"({"size": [1, -2, 1]})"), "'size' must not be negative in any part"},
      {"a negative time limit", component("timeup", R"({"timeToCompleteLevels": [60, -5]})"),
       "'timeToCompleteLevels' must not be negative in any element, got -5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectOneError(ContentDir(c.scene), "scenes/s.json", c.says);
  }
}

// Content that loads but cannot play: check-content refuses it, naming the fault, where the game
// would only find out by crawling or by reaching the wrong scene.
TEST_F(HostileContent, CheckContentRefusesContentThatLoadsButCannotPlay) {
  // Builds a valid list of a million positions, about 8 MB of text and 100 times the limit of
  // 10000. The first element takes no leading comma.
  std::string wheels = "[";
  for (int i = 0; i < 1000000; ++i) wheels += (i ? ",[1,0,1]" : "[1,0,1]");
  wheels += "]";
  struct Case {
    const char* name;
    std::string build, scene;
    // Runs after the folder is made, to add files the constructor does not write. In the first
    // case it supplies scenes/t.json, so that the repeated name is the only fault and not a
    // missing file too.
    std::function<void(ContentDir&)> more;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"a scene name listed twice",
       R"({"scenes": [{"name": "S", "file": "scenes/s.json"}, {"name": "S", "file": "scenes/t.json"}]})",
       R"({"objects": [{"name": "A"}]})", [](ContentDir& c) { writeBytes(c.path() + "/scenes/t.json", R"({"objects": []})"); },
       "build.json: scene name 'S' is listed twice; the second entry is left out"},
      {"a million wheel positions in a template", "", R"({"objects": [{"template": "Car"}]})",
       [&](ContentDir& c) {
         c.addTemplate("Car", R"({"object": {"name": "Car", "components": [{"type": "CarController", "fields": {"wheelPositions": )" +
                                  wheels + "}}]}}");
       },
       "CarController field 'wheelPositions': a list of 1000000 elements, far more than any level needs (at most 10000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContentDir content(c.scene, c.build);
    c.more(content);
    test::ProcessResult r = test::runProcess({MP_MOTORPOOL_EXE, "check-content", "--content", content.path()});
    // Exactly 1, not just any failure, so that a program ending in some other way does not pass
    // for a refusal.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output.substr(0, 2000);
  }
}

TEST_F(HostileContent, CommentsWithBracketsOrQuotesDoNotCountAsNesting) {
  // The reverse of the depth test. Brackets in comments must not count, and an odd quote in a
  // comment must not open a string. Inside the quoted name it is the other way round: the comment
  // marks there are plain text, and taking them for a comment would swallow the end of the record.
  ContentDir content("// [[[[ \" {{{{\n/* [[[[[[[[ \" */\n" + std::string(R"({"objects": [{"name": "a /* [ */ // ["}]})") +
                     "\n// " + repeat("[", 1000) + "\n");
  EXPECT_TRUE(loadScene(content.path()).empty());
}

TEST_F(HostileContent, NamesThatLeaveTheContentFolderAreRefusedByName) {
  TempDir outside("mp_outside");
  // Valid both as a scene ("objects") and as a template ("object"), so a loader that followed one
  // of the names to it would find nothing else to complain about, and the missing error would show
  // it.
  writeBytes(outside.path() + "/evil.json", R"({"objects": [{"name": "Evil"}], "object": {"name": "Evil"}})");
  // Has no extension because template names carry none; the scene file case adds .json itself.
  const std::string up = "../" + fs::path(outside.path()).filename().string() + "/evil";
  struct Case {
    const char* name;
    std::string build, scene;
    std::string refused;  ///< the name the error must quote
  };
  // An empty `build` or `scene` stands for a harmless default, so one name is at fault per case.
  // "sub/Crate" is refused although it only points to a subfolder: a template name may not hold a
  // folder at all.
  const std::vector<Case> cases = {
      {"a scene file above the folder",
       R"({"scenes": [{"name": "S", "file": ")" + up + R"(.json"}]})", "", up + ".json"},
      {"a scene file by absolute path",
       R"({"scenes": [{"name": "S", "file": ")" + outside.path() + R"(/evil.json"}]})", "", outside.path() + "/evil.json"},
      {"a template above the folder", "", R"({"objects": [{"template": ")" + up + R"("}]})", up},
      {"a template in a subfolder", "", R"({"objects": [{"template": "sub/Crate"}]})", "sub/Crate"},
      {"a template by absolute path", "", R"({"objects": [{"template": ")" + outside.path() + R"(/evil"}]})",
       outside.path() + "/evil"},
      {"a clip above the folder", "",
       R"({"objects": [{"name": "A", "components": [{"type": "SoundSource", "fields": {"clip": ")" + up + R"("}}]}]})",
       up},
      {"a clip by absolute path", "",
       R"({"objects": [{"name": "A", "components": [{"type": "SoundSource", "fields": {"clip": "/etc/passwd"}}]}]})",
       "/etc/passwd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContentDir content(c.scene.empty() ? R"({"objects": [{"name": "A"}]})" : c.scene, c.build);
    auto errors = loadScene(content.path());
    // The number of errors is left open, unlike in the tests above, so the checks below search all
    // of them together.
    ASSERT_FALSE(errors.empty()) << "loaded content from outside the content folder";
    std::string all = joined(errors);
    // The quotes are part of the match, so the name must appear whole, exactly as the content gave
    // it.
    EXPECT_NE(all.find("'" + c.refused + "'"), std::string::npos) << all;
    EXPECT_NE(all.find("leaves the"), std::string::npos) << all;
  }
}

}  // namespace
}  // namespace mp
