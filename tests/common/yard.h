// Hand-built pieces of a driving yard: the ground slab and the jeep-sized car that the vehicle
// tests drive and the physics benchmarks time (bench/ includes this too, so both see one car).
#pragma once

#include "platform/car_controller.h"
#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/rigid_body.h"

#include <string>

namespace mp::test {

/// A static box `side` units square and 1 deep, its top face at y 0.
inline GameObject* addGround(Engine& engine, float side) {
  GameObject* ground = engine.createObject("Ground");
  ground->transform().setPosition({0, -0.5f, 0});
  ground->addComponent<BoxCollider>()->size = {side, 1, side};
  return ground;
}

/// A 1500 kg jeep body (1.8 x 1 x 4, riding 0.9 up) with a car controller, facing +z.
inline GameObject* addJeep(Engine& engine, const std::string& name, Vec3 at) {
  GameObject* j = engine.createObject(name);
  j->transform().setPosition(at);
  auto* body = j->addComponent<BoxCollider>();
  body->size = {1.8f, 1.0f, 4.0f};
  body->center = {0, 0.9f, 0};
  auto* rb = j->addComponent<RigidBody>();
  rb->setMass(1500);
  rb->centerOfMass = {0, 0.3f, 0};
  j->addComponent<CarController>();
  return j;
}

}  // namespace mp::test
