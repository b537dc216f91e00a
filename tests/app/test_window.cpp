// The window under a virtual X server that each test starts for itself: screenshots of the test
// fixture's scenes checked pixel by pixel, the shipped menu and mission checked against their UI
// model, and recorded runs (driven with xdotool) replayed headless to the same final state. Every
// test skips, not fails, where there is no Xvfb, no OpenGL 3.3 or no window in the build.
#include "common/scratch_test.h"
#include "app/game_types.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#ifdef MP_HAS_WINDOW
#include <stb/stb_image.h>
#endif

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace mp {
namespace {

namespace fs = std::filesystem;

using Outcome = mp::test::ProcessResult;

// An X session is scripted: start the virtual server, the game, then xdotool at set moments. The
// script is this test's own text, run by sh as a program with its arguments, never from input.
Outcome shell(const std::string& command) { return mp::test::runProcess({"sh", "-c", command}); }

bool onPath(const char* tool) { return mp::test::onPath(tool); }

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

const std::string kExe = MP_MOTORPOOL_EXE;
const std::string kFixture = std::string(MP_TEST_DIR) + "/fixtures/window";
/// Waits for the game's window before a script's first action (a busy machine boots slowly).
const std::string kUntilShown = "xdotool search --sync --onlyvisible --name 'Motor Pool' >/dev/null; ";
/// Waits on what the game took in, as its recording ($REC, of the game $p) shows it: `seen LINE [N]`
/// until the recording holds LINE (N times), `frames N` until N frames have begun, `count PATTERN`
/// how many lines match. Each wait gives up after a minute, or at once when the game is gone, and
/// says "never recorded: ...".
const std::string kWaits = R"sh(
count() { c=$(grep -c "$@" "$REC" 2>/dev/null); echo "${c:-0}"; }
await() {
  what=$1 want=$2 n=0
  shift 2
  while [ -z "$late" ] && [ "$(count "$@")" -lt "$want" ]; do
    n=$((n + 1))
    if [ $n -gt 1200 ] || ! kill -0 $p 2>/dev/null; then late=1; echo "never recorded: $what ($want times)"; fi
    sleep 0.05
  done
}
seen() { await "$1" "${2:-1}" -xF -- "$1"; }
frames() { await frame "$1" '^frame '; }
)sh";

/// A scratch folder per test, gone afterwards.
class WindowTest : public mp::test::ScratchTest {
 protected:
  WindowTest() : ScratchTest("window") {}
  void SetUp() override {
#ifndef MP_HAS_WINDOW
    GTEST_SKIP() << "the window is not in this build";
#endif
    if (!onPath("xvfb-run") || !onPath("Xvfb")) GTEST_SKIP() << "no Xvfb here (scripts/setup installs it)";
    ScratchTest::SetUp();
  }

  /// Runs a shell script on its own virtual screen; `$MP` in it is the motorpool executable.
  Outcome onScreen(const std::string& script) {
    std::string file = (dir / "run.sh").string();
    std::ofstream(file) << "MP=" << shellQuote(kExe) << "\n" << script << "\n";
    // A server number of our own: tests run side by side.
    static int serial = 0;
    int server = 200 + static_cast<int>(getpid() % 400) * 8 + (serial++ % 8);
    // Under the sanitizers, the GL driver's and D-Bus's allocations for the life of the process are
    // no leak of ours; everything else the sanitizers check as usual.
    std::string env = "SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=" + shellQuote(dir.string()) +
                      " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";
    return shell(env + "timeout 120 xvfb-run -n " + std::to_string(server) +
                 " -s '-screen 0 1280x720x24' sh " + shellQuote(file));
  }

  /// `motorpool play` with these options; skips the test when no GL window can be had.
  Outcome play(const std::string& options) {
    Outcome r = onScreen("$MP play --data-dir " + shellQuote((dir / "data").string()) + " " + options);
    // 3: no GL 3.3 window on this display; xvfb-run's own error: the virtual server did not start.
    if (r.status == 3 || r.output.find("xvfb-run: error:") != std::string::npos) skipped_ = true;
    return r;
  }

  bool skipped_ = false;
};

#define SKIP_IF_NO_GL(run) \
  if (skipped_) GTEST_SKIP() << "no OpenGL 3.3 window on this display: " << (run).output

/// Plays with `options` into the outcome `run`, skips the test without a GL window, and loads the
/// screenshot written to `png` into the shot `shot`. A skip must come from the test's own body.
#define PLAY_AND_SHOOT(run, shot, options, png) \
  Outcome run = play(options);                  \
  SKIP_IF_NO_GL(run);                           \
  ASSERT_EQ(run.status, 0) << run.output;       \
  Shot shot;                                    \
  ASSERT_TRUE(shot.load(png)) << run.output

#ifdef MP_HAS_WINDOW

struct Rgb {
  int r, g, b;
};

/// A PNG in memory, read with stb.
struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  bool load(const std::string& path) {
    int n;
    unsigned char* d = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!d) return false;
    px.assign(d, d + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    stbi_image_free(d);
    return true;
  }
  /// Pixel at (x, y) from the top-left.
  Rgb at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    return {px[i], px[i + 1], px[i + 2]};
  }
  int count(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& pred) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pred(at(x, y)) ? 1 : 0;
    return n;
  }
};

