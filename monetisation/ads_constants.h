// The position inside the current cycle of the counting rule, per format. Process-wide, never
// stored, kept across scene loads; only the two priority operations of the ad manager write them.
#pragma once

#include <cstdint>

namespace mp {

class AdsConstants {
 public:
  static int32_t firstiAdCounter;   ///< interstitial requests charged to the first network this cycle
  static int32_t secondiAdCounter;  ///< ... to the second network
  static int32_t firstrAdCounter;   ///< rewarded requests charged to the first network this cycle
  static int32_t secondrAdCounter;  ///< ... to the second network

  static void registerType();
};

}  // namespace mp
