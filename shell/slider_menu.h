// The level carousel: one slide per level, shown one at a time and paged with next and previous
// buttons, with one lock overlay per slide. The locks are set once, when the carousel wakes, from
// the counter that the vehicle-mode parking targets raise.
#pragma once

#include "platform/component.h"

#include <vector>

namespace mp {

class SliderMenu : public Component {
 public:
  /// One lock overlay per slide, in level order.
  std::vector<Ref<GameObject>> Slide_Locks;
  /// The slides, in level order; only the current one is shown.
  std::vector<Ref<GameObject>> slides;
  int32_t currentSlide = 0;

  void awake() override;
  /// Pages forward, from the last slide back to the first.
  void NextSlide();
  /// Pages back, from the first slide to the last.
  void PreviousSlide();
  void ShowSlide(int32_t index);

  static void registerType();

 private:
  void showOnly(int32_t index);
};

}  // namespace mp
