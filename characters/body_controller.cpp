/*
 * Steers a body in two beats: the physics step samples the stick, and the frame step turns the
 * body, moves it and reports its speed to the animator. Both steps do nothing unless awake found
 * an animator and a mover. The camera picked in start supplies the heading; without one, auto-run
 * stands still while stick steering measures from world yaw 0.
 */
#include "characters/body_controller.h"

#include "platform/engine.h"
#include "platform/input.h"

#include <cmath>

namespace mp {

namespace {
/// An axis as the stick reports it; a reading that is no number counts as centred.
float axis(const char* name) {
  float v = Input::getAxis(name);
  return std::isfinite(v) ? v : 0.0f;
}
}  // namespace

void BodyController::awake() {
  animator_ = getComponent<Animator>();
  controller_ = getComponent<CharacterMover>();
}

void BodyController::start() {
  if (ExternalCamera) mainCamChar = ExternalCamera;
  if (useMainCamera) {
    if (Camera* m = Camera::main()) mainCamChar = m;
  }
}

void BodyController::fixedUpdate() {
  if (!ready()) return;
  inputRotate = axis("Horizontal");
  inputMove = axis("Vertical");
}

void BodyController::turnTowards(float yaw) {
  Transform& t = transform();
  t.setRotation(math::slerp(t.rotation(), math::euler(0, yaw, 0), kTurnShare));
}

void BodyController::update() {
  if (!ready()) return;
  Camera* cam = mainCamChar.get();
  float a;
  if (flashSpeed) {
    if (!cam) return;  // auto-run steers by a camera only
    turnTowards(cam->transform().localEulerAngles().y);
    a = 6;
  } else {
    a = std::fabs(inputMove) + std::fabs(inputRotate);
  }
  // Read after the turn: auto-run moves along the new heading, steering along last frame's.
  vec = transform().forward() * a * Time::deltaTime() * (smoothMove / 100);
  if (Input::getKey("LeftShift") || flashSpeed) vec *= 2.5f;
  if (moverCallsAllowed()) {
    CharacterMover* mover = controller_.get();
    if (simpMoveBool) mover->simpleMove(vec);
    if (moveBool) mover->move(vec);
  }
  // Without canRun the value is halved and capped at 0.2: a deflection of 0.3 gives 0.15, and a
  // full 1 gives 0.2. Auto-run's 6 becomes 2.1 with canRun, otherwise 0.2.
  animator_->setFloat("Speed", std::fabs(canRun ? math::clamp(a, 0, 2.1f) : math::clamp(a * 0.5f, 0, 0.2f)));
  if (inputMove + inputRotate == 0 || flashSpeed) {
    simpMoveBool = false;
    return;
  }
  simpMoveBool = true;
  float yaw = cam ? cam->transform().localEulerAngles().y : 0.0f;
  float sign = 1;
  // Pulling back flips the side turn as well, so right stays right: move -1 with rotate 1 gives
  // yaw + 180 - 90 = yaw + 90.
  if (inputMove < 0) {
    yaw += 180;
    sign = -1;
  }
  if (inputRotate != 0) yaw += 90 * inputRotate * sign;
  turnTowards(yaw);
}

void BodyController::stopPlayer() {
  setEnabled(false);
  vec = Vec3(0);
  if (CharacterMover* mover = controller_.get()) {
    if (simpMoveBool) mover->simpleMove(vec);
    if (moveBool) mover->move(vec);
  }
  if (Animator* anim = animator_.get()) anim->setFloat("Speed", 0);
}

void BodyController::dead() {
  setEnabled(false);
  if (Animator* anim = animator_.get()) anim->play("dead");
}

}  // namespace mp
