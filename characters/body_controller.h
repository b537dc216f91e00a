// The joystick steering shared by the man on foot and the horse: the stick's deflection turns the
// body towards a heading taken from a camera and pushes its capsule mover along the body's forward
// direction, and the body's state machine gets the float "Speed". Character_Controller and
// Horse_Controller are the two registered classes; they differ only where `moverCallsAllowed`
// says.
#pragma once

#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/character_mover.h"
#include "platform/component.h"

namespace mp {

class BodyController : public Component {
 public:
  Ref<Animator> animator_;
  Ref<CharacterMover> controller_;
  bool useMainCamera = true;
  Ref<Camera> ExternalCamera;
  float inputMove = 0;
  float inputRotate = 0;
  float smoothMove = 100;
  bool simpMoveBool = true;
  bool moveBool = true;
  bool canRun = false;
  bool flashSpeed = true;

  /// Takes the state machine and the mover of its own object.
  void awake() override;
  /// Chooses the camera whose yaw gives the heading.
  void start() override;
  /// Samples the joystick; the frame step uses the value of the last physics step.
  void fixedUpdate() override;
  /// Turns and moves the body.
  void update() override;

  /// Switches this controller off and brings the body to a stop.
  void stopPlayer();
  /// Switches this controller off and plays the state "dead".
  void dead();

  Camera* mainCamera() const { return mainCamChar.get(); }
  const Vec3& displacement() const { return vec; }

  /// Fraction of the way a body turns towards its wanted heading each frame.
  static constexpr float kTurnShare = 0.2f;

 protected:
  /// Whether the frame step may call the mover at all.
  virtual bool moverCallsAllowed() const = 0;
  /// Registers the fields both classes share, in their declared order.
  template <class T>
  static void registerShared(ClassBuilder<T>& b);

  Ref<Camera> mainCamChar;
  Vec3 vec{0};

 private:
  void turnTowards(float yaw);
  bool ready() const { return animator_ && controller_; }
};

template <class T>
void BodyController::registerShared(ClassBuilder<T>& b) {
  b.field("animator_", &BodyController::animator_)
      .field("controller_", &BodyController::controller_)
      .field("useMainCamera", &BodyController::useMainCamera)
      .field("ExternalCamera", &BodyController::ExternalCamera)
      .field("mainCamChar", &BodyController::mainCamChar)
      .field("inputMove", &BodyController::inputMove)
      .field("inputRotate", &BodyController::inputRotate)
      .field("smoothMove", &BodyController::smoothMove)
      .field("simpMoveBool", &BodyController::simpMoveBool)
      .field("moveBool", &BodyController::moveBool)
      .field("vec", &BodyController::vec)
      .field("canRun", &BodyController::canRun)
      .field("flashSpeed", &BodyController::flashSpeed)
      .op("stopPlayer", &BodyController::stopPlayer)
      .op("dead", &BodyController::dead);
}

}  // namespace mp
