/*
 * Turns the text of a reference into a Target: an object, a component, or a Place whose closures
 * read and write a value later. A quoted token is a plain path walk from the root objects, while
 * any other goes to Resolver, which reads a head and then applies one step after another to what
 * it has reached. A step into a value builds a new Place from the one before, either at an address
 * inside it or as a copy that is written back through the parent's setter. Failures leave as
 * exceptions: fail() for a malformed or mistyped reference, nothing() for one that leads nowhere
 * at this moment.
 */
#include "app/scenario/references.h"

#include "app/scenario_lexer.h"
#include "platform/engine.h"

#include <limits>
#include <cmath>
#include <cctype>
#include <sstream>

namespace mp::scenario {

namespace {

bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

/// Makes every write to the place keep the field's sign rule first.
void keepSign(Place& p, const FieldInfo* f) {
  if (!f || f->sign == Sign::Any || !p.set) return;
  p.signedField = f;
  // The old setter is captured before p.set is replaced, so the new closure calls it and not
  // itself. A sign fault is returned as the error text and nothing is written.
  p.set = [f, set = p.set](const Value& v) {
    std::string why = f->signFault(v);
    return why.empty() ? set(v) : why;
  };
}

/// Makes every write to the place end with `written` (and the parts written in place inherit it).
void tellWrites(Place& p, std::function<void()> written) {
  if (!written || !p.set) return;
  // Kept on the place as well as wrapped into set, because element() and partOrMember() build
  // places that write straight to memory and must attach the same callback again.
  p.written = written;
  p.set = [written, set = p.set](const Value& v) {
    std::string err = set(v);
    // A refused write changed nothing, so the callback stays silent.
    if (err.empty()) written();
    return err;
  };
}

// The closures hold the raw address, so the place is usable only while that memory lives. Members
// and elements are reached in place only when both address and desc are set.
Place addressPlace(void* address, const TypeDesc* desc, std::string what) {
  Place p;
  p.address = address;
  p.desc = desc;
  p.what = std::move(what);
  p.get = [address, desc] { return desc->get(address); };
  p.set = [address, desc](const Value& v) { return desc->set(address, v); };
  return p;
}

// The place holds its own copy and has no setter, and parts taken from it are read-only too, since
// they get a setter only when their parent has one.
Place valuePlace(Value v, std::string what) {
  Place p;
  p.what = std::move(what);
  p.get = [v] { return v; };
  return p;
}

// A component target also carries its object, which entityObject() relies on. An entity that is
// neither kind, or null, leaves Kind::Nothing.
Target fromEntity(Entity* e) {
  Target t;
  if (auto* o = dynamic_cast<GameObject*>(e)) {
    t.kind = Target::Kind::Object;
    t.object = o;
  } else if (auto* c = dynamic_cast<Component*>(e)) {
    t.kind = Target::Kind::Component;
    t.component = c;
    t.object = &c->gameObject();
  }
  return t;
}

// Returns one object or none. With `fromRoots` the starts themselves must match the first name, so
// segs must not be empty; otherwise the search begins below them. With two roots named A of which
// only the second has a child B, A/B fails under the first and is found under the second.
std::vector<GameObject*> findPath(const std::vector<GameObject*>& starts, const std::vector<std::string>& segs,
                                  bool fromRoots) {
  // Depth first over every object whose names match, so the first full match in hierarchy order
  // wins even when an earlier object of the same name leads nowhere.
  std::vector<GameObject*> found;
  std::function<bool(GameObject*, size_t)> walk = [&](GameObject* at, size_t i) -> bool {
    if (i == segs.size()) {
      found.push_back(at);
      return true;
    }
    const std::string& s = segs[i];
    // Climbs to the parent; at a root there is none and this branch of the walk fails.
    if (s == "..") {
      Transform* p = at->transform().parent();
      return p && walk(&p->gameObject(), i + 1);
    }
    // Picks a child by position, so #3 asks for child(3) and is never compared with names. A lone
    // # or a word such as #wheel is still an ordinary name.
    if (s.size() > 1 && s[0] == '#' && isWholeNumber(s.substr(1))) {
      Transform* ch = at->transform().child(static_cast<size_t>(std::stoul(s.substr(1))));
      return ch && walk(&ch->gameObject(), i + 1);
    }
    for (Transform* ch : at->transform().children())
      if (ch->gameObject().name() == s && walk(&ch->gameObject(), i + 1)) return true;
    return false;
  };
  if (fromRoots) {
    // The root's name is segment 0 and is compared here, so the walk goes on from segment 1. A
    // first segment of `..` or #3 is therefore just a name.
    for (GameObject* r : starts)
      if (r->name() == segs[0] && walk(r, 1)) break;
  } else {
    for (GameObject* s : starts)
      if (walk(s, 0)) break;
  }
  return found;
}

}  // namespace

const TypeInfo& typeNamed(std::string_view name) {
  const TypeInfo* t = Types::find(name);
  if (!t) fail("unknown type " + q(name));
  return *t;
}

// The marks @, / and :: count anywhere, # and $ only in front: Car/Wheel is a reference, a#b is a
// text.
bool isPathLike(const Token& t) {
  if (t.quoted) return false;
  const std::string& s = t.text;
  if (s.empty()) return false;
  return s[0] == '@' || s[0] == '#' || s[0] == '$' || s.find("::") != std::string::npos ||
         s.find('/') != std::string::npos || s.find('@') != std::string::npos;
}

bool isKeptName(const Token& t) { return !t.quoted && t.text.size() > 1 && t.text[0] == '$'; }

// A value target that is still a value after deref() holds no reference, so its current kind goes
// into the message.
GameObject* entityObject(const Target& t, const std::string& what) {
  Target d = deref(t, what);
  if (d.kind == Target::Kind::Object || d.kind == Target::Kind::Component) return d.object;
  fail(q(what) + " is a " + Value::kindName(d.place.get().kind()) + ", not an object");
}

// Follows a single reference. A null or dead one raises nothing() and not fail(), so `until` can
// wait for the field to be filled.
Target deref(const Target& t, const std::string& what) {
  if (t.kind != Target::Kind::Value) return t;
  Value v = t.place.get();
  if (v.kind() == Value::Kind::Ref || v.kind() == Value::Kind::Null) {
    Entity* e = HandleTable::lookup(v.asRef());
    if (!e) nothing(q(what) + " holds no reference");
    return fromEntity(e);
  }
  return t;
}

namespace {

/// Reads one reference from left to right: its head, then each step (`@Type`, `/path`, `.field`,
/// `[i]`) from what the steps before it reached.
class Resolver {
 public:
  Resolver(Run& run, const std::string& text) : run_(run), s_(text) {}

