// Reflection: each component class registers once, explicitly, its type name, its editor fields,
// its operations (by name and argument count) and its static fields. That one table serves content
// loading, button bindings, delayed calls by name, the scenario language and the inspector.
#pragma once

#include "platform/value.h"

#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace mp {

class Component;
class GameObject;
class Transform;
class Entity;
struct TypeInfo;
class RecordDesc;
class ListDesc;
class Routine;

/// Starts a routine made by an operation called by name (defined with the engine).
void startRoutineByOperation(Component* owner, const std::string& name, Routine&& routine);

/// Maps references inside a copied template to the copies.
using RefRemap = std::function<Handle(Handle)>;

/// The kind of value a descriptor holds: what code switches on, instead of comparing type names.
enum class TypeKind {
  Bool, Int, Float, Double, Text, Vector, Color, Clip, Texture,
  Any,  ///< a Value of any kind (a button binding's argument)
  ObjectRef, TransformRef, ComponentRef, List, Record, Enum,
};

/// How one kind of field value is read, written and walked. Descriptors live for the process.
class TypeDesc {
 public:
  virtual ~TypeDesc() = default;
  virtual TypeKind kind() const = 0;
  /// A number of either width (float or double).
  bool isReal() const { return kind() == TypeKind::Float || kind() == TypeKind::Double; }
  virtual std::string name() const = 0;
  virtual Value get(const void* p) const = 0;
  /// Writes v; returns an error text (empty when written).
  virtual std::string set(void* p, const Value& v) const = 0;
  virtual const RecordDesc* asRecord() const { return nullptr; }
  virtual const ListDesc* asList() const { return nullptr; }
  virtual const EnumDesc* asEnum() const { return nullptr; }
  /// The entity kind a reference field accepts; nullptr when this is no reference.
  virtual const TypeInfo* refComponentType() const { return nullptr; }
  virtual bool isRef() const { return false; }
  virtual bool isObjectRef() const { return false; }    ///< object or transform reference
  virtual bool isClip() const { return false; }
  virtual bool isTexture() const { return false; }
  /// Copies a value, remapping references (template copies).
  virtual void copy(void* dst, const void* src, const RefRemap& remap) const;
};

class RecordDesc : public TypeDesc {
 public:
  struct Member {
    std::string name;
    const TypeDesc* desc;
    size_t offset;
  };
  explicit RecordDesc(std::string name) : name_(std::move(name)) {}
  TypeKind kind() const override { return TypeKind::Record; }
  std::string name() const override { return name_; }
  Value get(const void* p) const override;
  std::string set(void* p, const Value& v) const override;
  const RecordDesc* asRecord() const override { return this; }
  void copy(void* dst, const void* src, const RefRemap& remap) const override;
  const Member* member(std::string_view n) const;
  const std::vector<Member>& members() const { return members_; }
  void add(Member m) { members_.push_back(std::move(m)); }

 private:
  std::string name_;
  std::vector<Member> members_;
};

class ListDesc : public TypeDesc {
 public:
  explicit ListDesc(const TypeDesc* element) : element_(element) {}
  TypeKind kind() const override { return TypeKind::List; }
  std::string name() const override { return "List<" + element_->name() + ">"; }
  const TypeDesc* element() const { return element_; }
  const ListDesc* asList() const override { return this; }
  virtual size_t size(const void* p) const = 0;
  virtual void* at(void* p, size_t i) const = 0;
  virtual void resize(void* p, size_t n) const = 0;
  Value get(const void* p) const override;
  std::string set(void* p, const Value& v) const override;
  void copy(void* dst, const void* src, const RefRemap& remap) const override;

 private:
  const TypeDesc* element_;
};

