// Content JSON: a scene or template file read in one pass into one block of memory. A level holds
// tens of thousands of values, and a tree of maps and strings per value used to cost more than the
// objects built from it.
//
// nlohmann's parser stays the judge of what a content file says: text this reader does not take
// whole (a syntax fault, a number past a double, a byte order mark, anything unusual) is read again
// by it, so every message, every refusal and every oddity it accepts is its own, and the values read
// are the ones it would give, objects' members in key order with the last of equal keys kept.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mp::content_json {

/// Deeper nesting is refused before any parser sees it.
constexpr int kMaxNesting = 256;

struct Member;

/// One value of a document, alive as long as its document.
class Value {
 public:
  /// Numbers keep nlohmann's three kinds: a whole number without a sign is unsigned, one with a
  /// minus is signed, one with a fraction or exponent (or past 64 bits) is a double.
  enum class Kind : uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isBool() const { return kind_ == Kind::Boolean; }
  bool isNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned || kind_ == Kind::Float; }
  bool isInteger() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned; }
  bool isString() const { return kind_ == Kind::String; }
  bool isArray() const { return kind_ == Kind::Array; }
  bool isObject() const { return kind_ == Kind::Object; }

  /// Elements of an array or members of an object; 0 for anything else.
  size_t size() const { return isArray() || isObject() ? count_ : 0; }
  /// Element i of an array (i < size()).
  const Value& operator[](size_t i) const { return items_[i]; }
  std::span<const Value> elements() const { return isArray() ? std::span(items_, count_) : std::span<const Value>(); }
  /// Members of an object in key order, no key twice.
  std::span<const Member> members() const;
  /// The member of that key, or nullptr (also when this is no object).
  const Value* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  bool boolean() const { return boolean_; }
  std::string_view text() const { return isString() ? std::string_view(text_, count_) : std::string_view(); }
  std::string string() const { return std::string(text()); }
  /// The number converted as nlohmann's get<T>() converts it (a plain cast from what was stored).
  template <class T>
  T number() const {
    switch (kind_) {
      case Kind::Integer: return static_cast<T>(integer_);
      case Kind::Unsigned: return static_cast<T>(unsigned_);
      case Kind::Float: return static_cast<T>(float_);
      default: return T{};
    }
  }

 private:
  friend class Builder;
  Kind kind_ = Kind::Null;
  uint32_t count_ = 0;  ///< elements, members or bytes of text
  union {
    int64_t integer_ = 0;
    uint64_t unsigned_;
    double float_;
    bool boolean_;
    const char* text_;
    const Value* items_;
    const Member* members_;
  };
};

struct Member {
  std::string_view key;
  Value value;
};

inline std::span<const Member> Value::members() const {
  return isObject() ? std::span(members_, count_) : std::span<const Member>();
}

inline const Value* Value::find(std::string_view key) const {
  std::span<const Member> ms = members();
  if (ms.size() <= 8) {  // most objects of content: a walk beats a search
    for (const Member& m : ms)
      if (m.key == key) return &m.value;
    return nullptr;
  }
  size_t lo = 0, hi = ms.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (ms[mid].key < key) lo = mid + 1;
    else hi = mid;
  }
  return lo < ms.size() && ms[lo].key == key ? &ms[lo].value : nullptr;
}

/// A parsed file: owns its text and every value read from it. Move-only.
class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  /// Parses JSON with // and /* */ comments; false with error set as nlohmann's parser words it
  /// (or "nesting deeper than 256 levels").
  bool parse(std::string text, std::string& error);
  const Value& root() const { return root_; }
  /// The text the last parse read (empty before any).
  std::string_view text() const;
  /// Whether the last parse was left to nlohmann's parser (for tests).
  bool readByReference() const { return byReference_; }

 private:
  struct Storage;
  std::unique_ptr<Storage> storage_;
  Value root_;
  bool byReference_ = false;
};

/// nlohmann's own parse with comments, refusing nesting deeper than kMaxNesting before it reaches
/// the parser (for files that are read into its tree).
bool parseReference(const std::string& text, nlohmann::json& out, std::string& error);

/// The value as nlohmann's tree, for messages that quote it as nlohmann would print it.
nlohmann::json toJson(const Value& v);

}  // namespace mp::content_json
