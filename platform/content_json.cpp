/*
 * Turns JSON text into a tree of small tagged values whose strings point into the kept text or
 * into an arena freed with the document. Document::parse() first lets Builder read the text by
 * recursive descent. When Builder refuses, the half-built storage is dropped, parseReference()
 * runs nlohmann's parser behind a nesting check, and Builder::copy() brings that tree into the
 * same form. Arrays and objects are gathered on two shared stacks and copied to the arena once
 * their bracket closes, so the items of one container lie side by side. toJson() goes the other
 * way.
 */
#include "platform/content_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace mp::content_json {

using json = nlohmann::json;

namespace {

/// Bump allocation in large blocks: a document's values are freed all at once, with it.
class Arena {
 public:
  // Nothing is allocated yet: the first block, of at least 16 KiB, comes with the first
  // allocate().
  explicit Arena(size_t firstBlock) : nextSize_(std::max<size_t>(firstBlock, 16 * 1024)) {}

  // Hands out the next aligned piece of the current block. A request that does not fit opens a new
  // block and abandons the rest of the old one; pointers already given out stay valid because
  // blocks do not move.
  void* allocate(size_t bytes, size_t align) {
    // Bytes up to the next multiple of align: an address 5 past a multiple of 8 gives (8 - 5) % 8
    // = 3, an aligned one gives 8 % 8 = 0.
    size_t pad = (align - reinterpret_cast<uintptr_t>(next_) % align) % align;
    if (!next_ || pad + bytes > left_) {
      // The extra align bytes leave room for the padding, so the request fits the new block even
      // when it is larger than the planned size.
      size_t size = std::max(nextSize_, bytes + align);
      nextSize_ = size * 2;
      // Plain new leaves the bytes uninitialised, where make_unique would zero the whole block.
      blocks_.emplace_back(new std::byte[size]);
      next_ = blocks_.back().get();
      left_ = size;
      pad = (align - reinterpret_cast<uintptr_t>(next_) % align) % align;
    }
    void* p = next_ + pad;
    next_ += pad + bytes;
    left_ -= pad + bytes;
    return p;
  }

  // T must be trivially copyable: the bytes are moved with memcpy and no destructor runs on them.
  // n == 0 gives nullptr, which goes with a count of 0.
  template <class T>
  T* copy(const T* from, size_t n) {
    if (n == 0) return nullptr;
    T* to = static_cast<T*>(allocate(sizeof(T) * n, alignof(T)));
    std::memcpy(static_cast<void*>(to), from, sizeof(T) * n);
    return to;
  }

 private:
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t nextSize_;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects a code point up to 0x10FFFF that is no surrogate; escaped() sees to both. For example,
// 0x20AC is below 0x10000 and gives the three bytes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

struct Document::Storage {
  // text is declared before arena and so is filled first: text.size() here reads the member, not
  // the moved-from argument.
  explicit Storage(std::string t) : text(std::move(t)), arena(text.size() * 2) {}
  std::string text;  ///< texts without escapes are views into it
  Arena arena;
};

/// Reads text into values of one arena. Every refusal only means "not taken here": the caller then
/// asks nlohmann's parser, which says what is wrong, or reads what this reader left to it.
class Builder {
 public:
  Builder(const std::string& text, Arena& arena) : p_(text.data()), end_(text.data() + text.size()), arena_(arena) {}

  // Takes exactly one value with whitespace or comments around it; anything left over, as in "1
  // 2", is a refusal.
  bool document(Value& out) {
    if (!space() || !value(out, 0) || !space()) return false;
    return p_ == end_;
  }

