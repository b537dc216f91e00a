/*
 * Forwards every call to the current ad-network object and keeps no state here. Calls that name no
 * placement use the id of the first entry in the simulation's Orvel kinds, so the order of that
 * list decides the default.
 */
#include "platform/orvel.h"

#include "platform/ad_networks.h"

namespace mp::orvel {

void Orvel::Initialize(const std::string& gameId, bool testMode) { AdNetworks::current().orvelInitialize(gameId, testMode); }
void Orvel::AddListener(Listener* listener) { AdNetworks::current().orvelSetListener(listener); }
void Orvel::RemoveListener(Listener* listener) {
  // Uses find with a null test, where the other calls use current: with no ad-network object there
  // is no listener to forget.
  if (AdNetworks* n = AdNetworks::find()) n->orvelRemoveListener(listener);
}
bool Orvel::IsInitialized() { return AdNetworks::current().orvelInitialised(); }
bool Orvel::IsReady() { return IsReady(AdSimulation::orvel().kinds[0].id); }
bool Orvel::IsReady(const std::string& placement) { return AdNetworks::current().orvelReady(placement); }
void Orvel::Show() { Show(AdSimulation::orvel().kinds[0].id); }
void Orvel::Show(const std::string& placement) { AdNetworks::current().orvelShow(placement); }

void Banner::SetPosition(BannerPosition position) { AdNetworks::current().orvelBannerPosition(position); }
void Banner::Show(const std::string& placement) { AdNetworks::current().orvelBannerShow(placement); }
void Banner::Hide(bool) { AdNetworks::current().orvelBannerHide(); }

}  // namespace mp::orvel