class EnumDesc : public TypeDesc {
 public:
  EnumDesc(std::string name, std::vector<std::pair<std::string, int>> values)
      : name_(std::move(name)), values_(std::move(values)) {}
  TypeKind kind() const override { return TypeKind::Enum; }
  std::string name() const override { return name_; }
  const EnumDesc* asEnum() const override { return this; }
  Value get(const void* p) const override;
  std::string set(void* p, const Value& v) const override;
  /// The name of a value, or its number as text when it has none.
  std::string nameOf(int64_t v) const;
  bool lookup(std::string_view n, int& out) const;
  const std::vector<std::pair<std::string, int>>& values() const { return values_; }

 private:
  std::string name_;
  std::vector<std::pair<std::string, int>> values_;
};

namespace detail {
const TypeDesc* boolDesc();
const TypeDesc* intDesc();
const TypeDesc* floatDesc();
const TypeDesc* doubleDesc();
const TypeDesc* textDesc();
const TypeDesc* vectorDesc();
const TypeDesc* colorDesc();
const TypeDesc* clipDesc();
const TypeDesc* textureDesc();
const TypeDesc* anyDesc();  ///< a Value of any kind (a button binding's argument)
/// How a reference field of one C++ type is read and written as a handle: each Ref<T> through its
/// own type, so no Ref<T> is ever read as a Ref of another type.
struct RefAccess {
  Handle (*read)(const void* field);
  void (*write)(void* field, Handle h);
};
template <class T>
RefAccess refAccess() {
  return {[](const void* f) { return static_cast<const Ref<T>*>(f)->handle(); },
          [](void* f, Handle h) { *static_cast<Ref<T>*>(f) = Ref<T>::fromHandle(h); }};
}
const TypeDesc* objectRefDesc();
const TypeDesc* transformRefDesc();
/// A reference to a component of the type registered for `type`, held in a field read and written
/// through `access`.
const TypeDesc* componentRefDesc(std::type_index type, RefAccess access);
const TypeDesc* registeredDesc(std::type_index type);  ///< records and enums
void registerDesc(std::type_index type, const TypeDesc* desc);  ///< takes ownership of desc

template <class E>
class ListOf : public ListDesc {
 public:
  using ListDesc::ListDesc;
  size_t size(const void* p) const override { return static_cast<const std::vector<E>*>(p)->size(); }
  void* at(void* p, size_t i) const override { return &(*static_cast<std::vector<E>*>(p))[i]; }
  void resize(void* p, size_t n) const override { static_cast<std::vector<E>*>(p)->resize(n); }
};
}  // namespace detail

template <class T>
class Ref;
class AudioClip;
class Texture;

template <class T>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {
  using Element = E;
};
template <class T>
struct IsRef : std::false_type {};
template <class E>
struct IsRef<Ref<E>> : std::true_type {
  using Target = E;
};

/// The descriptor of a C++ field type. Records and enumerations must have been registered first.
template <class T>
const TypeDesc* descFor() {
  if constexpr (std::is_same_v<T, bool>) return detail::boolDesc();
  else if constexpr (std::is_same_v<T, int32_t>) return detail::intDesc();
  else if constexpr (std::is_same_v<T, float>) return detail::floatDesc();
  else if constexpr (std::is_same_v<T, double>) return detail::doubleDesc();
  else if constexpr (std::is_same_v<T, std::string>) return detail::textDesc();
  else if constexpr (std::is_same_v<T, Vec3>) return detail::vectorDesc();
  else if constexpr (std::is_same_v<T, Color>) return detail::colorDesc();
  else if constexpr (std::is_same_v<T, const AudioClip*>) return detail::clipDesc();
  else if constexpr (std::is_same_v<T, Texture*>) return detail::textureDesc();
  else if constexpr (std::is_same_v<T, Value>) return detail::anyDesc();
  else if constexpr (IsRef<T>::value) {
    using Target = typename IsRef<T>::Target;
    if constexpr (std::is_same_v<Target, GameObject>) return detail::objectRefDesc();
    else if constexpr (std::is_same_v<Target, Transform>) return detail::transformRefDesc();
    else return detail::componentRefDesc(std::type_index(typeid(Target)), detail::refAccess<Target>());
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Element;
    static const detail::ListOf<E> list(descFor<E>());
    return &list;
  } else {
    const TypeDesc* d = detail::registeredDesc(std::type_index(typeid(T)));
    assert(d && "record or enumeration used before it was registered");
    return d;
  }
}