bool near(Rgb p, Rgb want, int tol) {
  return std::abs(p.r - want.r) <= tol && std::abs(p.g - want.g) <= tol && std::abs(p.b - want.b) <= tol;
}

std::string show(Rgb p) {
  return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

Rgb rgb(const Color& c) {
  return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
          static_cast<int>(std::lround(c.b * 255))};
}

TEST_F(WindowTest, FieldSceneIsDrawnThroughItsCamerasWithTheHudOverIt) {
  std::string png = (dir / "field.png").string();
  PLAY_AND_SHOOT(r, s,
                 "--content " + shellQuote(kFixture) + " --scene Field --exit-after 1 --screenshot-at 0.5 " + shellQuote(png),
                 png);
  ASSERT_EQ(s.w, 1280);
  ASSERT_EQ(s.h, 720);

  struct Probe {
    const char* what;
    int x, y;
    std::function<bool(Rgb)> ok;
  };
  auto red = [](Rgb p) { return p.r > 110 && p.g < 60 && p.b < 60; };
  auto green = [](Rgb p) { return p.g > 120 && p.r < 80 && p.b < 80; };
  auto grey = [](Rgb p) { return p.r > 70 && std::abs(p.r - p.g) < 20 && std::abs(p.g - p.b) < 20; };
  const Probe probes[] = {
      // The sky is the background's blue, hazed towards the horizon.
      {"sky: the camera's background", 640, 130 - 100, [](Rgb p) { return p.b > 200 && p.b > p.r + 60 && p.b > p.g + 50; }},
      {"HUD panel, navy", 28, 28, [](Rgb p) { return near(p, {26, 26, 153}, 12); }},
      {"red box in front of the camera", 640, 300, red},
      {"lit ground", 200, 500, green},
      {"yellow marking on the ground", 850, 400, [](Rgb p) { return p.r > 200 && p.g > 200 && p.b < 80; }},
      // The post's three material slots, in bands from the bottom up: light, red, light.
      {"post, slot 0 at the bottom", 464, 274, grey},
      {"post, slot 1 in the middle", 464, 237, red},
      {"post, slot 2 on top", 464, 200, grey},
      {"gauge, filled half", 460, 680, [](Rgb p) { return near(p, {255, 128, 0}, 12); }},
      {"gauge, empty half: the ground shows", 820, 680, green},
      {"minimap: the box seen from above", 1160, 600, [](Rgb p) { return p.r > 150 && p.g < 80 && p.b < 80; }},
      {"minimap: the ground around it", 1080, 680, green},
      {"button, light grey", 1070, 30, [](Rgb p) { return near(p, {204, 204, 204}, 12); }},
  };
  for (const Probe& p : probes) EXPECT_TRUE(p.ok(s.at(p.x, p.y))) << p.what << " at " << p.x << "," << p.y << " is " << show(s.at(p.x, p.y));

  // The panel's title and the button's caption: text in their colours inside their rects.
  EXPECT_GT(s.count(20, 20, 320, 120, [](Rgb p) { return p.r > 220 && p.g > 220 && p.b > 220; }), 200);
  EXPECT_GT(s.count(1060, 20, 1260, 100, [](Rgb p) { return p.r < 40 && p.g < 40 && p.b < 40; }), 200);
  // The box's shadow on the ground beside it, at the highest quality the run starts with.
  Rgb shade = s.at(718, 320), lit = s.at(200, 500);
  EXPECT_LT(shade.g, lit.g - 40) << "no shadow: " << show(shade) << " vs " << show(lit);
}

