// HUD costs: a frame of many damped followers trailing moving targets, and colour reads of a
// picker picture through each wrap mode at coordinates all round it.
#include "app/game_types.h"
#include "hud/smooth_follow_arrow.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/texture.h"

#include <benchmark/benchmark.h>

namespace mp {
namespace {

// Times frames of arrows that each follow a target of their own, and single pixel reads at
// coordinates inside and outside a picture. The follower benchmark turns the targets before each
// frame so the arrows keep having something to catch up with, and that turning is part of the
// measured time. The texture benchmark sweeps x and y at different strides under one wrap mode per
// run.
void HudFrameDampedFollowers(benchmark::State& state) {
  registerGameTypes();
  Log::setStderr(false);
  Engine engine({}, nullptr);
  std::vector<GameObject*> targets;
  for (int i = 0; i < state.range(0); ++i) {
    GameObject* t = engine.createObject("Target");
    t->transform().setPosition({static_cast<float>(i), 0, 0});
    targets.push_back(t);
    engine.createObject("Arrow")->addComponent<SmoothFollowArrow1>()->target = &t->transform();
  }
  engine.frame();
  float yaw = 0;
  for (auto _ : state) {
    yaw += 1;
    for (GameObject* t : targets) t->transform().setEulerAngles({0, yaw, 0});
    engine.frame();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  Log::setStderr(true);
}
BENCHMARK(HudFrameDampedFollowers)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

void HudTextureReads(benchmark::State& state) {
  const auto wrap = state.range(0) ? TextureWrapMode::Clamp : TextureWrapMode::Repeat;
  Texture t("picker", 256, 128, wrap, std::vector<Color>(256 * 128, Color{0.5f, 0.25f, 1, 1}));
  int64_t x = -300, y = -200;
  float sum = 0;
  for (auto _ : state) {
    sum += t.getPixel(x, y).g;
    // x climbs from -300 to 603 and y from -200 to 403 before restarting, so reads fall on both
    // sides of the 256 by 128 picture.
    x = x > 600 ? -300 : x + 7;
    y = y > 400 ? -200 : y + 3;
  }
  // Using the sum keeps the compiler from dropping the reads.
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HudTextureReads)->Arg(0)->Arg(1)->ArgName("clamp");

}  // namespace
}  // namespace mp
