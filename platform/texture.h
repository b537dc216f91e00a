// Textures as content: a picture with a size, readable pixels and a wrap mode. A read at any
// integer coordinate follows the wrap mode (repeat or clamp), so no read ever leaves the picture.
// Each run loads its own copies (game code may write pixels); the window uploads a texture again
// whenever its pixels were applied since the last upload.
#pragma once

#include "platform/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mp {

enum class TextureWrapMode : int { Repeat = 0, Clamp = 1 };

class Texture {
 public:
  /// The largest side a texture may have; content beyond it is refused.
  static constexpr int kMaxSide = 4096;

  /// `pixels` holds width x height colours, rows from the bottom up.
  Texture(std::string name, int width, int height, TextureWrapMode wrap, std::vector<Color> pixels);

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  TextureWrapMode wrapMode() const { return wrap_; }
  void setWrapMode(TextureWrapMode w) { wrap_ = w; }

  /// The colour at column x and row y (row 0 at the bottom), any integer coordinate read through
  /// the wrap mode: repeat tiles the picture, clamp takes the nearest edge pixel.
  Color getPixel(int64_t x, int64_t y) const;
  /// Writes a pixel (inside the picture only; elsewhere nothing happens); drawn after apply().
  void setPixel(int64_t x, int64_t y, const Color& c);
  /// Sends pending pixel changes to the graphics device.
  void apply() { ++version_; }
  /// Counts apply() calls: what the window compares to know when to upload again.
  uint64_t version() const { return version_; }
  /// Unique for every texture of the process, so a front end's upload cache never mistakes a new
  /// texture for a freed one at the same address.
  uint64_t id() const { return id_; }
  const std::vector<Color>& pixels() const { return pixels_; }

  /// Decodes a PNG file's bytes (rows turned to run from the bottom); nullptr with `error`.
  static std::unique_ptr<Texture> fromPng(std::string name, const std::string& bytes, TextureWrapMode wrap,
                                          std::string& error);

 private:
  int64_t wrapIndex(int64_t v, int64_t size) const;
  std::string name_;
  int width_, height_;
  TextureWrapMode wrap_;
  std::vector<Color> pixels_;
  uint64_t version_ = 1;
  uint64_t id_;
};

}  // namespace mp
