/*
 * Loads scenes, templates, textures and clips from a content folder and turns their JSON into
 * objects and assets, reporting faults as one-line messages. A build has two passes: buildObject()
 * creates the tree and queues component fields and template overrides, then setFields() converts
 * and sets them, so that a reference may name an object further down the file. The queue points
 * into the parsed document, which has to outlive it. build.json is read once, on first need;
 * templates, textures, clips and a few parsed scenes are kept for later loads.
 */
#include "platform/content.h"

#include "platform/content_json.h"

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/texture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace mp {

using json = nlohmann::json;
using Json = content_json::Value;
using content_json::Member;
namespace fs = std::filesystem;

namespace {

// Far beyond any list a level holds (the shipped ones have a few dozen elements); a longer one
// (a million wheel positions) loads, and then makes every frame crawl.
constexpr size_t kMaxListElements = 10000;

/// A name used inside content to make a file path must stay inside the content folder.
bool safeName(const std::string& n) {
  // A '/' inside the name is let through, since a scene file may lie in a subfolder; callers that
  // want a bare file name test for '/' themselves.
  if (n.empty() || n.size() > 200) return false;
  if (n.find("..") != std::string::npos || n.front() == '/' || n.find('\\') != std::string::npos) return false;
  // Without the cast, the bytes of a non-ASCII UTF-8 letter would be negative where char is
  // signed, and would count as control characters.
  for (char c : n)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

/// Reads a content file; false with why set (one line naming the file) when it is missing, not a
/// regular file, far too large or unreadable. missing tells the first case from the others.
bool readFile(const std::string& path, std::string& out, std::string& why, bool& missing) {
  Files::Status st = Files::read(path, out, why);
  missing = st == Files::Status::Missing;
  return st == Files::Status::Ok;
}

/// A value as a message quotes it: nlohmann's compact form, cut at 60 characters.
std::string describe(const Json& j) {
  std::string s = content_json::toJson(j).dump();
  return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

}  // namespace

namespace content_build {

/// An object's place in the file: its name and its parent's place (0 is no object).
using PathId = uint32_t;
// The parent is an index and the name a view, so a node costs no allocation, but the text that the
// name points at has to last as long as messages are made from it.
struct PathNode {
  PathId parent;
  std::string_view name;
};
// A component's fields wait here until the objects of the file exist. `fields` points into the
// parsed document and does not own it.
struct PendingFields {
  Component* component;
  const Json* fields;
  PathId objectPath;
};
/// A field of the file matched to the class's field it sets.
struct Match {
  uint32_t order;
  const FieldInfo* field;
  const Json* value;
};

}  // namespace content_build

/// The lists one build fills, kept from one build to the next: a level's thousand objects would
/// grow them again on every load, and each growth past a kilobyte makes the allocator sweep every
/// small block the unload before it freed.
struct ContentLibrary::BuildRoom {
  std::vector<content_build::PathNode> paths;
  std::vector<content_build::PendingFields> pending;
  std::vector<content_build::Match> matches;
};

/// Builds the objects of one file (a scene or a template) into a scene of the engine.
class ContentBuilder {
 public:
  /// Works in `room` when given one (a build inside another, a template's, works in its own).
  ContentBuilder(Engine& engine, ContentLibrary& lib, std::string file, Scene& scene,
                 std::unique_ptr<ContentLibrary::BuildRoom> room = nullptr)
      : engine_(engine), lib_(lib), file_(std::move(file)), scene_(scene), room_(std::move(room)) {
    // The swaps below take over the memory of the room's lists without copying; takeRoom() left
    // them empty.
    if (!room_) room_ = std::make_unique<ContentLibrary::BuildRoom>();
    paths_.swap(room_->paths);
    pending_.swap(room_->pending);
    matches_.swap(room_->matches);
    // Place 0 stands for no object, so objects count from 1 and pathText() ends its climb at 0.
    paths_.push_back(PathNode{0, {}});
  }
  /// The room, emptied, for the next build.
  std::unique_ptr<ContentLibrary::BuildRoom> takeRoom() {
    // clear() drops the entries, which point into this build's document, but keeps the memory for
    // the next build. Afterwards the builder has neither its room nor place 0, so nothing more may
    // be built with it.
    paths_.clear();
    pending_.clear();
    matches_.clear();
    paths_.swap(room_->paths);
    pending_.swap(room_->pending);
    matches_.swap(room_->matches);
    return std::move(room_);
  }

  // One line per fault, in the order found; empty after a build without faults.
  std::vector<std::string> errors;
  // The root objects in file order. References are looked up from these alone, not from other
  // roots the scene may hold.
  std::vector<GameObject*> roots;

  void buildRoots(const Json& objects) {
    if (!objects.isArray()) {
      fail("", "'objects' must be a list");
      return;
    }
    Engine::reserveRoots(scene_, objects.size());
    for (const Json& o : objects.elements()) buildRoot(o);
  }

  // An object that cannot be built has already reported why; it is left out of `roots` and those
  // after it are still built.
  void buildRoot(const Json& object) {
    if (GameObject* g = buildObject(object, nullptr, 0)) roots.push_back(g);
  }

  // Call this once the roots are built, because a field may refer to any of them. Overrides come
  // last, when the components' own fields are set. Converting a value may load another template,
  // but that happens in a builder of its own, so neither list grows while it is walked.
  void setFields() {
    for (auto& p : pending_) applyFields(p);
    for (auto& o : overrides_) applyOverride(o);
  }

 private:
  using PathId = content_build::PathId;
  using PathNode = content_build::PathNode;
  using PendingFields = content_build::PendingFields;
  using Match = content_build::Match;
  // `root` is the template copy that the path in `key` starts from; `objectPath` serves messages
  // only.
  struct PendingOverride {
    GameObject* root;
    std::string key;
    const Json* value;
    std::string objectPath;
  };

  /// The object path of a place, names joined by '/' (made only for a message).
  std::string pathText(PathId id) const {
    if (id == 0) return {};
    // The recursion goes up to the root first and appends names on its way back, so a Wheel below
    // Axle below Car reads Car/Axle/Wheel.
    std::string text = pathText(paths_[id].parent);
    if (!text.empty()) text += '/';
    return text.append(paths_[id].name);
  }
  PathId place(PathId parent, std::string_view name) {
    // Growing the list may move the nodes, which is why places are handed out as indices and not
    // as pointers.
    paths_.push_back({parent, name});
    return static_cast<PathId>(paths_.size() - 1);
  }
  void fail(PathId at, const std::string& what) { fail(pathText(at), what); }

  void fail(const std::string& objectPath, const std::string& what) {
    std::string where = file_;
    if (!objectPath.empty()) where += ": object '" + objectPath + "'";
    errors.push_back(where + ": " + what);
  }

  /// Three numbers, each finite as a float; why says what else was found.
  bool readVec(const Json& j, Vec3& out, std::string& why) {
    // Emptied first, so that an empty `why` after the loop means a wrong length or an element that
    // is no number, and the general message fits. For a number out of range readFloat() has set
    // its own. On failure `out` may hold the elements read before the bad one, so callers use it
    // only on success.
    why.clear();
    if (j.isArray() && j.size() == 3) {
      bool ok = true;
      for (int i = 0; i < 3 && ok; ++i) ok = readFloat(j[static_cast<size_t>(i)], out[i], why);
      if (ok) return true;
    }
    if (why.empty()) why = "expected [x, y, z], got " + describe(j);
    return false;
  }

  /// A number that is finite as a float (1e39 is a finite JSON number, and past the float's range).
  static bool readFloat(const Json& j, float& out, std::string& why) {
    // A value that is no number leaves `why` alone, which lets the caller say what it expected as
    // a whole.
    if (!j.isNumber()) return false;
    double d = j.number<double>();
    // This has to come before the cast, since converting a double beyond the float's range is
    // undefined behaviour.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
      why = "expected numbers that are finite as floats, got " + describe(j);
      return false;
    }
    out = static_cast<float>(d);
    return true;
  }

  /// The members of an object of content, found in one walk over them.
  struct ObjectKeys {
    // Each points at the member's value in the parsed object and is null when the file does not
    // give that key.
    const Json *name = nullptr, *tag = nullptr, *layer = nullptr, *active = nullptr, *position = nullptr,
               *rotation = nullptr, *scale = nullptr, *components = nullptr, *children = nullptr,
               *templateName = nullptr, *overrides = nullptr;
    bool unknown = false;  ///< a key that no object takes

    /// Where the member of that key goes; nullptr for a key no object takes.
    const Json** slot(std::string_view k) {
      // Sorting by length first means that a key is compared with four names at the most. A new
      // key needs a pointer above, a case for its length here, and code in readCommon() or
      // buildObject() that reads it.
      switch (k.size()) {
        case 3: return k == "tag" ? &tag : nullptr;
        case 4: return k == "name" ? &name : nullptr;
        case 5: return k == "layer" ? &layer : k == "scale" ? &scale : nullptr;
        case 6: return k == "active" ? &active : nullptr;
        case 8:
          return k == "position"   ? &position
                 : k == "rotation" ? &rotation
                 : k == "children" ? &children
                 : k == "template" ? &templateName
                                   : nullptr;
        case 9: return k == "overrides" ? &overrides : nullptr;
        case 10: return k == "components" ? &components : nullptr;
        default: return nullptr;
      }
    }
    explicit ObjectKeys(const Json& o) {
      // An unknown key only raises the flag. buildObject() walks the members a second time to name
      // it, and does so only when the flag asks for it.
      for (const Member& m : o.members()) {
        if (const Json** at = slot(m.key)) *at = &m.value;
        else unknown = true;
      }
    }
  };

  // Sets what a plain object and a template copy have in common. A faulty value is reported and
  // leaves that property as it was, which on a copy is the template's value, and the other
  // properties are still read.
  void readCommon(const ObjectKeys& o, GameObject& g, PathId path) {
    if (const Json* tag = o.tag) {
      if (tag->isString()) g.setTag(tag->string());
      else fail(path, "'tag' must be a text");
    }
    // A whole number outside 0..31 drops to the second test, where anything but a text counts as
    // -1, and so ends at the message.
    if (const Json* l = o.layer) {
      // Checked as a 64-bit number: 4294967304 is no layer, though its low 32 bits read 8.
      if (l->isInteger() && l->number<int64_t>() >= 0 && l->number<int64_t>() < 32) {
        g.setLayer(l->number<int>());
      } else if (int named = l->isString() ? lib_.layerOf(l->string()) : -1; named >= 0) {
        g.setLayer(named);
      } else {
        fail(path, "unknown layer " + describe(*l));
      }
    }
    if (const Json* active = o.active) {
      if (active->isBool()) Engine::setUnwokenActive(g, active->boolean());
      else fail(path, "'active' must be true or false");
    }
    Vec3 v;
    std::string why;
    if (const Json* p = o.position) {
      if (readVec(*p, v, why)) g.transform().setLocalPosition(v);
      else fail(path, "'position' must be [x, y, z]: " + why);
    }
    if (const Json* r = o.rotation) {
      if (readVec(*r, v, why)) g.transform().setLocalEulerAngles(v);
      else fail(path, "'rotation' must be [x, y, z] in degrees: " + why);
    }
    if (const Json* s = o.scale) {
      // Zero is accepted, but one negative part refuses the whole scale.
      if (!readVec(*s, v, why)) fail(path, "'scale' must be [x, y, z]: " + why);
      else if (v.x < 0 || v.y < 0 || v.z < 0) fail(path, "'scale' must not be negative, got " + describe(*s));
      else g.transform().setLocalScale(v);
    }
  }

  // Builds one object with everything below it. The result is null when the value is no JSON
  // object or its template cannot be had. An object without a name is reported but still built, as
  // "?", so that faults further down show in the same load. Parents are made before their
  // children, which need the parent's transform and place.
  GameObject* buildObject(const Json& o, Transform* parent, PathId parentPath) {
    if (!o.isObject()) {
      fail(parentPath, "an object must be a JSON object, got " + describe(o));
      return nullptr;
    }
    ObjectKeys keys(o);
    const Json* nameValue = keys.name;
    std::string_view name = nameValue && nameValue->isString() ? nameValue->text() : std::string_view();
    if (const Json* tvalue = keys.templateName) {
      if (!tvalue->isString()) {
        fail(parentPath, "'template' must be a template name");
        return nullptr;
      }
      std::string tname = tvalue->string();
      // A copy without a name of its own goes by its template's name, in messages as well as in
      // the scene.
      if (name.empty()) name = tvalue->text();
      const PathId path = place(parentPath, name);
      std::vector<std::string> terr;
      // This may build the template first, under its own file name. Its messages therefore already
      // say where the fault lies and are passed on unchanged; the general one is only for a
      // failure without a reason.
      GameObject* t = lib_.loadTemplate(engine_, tname, terr);
      if (!t) {
        for (auto& e : terr) errors.push_back(e);
        if (terr.empty()) fail(path, "unknown template '" + tname + "'");
        return nullptr;
      }
      // The template's own object stays as it is for later uses. The name and the common keys are
      // applied to the copy, over what it took from the template.
      GameObject* g = engine_.copyInto(*t, parent, &scene_);
      g->setName(std::string(name));
      readCommon(keys, *g, path);
      // 'components' and 'children' are proper keys of a plain object, but a copy gets its parts
      // from the template and changes them through 'overrides', so here they are reported like
      // unknown ones.
      if (keys.unknown || keys.components || keys.children) {
        for (const Member& m : o.members()) {
          const Json** at = keys.slot(m.key);
          if (!at || at == &keys.components || at == &keys.children)
            fail(path, "unknown key '" + std::string(m.key) + "' on a template copy");
        }
      }
      if (const Json* ov = keys.overrides) {
        if (!ov->isObject()) fail(path, "'overrides' must map \"path@Type.field\" to values");
        else
          for (const Member& m : ov->members()) overrides_.push_back({g, std::string(m.key), &m.value, pathText(path)});
      }
      return g;
    }
    if (name.empty()) {
      fail(parentPath, "an object needs a \"name\"");
      name = "?";
    }
    const PathId path = place(parentPath, name);
    if (keys.unknown)
      for (const Member& m : o.members())
        if (!keys.slot(m.key)) fail(path, "unknown key '" + std::string(m.key) + "'");
    GameObject* g = engine_.newObject(std::string(name), parent, &scene_);
    const Json* components = keys.components;
    const Json* children = keys.children;
    // Values that are not lists count as 0 here and are reported further down.
    Engine::reserveParts(*g, components && components->isArray() ? components->size() : 0,
                         children && children->isArray() ? children->size() : 0);
    readCommon(keys, *g, path);
    if (components) {
      if (!components->isArray()) {
        fail(path, "'components' must be a list");
      } else {
        for (const Json& c : components->elements()) {
          // Each fault in an entry before the component is made skips that entry only; the next
          // ones are still added.
          const Json* type = c.find("type");
          if (!type || !type->isString()) {
            fail(path, "a component needs a \"type\"");
            continue;
          }
          const std::string_view tname = type->text();
          const TypeInfo* t = Types::find(tname);
          if (!t || !t->factory) {
            fail(path, "unknown component type '" + std::string(tname) + "'");
            continue;
          }
          if (t->singlePerObject && g->getComponent(*t)) {
            fail(path, "a second " + std::string(tname) + " on one object");
            continue;
          }
          // The keys are gathered before any is used, so their order in the file makes no
          // difference.
          const Json *enabled = nullptr, *fields = nullptr;
          for (const Member& m : c.members()) {
            if (m.key == "enabled") enabled = &m.value;
            else if (m.key == "fields") fields = &m.value;
            else if (m.key != "type") fail(path, std::string(tname) + ": unknown key '" + std::string(m.key) + "'");
          }
          Component* comp = g->addComponent(*t);
          if (enabled) {
            if (enabled->isBool()) comp->setEnabled(enabled->boolean());
            else fail(path, std::string(tname) + ": 'enabled' must be true or false");
          }
          if (fields) {
            if (!fields->isObject()) fail(path, std::string(tname) + ": 'fields' must be an object");
            else pending_.push_back({comp, fields, path});
          }
        }
      }
    }
    // The children go in after the object's own components, each under this object's place, so
    // that their messages show the full path.
    if (children) {
      if (!children->isArray()) fail(path, "'children' must be a list");
      else
        for (const Json& ch : children->elements()) buildObject(ch, &g->transform(), path);
    }
    return g;
  }

  /// The entity a reference text names, or null with an error.
  bool resolveRef(const std::string& text, const TypeDesc& desc, Handle& out, std::string& err) {
    // A template reference gives the template's own object, loaded on demand, and not a copy of
    // it; the 9 is the length of "template:".
    if (text.rfind("template:", 0) == 0) {
      std::string name = text.substr(9);
      std::vector<std::string> terr;
      GameObject* t = lib_.loadTemplate(engine_, name, terr);
      if (!t) {
        err = terr.empty() ? "unknown template '" + name + "'" : terr.front();
        return false;
      }
      out = t->handle();
      return true;
    }
    // "Car/Axle@Collider[1]" splits into the path Car/Axle, the type Collider and the index 1, and
    // the path then into the root Car and the rest Axle. atoi() is given "1]" and stops at the
    // bracket. Without brackets the index is 0, the first match.
    std::string path = text, comp;
    int compIndex = 0;
    if (size_t at = text.find('@'); at != std::string::npos) {
      path = text.substr(0, at);
      comp = text.substr(at + 1);
      if (size_t br = comp.find('['); br != std::string::npos && comp.back() == ']') {
        compIndex = std::atoi(comp.substr(br + 1).c_str());
        comp = comp.substr(0, br);
      }
    }
    std::string first = path.substr(0, path.find('/'));
    std::string rest = path.find('/') == std::string::npos ? "" : path.substr(path.find('/') + 1);
    GameObject* obj = nullptr;
    if (rootsByName_.empty())  // the roots are all built before any field is set
      for (GameObject* r : roots) rootsByName_[r->name()].push_back(r);
    static const std::vector<GameObject*> kNone;
    auto named = rootsByName_.find(first);
    // Several roots may share a name. The first in file order that has the rest of the path wins:
    // with two roots named Car, of which only the second has an Axle, "Car/Axle" finds the second.
    for (GameObject* r : named == rootsByName_.end() ? kNone : named->second)
      if (r->name() == first) {
        Transform* t = rest.empty() ? &r->transform() : r->transform().find(rest);
        if (t) {
          obj = &t->gameObject();
          break;
        }
      }
    if (!obj) {
      err = "dangling reference '" + text + "'";
      return false;
    }
    if (comp.empty()) {
      out = obj->handle();
      return true;
    }
    const TypeInfo* t = Types::find(comp);
    if (!t) {
      err = "unknown component type '" + comp + "' in reference '" + text + "'";
      return false;
    }
    // isA() also takes derived classes, so Collider[1] is the object's second collider of whatever
    // shape. The && keeps seen++ from running for other components, so that it counts matches
    // only.
    int seen = 0;
    for (auto& c : obj->components())
      if (c->type().isA(t) && seen++ == compIndex) {
        out = c->handle();
        return true;
      }
    (void)desc;
    err = "'" + path + "' has no " + comp + (compIndex ? " number " + std::to_string(compIndex) : "");
    return false;
  }

  /// A field named by a string (a reference, a clip, a texture): null is its absent value, and
  /// `find` turns a name into the value or says why it cannot.
  template <class Find>
  bool convertNamed(const Json& j, const char* expected, Value absent, Value& out, std::string& err, Find find) {
    // null is settled here, before `find`, which therefore only ever gets a text and has to set
    // `err` itself when it returns false.
    if (j.isNull()) {
      out = std::move(absent);
      return true;
    }
    if (!j.isString()) {
      err = std::string("expected ") + expected + ", got " + describe(j);
      return false;
    }
    return find(j.string(), out);
  }

  // Turns a JSON value into a Value of the described type, or returns false with `err` set. Lists
  // and records call it again for their parts, and each level puts its own place before the
  // message: a text for the number `speed` in the third record of a list reads "[2]: speed:
  // expected a number, got ...".
  bool convert(const Json& j, const TypeDesc& desc, Value& out, std::string& err) {
    if (desc.isRef()) {
      return convertNamed(j, "a reference (object path)", Value::ref({}), out, err, [&](const auto& path, Value& v) {
        Handle h;
        if (!resolveRef(path, desc, h, err)) return false;
        v = Value::ref(h);
        return true;
      });
    }
    // A name that leaves the clips folder is refused by clip(), which names it.
    if (desc.isClip()) {
      return convertNamed(j, "a clip name", Value::clip(nullptr), out, err, [&](const auto& name, Value& v) {
        const AudioClip* c = lib_.clip(name, err);
        if (c) v = Value::clip(c);
        return c != nullptr;
      });
    }
    if (desc.isTexture()) {
      return convertNamed(j, "a texture name", Value::texture(nullptr), out, err, [&](const auto& name, Value& v) {
        Texture* t = lib_.texture(name, err);
        if (t) v = Value::texture(t);
        return t != nullptr;
      });
    }
    if (const ListDesc* l = desc.asList()) {
      if (!j.isArray()) {
        err = "expected a list, got " + describe(j);
        return false;
      }
      if (j.size() > kMaxListElements) {
        err = "a list of " + std::to_string(j.size()) + " elements, far more than any level needs (at most " +
              std::to_string(kMaxListElements) + ")";
        return false;
      }
      // The elements are collected aside, and `out` is written only once the last one has been
      // converted.
      std::vector<Value> items;
      for (size_t i = 0; i < j.size(); ++i) {
        Value v;
        if (!convert(j[i], *l->element(), v, err)) {
          err = "[" + std::to_string(i) + "]: " + err;
          return false;
        }
        items.push_back(std::move(v));
      }
      out = Value::list(std::move(items));
      return true;
    }
    if (const RecordDesc* r = desc.asRecord()) {
      if (!j.isObject()) {
        err = "expected a " + r->name() + " record, got " + describe(j);
        return false;
      }
      std::vector<std::pair<std::string, Value>> fields;
      // A member that the file leaves out is left out of the record value too; nothing is filled
      // in here. The first unknown or faulty member ends the conversion.
      for (const Member& jm : j.members()) {
        const std::string k(jm.key);
        const RecordDesc::Member* m = r->member(k);
        if (!m) {
          err = "unknown field '" + k + "' of " + r->name();
          return false;
        }
        Value fv;
        if (!convert(jm.value, *m->desc, fv, err)) {
          err = k + ": " + err;
          return false;
        }
        fields.emplace_back(k, std::move(fv));
      }
      out = Value::record(std::move(fields));
      return true;
    }
    if (const EnumDesc* e = desc.asEnum()) {
      int v;
      if (j.isString() && e->lookup(j.string(), v)) {
        out = Value::enumeration(e, v);
        return true;
      }
      if (j.isInteger()) {
        out = Value::enumeration(e, j.number<int>());
        return true;
      }
      err = describe(j) + " is no value of " + e->name();
      return false;
    }
    switch (desc.kind()) {
      // Whole numbers are tested before numbers in general, so 3 stays an integer. An object must
      // hold the key "object" and no other, or it falls to the message.
      case TypeKind::Any:
        // A binding argument: a number, a text, a boolean, null, or {"object": "path"}.
        if (j.isNull()) out = Value::null();
        else if (j.isBool()) out = Value::boolean(j.boolean());
        else if (j.isInteger()) out = Value::integer(j.number<int64_t>());
        else if (j.isNumber()) out = Value::number(j.number<double>());
        else if (j.isString()) out = Value::text(j.string());
        else if (const Json* o = j.find("object"); o && j.size() == 1 && o->isString()) {
          Handle h;
          if (!resolveRef(o->string(), desc, h, err)) return false;
          out = Value::ref(h);
        } else {
          // The comma operator sets `err` first and then yields the false that is returned.
          return err = "expected a number, text, boolean, null or {\"object\": path}, got " + describe(j), false;
        }
        break;
      case TypeKind::Bool:
        if (!j.isBool()) return err = "expected true or false, got " + describe(j), false;
        out = Value::boolean(j.boolean());
        break;
      case TypeKind::Int:
        if (!j.isInteger()) return err = "expected a whole number, got " + describe(j), false;
        out = Value::integer(j.number<int64_t>());
        break;
      case TypeKind::Float:
      case TypeKind::Double:
        if (!j.isNumber()) return err = "expected a number, got " + describe(j), false;
        out = Value::number(j.number<double>());
        break;
      case TypeKind::Text:
        if (!j.isString()) return err = "expected a text, got " + describe(j), false;
        out = Value::text(j.string());
        break;
      case TypeKind::Vector: {
        Vec3 v;
        if (!readVec(j, v, err)) return false;
        out = Value::vector(v);
        break;
      }
      case TypeKind::Color: {
        // Emptied for the same reason as in readVec(): if it is still empty when readFloat()
        // fails, the part was no number.
        err.clear();
        if (!j.isArray() || (j.size() != 3 && j.size() != 4)) return err = "expected [r, g, b, a], got " + describe(j), false;
        // The fourth part starts at 1, so [r, g, b] comes out opaque. Parts need only be finite
        // here, while those of a texture's pixels must lie in 0..1.
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
          if (readFloat(j[i], c[i], err)) continue;
          if (err.empty()) err = "expected [r, g, b, a], got " + describe(j);
          return false;
        }
        out = Value::color({c[0], c[1], c[2], c[3]});
        break;
      }
      default:
        err = "values of type " + desc.name() + " cannot be set from content";
        return false;
    }
    return true;
  }

  void applyFields(const PendingFields& p) {
    const TypeInfo& t = p.component->type();
    const std::vector<FieldEntry>& table = fieldTable(t);
    // One walk over the file's fields, in key order: the faults in that order,
    // and what is set, gathered to be set in the class's own order.
    matches_.clear();
    for (const Member& m : p.fields->members()) {
      // A class and its base may both have a field of this name. The range then holds both, and
      // the value goes to each that can be written. `named` is the same for all entries of one
      // name, so the read-only test below needs to look at the first only.
      auto [lo, hi] = std::equal_range(table.begin(), table.end(), m.key, FieldEntry::ByName());
      // 'enabled' belongs beside 'fields' in the component's entry, not inside it, so here it
      // counts as unknown.
      if (lo == hi || m.key == "enabled") {
        fail(p.objectPath, t.name + ": unknown field '" + std::string(m.key) + "'");
        continue;
      }
      if (!lo->named->address && !lo->named->setter)
        fail(p.objectPath, t.name + " field '" + std::string(m.key) + "': read-only");
      for (auto e = lo; e != hi; ++e)
        if (e->field->address || e->field->setter) matches_.push_back({e->order, e->field, &m.value});
    }
    // In the class's own order, not the file's: where two fields touch one value (a renderer's
    // `materials` and its slot-0 `color`), the later one in the class wins, wherever it is written.
    std::sort(matches_.begin(), matches_.end(), [](const Match& a, const Match& b) { return a.order < b.order; });
    for (const Match& m : matches_) {
      Value val;
      std::string err;
      // When convert() fails, the || stops and its message stands; otherwise `err` takes the
      // answer of set(), which is empty on success. A fault costs only its own field, and the loop
      // goes on.
      if (!convert(*m.value, *m.field->desc, val, err) || !(err = m.field->set(p.component, val)).empty())
        fail(p.objectPath, t.name + " field '" + m.field->name + "': " + err);
    }
  }

  void applyOverride(const PendingOverride& o) {
    // "child/path@Type.field" relative to the template copy; an empty path is the copy itself.
    size_t at = o.key.find('@');
    size_t dot = o.key.find('.', at == std::string::npos ? 0 : at);
    if (at == std::string::npos || dot == std::string::npos) {
      fail(o.objectPath, "override '" + o.key + "' must read \"path@Type.field\"");
      return;
    }
    std::string path = o.key.substr(0, at), type = o.key.substr(at + 1, dot - at - 1), field = o.key.substr(dot + 1);
    Transform* t = path.empty() ? &o.root->transform() : o.root->transform().find(path);
    if (!t) {
      fail(o.objectPath, "override '" + o.key + "': no object '" + path + "' in the template");
      return;
    }
    const TypeInfo* ti = Types::find(type);
    // An unknown type and a type that the object does not have both end up null and share one
    // message.
    Component* c = ti ? t->gameObject().getComponent(*ti) : nullptr;
    if (!c) {
      fail(o.objectPath, "override '" + o.key + "': no " + type + " there");
      return;
    }
    // The switch goes through setEnabled(), which tells the engine of the change, and not through
    // the field table.
    if (field == "enabled") {
      if (!o.value->isBool()) fail(o.objectPath, "override '" + o.key + "': expected true or false");
      else c->setEnabled(o.value->boolean());
      return;
    }
    const FieldInfo* f = ti->field(field);
    if (!f) {
      fail(o.objectPath, "override '" + o.key + "': " + type + " has no field '" + field + "'");
      return;
    }
    Value val;
    std::string err;
    if (!convert(*o.value, *f->desc, val, err) || !(err = f->set(c, val)).empty())
      fail(o.objectPath, "override '" + o.key + "': " + err);
  }

  /// A field of a class as the file names it: its place in the class's order (inherited fields
  /// first) and, for the checks, the field that name finds first (the class's own before its base's).
  struct FieldEntry {
    std::string_view name;
    uint32_t order;
    const FieldInfo* field;
    const FieldInfo* named;
    /// Shorter names first: most names are told apart by their length alone.
    static bool before(std::string_view a, std::string_view b) {
      // The order is not alphabetical and need not be, but the table's sort and the search in
      // applyFields() both have to use it, or equal_range() would miss entries.
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
    // equal_range() compares entry with key as well as key with entry, hence the two forms.
    struct ByName {
      bool operator()(const FieldEntry& a, std::string_view b) const { return before(a.name, b); }
      bool operator()(std::string_view a, const FieldEntry& b) const { return before(a, b.name); }
    };
  };
  /// The class's fields by name, then by order (read once per class and build).
  const std::vector<FieldEntry>& fieldTable(const TypeInfo& t) {
    // try_emplace() adds an empty table only for a class not seen before. An unordered_map does
    // not move its elements when it grows, so references handed out earlier hold while more
    // classes are added.
    auto [it, added] = fieldTables_.try_emplace(&t);
    if (added) {
      std::vector<const FieldInfo*> all = t.allFields();
      std::vector<FieldEntry>& table = it->second;
      table.reserve(all.size());
      for (size_t i = 0; i < all.size(); ++i) {
        // "enabled" is the component's switch, never set as a field
        if (all[i]->name == "enabled") continue;
        // The skipped 'enabled' leaves a gap in the numbering, which does no harm because orders
        // are only compared.
        table.push_back({all[i]->name, static_cast<uint32_t>(i), all[i], t.field(all[i]->name)});
      }
      std::sort(table.begin(), table.end(), [](const FieldEntry& a, const FieldEntry& b) {
        return a.name != b.name ? FieldEntry::before(a.name, b.name) : a.order < b.order;
      });
    }
    return it->second;
  }
  Engine& engine_;
  ContentLibrary& lib_;
  std::string file_;
  Scene& scene_;
  std::unique_ptr<ContentLibrary::BuildRoom> room_;
  std::unordered_map<const TypeInfo*, std::vector<FieldEntry>> fieldTables_;
  std::vector<Match> matches_;
  /// The places of the objects built, for messages.
  std::vector<PathNode> paths_;
  std::vector<PendingFields> pending_;
  std::vector<PendingOverride> overrides_;
  /// Roots by name, in file order, so that a reference costs no walk over every root.
  std::unordered_map<std::string, std::vector<GameObject*>> rootsByName_;
};

// --- library -------------------------------------------------------------------------------------

ContentLibrary::ContentLibrary(std::string dir) : dir_(std::move(dir)) {}
// Defined here, where BuildRoom is a complete type, because std::unique_ptr needs that to delete
// it.
ContentLibrary::~ContentLibrary() = default;

void ContentLibrary::readBuild() const {
  if (buildRead_) return;
  // Set before the reading, so that a build.json that cannot be read is tried, and complained
  // about, once and not on each call.
  buildRead_ = true;
  std::string text, err;
  std::string path = dir_ + "/build.json";
  json j;
  // A fault is logged at once and also kept, because checkAll() may run long after this one
  // reading.
  auto fault = [&](const std::string& f) {
    Log::error(f);
    buildFaults_.push_back(f);
  };
  bool missing = false;
  if (!readFile(path, text, err, missing)) {
    fault(missing ? "content: cannot read " + path : "content: " + err);
    return;
  }
  if (!content_json::parseReference(text, j, err)) {
    fault(path + ": " + err);
    return;
  }
  if (j.contains("scenes") && j["scenes"].is_array()) {
    // A faulty entry is left out with a message, and the rest of the list still counts.
    for (auto& s : j["scenes"]) {
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("file") ||
          !s["file"].is_string()) {
        fault(path + ": a scene entry needs a \"name\" and a \"file\" inside the content folder");
        continue;
      }
      if (!safeName(s["file"].get<std::string>())) {
        fault(path + ": scene file '" + s["file"].get<std::string>() + "' leaves the content folder");
        continue;
      }
      const std::string name = s["name"].get<std::string>();
      if (files_.count(name)) {
        // Loading by name could only ever reach the first of the two.
        fault(path + ": scene name '" + name + "' is listed twice; the second entry is left out");
        continue;
      }
      // Both are written together, so each name in order_ has its file in files_: the one keeps
      // the list's order, the other serves lookups.
      order_.push_back(name);
      files_[name] = s["file"].get<std::string>();
    }
  }
  // The file's layers are laid over these by number, so build.json lists only what it adds or
  // renames.
  layers_ = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
  if (j.contains("layers") && j["layers"].is_object()) {
    for (auto& [k, v] : j["layers"].items()) {
      int n = std::atoi(k.c_str());
      // Layers::mask() gives each layer one bit of a 32-bit number, hence the limit.
      if (n >= 0 && n < 32 && v.is_string()) layers_[n] = v.get<std::string>();
    }
  }
}

const std::vector<std::string>& ContentLibrary::buildOrder() const {
  readBuild();
  return order_;
}

int ContentLibrary::layerOf(const std::string& name) const {
  readBuild();
  // The map goes from number to name, so a name takes a walk, of 32 entries at the most. -1 tells
  // the caller that no layer is called that.
  for (auto& [n, s] : layers_)
    if (s == name) return n;
  return -1;
}

std::string ContentLibrary::layerName(int layer) const {
  readBuild();
  auto it = layers_.find(layer);
  return it == layers_.end() ? std::string() : it->second;
}

// Returns the faults, none on success. `into` may hold objects even when there are some, and what
// becomes of them is up to the caller; checkAll() discards them.
std::vector<std::string> ContentLibrary::buildScene(Engine& engine, const std::string& name, Scene& into) {
  readBuild();
  auto it = files_.find(name);
  if (it == files_.end()) return {"scene '" + name + "' is not in the build list"};
  std::string path = dir_ + "/" + it->second, err;
  bool missing = false;
  if (!readFile(path, readBuffer_, err, missing))
    return {missing ? path + ": cannot read the scene file" : "content: " + err};
  // parsedScene() takes its text from readBuffer_, so the read above has to come first. The
  // pointer held here keeps the document alive until the build is done, whatever becomes of the
  // kept ones.
  std::shared_ptr<const content_json::Document> doc = parsedScene(path, err);
  if (!doc) return {path + ": " + err};
  const Json* objects = doc->root().find("objects");
  if (!objects) return {path + ": a scene file holds {\"objects\": [...]}"};
  // room_ is empty while this build runs; the templates it loads get rooms of their own.
  ContentBuilder b(engine, *this, path, into, std::move(room_));
  b.buildRoots(*objects);
  b.setFields();  // even after faults above, so that one load reports every fault
  room_ = b.takeRoom();
  // `errors` is a member of a local object, not a local itself, so without std::move it would be
  // copied.
  return std::move(b.errors);
}

// Gives the document for the text in readBuffer_. The file is read on each load, and a kept
// document serves only if its text is the same to the byte, which spares the parsing but never
// shows old content. parsed_ runs from the latest used to the oldest.
std::shared_ptr<const content_json::Document> ContentLibrary::parsedScene(const std::string& path, std::string& error) {
  // A few documents, of files of a sane size: the shipped scenes keep well under a megabyte each.
  constexpr size_t kKeptDocuments = 4;
  constexpr size_t kMaxKeptText = 16u << 20;
  for (size_t i = 0; i < parsed_.size(); ++i) {
    if (parsed_[i].path != path) continue;
    if (parsed_[i].doc->text() == readBuffer_) {
      // Brings entry i to the front and shifts those before it back by one: [A, B, C] with C
      // wanted becomes [C, A, B].
      std::rotate(parsed_.begin(), parsed_.begin() + static_cast<std::ptrdiff_t>(i),
                  parsed_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return parsed_.front().doc;
    }
    parsed_.erase(parsed_.begin() + static_cast<std::ptrdiff_t>(i));  // the file changed
    break;
  }
  auto doc = std::make_shared<content_json::Document>();
  // The document takes over the buffer's text, so readBuffer_ is of no use from here until the
  // next file is read.
  if (!doc->parse(std::move(readBuffer_), error)) return nullptr;
  size_t kept = doc->text().size();
  // A document above the limit is handed out but not kept, so it does not push out the others.
  if (kept > kMaxKeptText) return doc;
  parsed_.insert(parsed_.begin(), {path, doc});
  // Adds up text sizes from the newest on and cuts the list at the first entry that breaks either
  // limit. With 6, 7 and 5 MiB the sum reaches 18, above 16, so the third goes. A build still
  // using a dropped document holds its own pointer.
  for (size_t i = 1; i < parsed_.size(); ++i) {
    kept += parsed_[i].doc->text().size();
    if (i >= kKeptDocuments || kept > kMaxKeptText) {
      parsed_.resize(i);
      break;
    }
  }
  return doc;
}

GameObject* ContentLibrary::loadTemplate(Engine& engine, const std::string& name, std::vector<std::string>& errors) {
  if (auto it = templates_.find(name); it != templates_.end()) {
    // The index is in the low half and the generation in the high half: index 5 of generation 2 is
    // kept as 0x200000005. If the handle no longer finds an object, the entry is dropped and the
    // template is read again.
    Handle h{static_cast<uint32_t>(it->second & 0xffffffffu), static_cast<uint32_t>(it->second >> 32)};
    if (auto* g = static_cast<GameObject*>(HandleTable::lookup(h))) return g;
    templates_.erase(it);
  }
  if (!safeName(name) || name.find('/') != std::string::npos) {
    errors.push_back("content: template name '" + name + "' leaves the templates folder");
    return nullptr;
  }
  // The names being built at the moment. If A holds a copy of B and B one of A, the second call
  // for A ends here instead of recursing without end. The map above cannot catch this, since a
  // template enters it only when finished.
  for (auto& n : loadingTemplates_)
    if (n == name) {
      errors.push_back("content: template '" + name + "' contains itself");
      return nullptr;
    }
  std::string path = dir_ + "/templates/" + name + ".json", text, err;
  bool missing = false;
  if (!readFile(path, text, err, missing)) {
    errors.push_back(missing ? "content: unknown template '" + name + "' (no " + path + ")"
                             : "content: template '" + name + "': " + err);
    return nullptr;
  }
  // Declared before the builder, so that it outlives the queued fields that point into it.
  content_json::Document doc;
  if (!doc.parse(std::move(text), err)) {
    errors.push_back(path + ": " + err);
    return nullptr;
  }
  const Json* object = doc.root().find("object");
  if (!object) {
    errors.push_back(path + ": a template file holds {\"object\": {...}}");
    return nullptr;
  }
  // The name stays listed through setFields() too, because a "template:" reference in a field can
  // load further templates.
  loadingTemplates_.push_back(name);
  ContentBuilder b(engine, *this, path, engine.templateScene());
  b.buildRoot(*object);
  // A template with faults is given up as a whole, so its fields are not tried after a faulty
  // tree. A scene, by contrast, sets its fields in any case.
  if (b.errors.empty()) b.setFields();
  loadingTemplates_.pop_back();
  if (!b.errors.empty() || b.roots.empty()) {
    // Whatever was built is discarded, so that no half-made template gets into the map and from
    // there into copies.
    for (GameObject* r : b.roots) engine.discard(r);
    errors.insert(errors.end(), b.errors.begin(), b.errors.end());
    return nullptr;
  }
  GameObject* root = b.roots.front();
  templates_[name] = (static_cast<uint64_t>(root->handle().gen) << 32) | root->handle().index;
  return root;
}

const AudioClip* ContentLibrary::clip(const std::string& dir, const std::string& name, std::string& error) {
  // Clips are read once per process and shared by every run.
  static std::mutex m;
  // Keyed by the full path, so clips of the same name in two content folders stay apart. Entries
  // are never removed and each clip has its own allocation, so a pointer handed out lasts while
  // others are added.
  static std::map<std::string, std::unique_ptr<AudioClip>> cache;
  // Held during the reading as well, so two threads that ask for one clip do not both load it.
  std::lock_guard lock(m);
  if (!safeName(name) || name.find('/') != std::string::npos) {
    error = "clip name '" + name + "' leaves the clips folder";
    return nullptr;
  }
  std::string path = dir + "/clips/" + name + ".wav";
  if (auto it = cache.find(path); it != cache.end()) return it->second.get();
  auto clip = AudioClip::loadWav(name, path, error);
  if (!clip) {
    // A file that exists but cannot be used keeps the message from loadWav(). Failures are not
    // stored, so the next call tries again.
    if (!fs::exists(path)) error = "unknown clip '" + name + "' (no " + path + ")";
    return nullptr;
  }
  return (cache[path] = std::move(clip)).get();
}

namespace {

// Leaves `out` alone on failure and gives no message; the caller names the pixel. Both ends of
// 0..1 are allowed.
bool readChannel(const json& c, float& out) {
  if (!c.is_number()) return false;
  double d = c.get<double>();
  if (!(d >= 0 && d <= 1)) return false;  // NaN fails too
  out = static_cast<float>(d);
  return true;
}

}  // namespace

Texture* ContentLibrary::texture(const std::string& name, std::string& error) {
  // Looking here before the name is checked is fine, since only names that passed the check are
  // ever stored.
  if (auto it = textures_.find(name); it != textures_.end()) return it->second.get();
  if (!safeName(name) || name.find('/') != std::string::npos) {
    error = "texture name '" + name + "' leaves the textures folder";
    return nullptr;
  }
  const std::string dir = dir_ + "/textures/", path = dir + name + ".json";
  std::string text;
  bool missing = false;
  if (!readFile(path, text, error, missing)) {
    if (missing) error = "unknown texture '" + name + "' (no " + path + ")";
    return nullptr;
  }
  json j;
  std::string err;
  // Two cases meet here: text that does not parse leaves its reason in `err`, while valid JSON
  // that is no object leaves it empty and gets the description of the format.
  if (!content_json::parseReference(text, j, err) || !j.is_object()) {
    error = path + ": " + (err.empty() ? "a texture file holds {\"wrap\": ..., \"image\" or \"pixels\": ...}" : err);
    return nullptr;
  }
  // Returns nullptr, which converts to this method's result, so `return fault(...)` sets the
  // message and leaves in one statement.
  auto fault = [&](const std::string& why) {
    error = path + ": " + why;
    return nullptr;
  };
  TextureWrapMode wrap = TextureWrapMode::Repeat;
  if (j.contains("wrap")) {
    const json& w = j["wrap"];
    if (w == "repeat") wrap = TextureWrapMode::Repeat;
    else if (w == "clamp") wrap = TextureWrapMode::Clamp;
    else return fault("wrap is \"repeat\" or \"clamp\", got " + w.dump());
  }
  // A misspelt key would otherwise go unnoticed and the default be used in its place.
  for (auto& [k, v] : j.items()) {
    (void)v;
    if (k != "wrap" && k != "image" && k != "width" && k != "height" && k != "pixels")
      return fault("unknown key \"" + k + "\"");
  }
  std::unique_ptr<Texture> tex;
  if (j.contains("image")) {
    if (j.contains("pixels")) return fault("a texture has an image or pixels, not both");
    if (!j["image"].is_string() || !safeName(j["image"].get<std::string>()) ||
        j["image"].get<std::string>().find('/') != std::string::npos)
      return fault("image is a file name beside the texture file");
    std::string png, why;
    const std::string pngPath = dir + j["image"].get<std::string>();
    if (!readFile(pngPath, png, why, missing)) return fault(missing ? "no image file " + pngPath : why);
    tex = Texture::fromPng(name, png, wrap, why);
    if (!tex) return fault(j["image"].get<std::string>() + ": " + why);
  } else {
    // value() returns a copy, and the const references keep these copies alive to the end of the
    // block. An absent key gives a null, which the type tests below turn down.
    const json &w = j.value("width", json()), &h = j.value("height", json()), &px = j.value("pixels", json());
    if (!w.is_number_integer() || !h.is_number_integer()) return fault("width and height are whole numbers");
    const int64_t wi = w.get<int64_t>(), hi = h.get<int64_t>();
    // This has to come before wi * hi: both sides are then positive and bounded, and the product
    // can be compared with the length of the list. A 4 x 2 texture needs 8 entries.
    if (wi < 1 || hi < 1 || wi > Texture::kMaxSide || hi > Texture::kMaxSide)
      return fault("width and height are 1.." + std::to_string(Texture::kMaxSide));
    if (!px.is_array() || px.size() != static_cast<size_t>(wi * hi))
      return fault("pixels holds width x height = " + std::to_string(wi * hi) + " colours");
    std::vector<Color> pixels;
    pixels.reserve(px.size());
    for (size_t i = 0; i < px.size(); ++i) {
      const json& c = px[i];
      Color col;
      // The length is tested first, so the parts exist by the time they are read. With three
      // parts, the alpha stays as a default Color has it.
      if (!c.is_array() || c.size() < 3 || c.size() > 4 || !readChannel(c[0], col.r) || !readChannel(c[1], col.g) ||
          !readChannel(c[2], col.b) || (c.size() == 4 && !readChannel(c[3], col.a)))
        return fault("pixel " + std::to_string(i) + " is not a colour [r, g, b(, a)] of parts 0..1");
      pixels.push_back(col);
    }
    tex = std::make_unique<Texture>(name, static_cast<int>(wi), static_cast<int>(hi), wrap, std::move(pixels));
  }
  return (textures_[name] = std::move(tex)).get();
}

namespace {
/// The names of the JSON files in a folder of the content, without their ending, sorted.
std::vector<std::string> jsonNamesIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // With an error code, a folder that cannot be opened gives an empty walk and no exception, so
  // content without textures or templates simply has no names.
  for (auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
  // A directory is walked in no particular order; sorting makes the lists, and the messages of
  // checkAll(), come out the same each time.
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

std::vector<std::string> ContentLibrary::textureNames() const { return jsonNamesIn(dir_ + "/textures"); }

std::vector<std::string> ContentLibrary::templateNames() const { return jsonNamesIn(dir_ + "/templates"); }

// Loads every scene in the build list, then the templates and textures by folder, and returns the
// messages. A faulty template or texture used by a scene may fail again in its own loop, so there
// a message already in the list is not added twice.
std::vector<std::string> ContentLibrary::checkAll(Engine& engine) {
  std::vector<std::string> all;
  readBuild();
  all = buildFaults_;
  // Said only when build.json gave no fault of its own, which would already explain the empty
  // list.
  if (order_.empty() && buildFaults_.empty()) all.push_back(dir_ + "/build.json: no scenes in the build list");
  for (auto& name : order_) {
    Scene scratch(name);
    auto errs = buildScene(engine, name, scratch);
    all.insert(all.end(), errs.begin(), errs.end());
    // Walks a copy of the list, so that discarding objects cannot disturb the loop.
    for (GameObject* r : std::vector<GameObject*>(scratch.roots())) engine.discard(r);
  }
  for (auto& t : templateNames()) {
    std::vector<std::string> errs;
    loadTemplate(engine, t, errs);
    for (auto& e : errs)
      if (std::find(all.begin(), all.end(), e) == all.end()) all.push_back(e);
  }
  for (auto& t : textureNames()) {
    std::string err;
    if (!texture(t, err) && std::find(all.begin(), all.end(), err) == all.end()) all.push_back(err);
  }
  return all;
}

// --- layers --------------------------------------------------------------------------------------

int Layers::nameToLayer(const std::string& name) { return Engine::current().content().layerOf(name); }
std::string Layers::layerToName(int layer) { return Engine::current().content().layerName(layer); }
uint32_t Layers::mask(std::initializer_list<const char*> names) {
  uint32_t m = 0;
  for (const char* n : names) {
    // The result is -1 or 0..31, so the shift stays inside the 32 bits and an unknown name adds
    // nothing. With the standard names, "Default" and "Water" are layers 0 and 4 and give 1 + 16 =
    // 17.
    int l = nameToLayer(n);
    if (l >= 0) m |= 1u << l;
  }
  return m;
}

}  // namespace mp
