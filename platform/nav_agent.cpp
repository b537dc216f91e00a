/*
 * Carries an agent's requests to the navigation service, whose crowd does the walking. Enabling
 * registers the agent there; disabling or destroying it takes it out. The destination is kept on
 * the agent itself, so one given before the agent has a place in the crowd is requested once it
 * gets one.
 */
#include "platform/nav_agent.h"

#include "platform/navigation_internal.h"

namespace mp {

bool NavAgent::setDestination(const Vec3& target) {
  destination_ = target;
  hasDestination_ = true;
  Navigation& service = Engine::current().service<Navigation>();
  service.refresh();  // a level switched on since the last bake is walked round, not through
  auto& nav = service.impl();
  // Already as close as it should get: no walking off and back for a request repeated each frame.
  if (glm::length(target - transform().position()) <= stoppingDistance && stoppingDistance > 0) {
    // Without this the crowd would go on steering towards the target of an earlier request.
    if (moving_ && nav.crowd && slot_ >= 0) nav.dropTarget(slot_);
    moving_ = false;
    return true;
  }
  moving_ = true;
  if (slot_ < 0) return true;  // sent on its way once it is placed on a mesh
  return nav.requestTarget(*this);
}

float NavAgent::remainingDistance() const {
  const Navigation* nav = Engine::current().findService<Navigation>();
  if (!nav) return hasDestination_ ? glm::length(destination_ - transform().position()) : 0;
  return const_cast<Navigation*>(nav)->impl().remaining(*this);
}

void NavAgent::stop() {
  moving_ = false;
  Navigation::Impl& nav = Engine::current().service<Navigation>().impl();
  if (nav.crowd && slot_ >= 0) nav.dropTarget(slot_);
}

Vec3 NavAgent::velocity() const {
  const Navigation* nav = Engine::current().findService<Navigation>();
  // A slot of 0 or more also means that there is a crowd: clearing the service sets its agents'
  // slots to -1 before it frees the crowd.
  if (!nav || slot_ < 0) return Vec3(0);
  const dtCrowdAgent* ag = const_cast<Navigation*>(nav)->impl().crowd->getAgent(slot_);
  return Vec3(ag->vel[0], ag->vel[1], ag->vel[2]);
}

void NavAgent::onEnable() { Engine::current().service<Navigation>().impl().add(*this); }

void NavAgent::onDisable() {
  if (auto* n = Engine::current().findService<Navigation>()) n->impl().remove(*this);
}

// Removing an agent twice does no harm, as after onDisable(): its slot is already -1 and its
// handle is no longer in the list.
void NavAgent::onDestroy() {
  if (auto* n = Engine::current().findService<Navigation>()) n->impl().remove(*this);
}

void NavAgent::registerType() {
  ClassBuilder<NavAgent>("NavAgent")
      .single()
      .field("speed", &NavAgent::speed).notNegative()
      .field("acceleration", &NavAgent::acceleration)
      .field("angularSpeed", &NavAgent::angularSpeed)
      .field("radius", &NavAgent::radius).positive()
      .field("height", &NavAgent::height).notNegative()
      .field("stoppingDistance", &NavAgent::stoppingDistance).notNegative()
      .readOnly("destination", &NavAgent::destination)
      .readOnly("remainingDistance", &NavAgent::remainingDistance)
      .readOnly("hasPath", &NavAgent::hasPath)
      .readOnly("velocity", &NavAgent::velocity)
      .op("SetDestination", &NavAgent::setDestinationOp)
      .op("Stop", &NavAgent::stop);
}

}  // namespace mp