  Target resolve() {
    if (s_.empty()) fail("an empty reference");
    Target cur = head();
    while (i_ < s_.size()) {
      std::string sofar = s_.substr(0, i_);
      switch (s_[i_]) {
        case '@': cur = component(cur, sofar); break;
        case '/': cur = below(cur, sofar); break;
        case '.': cur = field(cur, sofar); break;
        case '[': cur = element(cur, sofar); break;
        default: fail("unexpected " + q(std::string(1, s_[i_])) + " in " + q(s_));
      }
    }
    return cur;
  }

 private:
  // Never returns an empty name, and leaves i_ on the first character that is not part of it;
  // `after` serves the message only.
  std::string ident(const char* after) {
    size_t b = i_;
    while (i_ < s_.size() && isIdentChar(s_[i_])) ++i_;
    if (i_ == b) fail("a name is missing after " + std::string(after) + " in " + q(s_));
    return s_.substr(b, i_ - b);
  }

  /// Names run up to the next '/' or '@'; inside them '.' and blanks are plain characters.
  std::vector<std::string> pathSegments() {
    std::vector<std::string> segs;
    while (true) {
      size_t b = i_;
      while (i_ < s_.size() && s_[i_] != '/' && s_[i_] != '@') ++i_;
      segs.push_back(s_.substr(b, i_ - b));
      // Refuses both a doubled slash, as in Car//Body, and a trailing one, as in Car/.
      if (segs.back().empty()) fail("an empty name in the path " + q(s_));
      if (i_ >= s_.size() || s_[i_] != '/') return segs;
      ++i_;
    }
  }

  Target head() {
    size_t dc = s_.find("::"), slash = s_.find('/');
    switch (s_[0]) {
      case '@': return firstOfType();
      case '#': return tagged();
      case '$': return kept();
      default: break;
    }
    // A :: makes a static only when it comes before the first slash; in Car/a::b it belongs to an
    // object's name.
    if (dc != std::string::npos && (slash == std::string::npos || slash > dc)) return staticField();
    auto segs = pathSegments();
    auto found = findPath(run_.engine().allRoots(), segs, true);
    if (found.empty()) nothing("no object at " + q(s_.substr(0, i_)));
    return fromEntity(found[0]);
  }