TEST_F(WindowTest, MenuWidgetsAreDrawnAtTheirRects) {
  std::string png = (dir / "menu.png").string();
  PLAY_AND_SHOOT(r, s,
                 "--content " + shellQuote(kFixture) + " --scene Menu --exit-after 0.6 --screenshot-at 0.3 " + shellQuote(png),
                 png);
  EXPECT_TRUE(near(s.at(1200, 650), {38, 51, 38}, 8)) << "background " << show(s.at(1200, 650));
  EXPECT_TRUE(near(s.at(490, 470), {153, 38, 26}, 12)) << "button " << show(s.at(490, 470));
  // Title in yellow, the button's caption in white, the slider's knob at its value (1: the right
  // end), the toggle's box ticked.
  EXPECT_GT(s.count(240, 30, 1040, 120, [](Rgb p) { return p.r > 200 && p.g > 170 && p.b < 90; }), 1000);
  EXPECT_GT(s.count(480, 455, 800, 545, [](Rgb p) { return p.r > 230 && p.g > 230 && p.b > 230; }), 300);
  EXPECT_TRUE(near(s.at(889, 260), {245, 245, 245}, 15)) << "slider knob " << show(s.at(889, 260));
  EXPECT_FALSE(near(s.at(400, 245), {245, 245, 245}, 15)) << "the knob is at the left end";
  EXPECT_GT(s.count(460, 330, 520, 390, [](Rgb p) { return p.g > 100 && p.r < 80 && p.b < 100; }), 30) << "no tick";
}

/// Shown images, labels and widgets of the loaded scenes in the order the window draws them.
struct Element {
  ScreenRect rect;
  bool opaqueImage;
  bool covers;  ///< draws over its whole rect (a label's text keeps off the corners)
  Color color;
  std::string path;
};

std::vector<Element> uiModel(const std::string& scene, bool* hasCamera = nullptr) {
  registerGameTypes();
  Log::setStderr(false);
  auto store = ProgressStore::inMemory();
  EngineSettings settings;
  std::vector<Element> out;
  Engine engine(settings, store.get());
  if (!engine.loadNow(scene).empty()) return out;
  for (int i = 0; i < 20; ++i) engine.frame();
  if (hasCamera) *hasCamera = Camera::main() != nullptr;
  for (GameObject* g : UI::drawOrder()) {
      auto* img = g->getComponent<Image>();
      bool drawn = img || g->getComponent<Label>() || g->getComponent<Slider>() || g->getComponent<Toggle>();
      if (!drawn) continue;
      // Sliders and toggles draw over their image; a button under the pointer (the virtual
      // screen's pointer rests at its centre) is lit.
      ScreenRect r = UI::rectOf(*g);
      bool opaque = img && img->enabled() && img->sprite.empty() && img->color.a >= 0.999f && img->fill() >= 1 &&
                    !g->getComponent<Slider>() && !g->getComponent<Toggle>() &&
                    !(g->getComponent<Button>() && r.contains(640, 360));
      out.push_back({r, opaque, img || g->getComponent<Slider>() || g->getComponent<Toggle>(), img ? img->color : Color{}, g->path()});
    }
  Log::setStderr(true);
  return out;
}

