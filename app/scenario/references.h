// The reference language: object paths, `@Type`, `REF@Type`, fields and their parts, array
// elements, `#Tag`, `Type::field` statics and `$NAME`, resolved against the loaded scenes.
#pragma once

#include "app/scenario/run.h"
#include "platform/object.h"
#include "platform/reflect.h"

#include <functional>
#include <string>

namespace mp::scenario {

/// A field value that can be read and, unless read-only, written.
struct Place {
  std::function<Value()> get;
  std::function<std::string(const Value&)> set;
  const TypeDesc* desc = nullptr;  ///< null for kept values
  void* address = nullptr;         ///< when the value lives at a known address
  std::string what;                ///< how it was written, for messages
  /// The component field whose sign rule (a mass above 0, a size not negative) a write keeps; an
  /// element of it keeps the same rule.
  const FieldInfo* signedField = nullptr;
  /// Run after each write, by this place and by the parts of it written in place: tells the
  /// component that holds the field (Component::fieldsChanged()).
  std::function<void()> written;
};

/// What a reference resolves to.
struct Target {
  enum class Kind { Nothing, Object, Component, Value } kind = Kind::Nothing;
  GameObject* object = nullptr;
  Component* component = nullptr;
  Place place;
};

/// Resolves a reference; one that leads to nothing raises a `nothing` error.
Target resolve(Run& run, const Token& token);
/// A field holding a reference, followed to what it refers to; anything else as it is.
Target deref(const Target& t, const std::string& what);
/// The object of an object or component target (a field holding one is followed).
GameObject* entityObject(const Target& t, const std::string& what);
GameObject& objectOf(Run& run, const Token& token);
/// The value a target stands for: a reference to its object or component, or the field's value.
Value valueOf(const Target& t);
const TypeInfo& typeNamed(std::string_view name);

/// Whether a plain word is written as a reference (`@`, `#`, `$`, `/`, `::`), not as a text.
bool isPathLike(const Token& t);
/// Whether a plain word is `$NAME`.
bool isKeptName(const Token& t);

/// The `T` that REF names, or the first `T` on REF's object.
template <class T>
T& componentOn(Run& run, const Token& token, const char* typeName) {
  Target t = deref(resolve(run, token), token.text);
  if (t.kind == Target::Kind::Component)
    if (auto* c = dynamic_cast<T*>(t.component)) return *c;
  GameObject* g = entityObject(t, token.text);
  T* c = g->getComponent<T>();
  if (!c) fail(q(g->path()) + " has no " + typeName);
  return *c;
}

}  // namespace mp::scenario
