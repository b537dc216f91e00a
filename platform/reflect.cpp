/*
 * Turns typed C++ memory into Value objects and back, and keeps the table of registered component
 * classes. A FieldInfo finds the address or accessor on a component, then its descriptor reads or
 * checks and writes the memory there; record and list descriptors recurse into the descriptors of
 * their parts. Failures travel back up as text, an empty text meaning success. Descriptors and
 * class entries sit in function-local statics and are handed out as plain pointers. Records and
 * enumerations must be registered before a field type that uses them is described, while component
 * classes may be referred to earlier, because their lookup waits until use.
 */
#include "platform/reflect.h"

#include "platform/audio.h"
#include "platform/component.h"

#include <cmath>
#include <limits>

namespace mp {

// The general copy is a read followed by a write, so a reference passes through set() and its
// checks again after remapping. The entity behind the remapped handle must therefore already
// exist, or RefDesc::set() stores an empty handle. An empty remap function leaves references as
// they are.
void TypeDesc::copy(void* dst, const void* src, const RefRemap& remap) const {
  Value v = get(src);
  if (v.kind() == Value::Kind::Ref && remap) v = Value::ref(remap(v.asRef()));
  set(dst, v);
}

// --- records, lists, enumerations ---------------------------------------------------------------

Value RecordDesc::get(const void* p) const {
  // Pairs come out in registration order. Each member is found by adding its byte offset to the
  // record's start, so p must point at the very struct the offsets were measured on.
  std::vector<std::pair<std::string, Value>> out;
  for (auto& m : members_) out.emplace_back(m.name, m.desc->get(static_cast<const char*>(p) + m.offset));
  return Value::record(std::move(out));
}

// Only the fields named in v are written; the others keep what they hold. Writing stops at the
// first error, and members written before it stay written.
std::string RecordDesc::set(void* p, const Value& v) const {
  if (v.kind() != Value::Kind::Record) return "expected a " + name_ + " record, got a " + Value::kindName(v.kind());
  for (auto& [n, fv] : v.fields()) {
    const Member* m = member(n);
    if (!m) return "unknown field '" + n + "' of " + name_;
    std::string err = m->desc->set(static_cast<char*>(p) + m->offset, fv);
    // Each level puts its own place in front, so a bad number in the third record of a list reads
    // like "[2]: speed: expected a number, ...".
    if (!err.empty()) return n + ": " + err;
  }
  return {};
}

// Goes member by member instead of through get() and set(), so each member's own copy() runs:
// nested references are remapped and infinite floats survive.
void RecordDesc::copy(void* dst, const void* src, const RefRemap& remap) const {
  for (auto& m : members_)
    m.desc->copy(static_cast<char*>(dst) + m.offset, static_cast<const char*>(src) + m.offset, remap);
}

// The pointer leads into the members_ vector, so a later add() can invalidate it.
const RecordDesc::Member* RecordDesc::member(std::string_view n) const {
  for (auto& m : members_)
    if (m.name == n) return &m;
  return nullptr;
}

Value ListDesc::get(const void* p) const {
  std::vector<Value> out;
  size_t n = size(p);
  out.reserve(n);
  // at() takes a mutable pointer because set() shares it; the cast is only for that, and the
  // element is just read.
  for (size_t i = 0; i < n; ++i) out.push_back(element_->get(at(const_cast<void*>(p), i)));
  return Value::list(std::move(out));
}

std::string ListDesc::set(void* p, const Value& v) const {
  if (v.kind() != Value::Kind::List) return "expected a list, got a " + std::string(Value::kindName(v.kind()));
  // Resizing comes first because at() needs the element to exist. Elements that were already there
  // are kept and then written over, so a record element given only some of its fields keeps its
  // old values for the rest. An error further on leaves the list at its new size.
  resize(p, v.items().size());
  for (size_t i = 0; i < v.items().size(); ++i) {
    std::string err = element_->set(at(p, i), v.items()[i]);
    if (!err.empty()) return "[" + std::to_string(i) + "]: " + err;
  }
  return {};
}

void ListDesc::copy(void* dst, const void* src, const RefRemap& remap) const {
  size_t n = size(src);
  resize(dst, n);
  for (size_t i = 0; i < n; ++i) element_->copy(at(dst, i), at(const_cast<void*>(src), i), remap);
}

Value EnumDesc::get(const void* p) const { return Value::enumeration(this, *static_cast<const int*>(p)); }

// Accepts a name from the table or a number. A number is not looked up in the table, and nameOf()
// shows one without a name as digits.
std::string EnumDesc::set(void* p, const Value& v) const {
  if (v.kind() == Value::Kind::Text) {
    int out;
    if (!lookup(v.asText(), out)) return "'" + v.asText() + "' is no value of " + name_;
    *static_cast<int*>(p) = out;
    return {};
  }
  if (v.isNumber()) {
    *static_cast<int*>(p) = static_cast<int>(v.asInt());
    return {};
  }
  return "expected a value of " + name_ + ", got a " + Value::kindName(v.kind());
}

std::string EnumDesc::nameOf(int64_t v) const {
  // When two names share a number, the one listed first is returned.
  for (auto& [n, x] : values_)
    if (x == v) return n;
  return std::to_string(v);
}

// Leaves out untouched when the name is unknown, so the caller must test the result before reading
// it.
bool EnumDesc::lookup(std::string_view n, int& out) const {
  for (auto& [name, x] : values_)
    if (name == n) {
      out = x;
      return true;
    }
  return false;
}

// --- plain values -------------------------------------------------------------------------------

namespace {

std::string mismatch(const char* want, const Value& v) {
  return std::string("expected a ") + want + ", got a " + Value::kindName(v.kind());
}

/// A value kept as itself: a boolean, a text, a vector or a colour. The kind must match exactly.
template <class T, TypeKind TK, Value::Kind K, Value (*Make)(T), auto Read>
struct PlainDesc final : TypeDesc {
  const char* label;
  // The word used in error texts, which can differ from the label: a boolean field is called
  // "bool" but asks for a "boolean".
  const char* want;
  PlainDesc(const char* l, const char* w) : label(l), want(w) {}
  TypeKind kind() const override { return TK; }
  std::string name() const override { return label; }
  Value get(const void* p) const override { return Make(*static_cast<const T*>(p)); }
  std::string set(void* p, const Value& v) const override {
    // No conversion is tried: the number 1 is refused by a boolean field.
    if (v.kind() != K) return mismatch(want, v);
    *static_cast<T*>(p) = (v.*Read)();
    return {};
  }
};
Value makeText(std::string s) { return Value::text(std::move(s)); }
Value makeVector(Vec3 v) { return Value::vector(v); }
Value makeColor(Color c) { return Value::color(c); }
using BoolDesc = PlainDesc<bool, TypeKind::Bool, Value::Kind::Bool, &Value::boolean, &Value::asBool>;
using TextDesc = PlainDesc<std::string, TypeKind::Text, Value::Kind::Text, &makeText, &Value::asText>;
using VectorDesc = PlainDesc<Vec3, TypeKind::Vector, Value::Kind::Vector, &makeVector, &Value::asVector>;
using ColorDesc = PlainDesc<Color, TypeKind::Color, Value::Kind::Color, &makeColor, &Value::asColor>;

struct IntDesc final : TypeDesc {
  TypeKind kind() const override { return TypeKind::Int; }
  std::string name() const override { return "int"; }
  Value get(const void* p) const override { return Value::integer(*static_cast<const int32_t*>(p)); }
  std::string set(void* p, const Value& v) const override {
    if (!v.isNumber()) return mismatch("number", v);
    // A double holds every 32-bit integer exactly, so the checks below lose nothing at the ends of
    // the range.
    double d = v.asNumber();
    // 2.0 passes and 2.5 does not. NaN differs from itself and is refused here too, while infinity
    // equals its own floor and is left to the range check.
    if (v.kind() == Value::Kind::Float && d != std::floor(d)) return "expected a whole number, got " + v.toString();
    // Must come before the cast, since converting a double outside the target's range is
    // undefined. Both ends are allowed: 2147483647 passes, 2147483648 does not.
    if (!(d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()))
      return "expected a whole number from -2147483648 to 2147483647, got " + v.toString();
    *static_cast<int32_t*>(p) = static_cast<int32_t>(v.asNumber());
    return {};
  }
};

/// A floating-point number of either width; any number is accepted.
template <class T>
struct RealDesc final : TypeDesc {
  const char* label;
  explicit RealDesc(const char* l) : label(l) {}
  TypeKind kind() const override { return std::is_same_v<T, float> ? TypeKind::Float : TypeKind::Double; }
  std::string name() const override { return label; }
  Value get(const void* p) const override { return Value::number(*static_cast<const T*>(p)); }
  std::string set(void* p, const Value& v) const override {
    if (!v.isNumber()) return mismatch("number", v);
    // For a double field only the finite check applies, so 1e39 is refused by a float field and
    // kept by a double one.
    double d = v.asNumber();
    // Past the float's range the conversion is undefined; an infinite or NaN value comes only from
    // a fault upstream (1e39 in content is finite in JSON and infinite as a float).
    if (!std::isfinite(d) || (std::is_same_v<T, float> && std::fabs(d) > std::numeric_limits<float>::max())) {
      return std::string("expected a number that is finite as a ") + label + ", got " + v.toString();
    }
    *static_cast<T*>(p) = static_cast<T>(d);
    return {};
  }
  // A copy keeps the value as it is, infinite ones included (game code may set them).
  void copy(void* dst, const void* src, const RefRemap&) const override {
    *static_cast<T*>(dst) = *static_cast<const T*>(src);
  }
};

// Stores the Value whole, whatever its kind. isRef() is false here, yet the inherited copy() still
// remaps a reference held directly in the field, because it looks at the value's kind and not at
// the descriptor's.
struct AnyDesc final : TypeDesc {
  TypeKind kind() const override { return TypeKind::Any; }
  std::string name() const override { return "any"; }
  Value get(const void* p) const override { return *static_cast<const Value*>(p); }
  std::string set(void* p, const Value& v) const override {
    *static_cast<Value*>(p) = v;
    return {};
  }
};

// The field holds a bare pointer and does not own the clip. Null clears it; a text is refused, so
// a clip's name has to be turned into a clip before it gets here.
struct ClipDesc final : TypeDesc {
  TypeKind kind() const override { return TypeKind::Clip; }
  std::string name() const override { return "clip"; }
  bool isClip() const override { return true; }
  Value get(const void* p) const override { return Value::clip(*static_cast<const AudioClip* const*>(p)); }
  std::string set(void* p, const Value& v) const override {
    if (v.kind() == Value::Kind::Null) {
      *static_cast<const AudioClip**>(p) = nullptr;
      return {};
    }
    if (v.kind() != Value::Kind::Clip) return mismatch("clip", v);
    *static_cast<const AudioClip**>(p) = v.asClip();
    return {};
  }
};

// Follows the same rules as ClipDesc, for a pointer to a mutable texture.
struct TextureDesc final : TypeDesc {
  TypeKind kind() const override { return TypeKind::Texture; }
  std::string name() const override { return "texture"; }
  bool isTexture() const override { return true; }
  Value get(const void* p) const override { return Value::texture(*static_cast<Texture* const*>(p)); }
  std::string set(void* p, const Value& v) const override {
    if (v.kind() == Value::Kind::Null) {
      *static_cast<Texture**>(p) = nullptr;
      return {};
    }
    if (v.kind() != Value::Kind::Texture) return mismatch("texture", v);
    *static_cast<Texture**>(p) = v.asTexture();
    return {};
  }
};

// References are stored as handles; what they accept is checked when they are written.
/// A reference field: a handle, read and written through the field's own Ref type.
struct RefDesc : TypeDesc {
  detail::RefAccess access;
  explicit RefDesc(detail::RefAccess a) : access(a) {}
  bool isRef() const override { return true; }
  Value get(const void* p) const override { return Value::ref(access.read(p)); }
  // Null empties the field. Any other reference is resolved to its entity first, so that accept()
  // can decide which handle to keep; that may differ from the one passed in.
  std::string set(void* p, const Value& v) const override {
    if (v.kind() == Value::Kind::Null) {
      access.write(p, {});
      return {};
    }
    if (v.kind() != Value::Kind::Ref) return mismatch("reference", v);
    Entity* e = HandleTable::lookup(v.asRef());
    // A handle whose entity is gone counts as a reference to nothing: the field is emptied and no
    // error is reported.
    if (!e) {
      access.write(p, {});
      return {};
    }
    Handle h;
    std::string err = accept(*e, h);
    // A refused entity leaves the field's former reference in place.
    if (err.empty()) access.write(p, h);
    return err;
  }
  /// The handle this field keeps for an entity, or why it cannot keep one.
  virtual std::string accept(Entity& e, Handle& out) const = 0;
};

// Object and transform references both keep the object's handle.
struct ObjectRefDesc final : RefDesc {
  // Changes only the kind and the name that are reported; what is accepted and stored is the same
  // for both.
  bool transform;
  ObjectRefDesc(bool t, detail::RefAccess a) : RefDesc(a), transform(t) {}
  TypeKind kind() const override { return transform ? TypeKind::TransformRef : TypeKind::ObjectRef; }
  std::string name() const override { return transform ? "transform" : "object"; }
  bool isObjectRef() const override { return true; }
  // A component stands for the object it sits on, so passing any component of an object stores
  // that object's handle.
  std::string accept(Entity& e, Handle& out) const override {
    if (auto* o = dynamic_cast<GameObject*>(&e)) out = o->handle();
    else if (auto* c = dynamic_cast<Component*>(&e)) out = c->gameObject().handle();
    return {};
  }
};

struct ComponentRefDesc final : RefDesc {
  std::type_index type;
  ComponentRefDesc(std::type_index t, detail::RefAccess a) : RefDesc(a), type(t) {}
  // Looked up at each use, not stored at construction, so a field may refer to a class that is
  // registered later, as when two classes refer to each other.
  const TypeInfo* target() const { return Types::find(type); }
  TypeKind kind() const override { return TypeKind::ComponentRef; }
  std::string name() const override {
    const TypeInfo* t = target();
    return t ? t->name : "component";
  }
  const TypeInfo* refComponentType() const override { return target(); }
  // Takes a fitting component as it is; otherwise searches the object for one. Given an object, or
  // an unrelated component on it, the field ends up with what getComponent() finds there.
  std::string accept(Entity& e, Handle& out) const override {
    const TypeInfo* t = target();
    if (!t) return "reference to an unregistered component class";
    Entity* at = &e;
    if (auto* c = dynamic_cast<Component*>(at)) {
      // Tested before the object is searched, so that on an object with two components of the
      // class the one that was passed is kept.
      if (c->type().isA(t)) {
        out = c->handle();
        return {};
      }
      at = &c->gameObject();
    }
    if (auto* o = dynamic_cast<GameObject*>(at)) {
      Component* c = o->getComponent(*t);
      if (!c) return "'" + o->path() + "' has no " + t->name;
      out = c->handle();
      return {};
    }
    return "not a " + t->name;
  }
};

// Shared by registerDesc() and registeredDesc(). Being a local static, it is built on first use
// and is ready even for a call made during static initialisation.
std::unordered_map<std::type_index, const TypeDesc*>& registered() {
  static std::unordered_map<std::type_index, const TypeDesc*> m;
  return m;
}

}  // namespace

namespace detail {
namespace {
/// One descriptor of each kind, made on first use.
template <class D, auto... Args>
const TypeDesc* single() {
  // Each set of template arguments has its own static. String literals cannot be template
  // arguments, so the descriptors that carry a label are made in functions of their own.
  static D d(Args...);
  return &d;
}
}  // namespace
const TypeDesc* boolDesc() {
  static BoolDesc d("bool", "boolean");
  return &d;
}
const TypeDesc* intDesc() { return single<IntDesc>(); }
const TypeDesc* floatDesc() {
  static RealDesc<float> d("float");
  return &d;
}
const TypeDesc* doubleDesc() {
  static RealDesc<double> d("double");
  return &d;
}
const TypeDesc* textDesc() {
  static TextDesc d("text", "text");
  return &d;
}
const TypeDesc* vectorDesc() {
  static VectorDesc d("vector", "vector");
  return &d;
}
const TypeDesc* colorDesc() {
  static ColorDesc d("colour", "colour");
  return &d;
}
const TypeDesc* clipDesc() { return single<ClipDesc>(); }
const TypeDesc* textureDesc() { return single<TextureDesc>(); }
const TypeDesc* anyDesc() { return single<AnyDesc>(); }
const TypeDesc* objectRefDesc() {
  static ObjectRefDesc d(false, refAccess<GameObject>());
  return &d;
}
const TypeDesc* transformRefDesc() {
  static ObjectRefDesc d(true, refAccess<Transform>());
  return &d;
}
// One descriptor serves all fields that refer to the same class. The access passed by the first
// call is kept and later ones are ignored, which fits because descFor() derives both arguments
// from the same target type.
const TypeDesc* componentRefDesc(std::type_index type, RefAccess access) {
  static std::unordered_map<std::type_index, std::unique_ptr<ComponentRefDesc>> m;
  auto& slot = m[type];
  if (!slot) slot = std::make_unique<ComponentRefDesc>(type, access);
  return slot.get();
}
// Returns nullptr for a type not registered yet; descFor() asserts on that.
const TypeDesc* registeredDesc(std::type_index type) {
  auto it = registered().find(type);
  return it == registered().end() ? nullptr : it->second;
}
// Registering a type again redirects later lookups only: the earlier descriptor stays owned, so
// fields already described with it keep a valid pointer.
void registerDesc(std::type_index type, const TypeDesc* desc) {
  // Owned here for the life of the process, so that leak checks see them freed at exit.
  static std::vector<std::unique_ptr<const TypeDesc>> owned;
  owned.emplace_back(desc);
  registered()[type] = desc;
}
}  // namespace detail

// --- fields, statics, types ---------------------------------------------------------------------

Value FieldInfo::get(const Component* c) const {
  // Properties have no address, so the getter has to be tried first.
  if (getter) return getter(c);
  return desc->get(address(const_cast<Component*>(c)));
}

/// Why v breaks the sign rule (every part of a vector, every element of a list), or "".
static std::string signFault(Sign sign, const Value& v) {
  if (sign == Sign::Any) return {};
  // Written as negated comparisons so that NaN, for which every ordering test is false, breaks
  // both rules. Zero breaks Positive and passes NotNegative.
  auto bad = [&](double d) { return sign == Sign::Positive ? !(d > 0) : !(d >= 0); };
  const std::string rule = sign == Sign::Positive ? "must be above 0" : "must not be negative";
  switch (v.kind()) {
    case Value::Kind::Int:
    case Value::Kind::Float:
      return bad(v.asNumber()) ? rule + ", got " + v.toString() : std::string();
    case Value::Kind::Vector: {
      Vec3 p = v.asVector();
      return bad(p.x) || bad(p.y) || bad(p.z) ? rule + " in any part, got " + v.toString() : std::string();
    }
    case Value::Kind::List:
      for (const Value& item : v.items()) {
        // The recursive call only decides whether the element is bad; its text is dropped and a
        // new one quotes that element instead of the whole list.
        if (!signFault(sign, item).empty()) return rule + " in any element, got " + item.toString();
      }
      return {};
    // Kinds without a sign pass here; if the field cannot hold them, the descriptor's own set()
    // says so.
    default:
      return {};
  }
}

std::string FieldInfo::signFault(const Value& v) const {
  // The mp:: is needed: inside the class the plain name means this member function, which hides
  // the free one.
  std::string why = mp::signFault(sign, v);
  return why.empty() ? why : "'" + name + "' " + why;
}

std::string FieldInfo::set(Component* c, const Value& v) const {
  // Checked before anything is written, so a wrong sign leaves the component untouched and its
  // setter uncalled.
  if (std::string why = signFault(v); !why.empty()) return why;
  std::string err;
  if (setter) err = setter(c, v);
  else if (!address) return "field '" + name + "' is read-only";
  else err = desc->set(address(c), v);
  // The component is told only after a successful write, through the setter or the address alike.
  if (err.empty()) c->fieldsChanged();
  return err;
}

// The initial value was read through this same descriptor when the static was registered, so its
// kind fits.
void StaticInfo::reset() const { desc->set(address, initial); }

// Searches from the class up to its bases, so a field of a derived class hides an inherited one of
// the same name.
const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

// The name and the count must both match. An overload in a derived class hides only the base
// overload with the same count: with op(1) here and op(2) in the base, both are found.
const OperationInfo* TypeInfo::operation(std::string_view n, int arity) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->operations)
      if (o.name == n && o.arity == arity) return &o;
  return nullptr;
}