  /// A copy of nlohmann's tree (already in key order, no key twice).
  void copy(const json& j, Value& out) {
    // Recurses once per nesting level; in parse() the depth is bounded because parseReference()
    // has already refused deeper text.
    switch (j.type()) {
      case json::value_t::boolean:
        out.kind_ = Value::Kind::Boolean;
        out.boolean_ = j.get<bool>();
        break;
      case json::value_t::number_integer:
        out.kind_ = Value::Kind::Integer;
        out.integer_ = j.get<int64_t>();
        break;
      case json::value_t::number_unsigned:
        out.kind_ = Value::Kind::Unsigned;
        out.unsigned_ = j.get<uint64_t>();
        break;
      case json::value_t::number_float:
        out.kind_ = Value::Kind::Float;
        out.float_ = j.get<double>();
        break;
      case json::value_t::string: {
        const std::string& s = j.get_ref<const std::string&>();
        // Owned, not viewed: the nlohmann tree is a local of Document::parse() and dies when that
        // returns.
        setText(out, s.data(), s.size(), true);
        break;
      }
      case json::value_t::array: {
        std::vector<Value> items(j.size());
        for (size_t i = 0; i < j.size(); ++i) copy(j[i], items[i]);
        out.kind_ = Value::Kind::Array;
        out.count_ = static_cast<uint32_t>(items.size());
        out.items_ = arena_.copy(items.data(), items.size());
        break;
      }
      case json::value_t::object: {
        std::vector<Member> members;
        members.reserve(j.size());
        for (auto& [k, v] : j.items()) {
          Member m;
          Value key;
          setText(key, k.data(), k.size(), true);
          m.key = key.text();
          copy(v, m.value);
          members.push_back(m);
        }
        out.kind_ = Value::Kind::Object;
        out.count_ = static_cast<uint32_t>(members.size());
        out.members_ = arena_.copy(members.data(), members.size());
        break;
      }
      default:
        out = Value();
        break;
    }
  }

 private:
  // Pass own = false only for bytes inside the document's Storage. An empty owned text points at a
  // literal, since the arena answers nullptr for zero bytes.
  void setText(Value& out, const char* s, size_t n, bool own) {
    out.kind_ = Value::Kind::String;
    out.count_ = static_cast<uint32_t>(n);
    out.text_ = own ? (n ? arena_.copy(s, n) : "") : s;
  }

  /// Whitespace and comments, as nlohmann skips them between tokens.
  bool space() {
    for (;;) {
      while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
      // The end of the text also counts as success, so callers must test p_ == end_ themselves
      // before they read on.
      if (p_ == end_ || *p_ != '/') return true;
      if (end_ - p_ < 2) return false;
      if (p_[1] == '/') {
        // Stops on the line break itself, which the whitespace loop then takes on the next round.
        for (p_ += 2; p_ < end_ && *p_ != '\n' && *p_ != '\r'; ++p_)
          if (*p_ == '\0') return false;
      } else if (p_[1] == '*') {
        for (p_ += 2;; ++p_) {
          if (p_ == end_ || *p_ == '\0') return false;
          if (*p_ == '*' && end_ - p_ >= 2 && p_[1] == '/') break;
        }
        p_ += 2;
      } else {
        return false;
      }
    }
  }

  // Expects p_ on the first character of the value, with space() already done. The depth passed
  // down counts the brackets open around the value.
  bool value(Value& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': return string(out);
      case 't': return word("true", out, Value::Kind::Boolean, true);
      case 'f': return word("false", out, Value::Kind::Boolean, false);
      case 'n': return word("null", out, Value::Kind::Null, false);
      default: return number(out);
    }
  }

  // Does not look at what follows the word: in "truex" the x is refused by the caller, which
  // expects a comma, a bracket or the end.
  bool word(std::string_view w, Value& out, Value::Kind kind, bool b) {
    if (static_cast<size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0) return false;
    p_ += w.size();
    out = Value();
    out.kind_ = kind;
    if (kind == Value::Kind::Boolean) out.boolean_ = b;
    return true;
  }

