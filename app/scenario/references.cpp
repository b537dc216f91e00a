#include "app/scenario/references.h"

#include "app/scenario_lexer.h"
#include "platform/engine.h"

#include <cctype>
#include <sstream>

namespace mp::scenario {

namespace {

bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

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

}  // namespace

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

bool isKeptName(const Token& t) { return !t.quoted && t.text.size() > 1 && t.text[0] == '$'; }

GameObject* entityObject(const Target& t, const std::string& what) {
  Target d = deref(t, what);
  if (d.kind == Target::Kind::Object || d.kind == Target::Kind::Component) return d.object;
  fail(q(what) + " is a " + Value::kindName(d.place.get().kind()) + ", not an object");
}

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

Target resolve(Run& run, const Token& token) {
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
    auto found = findPath(run.engine().allRoots(), segs, true);
    if (found.empty()) nothing("no object at " + q(what));
    cur.kind = Target::Kind::Object;
    cur.object = found[0];
    return cur;
  }
  if (s[0] == '@') {
    ++i;
    std::string type = ident("'@'");
    const TypeInfo& t = typeNamed(type);
    Component* c = run.engine().findObjectOfType(t, false);
    if (!c) c = run.engine().findObjectOfType(t, true);
    if (!c) nothing("no " + type + " in the loaded scenes");
    cur = fromEntity(c);
  } else if (s[0] == '#') {
    ++i;
    size_t b = i;
    while (i < s.size() && s[i] != '/' && s[i] != '@') ++i;
    std::string tag = s.substr(b, i - b);
    if (tag.empty()) fail("a tag is missing after '#' in " + q(what));
    GameObject* g = run.engine().findWithTag(tag);
    if (!g)
      run.engine().forEachObject([&](GameObject& o) {
        if (!g && o.tag() == tag) g = &o;
      });
    if (!g) nothing("no object tagged " + q(tag));
    cur = fromEntity(g);
  } else if (s[0] == '$') {
    ++i;
    std::string name = ident("'$'");
    auto it = run.kept.find(name);
    if (it == run.kept.end()) fail("nothing is kept as $" + name + " (no 'let " + name + "' ran before)");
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
    auto found = findPath(run.engine().allRoots(), segs, true);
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

GameObject& objectOf(Run& run, const Token& token) {
  return *entityObject(resolve(run, token), token.text);
}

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
