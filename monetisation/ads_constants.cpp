#include "monetisation/ads_constants.h"

#include "platform/component.h"

namespace mp {

int32_t AdsConstants::firstiAdCounter = 0;
int32_t AdsConstants::secondiAdCounter = 0;
int32_t AdsConstants::firstrAdCounter = 0;
int32_t AdsConstants::secondrAdCounter = 0;

namespace {
// A static class has no component; it is registered as one so that scenarios can read the
// counters and a fresh run starts them at 0.
class AdsConstantsType : public Component {};
}  // namespace

void AdsConstants::registerType() {
  ClassBuilder<AdsConstantsType> b("AdsConstants");
  const_cast<TypeInfo&>(b.info()).factory = nullptr;
  b.staticField("firstiAdCounter", &AdsConstants::firstiAdCounter)
      .staticField("secondiAdCounter", &AdsConstants::secondiAdCounter)
      .staticField("firstrAdCounter", &AdsConstants::firstrAdCounter)
      .staticField("secondrAdCounter", &AdsConstants::secondrAdCounter);
}

}  // namespace mp