  /// The items of a list or object up to its closing bracket, each read by item().
  template <class Item>
  bool items(int depth, char close, Item item) {
    if (depth > kMaxNesting) return false;
    ++p_;
    if (!space() || p_ == end_) return false;
    // Only an empty pair of brackets skips the loop. After a comma another item must follow, so
    // "[1,]" is refused when item() meets the bracket.
    if (*p_ != close) {
      for (;;) {
        if (!item() || !space() || p_ == end_) return false;
        if (*p_ == close) break;
        if (*p_ != ',') return false;
        ++p_;
        if (!space()) return false;
      }
    }
    ++p_;
    return true;
  }

  bool array(Value& out, int depth) {
    // values_ is a stack shared by all open arrays. In "[1,[2,3]]" the inner array starts at base
    // 1, copies 2 and 3 out, shrinks the stack back to 1 and is then pushed as the outer array's
    // second element.
    const size_t base = values_.size();
    auto element = [&] {
      // Read into a local, not into a slot of values_: a nested array pushes there too and may
      // reallocate it.
      Value v;
      if (!value(v, depth)) return false;
      values_.push_back(v);
      return true;
    };
    if (!items(depth, ']', element)) return false;
    const size_t n = values_.size() - base;
    if (n > std::numeric_limits<uint32_t>::max()) return false;
    out = Value();
    out.kind_ = Value::Kind::Array;
    out.count_ = static_cast<uint32_t>(n);
    out.items_ = arena_.copy(values_.data() + base, n);
    values_.resize(base);
    return true;
  }

  bool object(Value& out, int depth) {
    const size_t base = members_.size();
    auto member = [&] {
      Value key;
      if (p_ == end_ || *p_ != '"' || !string(key) || !space() || p_ == end_ || *p_ != ':') return false;
      ++p_;
      Member m;
      m.key = key.text();
      if (!space() || !value(m.value, depth)) return false;
      members_.push_back(m);
      return true;
    };
    if (!items(depth, '}', member)) return false;
    // Taken only now that no more members are pushed, since a push could move the storage.
    Member* first = members_.data() + base;
    size_t n = members_.size() - base;
    // Key order, and of equal keys the last one only: the tree nlohmann builds.
    auto byKey = [](const Member& a, const Member& b) { return a.key < b.key; };
    if (n <= 16) {
      // Insertion sort for small objects. The strict comparison leaves equal keys in text order,
      // which the removal of duplicates below relies on, just as it relies on stable_sort.
      for (size_t i = 1; i < n; ++i) {
        Member m = first[i];
        size_t j = i;
        for (; j > 0 && m.key < first[j - 1].key; --j) first[j] = first[j - 1];
        first[j] = m;
      }
    } else {
      std::stable_sort(first, first + n, byKey);
    }
    // A member survives only when the next one has another key. From a=1, b=2, a=3 the sort makes
    // a=1, a=3, b=2, and a=3 and b=2 are kept.
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
      if (i + 1 == n || first[i].key != first[i + 1].key) first[kept++] = first[i];
    if (kept > std::numeric_limits<uint32_t>::max()) return false;
    out = Value();
    out.kind_ = Value::Kind::Object;
    out.count_ = static_cast<uint32_t>(kept);
    out.members_ = arena_.copy(first, kept);
    members_.resize(base);
    return true;
  }

  /// One well-formed UTF-8 sequence of two to four bytes at p_ (the ranges nlohmann accepts).
  bool utf8() {
    auto in = [&](ptrdiff_t i, unsigned lo, unsigned hi) {
      if (end_ - p_ <= i) return false;
      auto c = static_cast<unsigned char>(p_[i]);
      return c >= lo && c <= hi;
    };
    auto c = static_cast<unsigned char>(*p_);
    int n;
    // n is the number of bytes after the lead byte. The narrower ranges for the second byte shut
    // out overlong forms (E0 80 80), surrogates (ED A0 80) and code points above 0x10FFFF.
    if (c >= 0xC2 && c <= 0xDF) n = 1;
    else if (c == 0xE0) n = in(1, 0xA0, 0xBF) ? 2 : 0;
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) n = in(1, 0x80, 0xBF) ? 2 : 0;
    else if (c == 0xED) n = in(1, 0x80, 0x9F) ? 2 : 0;
    else if (c == 0xF0) n = in(1, 0x90, 0xBF) ? 3 : 0;
    else if (c >= 0xF1 && c <= 0xF3) n = in(1, 0x80, 0xBF) ? 3 : 0;
    else if (c == 0xF4) n = in(1, 0x80, 0x8F) ? 3 : 0;
    else return false;
    if (n == 0) return false;
    // For longer sequences the second byte was checked above, so the loop starts at the third.
    for (int i = n == 1 ? 1 : 2; i <= n; ++i)
      if (!in(i, 0x80, 0xBF)) return false;
    p_ += n + 1;
    return true;
  }

