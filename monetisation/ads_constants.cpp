/*
 * Defines the process-wide request counters, which start at zero, and registers them as static
 * fields. The ad manager's counting rule raises them and sets a format's pair back to zero when a
 * new cycle begins.
 */
#include "monetisation/ads_constants.h"

#include "platform/component.h"

namespace mp {

int32_t AdsConstants::firstiAdCounter = 0;
int32_t AdsConstants::secondiAdCounter = 0;
int32_t AdsConstants::firstrAdCounter = 0;
int32_t AdsConstants::secondrAdCounter = 0;

void AdsConstants::registerType() {
  ClassBuilder<StaticClass<AdsConstants>>("AdsConstants")
      .staticField("firstiAdCounter", &AdsConstants::firstiAdCounter)
      .staticField("secondiAdCounter", &AdsConstants::secondiAdCounter)
      .staticField("firstrAdCounter", &AdsConstants::firstrAdCounter)
      .staticField("secondrAdCounter", &AdsConstants::secondrAdCounter);
}

}  // namespace mp
