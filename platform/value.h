// A dynamically typed value: what reflection reads from and writes to fields, what content and
// scenarios give, and what operations take as their argument.
#pragma once

#include "platform/handle.h"
#include "platform/math.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mp {

class AudioClip;
class EnumDesc;
class Texture;

class Value {
 public:
  enum class Kind { Null, Bool, Int, Float, Text, Vector, Color, Ref, Clip, Enum, List, Record, Texture };

  Value() = default;
  static Value null() { return {}; }
  static Value boolean(bool b);
  static Value integer(int64_t i);
  static Value number(double f);
  static Value text(std::string s);
  static Value vector(const Vec3& v);
  static Value color(const Color& c);
  /// A reference to an object or component (null handle: the absent reference).
  static Value ref(Handle h);
  static Value clip(const AudioClip* c);
  static Value texture(Texture* t);
  static Value enumeration(const EnumDesc* type, int64_t v);
  static Value list(std::vector<Value> items);
  static Value record(std::vector<std::pair<std::string, Value>> fields);

  Kind kind() const { return kind_; }
  /// The absent value: null, a clip or texture that is not set, or a reference never set or whose
  /// object has been destroyed since.
  bool isNull() const {
    return kind_ == Kind::Null || (kind_ == Kind::Ref && !HandleTable::lookup(ref_)) || (kind_ == Kind::Clip && !clip_) ||
           (kind_ == Kind::Texture && !texture_);
  }
  bool isNumber() const { return kind_ == Kind::Int || kind_ == Kind::Float || kind_ == Kind::Enum; }

  bool asBool() const { return b_; }
  int64_t asInt() const { return kind_ == Kind::Float ? static_cast<int64_t>(f_) : i_; }
  double asNumber() const { return kind_ == Kind::Float ? f_ : static_cast<double>(i_); }
  const std::string& asText() const { return s_; }
  const Vec3& asVector() const { return v_; }
  const Color& asColor() const { return c_; }
  Handle asRef() const { return ref_; }
  const AudioClip* asClip() const { return clip_; }
  Texture* asTexture() const { return texture_; }
  const EnumDesc* enumType() const { return enum_; }
  const std::vector<Value>& items() const { return list_; }
  std::vector<Value>& items() { return list_; }
  const std::vector<std::pair<std::string, Value>>& fields() const { return record_; }
  const Value* field(const std::string& name) const;

  /// Text for logs and failure lines: numbers as plain decimal or shortest float, booleans as
  /// "True"/"False", references as their object path or "null", clips and textures by name, enums
  /// by name.
  std::string toString() const;
  /// A short name of the kind, for error messages ("number", "text", "reference", ...).
  static const char* kindName(Kind k);

 private:
  template <auto Member, class T>
  static Value of(Kind k, T&& x);

  Kind kind_ = Kind::Null;
  bool b_ = false;
  int64_t i_ = 0;
  double f_ = 0;
  std::string s_;
  Vec3 v_{0};
  Color c_;
  Handle ref_;
  const AudioClip* clip_ = nullptr;
  Texture* texture_ = nullptr;
  const EnumDesc* enum_ = nullptr;
  std::vector<Value> list_;
  std::vector<std::pair<std::string, Value>> record_;
};

}  // namespace mp
