/*
 * Holds a picture as a bottom-up array of colours and reads, writes and decodes it. The
 * constructor makes the array match the size exactly, which is what lets getPixel index it without
 * a check once wrapIndex has brought both coordinates into range. fromPng checks a file's size
 * from its header, decodes it with stb_image, flips the rows and hands the result to that
 * constructor.
 */
#include "platform/texture.h"

#include <stb_image.h>

#include <algorithm>
#include <atomic>

namespace mp {
namespace {
// Atomic, so textures built on different threads still get distinct ids.
std::atomic<uint64_t> gNextId{1};
}

Texture::Texture(std::string name, int width, int height, TextureWrapMode wrap, std::vector<Color> pixels)
    : name_(std::move(name)), width_(std::max(width, 1)), height_(std::max(height, 1)), wrap_(wrap),
      pixels_(std::move(pixels)), id_(gNextId++) {
  // Missing pixels are filled with default colours and surplus ones dropped, so the array holds
  // width_ times height_ entries whatever was passed in.
  pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
}

int64_t Texture::wrapIndex(int64_t v, int64_t size) const {
  if (wrap_ == TextureWrapMode::Clamp) return std::clamp<int64_t>(v, 0, size - 1);
  // The C++ remainder takes the sign of v, so negative results are moved up by size: with size 4,
  // v = -1 gives -1 and then 3, while v = 5 gives 1. Clamp would give 0 and 3.
  int64_t r = v % size;
  return r < 0 ? r + size : r;
}

Color Texture::getPixel(int64_t x, int64_t y) const {
  int64_t cx = wrapIndex(x, width_), cy = wrapIndex(y, height_);
  return pixels_[static_cast<size_t>(cy * width_ + cx)];
}

void Texture::setPixel(int64_t x, int64_t y, const Color& c) {
  // Writes do not follow the wrap mode as reads do.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y * width_ + x)] = c;
}

std::unique_ptr<Texture> Texture::fromPng(std::string name, const std::string& bytes, TextureWrapMode wrap,
                                          std::string& error) {
  // stb_image takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    error = "the picture is too large";
    return nullptr;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  // The size is checked before the pixels are decoded: a hostile header cannot ask for gigabytes.
  if (!stbi_info_from_memory(data, len, &w, &h, &n)) {
    error = std::string("not a picture stb can read: ") + stbi_failure_reason();
    return nullptr;
  }
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
    error = "picture size " + std::to_string(w) + "x" + std::to_string(h) + " is outside 1.." +
            std::to_string(kMaxSide);
    return nullptr;
  }
  // The 4 forces RGBA output whatever the file holds, so the loop can step four bytes per pixel; n
  // still reports the file's own channel count.
  stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &n, 4);
  if (!px) {
    error = std::string("cannot decode the picture: ") + stbi_failure_reason();
    return nullptr;
  }
  std::vector<Color> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    // With h = 4, y = 0 reads file row 3 and y = 3 reads file row 0.
    const stbi_uc* row = px + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 4;  // files run top down
    for (int x = 0; x < w; ++x) {
      const stbi_uc* p = row + static_cast<size_t>(x) * 4;
      pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = {p[0] / 255.0f, p[1] / 255.0f,
                                                                                          p[2] / 255.0f, p[3] / 255.0f};
    }
  }
  stbi_image_free(px);
  return std::make_unique<Texture>(std::move(name), w, h, wrap, std::move(pixels));
}

}  // namespace mp
