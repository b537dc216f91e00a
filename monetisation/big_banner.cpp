/*
 * Each handler makes one stateless call to Ads, which is left to settle how the two banners
 * replace each other.
 */
#include "monetisation/big_banner.h"

#include "monetisation/ads.h"

namespace mp {

void BigBanner::onEnable() { Ads::ShowMediumBanner(AdSize::MediumRectangle, AdPosition::TopLeft); }
void BigBanner::onDisable() { Ads::ShowSmallBanner(AdSize::Banner, AdPosition::Top); }

void BigBanner::registerType() { ClassBuilder<BigBanner>("BigBanner"); }

}  // namespace mp