/// What a shipped scene's screenshot must show: its UI model's flat panels in their colours,
/// nothing blank.
void checkAgainstModel(const Shot& s, const std::string& scene) {
  std::set<int> colours;
  for (size_t i = 0; i + 2 < s.px.size(); i += 3 * 97) colours.insert((s.px[i] >> 3) << 10 | (s.px[i + 1] >> 3) << 5 | (s.px[i + 2] >> 3));
  EXPECT_GT(colours.size(), 12u) << scene << ": the screenshot is nearly blank";

  bool hasCamera = false;
  auto model = uiModel(scene, &hasCamera);
  if (hasCamera) {
    // The scene behind the UI: where no opaque panel lies, the camera's view must show more than
    // one flat colour (translucent panels let it through).
    std::set<int> behind;
    for (int y = 0; y < s.h; y += 7)
      for (int x = 0; x < s.w; x += 7) {
        float ux = static_cast<float>(x), uy = static_cast<float>(s.h - 1 - y);
        bool hidden = false;
        for (const Element& e : model) hidden = hidden || (e.opaqueImage && e.rect.contains(ux, uy));
        if (hidden) continue;
        Rgb p = s.at(x, y);
        behind.insert((p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3));
      }
    EXPECT_GT(behind.size(), 8u) << scene << ": nothing of the scene shows behind the UI";
  }
  int checked = 0, matched = 0;
  std::string misses;
  for (size_t i = 0; i < model.size(); ++i) {
    const Element& e = model[i];
    if (!e.opaqueImage || e.rect.w < 40 || e.rect.h < 40) continue;
    // A point just inside the element's top-left corner, where nothing drawn later lies over it.
    float px = e.rect.x + 4, py = e.rect.y + e.rect.h - 4;
    if (px < 0 || py < 0 || px >= static_cast<float>(s.w) || py >= static_cast<float>(s.h)) continue;
    bool covered = false;
    for (size_t j = i + 1; j < model.size() && !covered; ++j) covered = model[j].covers && model[j].rect.contains(px, py);
    if (covered) continue;
    ++checked;
    Rgb got = s.at(static_cast<int>(px), s.h - 1 - static_cast<int>(py));
    if (near(got, rgb(e.color), 14)) ++matched;
    else misses += "\n  " + e.path + ": " + show(got) + " instead of " + show(rgb(e.color));
  }
  if (checked == 0) {
    std::string all;
    for (const Element& e : model) all += "\n  " + e.path + (e.opaqueImage ? " (flat)" : "");
    ADD_FAILURE() << scene << ": no flat panel to check among" << all;
  }
  EXPECT_GE(matched * 10, checked * 8) << scene << ": " << matched << " of " << checked << " panels as modelled" << misses;
}

class ShippedScene : public WindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedScene, ShowsItsUiOverTheScene) {
  std::string png = (dir / "shot.png").string();
  PLAY_AND_SHOOT(r, s,
                 "--scene " + shellQuote(GetParam()) + " --exit-after 1.2 --screenshot-at 1 " + shellQuote(png),
                 png);
  checkAgainstModel(s, GetParam());
}

INSTANTIATE_TEST_SUITE_P(MenuAndBothModes, ShippedScene, ::testing::Values("Main", "Day 1", "GamePlay"),
                         [](const auto& info) {
                           std::string p = info.param;
                           return std::string(p == "Main" ? "Menu" : p == "Day 1" ? "Mission" : "VehicleMode");
                         });

TEST_F(WindowTest, LowestQualityDropsTheShadowsAndTheResolution) {
  if (!onPath("xdotool")) GTEST_SKIP() << "no xdotool to press the button with";
  std::string after = (dir / "after.png").string();
  Outcome r2 = play("--content " + shellQuote(kFixture) + " --scene Field --exit-after 2 --screenshot-at 1.8 " +
                    shellQuote(after) + " & p=$!; " + kUntilShown + "sleep 0.6; xdotool mousemove 1160 60 click 1; wait $p");
  SKIP_IF_NO_GL(r2);
  ASSERT_EQ(r2.status, 0) << r2.output;
  EXPECT_NE(r2.output.find("log info: current settings: 5"), std::string::npos) << r2.output;
  Shot a;
  ASSERT_TRUE(a.load(after)) << r2.output;
  Rgb shade = a.at(718, 320), lit = a.at(200, 500);
  // The grass's own texture and the haze vary the ground a little; a shadow takes off far more (the
  // test above).
  EXPECT_TRUE(near(shade, lit, 30)) << "still a shadow at the lowest quality: " << show(shade) << " vs " << show(lit);
}