  Target firstOfType() {
    ++i_;
    std::string type = ident("'@'");
    const TypeInfo& t = typeNamed(type);
    Component* c = run_.engine().findObjectOfType(t, false);
    // The wider search runs only when the first finds nothing, so a hit of the first one wins.
    if (!c) c = run_.engine().findObjectOfType(t, true);
    if (!c) nothing("no " + type + " in the loaded scenes");
    return fromEntity(c);
  }

  Target tagged() {
    // A tag ends only at / or @, so a dot or a blank is part of it: #Player.x looks for the tag
    // Player.x.
    size_t b = ++i_;
    while (i_ < s_.size() && s_[i_] != '/' && s_[i_] != '@') ++i_;
    std::string tag = s_.substr(b, i_ - b);
    if (tag.empty()) fail("a tag is missing after '#' in " + q(s_));
    GameObject* g = run_.engine().findWithTag(tag);
    if (!g)
      run_.engine().forEachObject([&](GameObject& o) {
        // Reached only when findWithTag() had no answer; the test of g keeps the first match of
        // the scan.
        if (!g && o.tag() == tag) g = &o;
      });
    if (!g) nothing("no object tagged " + q(tag));
    return fromEntity(g);
  }

  Target kept() {
    ++i_;
    std::string name = ident("'$'");
    auto it = run_.kept.find(name);
    // An unknown name is a fault of the scenario, not a reference that leads nowhere for now, so
    // `until` does not wait on it.
    if (it == run_.kept.end()) fail("nothing is kept as $" + name + " (no 'let " + name + "' ran before)");
    Target t;
    t.kind = Target::Kind::Value;
    t.place = valuePlace(it->second, "$" + name);
    return t;
  }

  Target staticField() {
    std::string type = ident("the start");
    if (s_.compare(i_, 2, "::") != 0) fail("bad static reference " + q(s_));
    i_ += 2;
    std::string name = ident("'::'");
    const StaticInfo* st = typeNamed(type).staticField(name);
    if (!st) fail(type + " has no static field " + q(name));
    Target t;
    t.kind = Target::Kind::Value;
    // The static is written in place with no callback, as no component holds it.
    t.place = addressPlace(st->address, st->desc, type + "::" + name);
    return t;
  }

  /// `@Type` after a reference: on its object, or else below it.
  Target component(const Target& cur, const std::string& sofar) {
    ++i_;
    std::string type = ident("'@'");
    const TypeInfo& t = typeNamed(type);
    GameObject* g = entityObject(cur, sofar);
    Component* comp = g->getComponent(t);
    if (!comp) comp = g->getComponentInChildren(t, true);
    if (!comp) nothing("no " + type + " on or below " + q(sofar));
    return fromEntity(comp);
  }

  /// `/path` after a reference.
  Target below(const Target& cur, const std::string& sofar) {
    ++i_;
    GameObject* g = entityObject(cur, sofar);
    auto segs = pathSegments();
    // The first name is looked for among the children of g, not compared with g itself, so
    // @Type/.. reaches the parent of the component's object.
    auto found = findPath({g}, segs, false);
    if (found.empty()) nothing("no object at " + q(s_.substr(0, i_)));
    return fromEntity(found[0]);
  }

  /// `.name`: a component's field, a part of a vector or colour, or a member of a record.
  Target field(Target cur, const std::string& sofar) {
    ++i_;
    std::string name = ident("'.'");
    if (cur.kind == Target::Kind::Object)
      fail(q(sofar) + " is an object: name a component first (" + sofar + "@Type." + name + ")");
    if (cur.kind == Target::Kind::Value) {
      Value v = cur.place.get();
      // A field holding a reference is followed, so the name applies to what it refers to. Other
      // values stay places, so that their parts can be written.
      if (v.kind() == Value::Kind::Ref || v.kind() == Value::Kind::Null) cur = deref(cur, sofar);
    }
    if (cur.kind == Target::Kind::Object)
      fail(q(sofar) + " holds an object: name a component first (" + sofar + "@Type." + name + ")");
    Target next;
    next.kind = Target::Kind::Value;
    std::string what = sofar + "." + name;
    if (cur.kind == Target::Kind::Component) next.place = componentField(*cur.component, name, what);
    else next.place = partOrMember(cur.place, sofar, name, what);
    return next;
  }