/// Which numbers a field takes: a mass, a size, a radius or a time limit has a sign to keep (for a
/// vector or a list, every part or element).
enum class Sign { Any, NotNegative, Positive };

/// A field of a component: a member (addressable, so scenarios can walk into records and lists),
/// or a property with a getter and a setter (the runtime's own components).
struct FieldInfo {
  std::string name;
  const TypeDesc* desc = nullptr;
  std::function<void*(Component*)> address;  ///< null for properties
  std::function<Value(const Component*)> getter;
  std::function<std::string(Component*, const Value&)> setter;
  bool copied = true;  ///< copied with template copies
  Sign sign = Sign::Any;  ///< content and scenarios that set a number of the wrong sign are refused

  Value get(const Component* c) const;
  /// Writes v, after the sign check, and tells the component (Component::fieldsChanged()); returns
  /// an error text (empty when written).
  std::string set(Component* c, const Value& v) const;
  /// Why v breaks the field's sign rule, or "" (a writer that goes through the address checks it).
  std::string signFault(const Value& v) const;
};

/// An operation callable by name: from buttons, delayed calls, animation events and scenarios.
struct OperationInfo {
  std::string name;
  int arity = 0;
  std::vector<const TypeDesc*> params;
  bool routine = false;  ///< returns a Routine: calling it by name starts it as one
  std::function<Value(Component*, std::span<const Value>)> call;
};

struct StaticInfo {
  std::string name;
  const TypeDesc* desc = nullptr;
  void* address = nullptr;
  Value initial;  ///< the program-start value, restored for every fresh run
  Value get() const { return desc->get(address); }
  std::string set(const Value& v) const { return desc->set(address, v); }
  void reset() const;
};

struct StaticOperationInfo {
  std::string name;
  int arity = 0;
  std::function<Value(std::span<const Value>)> call;
};

/// Which lifecycle callbacks a class overrides; the engine puts a component on a per-callback list
/// only when it does, so idle components cost nothing per frame.
enum CallbackBits : uint32_t {
  kHasUpdate = 1u << 0,
  kHasLateUpdate = 1u << 1,
  kHasFixedUpdate = 1u << 2,
  kHasOnGui = 1u << 3,
};

struct TypeInfo {
  std::string name;
  std::type_index cppType = std::type_index(typeid(void));
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> factory;  ///< null for abstract classes
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  std::vector<StaticInfo> statics;
  std::vector<StaticOperationInfo> staticOperations;
  uint32_t callbacks = 0;
  bool singlePerObject = false;

  /// Own or inherited field by name.
  const FieldInfo* field(std::string_view n) const;
  const OperationInfo* operation(std::string_view n, int arity) const;
  /// Any overload of that name.
  bool hasOperation(std::string_view n) const;
  const StaticInfo* staticField(std::string_view n) const;
  const StaticOperationInfo* staticOperation(std::string_view n, int arity) const;
  bool isA(const TypeInfo* other) const;
  /// Every field, inherited ones first.
  std::vector<const FieldInfo*> allFields() const;
};

namespace detail {
template <class T>
Value toValue(const T& v) {
  if constexpr (std::is_void_v<T>) return {};
  else return descFor<T>()->get(&v);
}
template <class T>
std::string fromValue(const Value& v, T& out) {
  return descFor<T>()->set(&out, v);
}
template <class A>
using Bare = std::remove_cvref_t<A>;

template <class C, class R, class... A, size_t... I>
Value invokeMember(C* c, R (C::*fn)(A...), std::span<const Value> args, std::index_sequence<I...>) {
  std::tuple<Bare<A>...> converted;
  (void)args;  // unused by operations without arguments
  (fromValue(args[I], std::get<I>(converted)), ...);
  if constexpr (std::is_void_v<R>) {
    (c->*fn)(std::get<I>(converted)...);
    return {};
  } else {
    return toValue<R>((c->*fn)(std::get<I>(converted)...));
  }
}
template <class R>
inline constexpr bool kIsRoutine = requires { typename R::promise_type; };
}  // namespace detail