TEST_F(WindowTest, TheQualityAndTheWindowSizeAreKeptForTheNextLaunch) {
  const std::string data = (dir / "data").string(), file = data + "/window.json";
  fs::create_directories(data);
  std::ofstream(file) << "{\"quality\": 0, \"width\": 800, \"height\": 600}";
  std::string png = (dir / "kept.png").string();
  PLAY_AND_SHOOT(r, s,
                 "--content " + shellQuote(kFixture) + " --scene Field --exit-after 0.6 --screenshot-at 0.3 " + shellQuote(png),
                 png);
  EXPECT_EQ(s.w, 800);
  EXPECT_EQ(s.h, 600);
  // The run began at the kept quality (a run at the engine's own would have written 5 back).
  auto kept = [&] {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_NE(kept().find("\"quality\": 0"), std::string::npos) << kept();
  // --size wins over the kept size, and is kept in its turn.
  r = play("--content " + shellQuote(kFixture) + " --scene Field --size 1024x576 --exit-after 0.6 --screenshot-at 0.3 " +
           shellQuote(png));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(s.load(png)) << r.output;
  EXPECT_EQ(s.w, 1024);
  EXPECT_EQ(s.h, 576);
  EXPECT_NE(kept().find("\"width\": 1024"), std::string::npos) << kept();
  EXPECT_NE(kept().find("\"quality\": 0"), std::string::npos) << kept();
}

TEST_F(WindowTest, F1OpensTheInspectorOverTheGame) {
  if (!onPath("xdotool")) GTEST_SKIP() << "no xdotool to press F1 with";
  std::string png = (dir / "inspector.png").string();
  PLAY_AND_SHOOT(r, s,
                 "--content " + shellQuote(kFixture) + " --scene Field --exit-after 1.6 --screenshot-at 1.4 " +
                     shellQuote(png) + " & p=$!; " + kUntilShown + "sleep 0.3; xdotool mousemove 900 500 key F1; wait $p",
                 png);
  // Its dark panel lies where the ground showed, with its object tree in light text; the game
  // still draws beside it.
  EXPECT_GT(s.count(100, 300, 400, 600, [](Rgb p) { return p.r < 50 && p.g < 50 && p.b < 50; }), 30000);
  EXPECT_GT(s.count(20, 100, 300, 500, [](Rgb p) { return p.r > 180 && p.g > 180 && p.b > 180; }), 200);
  EXPECT_GT(s.count(700, 500, 1000, 600, [](Rgb p) { return p.g > 120 && p.r < 80; }), 20000);
}

/// Plays with `actions` (xdotool commands) while recording, then replays the recording headless.
///
/// A gesture is followed by a wait for what the game took in, as the recording shows it (its lines
/// are on disk before each frame runs), never by a fixed time: on a loaded machine a frame can take
/// a second, a key pressed and let go between two frames never reaches the stick or the pedals, and
/// a gesture after the run's end is never recorded. In `actions`, `seen LINE [N]` waits until the
/// recording holds LINE (N times) and `frames N` until N frames have begun; each gives up after a
/// minute, or at once when the game is gone, and says so. The run ends with a stop signal after the
/// last action; its --exit-after only bounds a run whose gestures never arrive.
class ReplayTest : public WindowTest {
 protected:

  /// The recording, for more checks.
  std::string recordAndReplay(const std::string& options, const std::string& actions,
                              const std::vector<std::string>& expect, const std::vector<std::string>& recorded = {}) {
    if (!onPath("xdotool")) {
      skipped_ = true;
      return {};
    }
    std::string rec = (dir / "run.rec").string();
    Outcome r = play(options + " --exit-after 60 --record " + shellQuote(rec) + " & p=$!; REC=" + shellQuote(rec) +
                     kWaits + kUntilShown + actions + "; kill -TERM $p; wait $p");
    if (skipped_) return {};
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("never recorded: "), std::string::npos) << r.output;
    for (const auto& line : expect) EXPECT_NE(r.output.find(line + "\n"), std::string::npos) << line << "\n" << r.output;
    std::ifstream in(rec);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("\nclick "), std::string::npos) << "no click recorded";
    for (const auto& line : recorded) EXPECT_NE(all.find(line), std::string::npos) << "not recorded: " << line;
    Outcome replay = shell(shellQuote(kExe) + " replay " + shellQuote(rec));
    EXPECT_EQ(replay.status, 0) << replay.output;
    EXPECT_NE(replay.output.find("same final state as the recorded run"), std::string::npos) << replay.output;
    return all;
  }
};

