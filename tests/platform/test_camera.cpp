// Cameras: the main camera and the enabled cameras by depth, which the window asks for every frame
// and the runtime keeps between changes of the tree.
#include "common/quiet_engine.h"
#include "platform/camera.h"
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <functional>

namespace mp::test {
namespace {

class Cameras : public EngineTest {
 public:
  void SetUp() override { start(); }
  Camera* camera(const std::string& name, float depth, const std::string& tag = "Untagged") {
    GameObject* g = engine->createObject(name);
    g->setTag(tag);
    auto* c = g->addComponent<Camera>();
    c->depth = depth;
    return c;
  }
  std::string names(const std::vector<Camera*>& cams) {
    std::string out;
    for (Camera* c : cams) out += (out.empty() ? "" : " ") + c->name();
    return out;
  }
};

// Each case changes the scene after a first frame (the lists are built by then) and names what
// both questions must answer next: the enabled cameras lowest depth first, and the main camera.
TEST_F(Cameras, TheListsFollowEveryChangeMadeAfterTheFirstFrame) {
  struct Case {
    const char* what;
    std::function<void(Cameras&, Camera& map, Camera& eye)> change;
    const char* all;
    const char* main;
  };
  const Case cases[] = {
      {"nothing changed", [](Cameras&, Camera&, Camera&) {}, "Eye Map", "Eye"},
      {"a camera added", [](Cameras& t, Camera&, Camera&) { t.camera("Late", -5); }, "Late Eye Map", "Eye"},
      {"a depth changed", [](Cameras&, Camera& map, Camera&) { map.depth = -1; }, "Map Eye", "Eye"},
      {"the main camera disabled", [](Cameras&, Camera&, Camera& eye) { eye.setEnabled(false); }, "Map", ""},
      {"its object switched off", [](Cameras&, Camera&, Camera& eye) { eye.gameObject().setActive(false); }, "Map",
       ""},
      {"a tag changed", [](Cameras&, Camera& map, Camera& eye) {
         eye.gameObject().setTag("Untagged");
         map.gameObject().setTag("MainCamera");
       }, "Eye Map", "Map"},
      {"a camera destroyed", [](Cameras& t, Camera&, Camera& eye) {
         t.engine->destroy(&eye.gameObject());
         t.engine->frame();
       }, "Map", ""},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Camera* eye = camera("Eye", 0, "MainCamera");
    Camera* map = camera("Map", 1);
    engine->frame();
    ASSERT_EQ(names(Camera::allEnabled()), "Eye Map") << c.what;
    ASSERT_EQ(Camera::main(), eye) << c.what;
    c.change(*this, *map, *eye);
    EXPECT_EQ(names(Camera::allEnabled()), c.all) << c.what;
    Camera* m = Camera::main();
    EXPECT_EQ(m ? m->name() : "", c.main) << c.what;
  }
}

}  // namespace
}  // namespace mp::test
