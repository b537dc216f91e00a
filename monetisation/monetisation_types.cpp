/*
 * Enters four enumerations and five classes in the type registry under their text names. The
 * enumerations come ahead of the classes whose operations use them, such as PreferenceManager with
 * RewardType.
 */
#include "monetisation/monetisation_types.h"

#include "monetisation/ad_types.h"
#include "monetisation/ads_constants.h"
#include "monetisation/ads_manager.h"
#include "monetisation/big_banner.h"
#include "monetisation/preference_manager.h"
#include "monetisation/custom_analytics.h"
#include "platform/reflect.h"

namespace mp {

void registerMonetisationTypes() {
  Types::enumeration<AdSize>("AdSize", {{"Banner", 0}, {"MediumRectangle", 1}});
  Types::enumeration<AdPosition>("AdPosition", {{"Top", 0}, {"Bottom", 1}, {"TopLeft", 2}, {"TopRight", 3},
                                                {"BottomLeft", 4}, {"BottomRight", 5}, {"Center", 6}});
  Types::enumeration<AdNetwork>("AdNetwork", {{"Orvel", 0}, {"Admob", 1}});
  // These numbers reach beyond the registry: PreferenceManager saves a RewardType as its bare
  // number, so a stored 2 goes by the name REVIVE here. Renumbering would change the meaning of
  // progress already saved.
  Types::enumeration<RewardType>("RewardType", {{"STORE_COINS", 0},
                                                {"UNLOCK_NEXT_DAY", 1},
                                                {"REVIVE", 2},
                                                {"ADD_LEVEL_TIME", 3},
                                                {"LEVEL_COMPLETE_2XCOINS", 4},
                                                {"CLAIM_NEXT_DAY_DAILYREWARD", 5},
                                                {"UNLOCK_NEXT_LEVEL", 6}});
  AdsConstants::registerType();
  PreferenceManager::registerType();
  AdsManager::registerType();
  BigBanner::registerType();
  CustomAnalytics::registerType();
}

}  // namespace mp
