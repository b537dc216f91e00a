// The navigation meshes the content ships: what a fresh bake of the content gives, loaded by the
// levels instead of baking, and written afresh by check-content when the content has moved on.
#include "app/check_content.h"
#include "common/game_run.h"
#include "common/scratch_test.h"
#include "platform/navigation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace mp::test {
namespace {

namespace fs = std::filesystem;

// Reading comes first and is an ASSERT, so a missing or unreadable file stops here with the
// reader's reason and the command to run, and the comparison with a fresh bake is left to
// navigationFileFaults.
TEST(ShippedNavigation, IsWhatAFreshBakeOfTheShippedContentGives) {
  QuietLog quiet;
  std::string path = NavMeshFile::pathIn(MP_CONTENT_DIR), why;
  std::vector<ShippedNavMesh> shipped;
  ASSERT_EQ(NavMeshFile::read(path, shipped, why), NavMeshFile::Status::Ok)
      << why << "\nthe content ships its navigation meshes: `" << kBakeNavigationCommand << "` writes them";
  std::vector<std::string> faults = navigationFileFaults(MP_CONTENT_DIR);
  // front() on an empty vector would be undefined, but gtest evaluates the streamed message only
  // when the expectation fails, and then there is at least one fault.
  EXPECT_TRUE(faults.empty()) << faults.front();
  std::vector<std::string> scenes;
  for (const ShippedNavMesh& m : shipped) scenes.push_back(m.scene);
  // The whole list is compared, so an extra scene, a second mesh for the same scene or another
  // order fails too.
  EXPECT_EQ(scenes, std::vector<std::string>{"GamePlay"}) << "every scene whose agents walk on a mesh";
}

class ShippedNavigationInPlay : public GameRun {};

TEST_F(ShippedNavigationInPlay, AVehicleLevelLoadsItsMeshFromTheContentRatherThanBakingIt) {
  for (int level : {0, 7, 19}) {
    SCOPED_TRACE(level);
    // Mode and level go into the store before the engine starts, so they are there when the scene
    // loads. The keys are plain strings: respelling one here would set a different entry.
    store->setInt("SelecedModeIndex", 1);
    store->setInt("SelectedLevelIndex", level);
    startEngine();
    ASSERT_TRUE(engine->loadNow("GamePlay").empty());
    Navigation& nav = engine->service<Navigation>();
    frames(2);  // the level's root comes on, its soldiers are placed
    // A mesh taken from the content still counts as a bake, so this says one mesh was asked for
    // and the next line that it came from the file.
    EXPECT_EQ(nav.bakeCount(), 1);
    EXPECT_EQ(nav.meshesShipped(), 1) << "the geometry the level bakes is the one shipped";
  }
}

class ShippedNavigationCommand : public ScratchTest {
 protected:
  ShippedNavigationCommand() : ScratchTest("navbake") {}
};

TEST_F(ShippedNavigationCommand, CheckContentSaysWhenTheMeshesAreStaleAndTheBakeCommandWritesThemAfresh) {
  // The test edits a scene and rewrites the mesh file, so it works on a scratch copy and leaves
  // the shipped content alone.
  fs::copy(MP_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
  std::string content = (dir / "content").string();
  // The barracks moved a little: the vehicle levels' field bakes another mesh.
  fs::path scene = dir / "content" / "scenes" / "gameplay.json";
  std::stringstream text;
  text << std::ifstream(scene).rdbuf();
  std::string json = text.str();
  // The edit is made on the text: the first 250.0 after the barracks' name becomes 252.0. Both
  // asserts stop the test if the scene's spacing or numbers change.
  size_t at = json.find("\"name\": \"Barracks\"");
  ASSERT_NE(at, std::string::npos);
  at = json.find("250.0", at);
  ASSERT_NE(at, std::string::npos);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command below reads it.
  std::ofstream(scene) << json.replace(at, 5, "252.0");

  ProcessResult r = runMotorpool({"check-content", "--content", content});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("navigation.bin\": its navigation meshes are not what the content bakes now (\"GamePlay\"); `" +
                          std::string(kBakeNavigationCommand) + "` writes it afresh"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("1 fault in"), std::string::npos) << r.output;

  r = runMotorpool({"check-content", "--bake-navigation", "--content", content});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("1 navigation mesh written to " + NavMeshFile::pathIn(content)), std::string::npos) << r.output;
  // The barracks are still moved, so a pass now can only come from the rewritten meshes.
  r = runMotorpool({"check-content", "--content", content});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("content is clean"), std::string::npos) << r.output;

  // Content with faults is not baked from: the file stays as it was.
  std::string before = readBytes(NavMeshFile::pathIn(content));
  // This parses as JSON but names an unknown component type, so the fault lies in the content, not
  // the syntax.
  std::ofstream(scene) << "{\"objects\": [{\"name\": \"X\", \"components\": [{\"type\": \"NoSuchThing\"}]}]}";
  r = runMotorpool({"check-content", "--bake-navigation", "--content", content});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(r.output.find("written"), std::string::npos) << r.output;
  // The bytes compared are those of the bake above, not of the file first copied.
  EXPECT_EQ(readBytes(NavMeshFile::pathIn(content)), before);
}

}  // namespace
}  // namespace mp::test