TEST_F(ReplayTest, MenuWidgetsPlayedWithTheMouseReplayToTheSameState) {
  // Untick the toggle, drag the slider to its middle, press the button, tap a key, push the
  // joystick to the right and let it go.
  recordAndReplay("--content " + shellQuote(kFixture) + " --scene Menu",
                  "xdotool mousemove 490 360 click 1; seen 'click 490 360'; "
                  "xdotool mousemove 880 260 mousedown 1; seen 'press 1' 2; xdotool mousemove 760 262; "
                  "xdotool mousemove 640 260; seen 'slide 0 0.5'; xdotool mouseup 1; seen 'press 0' 2; "
                  "xdotool mousemove 640 500 click 1; seen 'click 640 220'; xdotool key i; seen 'up I'; "
                  "xdotool mousemove 150 570 mousedown 1; seen 'press 1' 4; xdotool mousemove 400 570; "
                  "seen 'axis Horizontal 1'; xdotool mouseup 1; seen 'axis Horizontal 0'",
                  {"entry SoundsVolume = 0.5", "entry RecomendedTiltSenstivity = 0", "log info: current settings: 5"},
                  {"\nslide 0 0.5\n", "\ndown I\n", "\naxis Horizontal 1\n", "\naxis Horizontal 0\n"});
  if (skipped_) GTEST_SKIP() << "no xdotool or no GL window here";
}

TEST_F(ReplayTest, MissionDrivenWithKeysAndPadsReplaysToTheSameState) {
  // W during the briefing (up from the second frame on), then press its start button, drive on
  // with W and D, hold the on-screen pedal, pause.
  std::string rec = recordAndReplay("--scene 'Day 1'",
                  "frames 3; xdotool mousemove 640 560 keydown w; seen 'down W'; sleep 0.2; xdotool keyup w; "
                  "seen 'up W'; xdotool click 1; seen 'click 640 160'; "
                  "xdotool keydown w; seen 'car 1 0 0'; sleep 1; xdotool keyup w; seen 'car 0 0 0'; "
                  "xdotool keydown d; seen 'car 0 1 0'; sleep 0.3; xdotool keyup d; seen 'car 0 0 0' 2; "
                  "xdotool mousemove 1180 590 mousedown 1; seen 'car 1 0 0' 2; sleep 0.3; xdotool mouseup 1; "
                  "seen 'press 0' 2; xdotool key Escape; seen 'pause'",
                  {"scene: Day 1"}, {"\ncar 1 0 0\n", "\ncar 0 1 0\n", "\npause\n"});
  if (skipped_) GTEST_SKIP() << "no xdotool or no GL window here";
  // The keys reach the car only once the mission's on-screen controls show.
  size_t firstKey = rec.find("\ndown W\n"), start = rec.find("\nclick "), firstCar = rec.find("\ncar ");
  EXPECT_LT(firstKey, start);
  EXPECT_GT(firstCar, start) << "the car took keys while the briefing showed";
}

