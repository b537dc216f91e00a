// The menu's showcase selector: pages through the showcase vehicles, one shown at a time.
#pragma once

#include "platform/component.h"

#include <vector>

namespace mp {

class PlayerCarsSpecUI : public Component {
 public:
  /// One showcase vehicle per entry.
  std::vector<Ref<GameObject>> List;
  int32_t carIndex = 0;

  void start() override;
  void PositiveCarIndex();
  void NegativeCarIndex();

  static void registerType();

 private:
  bool inList(int32_t i) const { return i >= 0 && static_cast<size_t>(i) < List.size(); }
  void setShown(int32_t i, bool on);
};

}  // namespace mp
