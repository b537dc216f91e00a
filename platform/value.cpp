/*
 * Builds tagged values and turns them into text. Each factory starts from a default value, sets
 * the kind and fills only the members that belong to it, so the rest keep their defaults. The kind
 * alone tells which member counts, which is why toString branches on it first. Lists and records
 * hold whole values, so printing them recurses.
 */
#include "platform/value.h"

#include "platform/audio.h"
#include "platform/component.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/texture.h"

namespace mp {

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.b_ = b;
  return v;
}
Value Value::integer(int64_t i) {
  Value v;
  v.kind_ = Kind::Int;
  v.i_ = i;
  return v;
}
Value Value::number(double f) {
  Value v;
  v.kind_ = Kind::Float;
  v.f_ = f;
  return v;
}
Value Value::text(std::string s) {
  Value v;
  v.kind_ = Kind::Text;
  v.s_ = std::move(s);
  return v;
}
Value Value::vector(const Vec3& x) {
  Value v;
  v.kind_ = Kind::Vector;
  v.v_ = x;
  return v;
}
Value Value::color(const Color& c) {
  Value v;
  v.kind_ = Kind::Color;
  v.c_ = c;
  return v;
}
Value Value::ref(Handle h) {
  Value v;
  v.kind_ = Kind::Ref;
  v.ref_ = h;
  return v;
}
// Keeps the bare pointer and takes no ownership: the clip has to outlive the value.
Value Value::clip(const AudioClip* c) {
  Value v;
  v.kind_ = Kind::Clip;
  v.clip_ = c;
  return v;
}
Value Value::texture(Texture* t) {
  Value v;
  v.kind_ = Kind::Texture;
  v.texture_ = t;
  return v;
}
// Shares i_ with integers, so asInt and asNumber read an enumeration without a special case; the
// descriptor serves to find the name.
Value Value::enumeration(const EnumDesc* type, int64_t i) {
  Value v;
  v.kind_ = Kind::Enum;
  v.enum_ = type;
  v.i_ = i;
  return v;
}
Value Value::list(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::List;
  v.list_ = std::move(items);
  return v;
}
Value Value::record(std::vector<std::pair<std::string, Value>> fields) {
  Value v;
  v.kind_ = Kind::Record;
  v.record_ = std::move(fields);
  return v;
}

// Scans in stored order, so of two equal names the first wins. A value that is not a record has no
// fields and gives nullptr. The pointer leads into this value and dangles once its fields change
// or it is destroyed.
const Value* Value::field(const std::string& name) const {
  for (auto& [n, v] : record_)
    if (n == name) return &v;
  return nullptr;
}

namespace {
// Looks the handle up on every call, so a destroyed object prints "null". A component prints its
// object's path, so two components of one object read the same.
std::string entityPath(Handle h) {
  Entity* e = HandleTable::lookup(h);
  if (!e) return "null";
  if (auto* o = dynamic_cast<GameObject*>(e)) return o->path();
  if (auto* c = dynamic_cast<Component*>(e)) return c->gameObject().path();
  return "null";
}
}  // namespace

std::string Value::toString() const {
  switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Bool: return boolText(b_);
    case Kind::Int: return std::to_string(i_);
    case Kind::Float: return math::formatFloat(f_);
    case Kind::Text: return s_;
    case Kind::Vector:
      return math::formatFloat(v_.x) + " " + math::formatFloat(v_.y) + " " + math::formatFloat(v_.z);
    case Kind::Color:
      return math::formatFloat(c_.r) + " " + math::formatFloat(c_.g) + " " + math::formatFloat(c_.b) + " " +
             math::formatFloat(c_.a);
    case Kind::Ref: return entityPath(ref_);
    case Kind::Clip: return clip_ ? clip_->name() : "null";
    case Kind::Texture: return texture_ ? texture_->name() : "null";
    case Kind::Enum: return enum_ ? enum_->nameOf(i_) : std::to_string(i_);
    case Kind::List: {
      std::string s = "[";
      // The separator precedes every item but the first: integers 1 and 2 give "[1, 2]", an empty
      // list "[]". Texts are not quoted.
      for (size_t i = 0; i < list_.size(); ++i) s += (i ? ", " : "") + list_[i].toString();
      return s + "]";
    }
    case Kind::Record: {
      std::string s = "{";
      for (size_t i = 0; i < record_.size(); ++i)
        s += (i ? ", " : "") + record_[i].first + ": " + record_[i].second.toString();
      return s + "}";
    }
  }
  return "";
}

const char* Value::kindName(Kind k) {
  switch (k) {
    case Kind::Null: return "null";
    case Kind::Bool: return "boolean";
    case Kind::Int:
    case Kind::Float: return "number";
    case Kind::Text: return "text";
    case Kind::Vector: return "vector";
    case Kind::Color: return "colour";
    case Kind::Ref: return "reference";
    case Kind::Clip: return "clip";
    case Kind::Texture: return "texture";
    case Kind::Enum: return "enumeration";
    case Kind::List: return "list";
    case Kind::Record: return "record";
  }
  return "value";
}

}  // namespace mp
