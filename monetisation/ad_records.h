// The ad manager's configuration, filled in the scene editor: which two networks take turns and
// how many requests each gets per cycle, and the identifiers of both networks.
#pragma once

#include "monetisation/ad_types.h"

#include <cstdint>
#include <string>

namespace mp {

struct AdsPriorityManager {
  int32_t firstAdCount = 0;                     ///< requests per cycle for the first network
  AdNetwork firstAdNetwork = AdNetwork::Admob;  ///< tried first in a cycle
  int32_t secondAdCount = 0;                    ///< requests per cycle for the second network, after the first's
  AdNetwork secondAdNetwork = AdNetwork::Orvel;
};

struct OrvelAdsIDs {
  /// Passed to the network; when true the manager also switches identifiers to test values.
  bool testMode = false;
  std::string gameID;
  std::string InterstitialKey;  ///< only recognised in start notifications (shows use the default placement)
  std::string RewardedAdKey;
  std::string BannerAdKey;
};

struct AdmobAdsIDs {
  std::string InterstitionAdKey;
  std::string RewardedAdKey;
  std::string BannerAdKey;  ///< both the small banner and the medium rectangle
};

}  // namespace mp
