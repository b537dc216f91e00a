// The navigation meshes shipped with the content (`navigation.bin` in the content folder): each
// mesh's Detour data beside every byte it was baked from, so that a level whose geometry is the
// same loads its mesh instead of baking it. `motorpool check-content --bake-navigation` writes it.
//
//   "MPNAVMSH"  u32 format version  u32 Detour data version  u32 mesh count
//   per mesh:   u32 length, scene name  u32 length, bake inputs  u32 length, Detour tile data
//   u64 FNV-1a of every byte before it
//
// Numbers are in the machine's own byte order, as Detour's data is. The file is outside input: a
// read checks its size, its form, its checksum and that each tile's counts account for its bytes,
// and refuses it whole otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mp {

/// One baked mesh and what it was baked from.
struct ShippedNavMesh {
  std::string scene;               ///< the scene it was baked for (to name it in messages)
  std::vector<unsigned char> key;  ///< the bake inputs, byte for byte (settings and geometry)
  std::vector<unsigned char> data; ///< the Detour tile data the bake gave
  bool operator==(const ShippedNavMesh&) const = default;
};

class NavMeshFile {
 public:
  static constexpr const char* kName = "navigation.bin";
  /// Far above the meshes of any real level.
  static constexpr size_t kMaxBytes = 64u << 20;
  static constexpr uint32_t kFormatVersion = 1;

  enum class Status { Ok, Missing, Bad };

  /// The file of a content folder.
  static std::string pathIn(const std::string& contentDir) { return contentDir + "/" + kName; }
  /// Reads and checks the whole file. On anything but Ok, why is one line that names the file.
  static Status read(const std::string& path, std::vector<ShippedNavMesh>& out, std::string& why);
  /// The bytes of a file holding these meshes.
  static std::string encode(const std::vector<ShippedNavMesh>& meshes);
  /// The meshes of a file's bytes; false, with what is wrong, when they are not a whole sound file.
  static bool decode(const std::string& bytes, std::vector<ShippedNavMesh>& out, std::string& why);
  /// Writes the file whole or not at all: beside it first, then moved over it, so that a game
  /// reading it meanwhile sees the old file or the new one. False with why on failure.
  static bool write(const std::string& path, const std::vector<ShippedNavMesh>& meshes, std::string& why);
  /// Whether the bytes are one Detour tile of this build's data version whose counts account for
  /// every byte (what the mesh reads through them stays inside them).
  static bool wellFormedTile(const std::vector<unsigned char>& data);
};

}  // namespace mp
