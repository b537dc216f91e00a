// Textures as content: reads at any integer coordinate through the wrap mode, pixel writes, the
// two file forms, and files that are refused with a message naming what is wrong.
#include "common/fixture_io.h"
#include "platform/content.h"
#include "platform/texture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>

namespace mp::test {
namespace {

namespace fs = std::filesystem;

// Loads textures by name through a content library and checks the pixels, wrap modes and error
// texts that come back. Successful loads return a pointer that the library keeps and hands out
// again for the same name; failed loads return null and fill the caller's `err`. Reads outside the
// picture are resolved by the wrap mode, while writes there are dropped. Refusals are tested on
// files written to a temporary folder, which must exist before the library is asked for them.
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1}, kCyan{0, 1, 1, 1},
    kPink{1, 0, 1, 0.5f};

TEST(Texture, ReadsFollowTheWrapModeAtAnyIntegerCoordinate) {
  ContentLibrary lib(MP_TEST_DIR "/fixtures/hud");
  std::string err;
  Texture* rep = lib.texture("stripes_repeat", err);
  Texture* clamp = lib.texture("stripes_clamp", err);
  ASSERT_TRUE(rep && clamp) << err;
  EXPECT_EQ(rep->width(), 3);
  EXPECT_EQ(rep->height(), 2);
  EXPECT_EQ(rep->wrapMode(), TextureWrapMode::Repeat);
  EXPECT_EQ(clamp->wrapMode(), TextureWrapMode::Clamp);
  constexpr int64_t kBig = std::numeric_limits<int64_t>::max(), kSmall = std::numeric_limits<int64_t>::min();
  // Each row gives one coordinate and the colour expected under both modes. The picture is 3 by 2,
  // with row 0 red, green, blue and row 1 yellow, cyan, pink. Repeat needs a remainder that is
  // never negative: -7 is -3 * 3 + 2, so column 2, and -5 is -3 * 2 + 1, so row 1. The largest
  // int64 leaves 1 for both sizes, which is cyan; the smallest leaves column 1, row 0, which is
  // green. Clamp moves each axis to its nearest edge separately.
  struct Case {
    int64_t x, y;
    Color repeat, clamped;
  } cases[] = {
      {0, 0, kRed, kRed},         {2, 1, kPink, kPink},     {1, 1, kCyan, kCyan},
      {3, 0, kRed, kBlue},        // one past the right edge
      {-1, 0, kBlue, kRed},       // one before the left edge
      {0, -1, kYellow, kRed},     // below the bottom row
      {0, 2, kRed, kYellow},      // above the top row
      {-7, -5, kPink, kRed},      // far down-left: column 2, row 1 when tiled
      {kBig, kBig, kCyan, kPink}, // the extremes of the coordinate type: no overflow
      {kSmall, kSmall, kGreen, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(rep->getPixel(c.x, c.y), c.repeat);
    EXPECT_EQ(clamp->getPixel(c.x, c.y), c.clamped);
  }
  EXPECT_EQ(lib.texture("stripes_repeat", err), rep) << "loaded once per library";
  ContentLibrary other(MP_TEST_DIR "/fixtures/hud");
  EXPECT_NE(other.texture("stripes_repeat", err), rep) << "each run its own copy";
}

TEST(Texture, WritesStayInsideThePictureAndApplyCountsUploads) {
  // An empty pixel list is accepted here and leaves every pixel at the default colour.
  Texture t("t", 2, 2, TextureWrapMode::Repeat, {});
  EXPECT_EQ(t.getPixel(1, 1), Color{});
  // Taken before the writes, so the later checks show that setPixel alone leaves the version as it
  // was and only apply() raises it.
  uint64_t v = t.version();
  t.setPixel(1, 0, kRed);
  // Repeat mode makes a wrapped write visible: x = 2 would land on column 0 and x = -1 on column
  // 1, turning the red pixel blue. The two reads below cover both columns.
  t.setPixel(2, 0, kBlue);   // outside: nothing, not a wrapped write
  t.setPixel(-1, 0, kBlue);
  EXPECT_EQ(t.getPixel(1, 0), kRed);
  EXPECT_EQ(t.getPixel(0, 0), Color{});
  EXPECT_EQ(t.version(), v);
  t.apply();
  EXPECT_GT(t.version(), v);
}

TEST(Texture, PictureFilesAreReadBottomRowFirst) {
  ContentLibrary lib(MP_TEST_DIR "/fixtures/hud");
  std::string err;
  Texture* p = lib.texture("photo", err);
  ASSERT_TRUE(p) << err;
  EXPECT_EQ(p->width(), 2);
  EXPECT_EQ(p->wrapMode(), TextureWrapMode::Clamp);
  EXPECT_EQ(p->getPixel(0, 1), kRed) << "the file's top row is row 1";
  EXPECT_EQ(p->getPixel(1, 1), kGreen);
  EXPECT_EQ(p->getPixel(0, 0), kBlue);
  // An 8-bit alpha of 128 becomes 128 / 255, about 0.502, so this is compared with a tolerance and
  // not with an exact colour.
  EXPECT_NEAR(p->getPixel(1, 0).a, 128 / 255.0f, 1e-6);
  // Clamp pulls x = 5 back to column 1 and y = -3 up to row 0.
  EXPECT_EQ(p->getPixel(5, -3), p->getPixel(1, 0));
}

TEST(Texture, MalformedFilesAreRefusedWithTheirReason) {
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("mp_textures_" + std::to_string(::getpid()));
  fs::create_directories(dir / "textures");
  auto put = [&](const std::string& name, const std::string& body) { writeBytes((dir / "textures" / name).string(), body); };
  // `name` is both the file stem and the texture name asked for; `reason` is a fragment that the
  // error must contain, so the rest of the wording may change freely.
  struct Case {
    const char* name;
    const char* body;
    const char* reason;
  } cases[] = {
      {"wrap", R"({"wrap": "mirror", "width": 1, "height": 1, "pixels": [[1, 1, 1]]})", "wrap is"},
      {"key", R"({"wrp": "clamp", "width": 1, "height": 1, "pixels": [[1, 1, 1]]})", "unknown key \"wrp\""},
      {"count", R"({"width": 2, "height": 2, "pixels": [[1, 1, 1]]})", "pixels holds width x height = 4"},
      {"zero", R"({"width": 0, "height": 2, "pixels": []})", "width and height are 1..4096"},
      {"huge", R"({"width": 100000, "height": 100000, "pixels": []})", "width and height are 1..4096"},
      {"channel", R"({"width": 1, "height": 1, "pixels": [[2, 0, 0]]})", "pixel 0 is not a colour"},
      {"short", R"({"width": 1, "height": 1, "pixels": [[1, 0]]})", "pixel 0 is not a colour"},
      {"both", R"({"image": "a.png", "width": 1, "height": 1, "pixels": [[1, 1, 1]]})", "not both"},
      {"escape", R"({"image": "../../secret.png"})", "image is a file name beside the texture file"},
      {"noimage", R"({"image": "absent.png"})", "no image file"},
      {"notpng", R"({"image": "notpng.json"})", "not a picture"},
      {"text", R"([1, 2, 3])", "a texture file holds"},
  };
  // The "notpng" case names its own JSON file as the image, so the file is found and the refusal
  // comes from its contents, unlike "noimage", where nothing is there to read.
  for (const Case& c : cases) put(std::string(c.name) + ".json", c.body);
  fs::create_directories(dir / "textures" / "folder.json");
  // Opening a FIFO for reading normally blocks until a writer appears, so a loader that opened it
  // before checking its type would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "textures" / "fifo.json").c_str(), 0600), 0);
  ContentLibrary lib(dir.string());
  for (const Case& c : cases) {
    // A fresh string for each case, so a message left by an earlier one cannot satisfy the search.
    std::string err;
    EXPECT_EQ(lib.texture(c.name, err), nullptr) << c.name;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
  }
  std::string err;
  EXPECT_EQ(lib.texture("folder", err), nullptr);
  EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
  EXPECT_EQ(lib.texture("fifo", err), nullptr) << "a FIFO is never opened";
  EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
  EXPECT_EQ(lib.texture("absent", err), nullptr);
  EXPECT_NE(err.find("unknown texture 'absent'"), std::string::npos) << err;
  // The name itself is refused for climbing out of the folder, with a different message from the
  // one for a texture that is merely absent.
  EXPECT_EQ(lib.texture("../build", err), nullptr);
  EXPECT_NE(err.find("leaves the textures folder"), std::string::npos) << err;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mp::test
