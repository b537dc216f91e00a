#include "app/scenario_runner.h"

#include "app/driver.h"
#include "app/scenario_parser.h"
#include "platform/ad_simulation.h"
#include "platform/analytics.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/random.h"
#include "platform/ui.h"

#if __has_include("platform/rigid_body.h")
#include "platform/rigid_body.h"
#define MP_SCENARIO_HAS_BODIES 1
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace mp::scenario {

namespace {

/// A fault of the scenario itself: the file stops with `FILE:LINE: error: ...`. `nothing` marks a
/// reference that resolved to nothing, which `until` may wait out.
struct ScriptError {
  std::string message;
  bool nothing = false;
};

[[noreturn]] void fail(std::string message) { throw ScriptError{std::move(message), false}; }
[[noreturn]] void nothing(std::string message) { throw ScriptError{std::move(message), true}; }

std::string q(std::string_view s) { return "'" + std::string(s) + "'"; }

bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// --- places and targets ------------------------------------------------------------------------------

/// A field value that can be read and, unless read-only, written.
struct Place {
  std::function<Value()> get;
  std::function<std::string(const Value&)> set;
  const TypeDesc* desc = nullptr;  ///< null for kept values
  void* address = nullptr;         ///< when the value lives at a known address
  std::string what;                ///< how it was written, for messages
};

/// What a reference resolves to.
struct Target {
  enum class Kind { Nothing, Object, Component, Value } kind = Kind::Nothing;
  GameObject* object = nullptr;
  Component* component = nullptr;
  Place place;
};

Place addressPlace(void* address, const TypeDesc* desc, std::string what) {
  Place p;
  p.address = address;
  p.desc = desc;
  p.what = std::move(what);
  p.get = [address, desc] { return desc->get(address); };
  p.set = [address, desc](const Value& v) { return desc->set(address, v); };
  return p;
}

Place valuePlace(Value v, std::string what) {
  Place p;
  p.what = std::move(what);
  p.get = [v] { return v; };
  return p;
}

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

const TypeInfo& typeNamed(std::string_view name) {
  const TypeInfo* t = Types::find(name);
  if (!t) fail("unknown type " + q(name));
  return *t;
}

bool isPathLike(const Token& t) {
  if (t.quoted) return false;
  const std::string& s = t.text;
  if (s.empty()) return false;
  return s[0] == '@' || s[0] == '#' || s[0] == '$' || s.find("::") != std::string::npos ||
         s.find('/') != std::string::npos || s.find('@') != std::string::npos;
}

// --- key names ---------------------------------------------------------------------------------------

bool knownKey(std::string_view k) {
  static const std::set<std::string, std::less<>> names = [] {
    std::set<std::string, std::less<>> s = {"Space", "Escape", "Return", "Tab", "Backspace",
                                            "LeftShift", "RightShift", "LeftControl", "RightControl",
                                            "LeftAlt", "RightAlt", "UpArrow", "DownArrow", "LeftArrow",
                                            "RightArrow"};
    for (char c = 'A'; c <= 'Z'; ++c) s.insert(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) s.insert(std::string(1, c));
    for (int i = 1; i <= 12; ++i) s.insert("F" + std::to_string(i));
    return s;
  }();
  return names.count(k) > 0;
}

std::string fmt3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// --- one file's run ------------------------------------------------------------------------------------

class FileRun {
 public:
  FileRun(std::string path, const RunOptions& options, const std::function<void(const std::string&)>& out)
      : path_(std::move(path)), options_(options), out_(out) {}

  FileResult run();

 private:
  // runs of the game
  void startGame();
  void endGame();
  void frame();
  void loadScene(const Token& scene, bool awake);
  std::string withinContent(std::string message) const;

  // references
  Target resolve(const Token& token);
  GameObject& objectOf(const Token& token);
  GameObject* entityObject(const Target& t, const std::string& what);
  Target deref(const Target& t, const std::string& what);
  std::vector<GameObject*> findPath(const std::vector<GameObject*>& starts, const std::vector<std::string>& segs,
                                    bool fromRoots);
  Value valueOf(const Target& t);
  template <class T>
  T& componentOn(const Token& token, const char* typeName);

  // values
  Value argValue(const Token& t, const TypeDesc* want = nullptr);
  double number(const Token& t);
  bool flag(const Token& t);
  Value queryValue(const Query& query);
  bool compare(const Value& left, const Condition& c, bool angles, std::string& got);
  struct Outcome {
    bool holds = false;
    std::string got;
  };
  Outcome evaluate(const Condition& c);

  // commands
  void execute(const Command& c);
  void expectation(const Command& c, bool holds, const std::string& got);
  void actionFailed(const Command& c, const std::string& got);
  void press(const Command& c);
  void call(const Command& c);
  void set(const Command& c);
  void place(const Command& c);
  void let(const Command& c);
  void until(const Command& c);

  std::string path_;
  RunOptions options_;
  const std::function<void(const std::string&)>& out_;
  FileResult result_;
  EngineSettings settings_;
  std::unique_ptr<ProgressStore> store_;
  std::unique_ptr<Engine> engine_;
  /// The built-in driver, once `autopilot on` has asked for it.
  std::unique_ptr<Driver> driver_;
  std::map<std::string, Value> vars_;
  std::vector<std::string> tapped_;
  bool pointerHeld_ = false;
};

void FileRun::startGame() {
  engine_ = std::make_unique<Engine>(settings_, store_.get());
  Input::setOwner(InputOwner::Scenario);
  tapped_.clear();
  pointerHeld_ = false;
  if (options_.verbose) {
    engine_->records().listener = [this](const char* kind, const std::string& what) {
      std::string k = kind;
      if (k == "event" || k == "ad") out_(k + ": " + what);
    };
  }
}

void FileRun::endGame() {
  driver_.reset();
  engine_.reset();
  Input::setOwner(InputOwner::None);
}

void FileRun::frame() {
  if (driver_) driver_->frame();
  engine_->frame();
  std::vector<std::string> loadErrors = engine_->takeLoadErrors();
  if (!loadErrors.empty()) {
    std::string msg = "content error loading a scene the game asked for: " + withinContent(loadErrors[0]);
    for (size_t i = 1; i < loadErrors.size(); ++i) msg += "; " + withinContent(loadErrors[i]);
    fail(msg);
  }
  // A tapped key is down for exactly the one frame that followed the tap.
  for (const std::string& k : tapped_) Input::keyUp(k);
  tapped_.clear();
}

/// Content faults name files within the content folder, so a failure reads the same on every machine.
std::string FileRun::withinContent(std::string message) const {
  std::string prefix = settings_.contentDir + "/";
  for (size_t at; (at = message.find(prefix)) != std::string::npos;) message.erase(at, prefix.size());
  return message;
}

void FileRun::loadScene(const Token& scene, bool awake) {
  std::string name = scene.text;
  const auto& order = engine_->buildOrder();
  if (!scene.quoted && isWholeNumber(scene.text)) {
    double idx = *parseNumber(scene.text);
    if (idx < 0 || idx >= static_cast<double>(order.size()))
      fail("no scene at build index " + scene.text + " (the build has " + std::to_string(order.size()) + ")");
    name = order[static_cast<size_t>(idx)];
  } else if (engine_->buildIndexOf(name) < 0) {
    std::string known;
    for (auto& n : order) known += (known.empty() ? "" : ", ") + ("\"" + n + "\"");
    fail("unknown scene \"" + name + "\" (the build has " + (known.empty() ? "none" : known) + ")");
  }
  std::vector<std::string> errors = engine_->loadNow(name);
  if (!errors.empty()) {
    for (auto& e : errors) e = withinContent(e);
    std::string msg = "content error loading \"" + name + "\": " + errors[0];
    for (size_t i = 1; i < errors.size(); ++i) msg += "; " + errors[i];
    fail(msg);
  }
  if (!awake) frame();
}

// --- references ------------------------------------------------------------------------------------------

std::vector<GameObject*> FileRun::findPath(const std::vector<GameObject*>& starts, const std::vector<std::string>& segs,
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
    if (s == "..") {
      Transform* p = at->transform().parent();
      return p && walk(&p->gameObject(), i + 1);
    }
    if (s.size() > 1 && s[0] == '#' && isWholeNumber(s.substr(1))) {
      Transform* ch = at->transform().child(static_cast<size_t>(std::stoul(s.substr(1))));
      return ch && walk(&ch->gameObject(), i + 1);
    }
    for (Transform* ch : at->transform().children())
      if (ch->gameObject().name() == s && walk(&ch->gameObject(), i + 1)) return true;
    return false;
  };
  if (fromRoots) {
    for (GameObject* r : starts)
      if (r->name() == segs[0] && walk(r, 1)) break;
  } else {
    for (GameObject* s : starts)
      if (walk(s, 0)) break;
  }
  return found;
}

GameObject* FileRun::entityObject(const Target& t, const std::string& what) {
  Target d = deref(t, what);
  if (d.kind == Target::Kind::Object || d.kind == Target::Kind::Component) return d.object;
  fail(q(what) + " is a " + Value::kindName(d.place.get().kind()) + ", not an object");
}

Target FileRun::deref(const Target& t, const std::string& what) {
  if (t.kind != Target::Kind::Value) return t;
  Value v = t.place.get();
  if (v.kind() == Value::Kind::Ref || v.kind() == Value::Kind::Null) {
    Entity* e = HandleTable::lookup(v.asRef());
    if (!e) nothing(q(what) + " holds no reference");
    return fromEntity(e);
  }
  return t;
}

Target FileRun::resolve(const Token& token) {
  const std::string& s = token.text;
  const std::string& what = s;
  if (s.empty()) fail("an empty reference");
  size_t i = 0;
  Target cur;
  auto ident = [&](const char* after) {
    size_t b = i;
    while (i < s.size() && isIdentChar(s[i])) ++i;
    if (i == b) fail("a name is missing after " + std::string(after) + " in " + q(what));
    return s.substr(b, i - b);
  };
  auto pathSegs = [&]() {
    // Names run up to the next '/' or '@'; inside them '.' and blanks are plain characters.
    std::vector<std::string> segs;
    while (true) {
      size_t b = i;
      while (i < s.size() && s[i] != '/' && s[i] != '@') ++i;
      segs.push_back(s.substr(b, i - b));
      if (segs.back().empty()) fail("an empty name in the path " + q(what));
      if (i < s.size() && s[i] == '/') {
        ++i;
        continue;
      }
      break;
    }
    return segs;
  };

  // The head.
  if (token.quoted) {
    std::vector<std::string> segs;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, '/')) {
      if (part.empty()) fail("an empty name in the path " + q(what));
      segs.push_back(part);
    }
    auto found = findPath(engine_->allRoots(), segs, true);
    if (found.empty()) nothing("no object at " + q(what));
    cur.kind = Target::Kind::Object;
    cur.object = found[0];
    return cur;
  }
  if (s[0] == '@') {
    ++i;
    std::string type = ident("'@'");
    const TypeInfo& t = typeNamed(type);
    Component* c = engine_->findObjectOfType(t, false);
    if (!c) c = engine_->findObjectOfType(t, true);
    if (!c) nothing("no " + type + " in the loaded scenes");
    cur = fromEntity(c);
  } else if (s[0] == '#') {
    ++i;
    size_t b = i;
    while (i < s.size() && s[i] != '/' && s[i] != '@') ++i;
    std::string tag = s.substr(b, i - b);
    if (tag.empty()) fail("a tag is missing after '#' in " + q(what));
    GameObject* g = engine_->findWithTag(tag);
    if (!g)
      engine_->forEachObject([&](GameObject& o) {
        if (!g && o.tag() == tag) g = &o;
      });
    if (!g) nothing("no object tagged " + q(tag));
    cur = fromEntity(g);
  } else if (s[0] == '$') {
    ++i;
    std::string name = ident("'$'");
    auto it = vars_.find(name);
    if (it == vars_.end()) fail("nothing is kept as $" + name + " (no 'let " + name + "' ran before)");
    cur.kind = Target::Kind::Value;
    cur.place = valuePlace(it->second, "$" + name);
  } else if (size_t dc = s.find("::"); dc != std::string::npos && (s.find('/') == std::string::npos || s.find('/') > dc)) {
    std::string type = ident("the start");
    if (s.compare(i, 2, "::") != 0) fail("bad static reference " + q(what));
    i += 2;
    std::string field = ident("'::'");
    const TypeInfo& t = typeNamed(type);
    const StaticInfo* st = t.staticField(field);
    if (!st) fail(type + " has no static field " + q(field));
    cur.kind = Target::Kind::Value;
    cur.place = addressPlace(st->address, st->desc, type + "::" + field);
  } else {
    auto segs = pathSegs();
    auto found = findPath(engine_->allRoots(), segs, true);
    if (found.empty()) nothing("no object at " + q(s.substr(0, i)));
    cur = fromEntity(found[0]);
  }

  // The steps after it.
  while (i < s.size()) {
    std::string sofar = s.substr(0, i);
    char c = s[i];
    if (c == '@') {
      ++i;
      std::string type = ident("'@'");
      const TypeInfo& t = typeNamed(type);
      GameObject* g = entityObject(cur, sofar);
      Component* comp = g->getComponent(t);
      if (!comp) comp = g->getComponentInChildren(t, true);
      if (!comp) nothing("no " + type + " on or below " + q(sofar));
      cur = fromEntity(comp);
    } else if (c == '/') {
      ++i;
      GameObject* g = entityObject(cur, sofar);
      auto segs = pathSegs();
      auto found = findPath({g}, segs, false);
      if (found.empty()) nothing("no object at " + q(s.substr(0, i)));
      cur = fromEntity(found[0]);
    } else if (c == '.') {
      ++i;
      std::string name = ident("'.'");
      if (cur.kind == Target::Kind::Object)
        fail(q(sofar) + " is an object: name a component first (" + sofar + "@Type." + name + ")");
      if (cur.kind == Target::Kind::Value) {
        Value v = cur.place.get();
        if (v.kind() == Value::Kind::Ref || v.kind() == Value::Kind::Null) cur = deref(cur, sofar);
      }
      if (cur.kind == Target::Kind::Object)
        fail(q(sofar) + " holds an object: name a component first (" + sofar + "@Type." + name + ")");
      if (cur.kind == Target::Kind::Component) {
        Component* comp = cur.component;
        const FieldInfo* f = comp->type().field(name);
        if (!f) fail(comp->type().name + " has no field " + q(name));
        Target next;
        next.kind = Target::Kind::Value;
        if (f->address) {
          next.place = addressPlace(f->address(comp), f->desc, sofar + "." + name);
        } else {
          Place p;
          p.desc = f->desc;
          p.what = sofar + "." + name;
          Handle h = comp->handle();
          p.get = [f, h] {
            auto* live = dynamic_cast<Component*>(HandleTable::lookup(h));
            return live ? f->get(live) : Value();
          };
          if (f->setter)
            p.set = [f, h](const Value& v) -> std::string {
              auto* live = dynamic_cast<Component*>(HandleTable::lookup(h));
              return live ? f->set(live, v) : std::string("its component is gone");
            };
          next.place = std::move(p);
        }
        cur = std::move(next);
        continue;
      }
      // A part of a vector or colour, or a member of a record.
      Place parent = cur.place;
      Value v = parent.get();
      Place p;
      p.what = sofar + "." + name;
      if (v.kind() == Value::Kind::Vector || v.kind() == Value::Kind::Color) {
        static const std::string vparts = "xyz", cparts = "rgba";
        bool vec = v.kind() == Value::Kind::Vector;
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
            Value pv = parent.get();
            if (vec) {
              Vec3 x = pv.asVector();
              x[static_cast<int>(k)] = static_cast<float>(nv.asNumber());
              return parent.set(Value::vector(x));
            }
            Color col = pv.asColor();
            float* parts[4] = {&col.r, &col.g, &col.b, &col.a};
            *parts[k] = static_cast<float>(nv.asNumber());
            return parent.set(Value::color(col));
          };
        cur.place = std::move(p);
        continue;
      }
      if (v.kind() == Value::Kind::Record) {
        const RecordDesc* rd = parent.desc ? parent.desc->asRecord() : nullptr;
        if (rd && parent.address) {
          const RecordDesc::Member* m = rd->member(name);
          if (!m) fail(rd->name() + " has no field " + q(name));
          cur.place = addressPlace(static_cast<char*>(parent.address) + m->offset, m->desc, p.what);
          continue;
        }
        if (!v.field(name)) fail(q(sofar) + " has no field " + q(name));
        p.get = [parent, name] {
          Value pv = parent.get();
          const Value* f = pv.field(name);
          return f ? *f : Value();
        };
        cur.place = std::move(p);
        continue;
      }
      fail(q(sofar) + " is a " + Value::kindName(v.kind()) + " and has no field " + q(name));
    } else if (c == '[') {
      size_t close = s.find(']', i);
      if (close == std::string::npos) fail("a '[' is not closed in " + q(what));
      std::string idx = s.substr(i + 1, close - i - 1);
      if (!isWholeNumber(idx) || idx[0] == '-') fail("an index takes a whole number, not " + q(idx));
      size_t n = std::stoul(idx);
      i = close + 1;
      if (cur.kind != Target::Kind::Value) fail(q(sofar) + " is no array");
      Place parent = cur.place;
      Value v = parent.get();
      if (v.kind() != Value::Kind::List) fail(q(sofar) + " is a " + Value::kindName(v.kind()) + ", not an array");
      if (n >= v.items().size())
        nothing("index " + idx + " of " + q(sofar) + " is out of range (it has " + std::to_string(v.items().size()) +
                ")");
      const ListDesc* ld = parent.desc ? parent.desc->asList() : nullptr;
      std::string w = sofar + "[" + idx + "]";
      if (ld && parent.address) {
        cur.place = addressPlace(ld->at(parent.address, n), ld->element(), w);
      } else {
        Place p;
        p.what = w;
        p.desc = ld ? ld->element() : nullptr;
        p.get = [parent, n] {
          Value pv = parent.get();
          return n < pv.items().size() ? pv.items()[n] : Value();
        };
        if (parent.set)
          p.set = [parent, n](const Value& nv) -> std::string {
            Value pv = parent.get();
            if (n >= pv.items().size()) return "the index is out of range";
            pv.items()[n] = nv;
            return parent.set(pv);
          };
        cur.place = std::move(p);
      }
    } else {
      fail("unexpected " + q(std::string(1, c)) + " in " + q(what));
    }
  }
  return cur;
}