bool TypeInfo::hasOperation(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->operations)
      if (o.name == n) return true;
  return false;
}

// Looks at this class only: unlike fields and operations, statics are not searched for in the
// bases.
const StaticInfo* TypeInfo::staticField(std::string_view n) const {
  for (auto& s : statics)
    if (s.name == n) return &s;
  return nullptr;
}

const StaticOperationInfo* TypeInfo::staticOperation(std::string_view n, int arity) const {
  for (auto& s : staticOperations)
    if (s.name == n && s.arity == arity) return &s;
  return nullptr;
}

// A class counts as its own kind, and a null argument gives false. Entries are compared by
// address, not by name.
bool TypeInfo::isA(const TypeInfo* other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == other) return true;
  return false;
}

// Recursion puts the topmost base first. A name declared both in a base and in a derived class
// appears twice, whereas field() finds only the derived one.
std::vector<const FieldInfo*> TypeInfo::allFields() const {
  std::vector<const FieldInfo*> out;
  if (base) out = base->allFields();
  for (auto& f : fields) out.push_back(&f);
  return out;
}

namespace {
/// Hashes names and views of names alike, so that a lookup by a view makes no text of its own.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// The vector owns the entries and the two maps only point at them. Each entry is allocated on its
// own, so its address holds while the vector grows.
struct Registry {
  std::vector<std::unique_ptr<TypeInfo>> all;
  // The transparent equality is as necessary as the transparent hash: find() accepts a string_view
  // without building a string only when both are.
  std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> byName;
  std::unordered_map<std::type_index, TypeInfo*> byType;
};
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

const TypeInfo* Types::find(std::string_view name) {
  auto it = registry().byName.find(name);
  return it == registry().byName.end() ? nullptr : it->second;
}

// Needs an exact match: an unregistered subclass gives nullptr, not its registered base.
const TypeInfo* Types::find(std::type_index t) {
  auto it = registry().byType.find(t);
  return it == registry().byType.end() ? nullptr : it->second;
}

const std::vector<std::unique_ptr<TypeInfo>>& Types::all() { return registry().all; }

// Writes the stored initial values straight into the static variables, class by class in
// registration order.
void Types::resetStatics() {
  for (auto& t : registry().all)
    for (auto& s : t->statics) s.reset();
}

TypeInfo& Types::add(std::unique_ptr<TypeInfo> info) {
  Registry& r = registry();
  // Taken before the move below, which leaves info empty. It stays valid afterwards, so fields and
  // operations can be added to the entry once it is registered.
  TypeInfo& ref = *info;
  // The name and the C++ type must be filled in by now, as they are the keys. A repeated name or
  // type points the lookup at the newer entry, while the older one stays in the list of all
  // classes.
  r.byName[ref.name] = &ref;
  r.byType[ref.cppType] = &ref;
  r.all.push_back(std::move(info));
  return ref;
}

}  // namespace mp
