// Content: scenes, object templates, clips and the build list, as JSON files under one folder.
//
//   content/build.json        {"scenes": [{"name": "Main", "file": "scenes/main.json"}, ...],
//                              "layers": {"8": "Parking"}, "tags": ["Player"]}
//   content/scenes/*.json     {"objects": [OBJECT, ...]}
//   content/templates/N.json  {"object": OBJECT}          (the template named N)
//   content/clips/N.wav       the clip named N
//   content/textures/N.json   the texture named N: {"wrap": "repeat" | "clamp", and either
//                              "image": "N.png" (beside it) or "width": W, "height": H,
//                              "pixels": [[r, g, b(, a)], ...] (W x H colours, rows from the bottom)}
//   content/navigation.bin    the scenes' baked navigation meshes (platform/nav_mesh_file.h)
//
//   OBJECT = {"name": "Pause", "tag": "Player", "layer": 8 or "Parking", "active": true,
//             "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//             "components": [{"type": "GameManager", "enabled": true, "fields": {...}}],
//             "children": [OBJECT, ...]}
//          | {"template": "Jeep", "name": ..., "active": ..., "position": ..., "rotation": ...,
//             "scale": ..., "overrides": {"Body/Checker@Parker.RayLenth": 2, "@CarController.enabled": false}}
//
// Field values: numbers, booleans, texts; vectors [x, y, z]; colours [r, g, b(, a)]; enumerations
// by name or number; lists as arrays; records as objects; clips and textures by name; references as an object
// path whose first name is a root object of the same file ("Canvas/Pause/Resume"), optionally with
// a component ("Canvas/Pause@Button", "Audio@SoundSource[1]"), "template:Name" for a template, or
// null. JSON may carry // and /* */ comments.
//
// Loading checks everything (unknown type, field, value type, dangling reference, a path leaving
// the content folder) and fails as a whole, naming file, object path and field.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mp {

namespace content_json {
class Document;
}

class AudioClip;
class Engine;
class Texture;
class GameObject;
class Scene;

class ContentLibrary {
 public:
  explicit ContentLibrary(std::string dir);
  ~ContentLibrary();
  const std::string& dir() const { return dir_; }

  /// Scene names in build order (empty, with the fault logged, when build.json is unreadable).
  const std::vector<std::string>& buildOrder() const;
  /// Creates the scene's objects into `into`, not yet woken. Returns every fault found.
  std::vector<std::string> buildScene(Engine& engine, const std::string& name, Scene& into);
  /// The template of that name, loaded on first use; nullptr with `errors` when it cannot be.
  GameObject* loadTemplate(Engine& engine, const std::string& name, std::vector<std::string>& errors);
  /// The clip of that name; nullptr with `error` when there is none.
  static const AudioClip* clip(const std::string& dir, const std::string& name, std::string& error);
  const AudioClip* clip(const std::string& name, std::string& error) const { return clip(dir_, name, error); }

  /// The texture of that name, loaded on first use; each library (each run) has its own copy, as
  /// game code may write its pixels. nullptr with `error` when there is none or it is malformed.
  Texture* texture(const std::string& name, std::string& error);

  std::vector<std::string> templateNames() const;
  std::vector<std::string> textureNames() const;
  /// Loads every scene of the build list and every template; returns every fault.
  std::vector<std::string> checkAll(Engine& engine);

  /// Layer number of a layer name from build.json (-1 when unknown), and back.
  int layerOf(const std::string& name) const;
  std::string layerName(int layer) const;

 private:
  void readBuild() const;
  /// The parsed document of the scene file at `path` whose bytes were just read into readBuffer_:
  /// the one kept from a load of the same bytes, or a new parse (kept for the next load). nullptr
  /// with `error` set as the parser words it.
  std::shared_ptr<const content_json::Document> parsedScene(const std::string& path, std::string& error);
  struct ParsedScene {
    std::string path;
    std::shared_ptr<const content_json::Document> doc;
  };
  /// Scene documents, the last used first: a run loads the same few scenes again and again, and a
  /// level's file parses to the same document every time its bytes are the same.
  std::vector<ParsedScene> parsed_;
  /// Reused from one read of a scene file to the next.
  std::string readBuffer_;
  friend class ContentBuilder;
  struct BuildRoom;
  /// The room of the last scene build, for the next one (null while a build works in it).
  std::unique_ptr<BuildRoom> room_;
  std::string dir_;
  mutable bool buildRead_ = false;
  mutable std::vector<std::string> order_;
  /// What was wrong with build.json (unreadable, not JSON, bad entries), for checkAll to name.
  mutable std::vector<std::string> buildFaults_;
  mutable std::map<std::string, std::string> files_;
  mutable std::map<int, std::string> layers_;
  std::map<std::string, uint64_t> templates_;  ///< name -> handle of the template root
  std::vector<std::string> loadingTemplates_;  ///< guards against a template that contains itself
  std::map<std::string, std::unique_ptr<Texture>> textures_;
};

/// Named layers of the content, for game and engine code.
class Layers {
 public:
  static int nameToLayer(const std::string& name);
  static std::string layerToName(int layer);
  /// A mask of the named layers.
  static uint32_t mask(std::initializer_list<const char*> names);
};

}  // namespace mp