TEST_F(ReplayTest, RiderPushedWithKeysReplaysToTheSameState) {
  // Level 10 of vehicle mode: only the joystick shows, so W and D push the stick (and never the car
  // controls); then the pause button.
  std::string scn = (dir / "level.scn").string();
  std::ofstream(scn) << "store set SelectedLevelIndex int 10\n";
  Outcome set = shell(shellQuote(kExe) + " run --data-dir " + shellQuote((dir / "data").string()) + " " + shellQuote(scn));
  ASSERT_EQ(set.status, 0) << set.output;
  std::string rec = recordAndReplay("--scene GamePlay",
                                    "xdotool keydown w; seen 'axis Vertical 1'; sleep 0.8; "
                                    "xdotool keydown d; seen 'axis Horizontal 1'; sleep 0.3; xdotool keyup d; "
                                    "xdotool keyup w; seen 'axis Vertical 0'; "
                                    "xdotool mousemove 1220 50 click 1; seen 'click 1220 670'",
                                    {"scene: GamePlay"}, {"\naxis Vertical 1\n", "\naxis Horizontal 1\n"});
  if (skipped_) GTEST_SKIP() << "no xdotool or no GL window here";
  EXPECT_EQ(rec.find("\ncar 1"), std::string::npos) << "the keys drove the car controls in a rider level";
}

