// A bare Bullet world of static boxes: the floor under the engine's physics, what Bullet does by
// itself with none of the engine around it.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace mp::bench {

struct BulletWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  BulletWorld() = default;
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;
  ~BulletWorld() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  /// A box of no mass, half extents `half`, at `at`, added as Bullet's own world adds any body.
  void addBox(const btVector3& half, const btVector3& at) {
    shapes.push_back(std::make_unique<btBoxShape>(half));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
  }
};

}  // namespace mp::bench