  bool string(Value& out) {
    // Without an escape the result is a view of the text between the quotes. The first backslash
    // hands over to escaped(), which needs start to take along what was already read.
    const char* start = ++p_;
    while (p_ < end_) {
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        setText(out, start, static_cast<size_t>(p_ - start), false);
        ++p_;
        return true;
      }
      if (c == '\\') return escaped(out, start);
      if (c < 0x20) return false;
      if (c < 0x80) ++p_;
      else if (!utf8()) return false;
    }
    return false;
  }

  /// The rest of a text that holds an escape: decoded into the arena.
  bool escaped(Value& out, const char* start) {
    // p_ stands on the backslash, so this takes the plain part before it.
    scratch_.assign(start, p_);
    while (p_ < end_) {
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        if (scratch_.size() > std::numeric_limits<uint32_t>::max()) return false;
        // Must be copied, because the next text with an escape overwrites scratch_.
        setText(out, scratch_.data(), scratch_.size(), true);
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const char* from = p_;
        if (!utf8()) return false;
        scratch_.append(from, p_);
        continue;
      }
      if (c != '\\') {
        scratch_ += static_cast<char>(c);
        ++p_;
        continue;
      }
      if (++p_ == end_) return false;
      switch (*p_++) {
        case '"': scratch_ += '"'; break;
        case '\\': scratch_ += '\\'; break;
        case '/': scratch_ += '/'; break;
        case 'b': scratch_ += '\b'; break;
        case 'f': scratch_ += '\f'; break;
        case 'n': scratch_ += '\n'; break;
        case 'r': scratch_ += '\r'; break;
        case 't': scratch_ += '\t'; break;
        case 'u': {
          uint32_t cp;
          if (!hex4(cp)) return false;
          // A low surrogate with no high one before it stands for no character.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            // Joins a surrogate pair: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(scratch_, cp);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  // Reads four hex digits; p_ moves on only when all four are good.
  bool hex4(uint32_t& cp) {
    if (end_ - p_ < 4) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      int d = hexDigit(p_[i]);
      if (d < 0) return false;
      cp = cp * 16 + static_cast<uint32_t>(d);
    }
    p_ += 4;
    return true;
  }

  bool number(Value& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !isDigit(*p_)) return false;
    const char* digits = p_;
    // A leading zero stands alone: of "012" only the 0 is taken, and the caller then refuses the
    // 1.
    if (*p_ == '0') ++p_;
    else
      while (p_ < end_ && isDigit(*p_)) ++p_;
    const char* digitsEnd = p_;
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ < end_ && isDigit(*p_)) ++p_;
      whole = false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ < end_ && isDigit(*p_)) ++p_;
      whole = false;
    }
    out = Value();
    if (whole) {
      // As nlohmann: unsigned without a minus, signed with one, and a double when 64 bits overflow.
      uint64_t m = 0;
      bool fits = true;
      for (const char* d = digits; d < digitsEnd && fits; ++d) {
        auto digit = static_cast<uint64_t>(*d - '0');
        // Tests before multiplying, so m never wraps. 18446744073709551615 still fits; with a
        // final 6 the limit becomes 1844674407370955160, below m, and the number is read as a
        // double.
        if (m > (std::numeric_limits<uint64_t>::max() - digit) / 10) fits = false;
        else m = m * 10 + digit;
      }
      if (fits && !negative) {
        out.kind_ = Value::Kind::Unsigned;
        out.unsigned_ = m;
        return true;
      }
      constexpr uint64_t kMostNegative = uint64_t{1} << 63;
      if (fits && m <= kMostNegative) {
        out.kind_ = Value::Kind::Integer;
        // 2^63 has no positive int64_t, so the lowest value is named directly rather than negated.
        out.integer_ = m == kMostNegative ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(m);
        return true;
      }
    }
    // Correctly rounded, as strtod; a result out of range (overflow, underflow) is left to nlohmann.
    double d;
    auto [end, ec] = std::from_chars(start, p_, d);
    // The whole token must be used up, not just a prefix of it.
    if (ec != std::errc() || end != p_) return false;
    out.kind_ = Value::Kind::Float;
    out.float_ = d;
    return true;
  }

  const char* p_;
  const char* end_;
  Arena& arena_;
  std::vector<Value> values_;    ///< elements of the arrays being read
  std::vector<Member> members_;  ///< members of the objects being read
  // Decoding buffer of escaped(), kept between calls so that its capacity is reused.
  std::string scratch_;
};

