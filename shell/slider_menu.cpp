/*
 * Opens the locks once on waking, then keeps one slide visible. Both paging methods and
 * ShowSlide() go through showOnly(), which alone changes currentSlide in this code and switches
 * the slides to match.
 */
#include "shell/slider_menu.h"

#include "platform/log.h"
#include "platform/progress_store.h"
#include "shell/unlock_rule.h"

namespace mp {

void SliderMenu::awake() {
  for (auto& lock : Slide_Locks)
    if (lock) lock->setActive(true);
  std::string key = UnlockRule::slideCounterKey();
  Log::info("lock: " + std::to_string(Prefs::getInt(key, 0)));
  int32_t u = Prefs::getInt(key, 0);
  // A counter of 2 clears overlays 0, 1 and 2 and leaves overlay 3 on. An absent counter reads as
  // 0 and opens the first slide; a negative one opens none.
  if (u >= 0) {
    for (size_t i = 0; i < Slide_Locks.size() && static_cast<int64_t>(i) <= u; ++i)
      if (Slide_Locks[i]) Slide_Locks[i]->setActive(false);
  }
  showOnly(currentSlide);
}

void SliderMenu::NextSlide() {
  if (slides.empty()) return;
  int32_t n = static_cast<int32_t>(slides.size());
  // With five slides, 4 is followed by 0; a negative index also goes to 0.
  showOnly(currentSlide + 1 >= n || currentSlide < 0 ? 0 : currentSlide + 1);
}

void SliderMenu::PreviousSlide() {
  if (slides.empty()) return;
  int32_t n = static_cast<int32_t>(slides.size());
  // With five slides, 0 is preceded by 4, as is an index past the end.
  showOnly(currentSlide - 1 < 0 || currentSlide >= n ? n - 1 : currentSlide - 1);
}

void SliderMenu::ShowSlide(int32_t index) {
  if (index >= 0 && static_cast<size_t>(index) < slides.size()) showOnly(index);
}

void SliderMenu::showOnly(int32_t index) {
  if (slides.empty()) return;
  // An index outside the list falls back to the first slide, so currentSlide is valid afterwards.
  if (index < 0 || static_cast<size_t>(index) >= slides.size()) index = 0;
  currentSlide = index;
  for (size_t i = 0; i < slides.size(); ++i)
    if (slides[i]) slides[i]->setActive(static_cast<int32_t>(i) == index);
}

void SliderMenu::registerType() {
  ClassBuilder<SliderMenu>("SliderMenu")
      .field("Slide_Locks", &SliderMenu::Slide_Locks)
      .field("slides", &SliderMenu::slides)
      .field("currentSlide", &SliderMenu::currentSlide)
      .op("NextSlide", &SliderMenu::NextSlide)
      .op("PreviousSlide", &SliderMenu::PreviousSlide)
      .op("ShowSlide", &SliderMenu::ShowSlide);
}

}  // namespace mp