  static Place componentField(Component& comp, const std::string& name, const std::string& what) {
    const FieldInfo* f = comp.type().field(name);
    if (!f) fail(comp.type().name + " has no field " + q(name));
    if (f->address) {
      Place p = addressPlace(f->address(&comp), f->desc, what);
      keepSign(p, f);
      // Captures the handle and not the component, so a write after the component has gone finds
      // nothing to notify instead of using a dangling pointer.
      tellWrites(p, [h = comp.handle()] {
        if (auto* live = dynamic_cast<Component*>(HandleTable::lookup(h))) live->fieldsChanged();
      });
      return p;
    }
    // A computed field: read (and written) through the live component, which may go.
    Place p;
    // No address is set here, so parts and elements of a computed field work on copies and write
    // back through this setter, if there is one.
    p.desc = f->desc;
    p.what = what;
    Handle h = comp.handle();
    p.get = [f, h] {
      auto* live = dynamic_cast<Component*>(HandleTable::lookup(h));
      return live ? f->get(live) : Value();
    };
    if (f->setter)
      p.set = [f, h](const Value& v) -> std::string {
        auto* live = dynamic_cast<Component*>(HandleTable::lookup(h));
        return live ? f->set(live, v) : std::string("its component is gone");
      };
    return p;
  }

  static Place partOrMember(const Place& parent, const std::string& sofar, const std::string& name,
                            const std::string& what) {
    // This reading only settles the kind and checks the name; the closures below read the parent
    // again each time they run.
    Value v = parent.get();
    Place p;
    p.what = what;
    if (v.kind() == Value::Kind::Vector || v.kind() == Value::Kind::Color) {
      static const std::string vparts = "xyz", cparts = "rgba";
      bool vec = v.kind() == Value::Kind::Vector;
      // Only a one-letter name can match, and its position is the index: y gives 1 for a vector, b
      // gives 2 for a colour, and xy is refused.
      size_t k = name.size() == 1 ? (vec ? vparts : cparts).find(name[0]) : std::string::npos;
      if (k == std::string::npos)
        fail(q(sofar) + " is a " + (vec ? "vector: its parts are .x, .y, .z" : "colour: its parts are .r, .g, .b, .a"));
      p.get = [parent, k, vec] {
        Value pv = parent.get();
        if (vec) return Value::number(pv.asVector()[static_cast<int>(k)]);
        const Color& col = pv.asColor();
        float parts[4] = {col.r, col.g, col.b, col.a};
        return Value::number(parts[k]);
      };
      if (parent.set)
        p.set = [parent, k, vec](const Value& nv) -> std::string {
          if (!nv.isNumber()) return "expected a number, got a " + std::string(Value::kindName(nv.kind()));
          double d = nv.asNumber();
          // Checked before narrowing: 1e39 is finite as a double but beyond the largest float,
          // about 3.4e38.
          if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            return "expected a number that is finite as a float, got " + nv.toString();
          // Reads the whole value, changes one part and stores it all through the parent's setter,
          // so the parent's sign rule and callback still apply. Writing 5 to .y of (1, 2, 3)
          // stores (1, 5, 3).
          Value pv = parent.get();
          if (vec) {
            Vec3 x = pv.asVector();
            x[static_cast<int>(k)] = static_cast<float>(d);
            return parent.set(Value::vector(x));
          }
          Color col = pv.asColor();
          float* parts[4] = {&col.r, &col.g, &col.b, &col.a};
          *parts[k] = static_cast<float>(d);
          return parent.set(Value::color(col));
        };
      return p;
    }
    if (v.kind() == Value::Kind::Record) {
      const RecordDesc* rd = parent.desc ? parent.desc->asRecord() : nullptr;
      if (rd && parent.address) {
        const RecordDesc::Member* m = rd->member(name);
        if (!m) fail(rd->name() + " has no field " + q(name));
        Place member = addressPlace(static_cast<char*>(parent.address) + m->offset, m->desc, what);
        // The member's setter writes past the parent's, so the callback has to be attached again.
        tellWrites(member, parent.written);
        return member;
      }
      if (!v.field(name)) fail(q(sofar) + " has no field " + q(name));
      // A record without a known address gives a read-only member; if the name has gone by a later
      // read, the value is null.
      p.get = [parent, name] {
        Value pv = parent.get();
        const Value* f = pv.field(name);
        return f ? *f : Value();
      };
      return p;
    }
    fail(q(sofar) + " is a " + Value::kindName(v.kind()) + " and has no field " + q(name));
  }

