#include "vehicle/level_links.h"

#include "hud/cam_follow.h"
#include "hud/smooth_follow_arrow.h"
#include "hud/typing.h"
#include "platform/component.h"

namespace mp::links {

namespace {

/// The component of the registered class `type` on `o`, or null (also when the class is absent).
Component* find(GameObject& o, const char* type, bool inParents = false) {
  const TypeInfo* t = Types::find(type);
  if (!t) return nullptr;
  return inParents ? o.getComponentInParent(*t, true) : o.getComponent(*t);
}

bool setRef(Component* c, const char* field, Transform* target) {
  if (!c) return false;
  const FieldInfo* f = c->type().field(field);
  if (!f) return false;
  f->set(c, target ? Value::ref(target->gameObject().handle()) : Value::null());
  return true;
}

}  // namespace

void typeMessage(GameObject& text, const std::string& msg, float startTime) {
  if (auto* typing = text.getComponent<Typing>()) typing->Typer(msg, startTime);
}

void pointArrow(GameObject& mapPlayer, Transform* target) {
  if (auto* arrow = mapPlayer.getComponent<SmoothFollowArrow1>()) arrow->target.reset(target);
}

void followBody(GameObject& camera, Transform* body) {
  auto* follow = camera.getComponentInChildren<CamFollow>(true);
  if (follow && follow->target.get() != body) follow->target.reset(body);
}

bool pointSoldier(GameObject& soldier, Transform* target) {
  return setRef(find(soldier, "EnemyFollow"), "target", target);
}

bool stopRider(GameObject& from) {
  Component* horse = find(from, "Horse_Controller", true);
  if (!horse) return false;
  horse->setEnabled(false);
  Component* rider = find(from, "Character_Controller", true);
  if (!rider) return false;
  rider->setEnabled(false);
  return true;
}

}  // namespace mp::links
