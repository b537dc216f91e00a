/*
 * Turns a list of baked meshes into one block of bytes and back, and keeps that block in a file.
 * Encoding appends a header, length-prefixed blocks for each mesh and a checksum last. Decoding
 * checks the magic and the checksum before it reads a number, then the versions and the mesh
 * count, and the blocks after that. A decode that fails leaves the list of meshes empty.
 */
#include "platform/nav_mesh_file.h"

#include "platform/files.h"

#include <DetourNavMesh.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace mp {

namespace {

constexpr char kMagic[8] = {'M', 'P', 'N', 'A', 'V', 'M', 'S', 'H'};
/// More meshes than any content has levels; a count past it is a broken file, not a big one.
constexpr uint32_t kMaxMeshes = 4096;

// Copies the value's raw bytes, so the width of T is part of the file format: sizes are cast to 32
// bits before they come here.
template <class T>
void put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void putBlock(std::string& out, const void* p, size_t n) {
  put(out, static_cast<uint32_t>(n));
  out.append(static_cast<const char*>(p), n);
}

/// Reads forward through the bytes; every read past the end fails and stays failed.
struct Reader {
  std::string_view bytes;
  size_t at = 0;
  bool ok = true;
  template <class T>
  T get() {
    T v{};
    // The position never passes the end, so this subtraction cannot wrap, whereas adding to the
    // position could.
    if (!ok || bytes.size() - at < sizeof v) return ok = false, v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  template <class Out>
  void block(Out& out) {
    uint32_t n = get<uint32_t>();
    // The length comes from the file, so it is held against the bytes left before anything is
    // allocated: a length of 4000000000 with 100 bytes left fails here.
    if (!ok || bytes.size() - at < n) return void(ok = false);
    out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
};

}  // namespace

std::string NavMeshFile::encode(const std::vector<ShippedNavMesh>& meshes) {
  std::string out(kMagic, sizeof kMagic);
  put(out, kFormatVersion);
  put(out, static_cast<uint32_t>(DT_NAVMESH_VERSION));
  put(out, static_cast<uint32_t>(meshes.size()));
  for (const ShippedNavMesh& m : meshes) {
    putBlock(out, m.scene.data(), m.scene.size());
    putBlock(out, m.key.data(), m.key.size());
    putBlock(out, m.data.data(), m.data.size());
  }
  put(out, Files::fnv1a(out));
  return out;
}

bool NavMeshFile::decode(const std::string& bytes, std::vector<ShippedNavMesh>& out, std::string& why) {
  out.clear();
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return why = "not a navigation mesh file", false;
  uint64_t sum = 0;
  // At least 16 bytes, 8 of magic and 8 of checksum: the content then holds the 8 bytes that the
  // reader starts behind.
  if (bytes.size() < sizeof kMagic + sizeof sum) return why = "cut short", false;
  size_t body = bytes.size() - sizeof sum;
  std::memcpy(&sum, bytes.data() + body, sizeof sum);
  const std::string_view content = std::string_view(bytes).substr(0, body);
  if (sum != Files::fnv1a(content)) return why = "its checksum does not match (cut short or damaged)", false;
  Reader r{content, sizeof kMagic};
  uint32_t format = r.get<uint32_t>(), detour = r.get<uint32_t>(), count = r.get<uint32_t>();
  if (!r.ok) return why = "cut short", false;
  if (format != kFormatVersion) return why = "format version " + std::to_string(format) + ", not " + std::to_string(kFormatVersion), false;
  if (detour != static_cast<uint32_t>(DT_NAVMESH_VERSION))
    return why = "Detour data version " + std::to_string(detour) + ", not " + std::to_string(DT_NAVMESH_VERSION), false;
  if (count > kMaxMeshes) return why = std::to_string(count) + " meshes, more than any content has", false;
  out.resize(count);
  for (ShippedNavMesh& m : out) {
    r.block(m.scene);
    r.block(m.key);
    r.block(m.data);
    // Leaves before the tile check, so that a file that ends early is reported as cut short and
    // not as a bad tile.
    if (!r.ok) break;
    if (!wellFormedTile(m.data)) {
      out.clear();
      return why = "the mesh of \"" + m.scene + "\" is not a whole Detour tile", false;
    }
  }
  if (!r.ok || r.at != content.size()) {
    out.clear();
    return why = r.ok ? "bytes left over after its meshes" : "cut short", false;
  }
  return true;
}

bool NavMeshFile::wellFormedTile(const std::vector<unsigned char>& data) {
  dtMeshHeader h;
  if (data.size() < sizeof h) return false;
  std::memcpy(&h, data.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
  // The layout the mesh walks when it adds the tile, each part rounded up to four bytes.
  const long long counts[] = {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                              h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
  const long long sizes[] = {3 * sizeof(float), sizeof(dtPoly), sizeof(dtLink), sizeof(dtPolyDetail), 3 * sizeof(float),
                             4, sizeof(dtBVNode), sizeof(dtOffMeshConnection)};
  // Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
  auto align4 = [](long long x) { return (x + 3) & ~3LL; };
  long long total = align4(sizeof h);
  for (size_t i = 0; i < std::size(counts); ++i) {
    // Each counted item takes at least four bytes, so a count above the data's size cannot be
    // right; the bound also keeps the product below from overflowing.
    if (counts[i] < 0 || counts[i] > static_cast<long long>(data.size())) return false;
    total += align4(counts[i] * sizes[i]);
  }
  if (h.offMeshBase < 0 || static_cast<long long>(h.offMeshBase) + h.offMeshConCount > h.polyCount) return false;
  return total == static_cast<long long>(data.size());
}

NavMeshFile::Status NavMeshFile::read(const std::string& path, std::vector<ShippedNavMesh>& out, std::string& why) {
  out.clear();
  std::string bytes;
  switch (Files::read(path, bytes, why, kMaxBytes)) {
    case Files::Status::Ok: break;
    case Files::Status::Missing: return Status::Missing;
    default: return Status::Bad;
  }
  std::string what;
  if (!decode(bytes, out, what)) {
    why = "\"" + path + "\": " + what;
    return Status::Bad;
  }
  return Status::Ok;
}

bool NavMeshFile::write(const std::string& path, const std::vector<ShippedNavMesh>& meshes, std::string& why) {
  // A name of its own beside the file, so that two writers never write into one another's.
  std::string temp = path + ".new-" + std::to_string(::getpid());
  int fd = Files::openWrite(temp, why);
  if (fd < 0) return false;
  // The data is flushed before the rename, or a crash could leave the final name on a file whose
  // contents never reached the disk.
  bool ok = Files::writeAll(fd, encode(meshes)) && ::fsync(fd) == 0;
  // The close comes first in the expression so that the descriptor is released even after a failed
  // write; its own result counts too, as a write error can show up that late.
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, path, ec);
  if (!ok || ec) {
    why = "\"" + path + "\": " + (ok ? ec.message() : std::string("could not be written"));
    // The message in why is already built, so ec can be reused here.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace mp
