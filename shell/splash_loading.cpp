/*
 * A routine started with the scene sets the bar each frame to the elapsed share of kSeconds, so 6
 * seconds of 15 fill it to 0.4, then fills it fully and loads the next scene.
 */
#include "shell/splash_loading.h"

#include "platform/engine.h"

namespace mp {

void SplashLoading::start() { startRoutine("Loading"); }

Routine SplashLoading::Loading() {
  startTime = static_cast<float>(Time::time());
  for (;;) {
    double e = Time::time() - startTime;
    if (e >= kSeconds) {
      if (Loadingbar) Loadingbar->setFill(1);
      Scenes::load(1);
      co_return;
    }
    if (Loadingbar) Loadingbar->setFill(static_cast<float>(e / kSeconds));
    co_await EndOfFrame{};
  }
}

void SplashLoading::registerType() {
  ClassBuilder<SplashLoading>("SplashLoading")
      .field("Loadingbar", &SplashLoading::Loadingbar)
      .field("startTime", &SplashLoading::startTime)
      .op("Loading", &SplashLoading::Loading);
}

}  // namespace mp
