// Feeds arbitrary bytes to the content loader as a scene file that is also the template "Fuzz"
// (a scene reads "objects", a template "object"), in a content folder holding the shipped templates
// and clips. Every input runs in a fresh engine, so nothing one input loads is seen by the next.
// Built a second time with MP_FUZZ_FRAMES (fuzz_content_play), a scene that loads is also played
// for that many frames, so that game code meets the field values hostile content gives it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/game_types.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace {

namespace fs = std::filesystem;
std::string gDir;

void write(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mp::registerGameTypes();
  mp::Log::setStderr(false);
  // In memory where there is a tmpfs: the two writes per input would otherwise dominate the run.
  char tmpl[] = "/dev/shm/mp_fuzz_content_XXXXXX";
  if (access("/dev/shm", W_OK) != 0) std::strcpy(tmpl, "/tmp/mp_fuzz_content_XXXXXX");
  gDir = mkdtemp(tmpl);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(gDir, ec);
  });
  fs::create_directories(gDir + "/scenes");
  fs::copy(std::string(MP_CONTENT_DIR) + "/templates", gDir + "/templates", fs::copy_options::recursive);
  fs::create_directory_symlink(std::string(MP_CONTENT_DIR) + "/clips", gDir + "/clips");
  std::ofstream(gDir + "/build.json") << R"({"scenes": [{"name": "Fuzz", "file": "scenes/fuzz.json"}],
    "layers": {"8": "Ground", "9": "Vehicle", "10": "Parking", "11": "Obstacle", "12": "Checkpoint"}})";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write(gDir + "/scenes/fuzz.json", data, size);
  write(gDir + "/templates/Fuzz.json", data, size);
  mp::EngineSettings settings;
  settings.contentDir = gDir;
  mp::Engine engine(settings, nullptr);
  bool loaded = engine.loadNow("Fuzz").empty();
#ifdef MP_FUZZ_FRAMES
  for (int i = 0; loaded && i < MP_FUZZ_FRAMES; ++i) engine.frame();
#else
  (void)loaded;
#endif
  mp::Log::clearCapture();  // the capture would grow with every input
  return 0;
}
