/*
 * Builds values tagged with a kind and turns them into text. Each factory goes through one
 * template that sets the kind and its member, leaving the others at their defaults, so what a
 * value means depends on reading the member its kind names. Printing switches on that kind and
 * recurses through lists and records.
 */
#include "platform/value.h"

#include "platform/audio.h"
#include "platform/component.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/texture.h"

namespace mp {

// Every factory is a value of one kind with the one member that kind reads set.
template <auto Member, class T>
Value Value::of(Kind k, T&& x) {
  // Reading a value as another kind is defined but gives a default: boolean(true).asInt() is 0,
  // because only the boolean member was set.
  Value v;
  v.kind_ = k;
  v.*Member = std::forward<T>(x);
  return v;
}

Value Value::boolean(bool b) { return of<&Value::b_>(Kind::Bool, b); }
Value Value::integer(int64_t i) { return of<&Value::i_>(Kind::Int, i); }
Value Value::number(double f) { return of<&Value::f_>(Kind::Float, f); }
Value Value::text(std::string s) { return of<&Value::s_>(Kind::Text, std::move(s)); }
Value Value::vector(const Vec3& x) { return of<&Value::v_>(Kind::Vector, x); }
Value Value::color(const Color& c) { return of<&Value::c_>(Kind::Color, c); }
Value Value::ref(Handle h) { return of<&Value::ref_>(Kind::Ref, h); }
// Clips and textures are held as plain pointers that the value doesn't own, so they must outlive
// it.
Value Value::clip(const AudioClip* c) { return of<&Value::clip_>(Kind::Clip, c); }
Value Value::texture(Texture* t) { return of<&Value::texture_>(Kind::Texture, t); }
// The number shares its member with integers, which is why asInt() and asNumber() work on
// enumerations. Without a type it prints as the plain number.
Value Value::enumeration(const EnumDesc* type, int64_t i) {
  Value v = of<&Value::i_>(Kind::Enum, i);
  v.enum_ = type;
  return v;
}
Value Value::list(std::vector<Value> items) { return of<&Value::list_>(Kind::List, std::move(items)); }
Value Value::record(std::vector<std::pair<std::string, Value>> fields) {
  return of<&Value::record_>(Kind::Record, std::move(fields));
}

const Value* Value::field(const std::string& name) const {
  // The first of several fields with the same name wins. The pointer returned leads into this
  // value and is good only while its fields stay unchanged.
  for (auto& [n, v] : record_)
    if (n == name) return &v;
  return nullptr;
}

namespace {
std::string entityPath(Handle h) {
  // The handle is looked up at the time of printing, so a destroyed object gives "null". A
  // component prints its object's path, so two on one object look alike.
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
      // Texts are not quoted, so a list holding the single text "a, b" prints the same as one
      // holding "a" and "b".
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
    // Both number kinds share a name, while enumerations have their own although isNumber()
    // accepts them.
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