/// The registry of every component class. Registration is explicit and done once per process
/// (platform types by the engine, game types by the application).
class Types {
 public:
  static const TypeInfo* find(std::string_view name);
  static const TypeInfo* find(std::type_index t);
  /// The registered class of T, looked up once (classes are never unregistered).
  template <class T>
  static const TypeInfo* of() {
    static const TypeInfo* cached = nullptr;
    if (!cached) cached = find(std::type_index(typeid(T)));
    return cached;
  }
  static const std::vector<std::unique_ptr<TypeInfo>>& all();
  /// Every static field back at its program-start value.
  static void resetStatics();
  static TypeInfo& add(std::unique_ptr<TypeInfo> info);

  /// Registers an enumeration for fields and operations.
  template <class E>
  static const EnumDesc* enumeration(std::string name, std::vector<std::pair<std::string, int>> values) {
    static_assert(sizeof(E) == sizeof(int), "enumerations are 32-bit integers");
    auto* d = new EnumDesc(std::move(name), std::move(values));
    detail::registerDesc(std::type_index(typeid(E)), d);
    return d;
  }

  /// Registers a record (a plain struct set in content).
  template <class R>
  class RecordBuilder {
   public:
    explicit RecordBuilder(RecordDesc* d) : d_(d) {}
    template <class M>
    RecordBuilder& field(std::string name, M R::*member) {
      // The member's offset, measured on a real record (records are plain structs).
      static_assert(std::is_default_constructible_v<R>, "a record is a plain struct");
      const R probe{};
      auto off = static_cast<size_t>(reinterpret_cast<const unsigned char*>(&(probe.*member)) -
                                     reinterpret_cast<const unsigned char*>(&probe));
      d_->add({std::move(name), descFor<M>(), off});
      return *this;
    }

   private:
    RecordDesc* d_;
  };
  template <class R>
  static RecordBuilder<R> record(std::string name) {
    auto* d = new RecordDesc(std::move(name));
    detail::registerDesc(std::type_index(typeid(R)), d);
    return RecordBuilder<R>(d);
  }
};