// Defaulted here and not in the header because unique_ptr needs the complete Storage to destroy
// it. Storage sits on the heap, so a moved Document keeps its text and arena at the same addresses
// and its values stay valid.
Document::Document() = default;
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

std::string_view Document::text() const { return storage_ ? std::string_view(storage_->text) : std::string_view(); }

bool Document::parse(std::string text, std::string& error) {
  // The text moves to its final place before reading starts, since values will point into it. This
  // also frees the previous parse, so values taken from it are dead from here on.
  storage_ = std::make_unique<Storage>(std::move(text));
  root_ = Value();
  byReference_ = false;
  {
    Builder b(storage_->text, storage_->arena);
    if (b.document(root_)) return true;
  }
  byReference_ = true;
  // A fresh arena drops what the refused attempt left behind. The text is moved out before the
  // assignment frees the old Storage, and the root is cleared because it may already point into
  // that.
  storage_ = std::make_unique<Storage>(std::move(storage_->text));
  root_ = Value();
  json j;
  // After a failure the root is Null, while text() still gives the text that was refused.
  if (!parseReference(storage_->text, j, error)) return false;
  Builder(storage_->text, storage_->arena).copy(j, root_);
  return true;
}

bool parseReference(const std::string& text, json& out, std::string& error) {
  // Counts open brackets only, without checking that they match; faulty text is left for the
  // parser to refuse.
  int depth = 0;
  bool inString = false, escape = false;
  // Comments are skipped as the parser skips them: a quote inside one must not hide the brackets
  // after it from this count, nor a bracket inside one count.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escape) escape = false;
      else if (c == '\\') escape = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) {
        error = "nesting deeper than " + std::to_string(kMaxNesting) + " levels";
        return false;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  try {
    // The arguments after the text mean no callback, exceptions on errors, and comments ignored.
    out = json::parse(text, nullptr, true, true);
    return true;
  } catch (const json::exception& e) {
    // Not only syntax: a number too large for a double (1e400) is refused as out of range.
    error = e.what();
    return false;
  }
}

// Builds an independent tree: strings and keys are copied, so the result may outlive the document.
json toJson(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return nullptr;
    case Value::Kind::Boolean: return v.boolean();
    case Value::Kind::Integer: return v.number<int64_t>();
    case Value::Kind::Unsigned: return v.number<uint64_t>();
    case Value::Kind::Float: return v.number<double>();
    case Value::Kind::String: return v.string();
    case Value::Kind::Array: {
      json a = json::array();
      for (const Value& e : v.elements()) a.push_back(toJson(e));
      return a;
    }
    case Value::Kind::Object: {
      json o = json::object();
      for (const Member& m : v.members()) o[std::string(m.key)] = toJson(m.value);
      return o;
    }
  }
  return nullptr;
}

}  // namespace mp::content_json
