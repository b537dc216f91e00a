// The run's seeded random source. Portable: the same seed gives the same numbers on every
// machine and standard library, so a scenario or a replay gives the same result every run.
#pragma once

#include <cstdint>

namespace mp {

class Random {
 public:
  static void seed(uint64_t s);
  /// Uniform integer in [lo, hi) (hi exclusive); lo when the range is empty.
  static int range(int lo, int hi);
  /// Uniform float in [lo, hi].
  static float range(float lo, float hi);
  /// Uniform float in [0, 1].
  static float value();
  static uint64_t next();
};

}  // namespace mp
