#include "app/window/character_look.h"

#include "app/window/look_pieces.h"
#include "platform/object.h"

#include <functional>
#include <optional>
#include <string>

namespace mp {

namespace {

using namespace look;

const Color kEye{0.06f, 0.05f, 0.05f, 1};
const Color kBoot{0.12f, 0.1f, 0.08f, 1};
const Color kMetal{0.2f, 0.21f, 0.22f, 1};
const Color kBrass{0.72f, 0.6f, 0.3f, 1};
const Color kBlanket{0.28f, 0.33f, 0.2f, 1};

/// Bodies, snouts and barrels lie along z.
const Mat4 kAlongZ = yAlongZ();

/// One content part being restyled: its frame (the part's world transform, moved to the centre of
/// its box) and its box's size; pieces are placed in metres from that centre.
struct Piecer {
  std::vector<CharacterLook::Part>& out;
  Mat4 frame;
  Vec3 s;
  Color c;
  bool shadows;
  int layer;
  bool near;  ///< close enough to the eye for the small details

  void add(int mesh, const Vec3& at, const Vec3& size, const Color& col, const Mat4& turn = Mat4(1)) {
    out.push_back({mesh, frame * glm::translate(Mat4(1), at) * turn * glm::scale(Mat4(1), size), col, shadows, layer});
  }
  /// A small detail (an eye, a strap, a knee): drawn only near the eye, and casting no shadow.
  void detail(int mesh, const Vec3& at, const Vec3& size, const Color& col, const Mat4& turn = Mat4(1)) {
    if (!near) return;
    out.push_back({mesh, frame * glm::translate(Mat4(1), at) * turn * glm::scale(Mat4(1), size), col, false, layer});
  }
  /// A mesh whose axis runs along z: `size` is (width, height, length).
  void alongZ(int mesh, const Vec3& at, const Vec3& size, const Color& col) {
    add(mesh, at, {size.x, size.z, size.y}, col, kAlongZ);
  }
};

/// What the look knows of the whole character while it styles one part.
struct Context {
  CharacterLook::Kind kind;
  Color skin;
  bool rider = false;  ///< a part of the horse's rider
};

void personTorso(Piecer& p) {
  const Vec3 s = p.s;
  p.add(kBox, {0, -s.y * 0.03f, 0}, {s.x * 0.84f, s.y * 0.94f, s.z}, p.c);
  for (float side : {-1.0f, 1.0f}) {
    // Round shoulders, chest pockets and the webbing straps over them.
    p.add(kSphere, {side * s.x * 0.38f, s.y * 0.32f, 0}, {s.x * 0.34f, s.y * 0.36f, s.z * 1.02f}, p.c);
    p.detail(kBox, {side * s.x * 0.19f, s.y * 0.12f, s.z * 0.5f}, {s.x * 0.2f, s.y * 0.2f, 0.03f}, shade(p.c, 0.82f));
    p.detail(kBox, {side * s.x * 0.27f, 0, s.z * 0.52f}, {0.045f, s.y * 0.95f, 0.02f}, shade(p.c, 0.6f));
  }
  p.detail(kCylinder, {0, s.y * 0.5f, 0}, {s.x * 0.38f, s.y * 0.1f, s.z * 0.85f}, shade(p.c, 0.85f));
}

void personHead(Piecer& p) {
  const Vec3 s = p.s;
  p.add(kSphere, {0, 0, 0}, s, p.c);
  for (float side : {-1.0f, 1.0f}) {
    p.detail(kSphere, {side * s.x * 0.17f, s.y * 0.06f, s.z * 0.44f}, Vec3(s.x * 0.14f), kEye);
    p.detail(kSphere, {side * s.x * 0.48f, 0, 0}, {s.x * 0.16f, s.y * 0.3f, s.z * 0.22f}, shade(p.c, 0.92f));
  }
  p.detail(kBox, {0, -s.y * 0.08f, s.z * 0.5f}, {s.x * 0.16f, s.y * 0.22f, s.z * 0.16f}, shade(p.c, 0.93f));
  p.detail(kBox, {0, -s.y * 0.27f, s.z * 0.43f}, {s.x * 0.3f, s.y * 0.04f, s.z * 0.05f}, shade(p.c, 0.6f));
}

/// An arm or a leg whose box hangs from its top: upper part, joint, lower part.
void limb(Piecer& p, float upper, float lower) {
  const Vec3 s = p.s;
  p.detail(kSphere, {0, s.y * 0.47f, 0}, {s.x * upper, s.x * upper, s.z * upper}, p.c);
  p.add(kCylinder, {0, s.y * 0.24f, 0}, {s.x * upper, s.y * 0.48f, s.z * upper}, p.c);
  p.detail(kSphere, {0, 0, 0}, {s.x * (upper + lower) / 2, s.x * (upper + lower) / 2, s.z * (upper + lower) / 2}, p.c);
  p.add(kCylinder, {0, -s.y * 0.24f, 0}, {s.x * lower, s.y * 0.48f, s.z * lower}, p.c);
}

void style(const GameObject& part, const Context& ctx, Piecer& p) {
  const std::string& n = part.name();
  const Transform* parent = part.transform().parent();
  const std::string& above = parent ? parent->gameObject().name() : n;
  const Vec3 s = p.s;
  using K = CharacterLook::Kind;
  bool person = ctx.kind == K::Person || ctx.rider;
  bool leg = n.rfind("Leg", 0) == 0;

  if (person) {
    if (n == "Torso") return personTorso(p);
    if (n == "Head") return personHead(p);
    if (n == "Belt") {
      p.add(kBox, {0, 0, 0}, s, p.c);
      p.detail(kBox, {0, 0, s.z * 0.5f}, {s.x * 0.16f, s.y * 0.9f, 0.03f}, kBrass);
      return;
    }
    if (n == "Helmet") {
      // The steel dome, a band round it and its brim.
      p.add(kSphere, {0, 0, 0}, s, p.c);
      p.detail(kCylinder, {0, -s.y * 0.18f, 0}, {s.x * 1.03f, s.y * 0.2f, s.z * 1.03f}, shade(p.c, 0.75f));
      p.add(kCylinder, {0, -s.y * 0.3f, 0}, {s.x * 1.16f, 0.025f, s.z * 1.16f}, shade(p.c, 0.88f));
      return;
    }
    if (n == "Hat") {
      // A bush hat: a wide brim, a low crown with a dent on top, a band.
      p.add(kCylinder, {0, -s.y * 0.3f, 0}, {s.x * 1.35f, s.y * 0.25f, s.z * 1.35f}, p.c);
      p.add(kCylinder, {0, s.y * 0.4f, 0}, {s.x * 0.72f, s.y * 1.4f, s.z * 0.72f}, p.c);
      p.detail(kBox, {0, s.y * 1.1f, 0}, {s.x * 0.1f, s.y * 0.1f, s.z * 0.5f}, shade(p.c, 0.7f));
      p.detail(kCylinder, {0, 0, 0}, {s.x * 0.74f, s.y * 0.4f, s.z * 0.74f}, shade(p.c, 0.45f));
      return;
    }
    if (n.rfind("Arm", 0) == 0) {
      limb(p, 1.05f, 0.9f);
      p.add(kSphere, {0, -s.y * 0.5f, 0}, {s.x * 0.8f, s.x * 0.95f, s.z * 0.85f}, ctx.skin);
      return;
    }
    if (leg) {
      limb(p, 1.08f, 0.9f);
      // A rider's legs have no feet of their own: boots in the stirrups.
      if (!part.transform().find("Foot"))
        p.add(kBox, {0, -s.y * 0.45f, s.z * 0.25f}, {s.x * 1.05f, s.y * 0.12f, s.z * 1.7f}, kBoot);
      return;
    }
    if (n == "Foot") {
      p.add(kBox, {0, 0, -s.z * 0.12f}, {s.x, s.y, s.z * 0.76f}, p.c);
      p.add(kSphere, {0, -s.y * 0.05f, s.z * 0.26f}, {s.x, s.y * 1.1f, s.z * 0.5f}, p.c);
      p.detail(kBox, {0, -s.y * 0.42f, 0}, {s.x * 1.05f, s.y * 0.18f, s.z * 1.02f}, shade(p.c, 0.6f));
      return;
    }
    if (n == "Rifle") {
      // Wooden stock and handguard, the steel action, magazine and barrel.
      p.add(kBox, {0, -s.y * 0.2f, -s.z * 0.36f}, {s.x, s.y * 1.7f, s.z * 0.28f}, p.c);
      p.add(kBox, {0, 0, -s.z * 0.08f}, {s.x * 0.9f, s.y, s.z * 0.3f}, kMetal);
      p.detail(kBox, {0, -s.y * 0.8f, -s.z * 0.02f}, {s.x * 0.7f, s.y, s.z * 0.07f}, kMetal);
      p.add(kBox, {0, -s.y * 0.05f, s.z * 0.16f}, {s.x * 1.05f, s.y * 0.9f, s.z * 0.2f}, p.c);
      p.alongZ(kCylinder, {0, s.y * 0.15f, s.z * 0.34f}, {s.x * 0.45f, s.x * 0.45f, s.z * 0.38f}, kMetal);
      return;
    }
    if (ctx.kind == K::Person) return;  // anything else keeps its plain box
  }

  if (ctx.kind == K::Horse) {
    if (n == "Barrel") {
      p.alongZ(kCapsule, {0, 0, 0}, {s.x, s.y, s.z}, p.c);
      p.add(kSphere, {0, s.y * 0.04f, s.z * 0.34f}, {s.x * 1.04f, s.y * 1.04f, s.z * 0.42f}, p.c);
      p.add(kSphere, {0, s.y * 0.08f, -s.z * 0.34f}, {s.x * 1.08f, s.y * 1.02f, s.z * 0.44f}, p.c);
      return;
    }
    if (n == "Neck") {
      p.add(kCapsule, {0, 0, 0}, {s.x, s.y * 1.15f, s.z * 1.1f}, p.c);
      return;
    }
    if (n == "Head") {
      p.alongZ(kCapsule, {0, s.y * 0.08f, -s.z * 0.12f}, {s.x, s.y, s.z * 0.8f}, p.c);
      p.add(kSphere, {0, -s.y * 0.06f, s.z * 0.32f}, {s.x * 0.86f, s.y * 0.82f, s.z * 0.36f}, shade(p.c, 0.78f));
      for (float side : {-1.0f, 1.0f}) {
        p.detail(kSphere, {side * s.x * 0.47f, s.y * 0.22f, -s.z * 0.14f}, Vec3(s.x * 0.2f), kEye);
        p.detail(kSphere, {side * s.x * 0.18f, -s.y * 0.02f, s.z * 0.49f}, Vec3(s.x * 0.12f), kEye);
        p.add(kBox, {side * s.x * 0.28f, s.y * 0.62f, -s.z * 0.36f}, {s.x * 0.18f, s.y * 0.5f, s.z * 0.07f}, p.c,
              glm::rotate(Mat4(1), side * 0.25f, Vec3(0, 0, 1)));
      }
      return;
    }
    if (n == "Mane") {
      p.add(kCapsule, {0, 0, 0}, s, p.c);
      return;
    }
    if (n == "Tail") {
      p.add(kCapsule, {0, 0, 0}, {s.x * 1.3f, s.y, s.z * 1.3f}, p.c);
      p.add(kSphere, {0, -s.y * 0.42f, 0}, {s.x * 2, s.y * 0.35f, s.z * 2}, p.c);
      return;
    }
    if (n == "Saddle") {
      // Blanket, seat with pommel and cantle, and a stirrup hanging on each side.
      p.add(kBox, {0, -s.y * 0.35f, 0}, {s.x * 1.06f, s.y * 0.4f, s.z * 1.25f}, kBlanket);
      p.add(kBox, {0, 0.1f * s.y, 0}, {s.x * 0.7f, s.y, s.z}, p.c);
      p.detail(kCylinder, {0, s.y * 0.8f, s.z * 0.42f}, {0.1f, s.y * 1.4f, 0.1f}, p.c);
      p.detail(kBox, {0, s.y * 0.6f, -s.z * 0.45f}, {s.x * 0.6f, s.y * 1.1f, 0.08f}, p.c);
      for (float side : {-1.0f, 1.0f}) {
        p.detail(kBox, {side * s.x * 0.5f, -s.y * 2.6f, 0}, {0.03f, s.y * 4.6f, 0.04f}, kBoot);
        p.detail(kBox, {side * s.x * 0.52f, -s.y * 4.9f, 0}, {0.05f, 0.04f, 0.14f}, kMetal);
      }
      return;
    }
    if (leg) {
      // The muscle where it meets the body, the knee or hock, the slim cannon and the fetlock.
      p.add(kCapsule, {0, s.y * 0.36f, 0}, {s.x * 1.7f, s.y * 0.42f, s.z * 1.9f}, p.c);
      limb(p, 1.3f, 0.8f);
      p.detail(kSphere, {0, -s.y * 0.46f, 0}, Vec3(s.x * 1.0f), p.c);
      return;
    }
    if (n == "Foot") {
      p.add(kCylinder, {0, 0, -s.z * 0.05f}, {s.x * 0.95f, s.y * 1.3f, s.z * 0.85f}, p.c);
      return;
    }
    return;
  }

  if (ctx.kind == K::Dog) {
    if (n == "Body") return p.alongZ(kCapsule, {0, 0, 0}, s, p.c);
    if (n == "Chest") return p.add(kSphere, {0, 0, 0}, {s.x, s.y, s.z * 1.3f}, p.c);
    if (n == "Head") {
      p.add(kSphere, {0, 0, 0}, {s.x * 1.05f, s.y, s.z * 1.05f}, p.c);
      for (float side : {-1.0f, 1.0f}) p.detail(kSphere, {side * s.x * 0.24f, s.y * 0.14f, s.z * 0.42f}, Vec3(s.x * 0.16f), kEye);
      return;
    }
    if (n == "Snout") {
      p.alongZ(kCapsule, {0, 0, 0}, {s.x, s.y, s.z * 1.1f}, p.c);
      p.detail(kSphere, {0, s.y * 0.22f, s.z * 0.52f}, {s.x * 0.5f, s.y * 0.42f, s.z * 0.3f}, kEye);
      return;
    }
    if (n.rfind("Ear", 0) == 0) return p.add(kSphere, {0, 0, 0}, {s.x * 1.3f, s.y, s.z * 1.5f}, p.c);
    if (n == "Tail") return p.alongZ(kCapsule, {0, 0, 0}, {s.x * 1.2f, s.y * 1.2f, s.z}, p.c);
    if (leg) return limb(p, 1.15f, 0.85f);
    if (n == "Foot" && above.rfind("Leg", 0) == 0) return p.add(kSphere, {0, 0, s.z * 0.08f}, {s.x * 1.15f, s.y * 1.4f, s.z * 0.95f}, p.c);
  }
}

/// The parts the look draws for a kind: everything else keeps its plain box.
bool styled(const std::string& n, CharacterLook::Kind kind, bool rider) {
  static const std::vector<std::string> person = {"Torso", "Head", "Belt", "Helmet", "Hat", "ArmL", "ArmR", "LegL", "LegR", "Foot", "Rifle"};
  static const std::vector<std::string> horse = {"Barrel", "Neck", "Head", "Mane", "Tail", "Saddle", "LegFL", "LegFR", "LegBL", "LegBR", "Foot"};
  static const std::vector<std::string> dog = {"Body", "Chest", "Head", "Snout", "EarL", "EarR", "Tail", "LegFL", "LegFR", "LegBL", "LegBR", "Foot"};
  const auto& list = kind == CharacterLook::Kind::Person || rider ? person : kind == CharacterLook::Kind::Horse ? horse : dog;
  for (const std::string& k : list)
    if (n == k) return true;
  return false;
}

const Transform* model(const GameObject& root) {
  for (const Transform* t : root.transform().children())
    if (t->gameObject().name() == "Model") return t;
  return nullptr;
}

std::optional<CharacterLook::Kind> kindOf(const GameObject& root) {
  const Transform* m = model(root);
  if (!m) return std::nullopt;
  if (m->find("Barrel")) return CharacterLook::Kind::Horse;
  if (m->find("Snout")) return CharacterLook::Kind::Dog;
  if (m->find("Torso")) return CharacterLook::Kind::Person;
  return std::nullopt;
}

}  // namespace

bool CharacterLook::isCharacter(const GameObject& root) { return kindOf(root).has_value(); }

void CharacterLook::build(const GameObject& root, const Vec3& eye, std::vector<Part>& out,
                          std::vector<const GameObject*>& replaced) {
  auto kind = kindOf(root);
  if (!kind) return;
  const Transform* m = model(root);
  Context ctx{*kind, Color{0.87f, 0.68f, 0.52f, 1}};
  bool near = math::distance(eye, root.transform().position()) < kDetailDistance;
  // The skin of the hands is the face's.
  const Transform* face = *kind == Kind::Horse ? m->find("Rider/Head") : *kind == Kind::Person ? m->find("Head") : nullptr;
  if (face)
    if (const Renderer* r = face->gameObject().getComponent<Renderer>()) ctx.skin = r->color();
  std::function<void(const Transform&, bool)> walk = [&](const Transform& t, bool rider) {
    const GameObject& g = t.gameObject();
    if (!g.activeInHierarchy()) return;
    const Renderer* r = g.getComponent<Renderer>();
    if (r && r->enabled() && styled(g.name(), ctx.kind, rider) && r->shape != Renderer::Shape::Sprite) {
      Context here = ctx;
      here.rider = rider;
      Piecer p{out, t.localToWorld() * glm::translate(Mat4(1), r->offset), r->size, r->color(), r->castShadows, g.layer(), near};
      size_t before = out.size();
      style(g, here, p);
      if (out.size() > before) replaced.push_back(&g);
    }
    for (const Transform* c : t.children()) walk(*c, rider || c->gameObject().name() == "Rider");
  };
  walk(*m, false);
}

}  // namespace mp