/// Fluent registration of one component class.
template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(std::string name, const TypeInfo* base = nullptr);

  /// An editor field (public or private member of the class's data model, or of a base of it that
  /// shares its fields with sibling classes).
  template <class M, class C>
    requires std::is_base_of_v<C, T>
  ClassBuilder& field(std::string name, M C::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.desc = descFor<M>();
    f.address = [member](Component* c) -> void* { return &(static_cast<T*>(c)->*member); };
    info_->fields.push_back(std::move(f));
    return *this;
  }
  /// A field read and written through accessors (the setter takes its value or a const reference).
  template <class M, class S>
  ClassBuilder& property(std::string name, M (T::*get)() const, void (T::*set)(S)) {
    using V = detail::Bare<M>;
    static_assert(std::is_same_v<V, detail::Bare<S>>, "getter and setter of one type");
    FieldInfo f;
    f.name = std::move(name);
    f.desc = descFor<V>();
    f.getter = [get](const Component* c) { return detail::toValue<V>((static_cast<const T*>(c)->*get)()); };
    if (set) {
      f.setter = [set](Component* c, const Value& v) {
        V tmp{};
        std::string err = detail::fromValue(v, tmp);
        if (err.empty()) (static_cast<T*>(c)->*set)(tmp);
        return err;
      };
    }
    info_->fields.push_back(std::move(f));
    return *this;
  }
  /// The field registered last takes no negative number / only numbers above 0.
  ClassBuilder& notNegative() {
    info_->fields.back().sign = Sign::NotNegative;
    return *this;
  }
  ClassBuilder& positive() {
    info_->fields.back().sign = Sign::Positive;
    return *this;
  }
  /// A read-only property (not copied, not set by content).
  template <class M>
  ClassBuilder& readOnly(std::string name, M (T::*get)() const) {
    FieldInfo f;
    f.name = std::move(name);
    f.desc = descFor<detail::Bare<M>>();
    f.copied = false;
    f.getter = [get](const Component* c) { return detail::toValue<detail::Bare<M>>((static_cast<const T*>(c)->*get)()); };
    info_->fields.push_back(std::move(f));
    return *this;
  }
  /// An operation by name (of the class or of a base of it); overloads are told apart by their
  /// argument count.
  template <class R, class C, class... A>
    requires std::is_base_of_v<C, T>
  ClassBuilder& op(std::string name, R (C::*fn)(A...)) {
    OperationInfo o;
    o.name = std::move(name);
    o.arity = sizeof...(A);
    o.params = {descFor<detail::Bare<A>>()...};
    o.routine = detail::kIsRoutine<R>;
    if constexpr (detail::kIsRoutine<R>) {
      // Calling a routine by name starts it as a routine of that name, as a delayed call would.
      o.call = [fn, n = o.name](Component* c, std::span<const Value> args) -> Value {
        startRoutineByOperation(c, n, invokeRoutine<C>(static_cast<T*>(c), fn, args, std::index_sequence_for<A...>{}));
        return {};
      };
    } else {
      o.call = [fn](Component* c, std::span<const Value> args) {
        return detail::invokeMember<C>(static_cast<T*>(c), fn, args, std::index_sequence_for<A...>{});
      };
    }
    info_->operations.push_back(std::move(o));
    return *this;
  }
  /// A static field; its value now is its program-start value.
  template <class M>
  ClassBuilder& staticField(std::string name, M* address) {
    StaticInfo s;
    s.name = std::move(name);
    s.desc = descFor<M>();
    s.address = address;
    s.initial = s.desc->get(address);
    info_->statics.push_back(std::move(s));
    return *this;
  }
  template <class R, class... A>
  ClassBuilder& staticOp(std::string name, R (*fn)(A...)) {
    StaticOperationInfo o;
    o.name = std::move(name);
    o.arity = sizeof...(A);
    o.call = [fn](std::span<const Value> args) -> Value {
      return callStatic(fn, args, std::index_sequence_for<A...>{});
    };
    info_->staticOperations.push_back(std::move(o));
    return *this;
  }
  /// Only one component of this class may sit on an object.
  ClassBuilder& single() {
    info_->singlePerObject = true;
    return *this;
  }
  const TypeInfo& info() const { return *info_; }

 private:
  template <class R, class... A, size_t... I>
  static Value callStatic(R (*fn)(A...), std::span<const Value> args, std::index_sequence<I...>) {
    std::tuple<detail::Bare<A>...> converted;
    (void)args;  // unused by operations without arguments
    (detail::fromValue(args[I], std::get<I>(converted)), ...);
    if constexpr (std::is_void_v<R>) {
      fn(std::get<I>(converted)...);
      return {};
    } else {
      return detail::toValue<R>(fn(std::get<I>(converted)...));
    }
  }
  template <class C, class R, class... A, size_t... I>
  static R invokeRoutine(C* c, R (C::*fn)(A...), std::span<const Value> args, std::index_sequence<I...>) {
    std::tuple<detail::Bare<A>...> converted;
    (void)args;  // unused by operations without arguments
    (detail::fromValue(args[I], std::get<I>(converted)), ...);
    return (c->*fn)(std::get<I>(converted)...);
  }
  TypeInfo* info_;
};

}  // namespace mp