// A stop signal to the window game: it finishes the frame, closes the store and exits 0.
TEST_F(WindowTest, SigtermClosesTheStoreAndExitsZero) {
  if (!onPath("xdotool")) GTEST_SKIP() << "no xdotool here";
  const std::string data = (dir / "data").string();
  Outcome r = onScreen("$MP play --data-dir " + shellQuote(data) + " --scene Menu --content " + shellQuote(kFixture) +
                       " & p=$!; " + kUntilShown + "kill -TERM $p; wait $p; echo \"exit=$?\"");
  if (r.status == 3 || r.output.find("xvfb-run: error:") != std::string::npos || r.output.find("exit=3") != std::string::npos)
    GTEST_SKIP() << "no OpenGL 3.3 window on this display: " << r.output;
  EXPECT_NE(r.output.find("stopped by SIGTERM"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(data + "/progress.db-wal")) << "the store was not closed";
  EXPECT_TRUE(fs::exists(data + "/progress.db"));
}

/// The window heard through SDL's disk audio driver: what it handed the device lands in a file of
/// 32-bit float stereo frames at 44.1 kHz, written as fast as a sound card would play them.
class HeardTest : public WindowTest {
 protected:
  static constexpr int kRate = 44100;
  /// `motorpool play` with these options and xdotool `actions`; the RMS of what was heard, one
  /// figure per `window` seconds.
  std::vector<double> hear(const std::string& data, const std::string& options, const std::string& actions = "") {
    std::string raw = (dir / "heard.raw").string();
    Outcome r = onScreen("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + shellQuote(raw) + " $MP play --data-dir " +
                         shellQuote(data) + " --fps 60 " + options + " & p=$!; " + kUntilShown + (actions.empty() ? "" : actions + "; ") + "wait $p");
    if (r.status == 3 || r.output.find("xvfb-run: error:") != std::string::npos) skipped_ = true;
    if (skipped_) return {};
    EXPECT_EQ(r.status, 0) << r.output;
    heardOutput_ = r.output;
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> samples;
    for (float f; in.read(reinterpret_cast<char*>(&f), sizeof f);) samples.push_back(f);
    std::vector<double> rms;
    const size_t per = static_cast<size_t>(kRate * kWindow) * 2;
    for (size_t at = 0; at + per <= samples.size(); at += per) {
      double sum = 0;
      for (size_t i = at; i < at + per; ++i) sum += static_cast<double>(samples[i]) * samples[i];
      rms.push_back(std::sqrt(sum / static_cast<double>(per)));
    }
    EXPECT_GT(rms.size(), 5u) << "under half a second heard:\n" << r.output;
    return rms;
  }
  /// Where the sound begins (the device plays silence while the first scene loads).
  static size_t firstHeard(const std::vector<double>& rms) {
    size_t i = 0;
    while (i < rms.size() && rms[i] < 0.005) ++i;
    return i;
  }
  static std::string show(const std::vector<double>& rms) {
    std::string s;
    for (double v : rms) s += " " + std::to_string(v).substr(0, 5);
    return s;
  }
  /// What the last hear() printed.
  std::string heardOutput_;
  static constexpr double kWindow = 0.1;
  /// The menu's music, heard at full volume, is well above this.
  static constexpr double kMusicLevel = 0.05;
};

TEST_F(HeardTest, MenuMusicIsHeardAboveItsLevelAndBothVolumesAtZeroAreSilence) {
  std::vector<double> music = hear((dir / "full").string(), "--scene Main --exit-after 1");
  if (skipped_) GTEST_SKIP() << "no GL window here";
  size_t from = firstHeard(music);
  ASSERT_LT(from + 5, music.size()) << "no music:" << show(music);
  double sum = 0;
  for (size_t i = from; i < music.size(); ++i) sum += music[i];
  EXPECT_GT(sum / static_cast<double>(music.size() - from), kMusicLevel) << show(music);

  // Both sliders at 0 as a player left them (and the recommended values off, which would put them
  // back to full).
  std::string quiet = (dir / "quiet").string();
  {
    auto store = ProgressStore::open(quiet);
    store->setFloat("SoundsVolume", 0);
    store->setFloat("MusicVolume", 0);
    store->setInt("RecomendedTiltSenstivity", 0);
  }
  std::vector<double> silence = hear(quiet, "--scene Main --exit-after 1");
  for (double v : silence) ASSERT_EQ(v, 0) << show(silence);
}

TEST_F(HeardTest, TheEngineIsLouderAtSpeedThanAtRest) {
  if (!onPath("xdotool")) GTEST_SKIP() << "no xdotool to drive with";
  // The mission has no music: start it from its briefing, wait at rest, then full throttle.
  // Each gesture waits for the game to have taken it in (a loaded machine may drop a click made
  // before the first frames), and full throttle lasts 132 frames, over 2.2 s of game time at 60
  // frames a second, however slowly the frames come; the run ends while W is still held.
  std::string rec = (dir / "run.rec").string();
  std::vector<double> rms = hear((dir / "data").string(), "--scene 'Day 1' --exit-after 60 --record " + shellQuote(rec),
                                 "REC=" + shellQuote(rec) + kWaits +
                                     "frames 3; xdotool mousemove 640 560 click 1; seen 'click 640 160'; sleep 1; "
                                     "xdotool keydown w; seen 'car 1 0 0'; frames $(($(count '^frame ') + 132)); "
                                     "kill -TERM $p; xdotool keyup w");
  if (skipped_) GTEST_SKIP() << "no GL window here";
  EXPECT_EQ(heardOutput_.find("never recorded: "), std::string::npos) << heardOutput_;
  // Heard from the start of play (the briefing holds the game still), idling for over a second.
  size_t from = firstHeard(rms);
  ASSERT_LT(from + 20, rms.size()) << show(rms);
  std::vector<double> rest(rms.begin() + static_cast<long>(from) + 2, rms.begin() + static_cast<long>(from) + 8);
  std::sort(rest.begin(), rest.end());
  double idle = rest[rest.size() / 2];
  double fast = *std::max_element(rms.end() - 8, rms.end());
  EXPECT_GT(idle, 0.01) << "the idling engine is heard:" << show(rms);
  EXPECT_GT(fast, 1.6 * idle) << show(rms);
}

// With no sound card the game plays on, says so in one line, and ALSA's own complaints stay off
// stderr.
TEST_F(WindowTest, WithoutASoundCardOneLineSaysSoAndAlsaKeepsQuiet) {
  if (fs::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound card";
  Outcome r = onScreen("SDL_AUDIODRIVER=alsa $MP play --data-dir " + shellQuote((dir / "data").string()) +
                       " --content " + shellQuote(kFixture) + " --scene Menu --exit-after 0.3");
  if (r.status == 3 || r.output.find("xvfb-run: error:") != std::string::npos)
    GTEST_SKIP() << "no OpenGL 3.3 window on this display: " << r.output;
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string said = "info: no sound device (";
  size_t line = r.output.find(said);
  ASSERT_NE(line, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("no sound device", line + said.size()), std::string::npos) << "said once:\n" << r.output;
  EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos) << r.output;
}

#endif

}  // namespace
}  // namespace mp