GameObject& FileRun::objectOf(const Token& token) {
  return *entityObject(resolve(token), token.text);
}

template <class T>
T& FileRun::componentOn(const Token& token, const char* typeName) {
  Target t = deref(resolve(token), token.text);
  if (t.kind == Target::Kind::Component)
    if (auto* c = dynamic_cast<T*>(t.component)) return *c;
  GameObject* g = entityObject(t, token.text);
  T* c = g->getComponent<T>();
  if (!c) fail(q(g->path()) + " has no " + typeName);
  return *c;
}

Value FileRun::valueOf(const Target& t) {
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

// --- values ----------------------------------------------------------------------------------------------

double FileRun::number(const Token& t) {
  if (!t.quoted && t.text.size() > 1 && t.text[0] == '$') {
    Value v = valueOf(resolve(t));
    if (!v.isNumber()) fail(t.text + " holds a " + Value::kindName(v.kind()) + ", not a number");
    return v.asNumber();
  }
  auto n = parseNumber(t.text);
  if (!n || t.quoted) fail("a number was expected, not " + q(t.text));
  return *n;
}

bool FileRun::flag(const Token& t) {
  if (!t.quoted && t.text.size() > 1 && t.text[0] == '$') {
    Value v = valueOf(resolve(t));
    if (v.kind() != Value::Kind::Bool) fail(t.text + " holds a " + Value::kindName(v.kind()) + ", not true or false");
    return v.asBool();
  }
  return t.text == "true";
}

/// A value written as an argument: a number, a boolean, a quoted text, null, a reference or $NAME.
/// `want` (the field or parameter it goes to) decides what a quoted text or a plain word means.
Value FileRun::argValue(const Token& t, const TypeDesc* want) {
  bool wantsRef = want && want->isRef();
  if (t.quoted) {
    if (wantsRef) return valueOf(resolve(t));
    if (want && want->isClip()) {
      std::string err;
      const AudioClip* clip = engine_->content().clip(t.text, err);
      if (!clip) fail(err.empty() ? "no clip " + q(t.text) : withinContent(err));
      return Value::clip(clip);
    }
    return Value::text(t.text);
  }
  if (t.text == "null") return Value();
  if (t.text == "true") return Value::boolean(true);
  if (t.text == "false") return Value::boolean(false);
  if (auto n = parseNumber(t.text)) {
    if (isWholeNumber(t.text) && std::abs(*n) < 9e15) return Value::integer(static_cast<int64_t>(*n));
    return Value::number(*n);
  }
  if (isPathLike(t) || wantsRef) return valueOf(resolve(t));
  if (want && want->isClip()) return argValue(Token{t.text, true}, want);
  return Value::text(t.text);
}

Value FileRun::queryValue(const Query& qy) {
  const std::string& k = qy.kind;
  auto obj = [&](size_t n) -> GameObject& { return objectOf(qy.args[n]); };
  if (k == "ref") return valueOf(resolve(qy.args[0]));
  if (k == "active") return Value::boolean(obj(0).activeSelf());
  if (k == "inactive") return Value::boolean(!obj(0).activeSelf());
  if (k == "visible") return Value::boolean(obj(0).activeInHierarchy());
  if (k == "exists") {
    try {
      Target t = resolve(qy.args[0]);
      if (t.kind == Target::Kind::Value) {
        Value v = valueOf(t);
        if (v.isNull() && (v.kind() == Value::Kind::Ref || v.kind() == Value::Kind::Null || v.kind() == Value::Kind::Clip))
          return Value::boolean(false);
      }
      return Value::boolean(true);
    } catch (const ScriptError& e) {
      if (e.nothing) return Value::boolean(false);
      throw;
    }
  }
  if (k == "enabled") {
    Target t = deref(resolve(qy.args[0]), qy.args[0].text);
    if (qy.args.size() == 2) {
      const TypeInfo& type = typeNamed(qy.args[1].text);
      GameObject* g = entityObject(t, qy.args[0].text);
      Component* c = g->getComponent(type);
      if (!c) fail(q(g->path()) + " has no " + type.name);
      return Value::boolean(c->enabled());
    }
    if (t.kind != Target::Kind::Component)
      fail(q(qy.args[0].text) + " is an object: write 'enabled REF Type' or a component reference");
    return Value::boolean(t.component->enabled());
  }
  if (k == "text") return Value::text(componentOn<Label>(qy.args[0], "Label").text);
  if (k == "fill") return Value::number(componentOn<Image>(qy.args[0], "Image").fill());
  if (k == "value") return Value::number(componentOn<Slider>(qy.args[0], "Slider").value());
  if (k == "on") return Value::boolean(componentOn<Toggle>(qy.args[0], "Toggle").isOn());
  if (k == "position") return Value::vector(obj(0).transform().position());
  if (k == "rotation") return Value::vector(obj(0).transform().eulerAngles());
  if (k == "local-position") return Value::vector(obj(0).transform().localPosition());
  if (k == "local-rotation") return Value::vector(obj(0).transform().localEulerAngles());
  if (k == "scale") return Value::vector(obj(0).transform().localScale());
  if (k == "distance") {
    Vec3 a = obj(0).transform().position(), b = obj(1).transform().position();
    return Value::number(glm::length(a - b));
  }
  if (k == "tag") return Value::text(obj(0).tag());
  if (k == "screen-width") return Value::number(engine_->settings().screenWidth);
  if (k == "screen-height") return Value::number(engine_->settings().screenHeight);
  if (k == "len") {
    Target t = resolve(qy.args[0]);
    if (t.kind == Target::Kind::Value) {
      Value v = t.place.get();
      if (v.kind() == Value::Kind::List) return Value::integer(static_cast<int64_t>(v.items().size()));
      if (v.kind() != Value::Kind::Ref) fail(q(qy.args[0].text) + " is a " + Value::kindName(v.kind()) + ", not an array");
    }
    return Value::integer(static_cast<int64_t>(entityObject(t, qy.args[0].text)->transform().childCount()));
  }
  if (k == "count") {
    const TypeInfo& type = typeNamed(qy.args[0].text);
    return Value::integer(static_cast<int64_t>(engine_->findObjectsOfType(type, true).size()));
  }
  if (k == "param") {
    Animator& a = componentOn<Animator>(qy.args[0], "Animator");
    Value v = a.parameter(qy.args[1].text);
    if (v.kind() == Value::Kind::Null)
      nothing("the Animator on " + q(a.gameObject().path()) + " has no parameter " + q(qy.args[1].text));
    return v;
  }
  if (k == "store") {
    auto e = store_->entry(qy.args[0].text);
    if (!e) return Value::text("absent");
    return e->isFloat ? Value::number(e->f) : Value::integer(e->i);
  }
  if (k == "timescale") return Value::number(engine_->timeScale());
  if (k == "listener-volume") return Value::number(AudioListener::volume());
  if (k == "quality") return Value::integer(Quality::level());
  if (k == "scene") return Value::text(Scenes::activeName());
  fail("unknown query " + q(k));
}

namespace {

std::optional<double> textNumber(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  if (b == std::string::npos) return std::nullopt;
  return parseNumber(std::string_view(s).substr(b, e - b + 1));
}

Entity* objectEntity(const Value& v) {
  Entity* e = HandleTable::lookup(v.asRef());
  if (auto* c = dynamic_cast<Component*>(e)) return &c->gameObject();
  return e;
}

double angleDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

}  // namespace

bool FileRun::compare(const Value& left, const Condition& c, bool angles, std::string& got) {
  const std::string& op = c.op;
  got = left.toString();
  std::vector<Token> operand = c.operand;
  double tol = 1e-4;
  bool ordering = op == "<" || op == "<=" || op == ">" || op == ">=";
  auto eqOrNe = [&](bool equal) {
    if (op == "==" || op == "~=") return equal;
    if (op == "!=") return !equal;
    fail(q(op) + " does not compare a " + Value::kindName(left.kind()));
  };
  // Vectors and colours: their parts as numbers, then an optional tolerance.
  if (left.kind() == Value::Kind::Vector || left.kind() == Value::Kind::Color) {
    size_t parts = left.kind() == Value::Kind::Vector ? 3 : 4;
    std::vector<double> want;
    if (operand.size() == 1 || (operand.size() == 2 && op == "~=" && !parseNumber(operand[0].text))) {
      Value r = argValue(operand[0]);
      if (r.kind() != left.kind())
        fail("a " + std::string(Value::kindName(left.kind())) + " compares with " + std::to_string(parts) +
             " numbers or a kept " + Value::kindName(left.kind()));
      if (parts == 3) want = {r.asVector().x, r.asVector().y, r.asVector().z};
      else want = {r.asColor().r, r.asColor().g, r.asColor().b, r.asColor().a};
      if (operand.size() == 2) tol = number(operand[1]);
    } else {
      if (operand.size() < parts || operand.size() > parts + (op == "~=" ? 1 : 0))
        fail("a " + std::string(Value::kindName(left.kind())) + " compares with " + std::to_string(parts) + " numbers" +
             (op == "~=" ? " and an optional tolerance" : ""));
      for (size_t k = 0; k < parts; ++k) want.push_back(number(operand[k]));
      if (operand.size() > parts) tol = number(operand[parts]);
    }
    std::vector<double> have;
    if (parts == 3) have = {left.asVector().x, left.asVector().y, left.asVector().z};
    else have = {left.asColor().r, left.asColor().g, left.asColor().b, left.asColor().a};
    bool equal = true;
    for (size_t k = 0; k < parts; ++k) {
      double d = angles ? angleDiff(have[k], want[k]) : have[k] - want[k];
      if (std::abs(d) > tol) equal = false;
    }
    return eqOrNe(equal);
  }
  if (operand.size() == 2) {
    if (op != "~=") fail("a tolerance goes only with '~='");
    tol = number(operand[1]);
  } else if (operand.size() != 1) {
    fail("a " + std::string(Value::kindName(left.kind())) + " compares with one value");
  }
  const Token& rt = operand[0];
  Value right;
  if (left.kind() == Value::Kind::Ref && (rt.quoted || isPathLike(rt))) {
    right = valueOf(resolve(rt));
  } else {
    right = argValue(rt);
  }
  if (op == "starts" || op == "contains") {
    std::string l = left.toString(), r = right.toString();
    return op == "starts" ? l.rfind(r, 0) == 0 : l.find(r) != std::string::npos;
  }
  // null and references.
  if (right.kind() == Value::Kind::Null || left.kind() == Value::Kind::Null) {
    if (ordering) fail(q(op) + " does not compare with null");
    return eqOrNe(left.isNull() && right.isNull());
  }
  if (left.kind() == Value::Kind::Ref || right.kind() == Value::Kind::Ref) {
    if (ordering) fail(q(op) + " does not compare references");
    if (left.kind() != Value::Kind::Ref || right.kind() != Value::Kind::Ref)
      return eqOrNe(left.toString() == right.toString());
    return eqOrNe(objectEntity(left) == objectEntity(right));
  }
  if (left.kind() == Value::Kind::Clip) {
    if (ordering) fail(q(op) + " does not compare clips");
    return eqOrNe(left.toString() == right.toString());
  }
  // Enumerations: by name against a text, by number against a number.
  if (left.kind() == Value::Kind::Enum && right.kind() == Value::Kind::Text) {
    if (ordering) fail(q(op) + " compares an enumeration only with a number");
    return eqOrNe(left.toString() == right.asText());
  }
  if (left.kind() == Value::Kind::Bool || right.kind() == Value::Kind::Bool) {
    if (ordering) fail(q(op) + " does not compare booleans");
    if (left.kind() == Value::Kind::Bool && right.kind() == Value::Kind::Bool) return eqOrNe(left.asBool() == right.asBool());
    return eqOrNe(left.toString() == right.toString());
  }
  // Numbers, and a text against a number by the text's number.
  std::optional<double> l, r;
  if (left.isNumber()) l = left.asNumber();
  else if (left.kind() == Value::Kind::Text && right.isNumber()) l = textNumber(left.asText());
  if (right.isNumber()) r = right.asNumber();
  else if (right.kind() == Value::Kind::Text && left.isNumber()) r = textNumber(right.asText());
  if (left.isNumber() || right.isNumber()) {
    if (!l || !r) {
      if (ordering) return false;
      return eqOrNe(false);
    }
    if (op == "<") return *l < *r;
    if (op == "<=") return *l <= *r;
    if (op == ">") return *l > *r;
    if (op == ">=") return *l >= *r;
    return eqOrNe(std::abs(*l - *r) <= tol);
  }
  // Texts (and anything else by its text form): exactly.
  std::string ls = left.toString(), rs = right.toString();
  if (op == "<") return ls < rs;
  if (op == "<=") return ls <= rs;
  if (op == ">") return ls > rs;
  if (op == ">=") return ls >= rs;
  return eqOrNe(ls == rs);
}

FileRun::Outcome FileRun::evaluate(const Condition& c) {
  Outcome o;
  auto counted = [&](int n) {
    o.got = std::to_string(n);
    if (c.negated) o.holds = n == 0;
    else if (c.count) o.holds = n == *c.count;
    else o.holds = n > 0;
  };
  switch (c.kind) {
    case Condition::Kind::Query: {
      Value v = queryValue(c.query);
      bool angles = c.query.kind == "rotation" || c.query.kind == "local-rotation";
      if (c.op.empty()) {
        if (v.kind() != Value::Kind::Bool)
          fail(q(c.query.kind == "ref" ? c.query.args[0].text : c.query.kind) + " is a " + Value::kindName(v.kind()) +
               " (" + v.toString() + "), not true or false: compare it with an operator");
        o.holds = v.asBool();
        o.got = v.toString();
        return o;
      }
      o.holds = compare(v, c, angles, o.got);
      return o;
    }
    case Condition::Kind::Log:
    case Condition::Kind::LogPrefix: {
      int n = 0;
      for (const LogLine& l : Log::captured()) {
        if (c.level && l.level != *c.level) continue;
        bool match = c.kind == Condition::Kind::Log ? l.text == c.texts[0] : l.text.rfind(c.texts[0], 0) == 0;
        if (match) ++n;
      }
      counted(n);
      return o;
    }
    case Condition::Kind::LogOrder: {
      size_t k = 0;
      for (const LogLine& l : Log::captured())
        if (k < c.texts.size() && l.text == c.texts[k]) ++k;
      o.holds = k == c.texts.size();
      if (!o.holds)
        o.got = k == 0 ? "no \"" + c.texts[0] + "\"" : "no \"" + c.texts[k] + "\" after \"" + c.texts[k - 1] + "\"";
      return o;
    }
    case Condition::Kind::Event:
      counted(static_cast<int>(std::count(engine_->records().events.begin(), engine_->records().events.end(), c.texts[0])));
      return o;
    case Condition::Kind::Ad:
      counted(static_cast<int>(std::count(engine_->records().adCalls.begin(), engine_->records().adCalls.end(), c.texts[0])));
      return o;
    case Condition::Kind::Opened: {
      const auto& opened = engine_->records().opened;
      counted(c.texts.empty() ? static_cast<int>(opened.size())
                              : static_cast<int>(std::count(opened.begin(), opened.end(), c.texts[0])));
      if (!o.holds && !opened.empty()) o.got = opened.back() + (opened.size() > 1 ? " and " + std::to_string(opened.size() - 1) + " more" : "");
      return o;
    }
    case Condition::Kind::Quit:
      counted(engine_->records().quitRequests);
      return o;
  }
  return o;
}

// --- commands --------------------------------------------------------------------------------------------

void FileRun::expectation(const Command& c, bool holds, const std::string& got) {
  if (holds) {
    ++result_.passed;
    return;
  }
  ++result_.failed;
  out_(path_ + ":" + std::to_string(c.line) + ": FAIL " + c.source + " (got " + got + ")");
}

void FileRun::actionFailed(const Command& c, const std::string& got) {
  ++result_.failed;
  out_(path_ + ":" + std::to_string(c.line) + ": FAIL " + c.source + " (got " + got + ")");
}

void FileRun::press(const Command& c) {
  const std::string& wanted = c.args[0].text;
  size_t dot = wanted.find('.');
  if (c.args[0].quoted || dot == std::string::npos || dot == 0 || dot + 1 == wanted.size())
    fail("'press' takes Type.Operation, not " + q(wanted));
  std::string typeName = wanted.substr(0, dot), opName = wanted.substr(dot + 1);
  const TypeInfo& type = typeNamed(typeName);
  if (!type.hasOperation(opName)) fail(typeName + " has no operation " + q(opName));
  std::optional<Value> arg;
  if (c.args.size() == 2) arg = argValue(c.args[1]);
  std::function<bool(const Value&)> argMatches;
  if (arg) {
    argMatches = [&](const Value& bound) {
      Condition eq;
      eq.op = "==";
      eq.operand = {c.args[1]};
      std::string ignored;
      return compare(bound, eq, false, ignored);
    };
  }
  std::vector<std::string> reasons;
  for (Button* b : UI::buttonsBoundTo(&type, opName, argMatches)) {
    std::string why = UI::whyNotClickable(*b);
    if (why.empty()) {
      UI::click(*b);
      return;
    }
    reasons.push_back("\"" + b->gameObject().path() + "\" " + why);
  }
  if (reasons.empty()) {
    actionFailed(c, "no button is bound to " + wanted + (arg ? " " + arg->toString() : ""));
    return;
  }
  std::string got = "no button to press: ";
  for (size_t i = 0; i < reasons.size(); ++i) got += (i ? "; " : "") + reasons[i];
  actionFailed(c, got);
}

void FileRun::call(const Command& c) {
  const Token& target = c.args[0];
  std::vector<Token> argTokens(c.args.begin() + 1, c.args.end());
  int arity = static_cast<int>(argTokens.size());
  const std::string& s = target.text;
  size_t dc = s.rfind("::");
  size_t dot = s.rfind('.');
  if (!target.quoted && dc != std::string::npos && (dot == std::string::npos || dot < dc)) {
    std::string typeName = s.substr(0, dc), opName = s.substr(dc + 2);
    const TypeInfo& type = typeNamed(typeName);
    const StaticOperationInfo* op = type.staticOperation(opName, arity);
    if (!op) {
      bool any = std::any_of(type.staticOperations.begin(), type.staticOperations.end(),
                             [&](auto& o) { return o.name == opName; });
      if (any) fail(typeName + "::" + opName + " does not take " + std::to_string(arity) + " argument(s)");
      fail(typeName + " has no static operation " + q(opName));
    }
    std::vector<Value> args;
    for (auto& t : argTokens) args.push_back(argValue(t));
    op->call(args);
    return;
  }
  if (target.quoted || dot == std::string::npos || dot == 0 || dot + 1 == s.size())
    fail("'call' takes Type.Operation, REF@Type.Operation or Type::Operation, not " + q(s));
  std::string left = s.substr(0, dot), opName = s.substr(dot + 1);
  bool bareType = std::all_of(left.begin(), left.end(), isIdentChar);
  Target t = deref(resolve(Token{bareType ? "@" + left : left, false}), left);
  if (t.kind != Target::Kind::Component)
    fail(q(left) + " is an object: name the component (" + left + "@Type." + opName + ")");
  Component* comp = t.component;
  const OperationInfo* op = comp->type().operation(opName, arity);
  if (!op) {
    if (comp->type().hasOperation(opName))
      fail(comp->type().name + "." + opName + " does not take " + std::to_string(arity) + " argument(s)");
    fail(comp->type().name + " has no operation " + q(opName));
  }
  std::vector<Value> args;
  for (size_t k = 0; k < argTokens.size(); ++k) {
    const TypeDesc* want = k < op->params.size() ? op->params[k] : nullptr;
    Value v = argValue(argTokens[k], want);
    if (want) {
      std::string wn = want->name();
      bool ok = true;
      if (wn == "bool") ok = v.kind() == Value::Kind::Bool;
      else if (wn == "int" || wn == "float" || wn == "double") ok = v.isNumber();
      else if (wn == "text") ok = v.kind() == Value::Kind::Text;
      else if (wn == "vector") ok = v.kind() == Value::Kind::Vector;
      else if (wn == "colour") ok = v.kind() == Value::Kind::Color;
      else if (const EnumDesc* ed = want->asEnum()) {
        int dummy;
        ok = v.isNumber() || (v.kind() == Value::Kind::Text && ed->lookup(v.asText(), dummy));
      }
      if (wn == "int" && ok && v.asNumber() != std::floor(v.asNumber())) ok = false;
      if (!ok) {
        std::string kind = wn == "bool"   ? "true or false"
                           : wn == "int"  ? "a whole number"
                           : wn == "text" ? "a text"
                           : want->asEnum() ? "a value of " + wn
                                            : "a " + (wn == "float" || wn == "double" ? std::string("number") : wn);
        fail("argument " + std::to_string(k + 1) + " of " + comp->type().name + "." + opName + " takes " + kind +
             ", not " + q(argTokens[k].text));
      }
    }
    args.push_back(std::move(v));
  }
  op->call(comp, args);
}

void FileRun::set(const Command& c) {
  const auto& a = c.args;
  const std::string& what = a[0].quoted ? "" : a[0].text;
  if (what == "timescale") {
    double v = number(a[1]);
    if (v < 0) fail("the time scale cannot be negative");
    engine_->setTimeScale(v);
    return;
  }
  if (what == "tag") {
    objectOf(a[1]).setTag(a[2].text);
    return;
  }
  if (what == "position" || what == "rotation" || what == "local-position" || what == "local-rotation" ||
      what == "scale") {
    Transform& t = objectOf(a[1]).transform();
    Vec3 v(static_cast<float>(number(a[2])), static_cast<float>(number(a[3])), static_cast<float>(number(a[4])));
    if (what == "position") t.setPosition(v);
    else if (what == "rotation") t.setEulerAngles(v);
    else if (what == "local-position") t.setLocalPosition(v);
    else if (what == "local-rotation") t.setLocalEulerAngles(v);
    else t.setLocalScale(v);
    return;
  }
  Target t = resolve(a[0]);
  if (t.kind != Target::Kind::Value) fail(q(a[0].text) + " is no field: write @Type.field or Type::field");
  if (!t.place.set) fail(q(a[0].text) + " cannot be set (it is read-only or a kept value)");
  const TypeDesc* desc = t.place.desc;
  Value v;
  if (a.size() > 2) {
    std::vector<float> n;
    for (size_t k = 1; k < a.size(); ++k) n.push_back(static_cast<float>(number(a[k])));
    if (n.size() == 3) v = Value::vector(Vec3(n[0], n[1], n[2]));
    else if (n.size() == 4) v = Value::color(Color{n[0], n[1], n[2], n[3]});
    else fail("'set' takes one value, or three numbers for a vector, four for a colour");
  } else {
    v = argValue(a[1], desc);
    if (desc && desc->asEnum()) {
      int n;
      if (v.kind() == Value::Kind::Text && !desc->asEnum()->lookup(v.asText(), n))
        fail(q(v.asText()) + " is no value of " + desc->name());
    }
  }
  std::string err = t.place.set(v);
  if (!err.empty()) fail("cannot set " + a[0].text + ": " + err);
}

void FileRun::place(const Command& c) {
  const auto& a = c.args;
  // Both references are resolved before anything moves.
  GameObject& obj = objectOf(a[0]);
  Transform& tr = obj.transform();
  Vec3 pos;
  Quat rot = tr.rotation();
  if (a.size() >= 5 && isNumberLike(a[2]) && isNumberLike(a[3]) && isNumberLike(a[4])) {
    pos = Vec3(static_cast<float>(number(a[2])), static_cast<float>(number(a[3])), static_cast<float>(number(a[4])));
    if (a.size() == 7) rot = math::euler(Vec3(0, static_cast<float>(number(a[6])), 0));
  } else {
    Target t = resolve(a[2]);
    Value v = valueOf(t);
    if (v.kind() == Value::Kind::Vector) {
      if (a.size() > 3) fail("'place REF at $P' takes nothing after it");
      pos = v.asVector();
    } else {
      GameObject* other = entityObject(t, a[2].text);
      pos = other->transform().position();
      size_t i = 3;
      if (i < a.size() && a[i].text == "offset") {
        pos += Vec3(static_cast<float>(number(a[i + 1])), static_cast<float>(number(a[i + 2])),
                    static_cast<float>(number(a[i + 3])));
        i += 4;
      }
      if (i < a.size() && a[i].text == "aligned") rot = other->transform().rotation();
    }
  }
#ifdef MP_SCENARIO_HAS_BODIES
  if (auto* body = obj.getComponent<RigidBody>(); body && body->simulated()) {
    body->teleport(pos, rot);  // stops it there
    return;
  }
#endif
  tr.setPosition(pos);
  tr.setRotation(rot);
}

void FileRun::let(const Command& c) {
  Value v = queryValue(c.query);
  if (!c.letOp.empty()) {
    const std::string& op = c.letOp;
    Value r = argValue(*c.letOperand);
    auto apply = [&](double x, double y) -> double {
      if (op == "+") return x + y;
      if (op == "-") return x - y;
      if (op == "*") return x * y;
      if (y == 0) fail("division by zero in 'let " + c.name + "'");
      return x / y;
    };
    if (v.kind() == Value::Kind::Vector) {
      Vec3 x = v.asVector(), y;
      if (r.kind() == Value::Kind::Vector) y = r.asVector();
      else if (r.isNumber()) y = Vec3(static_cast<float>(r.asNumber()));
      else fail("a vector works with a number or a vector, not a " + std::string(Value::kindName(r.kind())));
      v = Value::vector(Vec3(static_cast<float>(apply(x.x, y.x)), static_cast<float>(apply(x.y, y.y)),
                             static_cast<float>(apply(x.z, y.z))));
    } else {
      std::optional<double> x;
      if (v.isNumber()) x = v.asNumber();
      else if (v.kind() == Value::Kind::Text) x = textNumber(v.asText());
      if (!x) fail(q(op) + " works on numbers and vectors, not on " + v.toString());
      if (!r.isNumber()) fail(q(op) + " takes a number, not a " + std::string(Value::kindName(r.kind())));
      double res = apply(*x, r.asNumber());
      bool whole = (v.kind() == Value::Kind::Int) && r.kind() == Value::Kind::Int && op != "/";
      v = whole ? Value::integer(static_cast<int64_t>(res)) : Value::number(res);
    }
  }
  vars_[c.name] = v;
}

void FileRun::until(const Command& c) {
  double limit = number(c.args.back());
  double start = engine_->unscaledTime();
  std::optional<ScriptError> missing;
  Outcome o;
  while (true) {
    try {
      o = evaluate(c.cond);
      missing.reset();
    } catch (const ScriptError& e) {
      // What the condition names may not exist yet (a scene still to load): wait for it, and
      // report it only if it never comes.
      if (!e.nothing) throw;
      missing = e;
      o = Outcome{};
    }
    if (o.holds) break;
    if (engine_->unscaledTime() - start >= limit - 1e-9) break;
    frame();
  }
  if (missing) throw *missing;
  expectation(c, o.holds, o.got);
}

void FileRun::execute(const Command& c) {
  const std::string& v = c.verb;
  const auto& a = c.args;
  if (v == "seed") {
    // A kept value ($NAME) is checked here; a written number was checked by the parser. Outside
    // 0..2^53 the conversion would be undefined.
    double n = number(a[0]);
    if (!(n >= 0 && n <= 9007199254740992.0)) fail("'seed' takes a whole number, 0 or more");
    settings_.seed = static_cast<uint64_t>(n);
    Random::seed(settings_.seed);
  } else if (v == "frame-time") {
    double dt = number(a[0]);
    if (!(dt > 0)) fail("the frame time must be more than 0 seconds");
    settings_.frameTime = dt;
    engine_->setFrameTime(dt);
  } else if (v == "store") {
    if (a[0].text == "set") {
      double n = number(a[3]);
      if (a[2].text == "int") {
        if (n != std::floor(n) || n < -2147483648.0 || n > 2147483647.0) fail("an int entry takes a whole 32-bit number");
        store_->setInt(a[1].text, static_cast<int32_t>(n));
      } else {
        store_->setFloat(a[1].text, static_cast<float>(n));
      }
    } else if (a[0].text == "delete") {
      store_->deleteKey(a[1].text);
    } else {
      store_->deleteAll();
    }
  } else if (v == "analytics") {
    AnalyticsClient::setFailing(flag(a[1]));
  } else if (v == "ads") {
    std::string err = AdSimulation::set(a[0].text, a[1].text, a[2].text);
    if (!err.empty()) fail(err + " (see motorpool run --help-ads)");
  } else if (v == "restart") {
    endGame();
    Log::clearCapture();
    startGame();
  } else if (v == "assume") {
    Outcome o = evaluate(c.cond);
    if (!o.holds) {
      out_(path_ + ":" + std::to_string(c.line) + ": SKIP " + c.source + " (got " + o.got + ")");
      result_.skipped = true;
    }
  } else if (v == "let") {
    let(c);
  } else if (v == "screen") {
    double w = number(a[0]), h = number(a[1]);
    if (!(w > 0 && h > 0)) fail("the screen size must be more than 0 pixels");
    settings_.screenWidth = static_cast<float>(w);
    settings_.screenHeight = static_cast<float>(h);
    engine_->setScreenSize(settings_.screenWidth, settings_.screenHeight);
  } else if (v == "boot") {
    if (engine_->buildOrder().empty()) fail("the build lists no scenes");
    loadScene(Token{"0", false}, false);
  } else if (v == "load") {
    loadScene(a[0], a.size() == 2);
  } else if (v == "frames") {
    double count = number(a[0]);
    if (!(count >= 0 && count <= 9007199254740992.0)) fail("'frames' takes a whole number of frames, 0 or more");
    auto n = static_cast<int64_t>(count);
    for (int64_t k = 0; k < n; ++k) frame();
  } else if (v == "wait") {
    double s = number(a[0]);
    double start = engine_->unscaledTime();
    while (engine_->unscaledTime() - start < s - 1e-9) frame();
  } else if (v == "until") {
    until(c);
  } else if (v == "press") {
    press(c);
  } else if (v == "click") {
    Button& b = componentOn<Button>(a[0], "Button");
    std::string why = UI::whyNotClickable(b);
    if (!why.empty()) actionFailed(c, why);
    else UI::click(b);
  } else if (v == "slide") {
    Slider& s = componentOn<Slider>(a[0], "Slider");
    double value = number(a[1]);
    if (!UI::isShown(s.gameObject())) actionFailed(c, "the slider is not shown");
    else if (!s.enabled()) actionFailed(c, "its Slider is disabled");
    else UI::slide(s, static_cast<float>(value));
  } else if (v == "toggle") {
    Toggle& t = componentOn<Toggle>(a[0], "Toggle");
    if (!UI::isShown(t.gameObject())) actionFailed(c, "the toggle is not shown");
    else if (!t.enabled()) actionFailed(c, "its Toggle is disabled");
    else if (!t.interactable) actionFailed(c, "it is not interactable");
    else UI::setToggle(t, flag(a[1]));
  } else if (v == "axis") {
    double value = number(a[1]);
    if (value < -1 || value > 1) fail("an axis is held between -1 and 1");
    Input::setAxis(a[0].text, static_cast<float>(value));
  } else if (v == "key") {
    const std::string& key = a[1].text;
    if (!knownKey(key)) fail("unknown key " + q(key) + " (A..Z, 0..9, F1..F12, Space, Escape, LeftShift, UpArrow, ...)");
    if (a[0].text == "down") Input::keyDown(key);
    else if (a[0].text == "up") Input::keyUp(key);
    else {
      Input::keyDown(key);
      tapped_.push_back(key);
    }
  } else if (v == "drive") {
    double t = number(a[0]), s = number(a[1]), b = number(a[2]);
    if (t < -1 || t > 1 || s < -1 || s > 1 || b < 0 || b > 1)
      fail("'drive' takes throttle and steer in -1..1 and brake in 0..1");
    Input::setCarControls(CarControls{static_cast<float>(t), static_cast<float>(s), static_cast<float>(b)});
  } else if (v == "pointer") {
    Vec2 p(static_cast<float>(number(a[0])), static_cast<float>(number(a[1])));
    Input::setPointer(p);
    if (a.size() == 3) {
      bool down = a[2].text == "down";
      Input::pointerPress(down);
      // A press and release is a click on what lies under the pointer, as in the window.
      if (!down && pointerHeld_) UI::pointerClick(p);
      pointerHeld_ = down;
    }
  } else if (v == "autopilot") {
    if (a[0].text == "on" && !driver_) driver_ = std::make_unique<Driver>();
    if (driver_) driver_->setEnabled(a[0].text == "on");
  } else if (v == "call") {
    call(c);
  } else if (v == "set") {
    set(c);
  } else if (v == "activate" || v == "deactivate") {
    objectOf(a[0]).setActive(v == "activate");
  } else if (v == "place") {
    place(c);
  } else if (v == "expect") {
    Outcome o = evaluate(c.cond);
    expectation(c, o.holds, o.got);
  } else if (v == "mark") {
    Log::clearCapture();
    engine_->records().clear();
  } else {
    fail("unknown command " + q(v));
  }
}

FileResult FileRun::run() {
  auto errorLine = [&](int line, const std::string& msg) {
    out_(path_ + ":" + std::to_string(line) + ": error: " + msg);
    result_.error = true;
  };
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    errorLine(0, "cannot read the file");
    return result_;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  ParseResult parsed = parseScenario(buf.str());
  if (parsed.errorLine) {
    errorLine(parsed.errorLine, parsed.error);
    return result_;
  }
  settings_.contentDir = options_.contentDir;
  if (parsed.contentDir) {
    std::filesystem::path dir(*parsed.contentDir);
    if (dir.is_relative()) dir = std::filesystem::path(path_).parent_path() / dir;
    if (!std::filesystem::is_directory(dir)) {
      errorLine(1, "no content folder at " + q(dir.string()));
      return result_;
    }
    settings_.contentDir = dir.lexically_normal().string();
  }
  if (options_.dataDirGiven) settings_.dataDir = options_.dataDir;
  // The run begins with opening its store, so a store fault's log line is there to expect.
  Log::clearCapture();
  store_ = options_.dataDirGiven ? ProgressStore::open(options_.dataDir) : ProgressStore::inMemory();
  startGame();
  for (const Command& c : parsed.commands) {
    try {
      execute(c);
    } catch (const ScriptError& e) {
      errorLine(c.line, e.message);
      break;
    } catch (const std::exception& e) {
      errorLine(c.line, std::string("the game threw: ") + e.what());
      break;
    }
    if (result_.skipped) break;
  }
  endGame();
  store_.reset();
  return result_;
}

}  // namespace

FileResult runFile(const std::string& path, const RunOptions& options, const std::function<void(const std::string&)>& out) {
  FileRun run(path, options, out);
  if (options.verbose) {
    Log::setListener([&out](const LogLine& l) {
      out("[frame " + std::to_string(l.frame) + " t=" + fmt3(l.time) + " real=" + fmt3(l.realTime) + "] " +
          std::string(logLevelName(l.level)) + ": " + l.text);
    });
  }
  FileResult r = run.run();
  if (options.verbose) Log::setListener({});
  return r;
}

}  // namespace mp::scenario
