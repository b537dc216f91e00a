/*
 * Stores the reward type as one integer in the progress store; setter and getter cast between
 * enumeration and number without a range check, so renumbering RewardType changes what an already
 * stored value means.
 */
#include "monetisation/preference_manager.h"

#include "platform/component.h"
#include "platform/progress_store.h"

namespace mp {

void PreferenceManager::SetRewardStatus(RewardType reward) { Prefs::setInt("RewardType", static_cast<int32_t>(reward)); }

RewardType PreferenceManager::GetRewardStatus() { return static_cast<RewardType>(Prefs::getInt("RewardType", 0)); }

void PreferenceManager::registerType() {
  ClassBuilder<StaticClass<PreferenceManager>>("PreferenceManager")
      .staticOp("SetRewardStatus", &PreferenceManager::SetRewardStatus)
      .staticOp("GetRewardStatus", &PreferenceManager::GetRewardStatus);
}

}  // namespace mp