  /// `[i]`: an element of an array.
  Target element(const Target& cur, const std::string& sofar) {
    size_t close = s_.find(']', i_);
    if (close == std::string::npos) fail("a '[' is not closed in " + q(s_));
    std::string idx = s_.substr(i_ + 1, close - i_ - 1);
    // The minus sign is refused separately, because std::stoul would turn -1 into a huge index.
    if (!isWholeNumber(idx) || idx[0] == '-') fail("an index takes a whole number, not " + q(idx));
    size_t n = std::stoul(idx);
    i_ = close + 1;
    if (cur.kind != Target::Kind::Value) fail(q(sofar) + " is no array");
    const Place& parent = cur.place;
    Value v = parent.get();
    if (v.kind() != Value::Kind::List) fail(q(sofar) + " is a " + Value::kindName(v.kind()) + ", not an array");
    // Raised as nothing(), since the array may grow and `until` can wait for that.
    if (n >= v.items().size())
      nothing("index " + idx + " of " + q(sofar) + " is out of range (it has " + std::to_string(v.items().size()) + ")");
    const ListDesc* ld = parent.desc ? parent.desc->asList() : nullptr;
    Target next;
    next.kind = Target::Kind::Value;
    std::string what = sofar + "[" + idx + "]";
    if (ld && parent.address) {
      next.place = addressPlace(ld->at(parent.address, n), ld->element(), what);
      // The element is written directly in memory, past the parent's setter, so the sign rule and
      // the callback are both attached anew.
      keepSign(next.place, parent.signedField);
      tellWrites(next.place, parent.written);
      return next;
    }
    Place p;
    p.what = what;
    p.desc = ld ? ld->element() : nullptr;
    p.get = [parent, n] {
      Value pv = parent.get();
      return n < pv.items().size() ? pv.items()[n] : Value();
    };
    if (parent.set)
      p.set = [parent, n](const Value& nv) -> std::string {
        // Replaces one item in a copy of the list and stores the whole list back: 9 at [1] of (4,
        // 5, 6) stores (4, 9, 6). The index is checked again because the list may have shrunk
        // since it was resolved.
        Value pv = parent.get();
        if (n >= pv.items().size()) return "the index is out of range";
        pv.items()[n] = nv;
        return parent.set(pv);
      };
    next.place = std::move(p);
    return next;
  }

  Run& run_;
  // Refers to the caller's text, which must outlive the resolver.
  const std::string& s_;
  size_t i_ = 0;
};

/// A quoted path: names separated by '/', from a root object (any other character is a name's).
Target quotedPath(Run& run, const std::string& s) {
  std::vector<std::string> segs;
  std::stringstream ss(s);
  std::string part;
  while (std::getline(ss, part, '/')) {
    if (part.empty()) fail("an empty name in the path " + q(s));
    segs.push_back(part);
  }
  // An empty text yields no segment at all, and findPath() needs at least one.
  if (segs.empty()) fail("an empty reference");
  auto found = findPath(run.engine().allRoots(), segs, true);
  if (found.empty()) nothing("no object at " + q(s));
  Target t;
  t.kind = Target::Kind::Object;
  t.object = found[0];
  return t;
}

}  // namespace

Target resolve(Run& run, const Token& token) {
  if (token.quoted) return quotedPath(run, token.text);
  return Resolver(run, token.text).resolve();
}

// Never yields a null object: entityObject() raises an error instead.
GameObject& objectOf(Run& run, const Token& token) {
  return *entityObject(resolve(run, token), token.text);
}

// Unlike deref(), this raises nothing for a dead reference, and a target of Kind::Nothing also
// reads as null.
Value valueOf(const Target& t) {
  switch (t.kind) {
    case Target::Kind::Object: return Value::ref(t.object->handle());
    case Target::Kind::Component: return Value::ref(t.component->handle());
    case Target::Kind::Value: {
      // A reference whose object is gone reads as null, as game code sees it.
      Value v = t.place.get();
      if (v.kind() == Value::Kind::Ref && !HandleTable::lookup(v.asRef())) return Value();
      return v;
    }
    case Target::Kind::Nothing: break;
  }
  return {};
}

}  // namespace mp::scenario
