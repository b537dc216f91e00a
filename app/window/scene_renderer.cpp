/*
 * Draws the game's 3D scene with OpenGL, from six unit meshes that are scaled, coloured and lit
 * per item. A frame goes through draw(): collect() turns the live objects into a flat list of
 * items, the showroom stages and the render-texture cameras are drawn into textures of their own,
 * and the main camera is drawn last and scaled onto the window. Those views share drawItems(),
 * which culls, sorts and draws the current list, either for depth alone (the shadow map) or in
 * colour. shadowPass() has to run before useLighting(), since it leaves the light matrix and the
 * depth texture that the colour shader reads. A GL context must be current from construction to
 * destruction.
 */
#include "app/window/scene_renderer.h"

#include "app/window/character_look.h"
#include "app/window/ui_painter.h"
#include "characters/health_bar_ui.h"
#include "app/window/vehicle_look.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/vehicle_registry.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace mp {

namespace {

// The band is measured in the mesh's own units, where a primitive runs from -0.5 to 0.5, so a band
// of -1 to 1 cuts nothing. The clip distances count only while GL_CLIP_DISTANCE0 and 1 are
// enabled, which drawItems does for the colour passes.
constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec2 uBand;
uniform int uBandAxis;
out vec3 vNormal;
out vec4 vLight;
out vec3 vWorld;
void main() {
  // A material slot's band of the mesh: the clip planes cut away the rest.
  float along = uBandAxis == 2 ? aPos.z : aPos.y;
  gl_ClipDistance[0] = along - uBand.x;
  gl_ClipDistance[1] = uBand.y - along;
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = uNormal * aNormal;
  vLight = uLightViewProj * world;
  gl_Position = uViewProj * world;
}
)";

// A point outside the shadow map counts as lit, so the map's edge never shows as a dark border. In
// full shadow a surface keeps 0.42 of its colour and a sprite 0.55. Fog grows with the square of
// the distance: at a density of 1/160 it hides about 22% at 80 units and 63% at 160.
constexpr const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec4 vLight;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uPattern;
uniform vec3 uLightDir;
uniform int uShadows;
uniform int uSprite;
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;
float lit() {
  if (uShadows == 0) return 1.0;
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
  vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
  float sum = 0.0;
  // Four filtered taps: each compares and blends 2x2 texels already.
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y)
      sum += texture(uShadowMap, vec3(p.xy + (vec2(x, y) - 0.5) * texel, p.z - 0.0015));
  return sum / 4.0;
}
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}
// Ground that reads as a surface: grass in mown bands with tufts, asphalt with fine grit and
// patches, gravel in coarse stones. A factor around 1 on the ground's own colour.
float surface(vec2 p) {
  if (uPattern == 1) return 0.9 + 0.12 * noise(p * 0.35) + 0.08 * noise(p * 3.1) + 0.04 * sign(sin(p.x * 0.45));
  if (uPattern == 2) return 0.92 + 0.08 * noise(p * 0.2) + 0.07 * (hash(floor(p * 9.0)) - 0.5);
  if (uPattern == 3) return 0.86 + 0.16 * noise(p * 2.4) + 0.1 * (hash(floor(p * 4.0)) - 0.5);
  return 1.0;
}
void main() {
  // Meshes carry outward normals and nothing is culled, so the winding says nothing here.
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDir), 0.0);
  // Painted markings read as paint, not as lit geometry: only the shadow darkens them.
  float light = uSprite == 1 ? 0.55 + 0.45 * lit() : 0.42 + 0.58 * diffuse * lit();
  vec3 c = uColor.rgb * light * surface(vWorld.xz);
  // Soft fog towards the horizon, in the sky's colour.
  float d = length(vWorld - uEye) * uFogDensity;
  c = mix(c, uFogColor, clamp(1.0 - exp(-d * d), 0.0, 1.0));
  fragColor = vec4(c, uColor.a);
}
)";

// The sky: a gradient from the horizon's haze to a deeper blue overhead, drawn behind everything.
constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is carried back through the inverse view to a point on the near and one on the far
// plane, and the line between them is the view direction. At or below the horizon the colour is
// plain uHorizon; it reaches uZenith at a height of 0.55, about 33 degrees up.
constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uHorizon;
uniform vec3 uZenith;
out vec4 fragColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0), b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float t = smoothstep(0.0, 0.55, dir.y);
  fragColor = vec4(mix(uHorizon, uZenith, t), 1.0);
}
)";

// Knows nothing of bands, so whatever is drawn with it casts the shadow of its whole mesh. It must
// not run with clip distances enabled, because it writes none.
constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)";

// Empty on purpose: the depth value is written without the shader's help, and the shadow
// framebuffer has no colour to fill.
constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// A failed compile is logged with the driver's own text, and the shader's handle is returned
// either way.
unsigned compile(GLenum kind, const char* src) {
  unsigned s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::error(std::string("window: shader does not compile: ") + log);
  }
  return s;
}

// The shaders are only marked for deletion while they are attached, so they live as long as the
// program and go with it.
unsigned link(const char* vs, const char* fs) {
  unsigned p = glCreateProgram();
  unsigned v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  return p;
}

/// Positions and normals of one unit primitive, centred on the origin.
struct MeshData {
  std::vector<float> v;  // x y z nx ny nz
  // Three indices to a triangle, counting whole vertices and not floats.
  std::vector<unsigned> i;
  void vertex(Vec3 p, Vec3 n) {
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
  }
  // Six floats make a vertex. The box reads this before it adds a face, to know the index its four
  // new corners start from.
  unsigned count() const { return static_cast<unsigned>(v.size() / 6); }
  /// Turns every triangle to face the way its vertices' normals point, so that the back faces of a
  /// closed mesh can be culled (the generators below do not keep to one winding).
  void orient() {
    auto at = [&](unsigned k) { return Vec3(v[k * 6], v[k * 6 + 1], v[k * 6 + 2]); };
    auto normal = [&](unsigned k) { return Vec3(v[k * 6 + 3], v[k * 6 + 4], v[k * 6 + 5]); };
    // The quad shows why this is needed: its first triangle's edges are (1,0,0) and (1,0,1), whose
    // cross product points down while the normals point up, so two indices are swapped. A triangle
    // without area gives 0 and is left alone.
    for (size_t t = 0; t + 2 < i.size(); t += 3) {
      Vec3 face = glm::cross(at(i[t + 1]) - at(i[t]), at(i[t + 2]) - at(i[t]));
      if (glm::dot(face, normal(i[t]) + normal(i[t + 1]) + normal(i[t + 2])) < 0) std::swap(i[t + 1], i[t + 2]);
    }
  }
};

// Corners are not shared between faces, since each face needs its own flat normal: 6 faces of 4
// give 24 vertices and 36 indices.
MeshData box() {
  MeshData m;
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float sgn : {1.0f, -1.0f}) {
      Vec3 n = axes[a] * sgn, u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
      unsigned b = m.count();
      // The corners go round the edge of the face, so the triangles 0-1-2 and 0-2-3 cover it
      // without overlapping.
      for (auto [s, t] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}})
        m.vertex(n * 0.5f + u * (0.5f * s) + w * (0.5f * t), n);
      m.i.insert(m.i.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
  return m;
}

// Lies in the xz plane facing up and has no thickness. That is why its bands run along z, and why
// collect() gives flat shapes a y size of 1.
MeshData quad() {
  MeshData m;
  for (auto [x, z] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
    m.vertex({x, 0, z}, {0, 1, 0});
  m.i = {0, 1, 2, 0, 2, 3};
  return m;
}

/// A body of revolution about y: rings of (radius, y, normal) from bottom to top.
MeshData lathe(const std::vector<std::pair<Vec2, Vec2>>& profile, int segments) {
  MeshData m;
  for (auto& [p, n] : profile)
    for (int s = 0; s <= segments; ++s) {
      // The last step falls on the same place as the first: the seam's vertices are doubled, so
      // the index loop below never has to wrap round.
      float a = 2 * math::kPi * static_cast<float>(s) / static_cast<float>(segments);
      float c = std::cos(a), sn = std::sin(a);
      // The tiny upward push keeps a zero normal from being divided by its zero length.
      m.vertex({p.x * c, p.y, p.x * sn}, glm::normalize(Vec3(n.x * c, n.y, n.x * sn) + Vec3(0, 1e-6f, 0)));
    }
  unsigned row = static_cast<unsigned>(segments + 1);
  // Joins each ring to the next one up. Where the profile repeats a point to change its normal, as
  // at the cylinder's rims, the strip between the two rings has no area and draws nothing.
  for (unsigned r = 0; r + 1 < profile.size(); ++r)
    for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s) {
      unsigned a = r * row + s, b = a + row;
      m.i.insert(m.i.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return m;
}

MeshData cylinder() {
  // Separate rings for the caps so their normals stay flat.
  return lathe({{{0, -0.5f}, {0, -1}}, {{0.5f, -0.5f}, {0, -1}}, {{0.5f, -0.5f}, {1, 0}}, {{0.5f, 0.5f}, {1, 0}},
                {{0.5f, 0.5f}, {0, 1}}, {{0, 0.5f}, {0, 1}}},
               24);
}

// Both uses fill the unit cube. With (0.5, 0) the halves meet at y = 0; with (0.25, 0.25) the
// lower half runs from -0.5 to -0.25 and the upper from 0.25 to 0.5, which leaves a straight side
// between them.
MeshData sphere(float capHeight, float straight) {
  // A unit sphere when straight == 0; a capsule's rounded ends otherwise.
  std::vector<std::pair<Vec2, Vec2>> prof;
  const int rings = 8;
  // The equator is put out twice, as the last ring of the lower half and the first of the upper.
  // In a capsule those two rings span the straight side; in a sphere they coincide.
  for (int half = 0; half < 2; ++half)
    for (int r = 0; r <= rings; ++r) {
      float t = (half == 0 ? static_cast<float>(r) : static_cast<float>(rings + r)) / (2.0f * rings);
      float phi = -math::kPi / 2 + t * math::kPi;
      float y = std::sin(phi), x = std::cos(phi);
      float cy = y * capHeight + (half == 0 ? -straight : straight);
      prof.push_back({{0.5f * x, cy}, {x, y}});
    }
  return lathe(prof, 24);
}

/// The six planes of a view's clip volume, to leave out what lies wholly outside it.
struct ViewBounds {
  // The xyz part points into the volume and w is the offset, so a point inside gives a value of
  // zero or more for all six.
  glm::vec4 planes[6];
  explicit ViewBounds(const Mat4& viewProj) {
    glm::vec4 row[4];
    // glm stores matrices by column, so a row has to be gathered across the four columns.
    for (int r = 0; r < 4; ++r) row[r] = {viewProj[0][r], viewProj[1][r], viewProj[2][r], viewProj[3][r]};
    for (int axis = 0; axis < 3; ++axis) {
      // A point is inside on an axis when -w <= x <= w, that is when w + x and w - x are both at
      // least 0. The same pair for z relies on a clip depth from -w to w, as the _NO projections
      // here give.
      planes[axis * 2] = row[3] + row[axis];
      planes[axis * 2 + 1] = row[3] - row[axis];
    }
    for (glm::vec4& p : planes) {
      // With a normal of length 1 the plane test gives a distance in world units, which mayShow
      // compares with a radius.
      float n = glm::length(Vec3(p));
      if (n > 0) p /= n;
    }
  }
  /// Whether a sphere may reach into the volume (false only when it lies wholly outside a plane).
  bool mayShow(const Vec3& centre, float radius) const {
    // Errs towards showing: a sphere near a corner of the volume can pass all six planes and still
    // lie outside. That costs some drawing but never drops anything visible.
    for (const glm::vec4& p : planes)
      if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
    return true;
  }
};

/// The ground texture a large flat part gets by its name: 1 grass, 2 asphalt, 3 gravel, 0 none.
int surfaceOf(const std::string& name, const Vec3& size) {
  if (std::min(std::fabs(size.x), std::fabs(size.z)) < 4) return 0;  // a prop, not ground
  auto has = [&](const char* w) { return name.find(w) != std::string::npos; };
  // The first match wins, so the order matters: a name holding both "Yard" and "Floor" is gravel,
  // not asphalt. The match is case-sensitive and takes any part of the name.
  if (has("Depot") || has("Gravel") || has("Dump") || has("Range") || has("Yard")) return 3;
  if (has("Road") || has("Apron") || has("Floor") || has("Asphalt") || has("Lane") || has("Field")) return 2;
  if (has("Ground") || has("Grass")) return 1;
  return 0;
}

// Asking for more samples than this is a GL error and would leave the renderbuffer without
// storage, so draw() caps the quality's sample count with it.
int maxSamples() {
  GLint n = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &n);
  return static_cast<int>(n);
}

}  // namespace

SceneRenderer::SceneRenderer() {
  program_ = link(kVertex, kFragment);
  // A uniform that the linked program does not use gets location -1, and GL ignores values set
  // there, so the setters need no checks.
  uModel_ = glGetUniformLocation(program_, "uModel");
  uNormal_ = glGetUniformLocation(program_, "uNormal");
  uViewProj_ = glGetUniformLocation(program_, "uViewProj");
  uColor_ = glGetUniformLocation(program_, "uColor");
  uLightDir_ = glGetUniformLocation(program_, "uLightDir");
  uLightViewProj_ = glGetUniformLocation(program_, "uLightViewProj");
  uShadows_ = glGetUniformLocation(program_, "uShadows");
  uShadowMap_ = glGetUniformLocation(program_, "uShadowMap");
  uSprite_ = glGetUniformLocation(program_, "uSprite");
  uEye_ = glGetUniformLocation(program_, "uEye");
  uFogColor_ = glGetUniformLocation(program_, "uFogColor");
  uFogDensity_ = glGetUniformLocation(program_, "uFogDensity");
  uPattern_ = glGetUniformLocation(program_, "uPattern");
  uBand_ = glGetUniformLocation(program_, "uBand");
  uBandAxis_ = glGetUniformLocation(program_, "uBandAxis");
  skyProgram_ = link(kSkyVertex, kSkyFragment);
  uSkyInv_ = glGetUniformLocation(skyProgram_, "uInvViewProj");
  uSkyHorizon_ = glGetUniformLocation(skyProgram_, "uHorizon");
  uSkyZenith_ = glGetUniformLocation(skyProgram_, "uZenith");
  // The sky's triangle is made from gl_VertexID and has no buffers, but a core profile still
  // refuses to draw without a vertex array bound.
  glGenVertexArrays(1, &skyVao_);
  depthProgram_ = link(kDepthVertex, kDepthFragment);
  uDepthModel_ = glGetUniformLocation(depthProgram_, "uModel");
  uDepthViewProj_ = glGetUniformLocation(depthProgram_, "uViewProj");

  // In the order of Renderer::Shape.
  MeshData data[] = {box(), cylinder(), sphere(0.5f, 0), sphere(0.25f, 0.25f), quad(), quad()};
  for (MeshData& d : data) {
    // Must come before the upload: drawItems culls back faces by winding, and the generators leave
    // it mixed.
    d.orient();
    Mesh m;
    glGenVertexArrays(1, &m.vao);
    // The vertex array remembers the index buffer bound while it is bound. So it is bound first,
    // and released only after the loop, before other code could change that binding.
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.v.size() * sizeof(float)), d.v.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.i.size() * sizeof(unsigned)), d.i.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    m.count = static_cast<int>(d.i.size());
    meshes_.push_back(m);
  }
  glBindVertexArray(0);

  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  // Linear filtering together with the comparison mode below makes one shadow lookup compare four
  // texels and blend the results, which the fragment shader's soft edge builds on.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Needed for the shader's sampler2DShadow: a lookup returns how far the reference depth passes
  // the test (1 is lit) instead of the stored depth.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  // The framebuffer holds depth only, so colour drawing and reading are switched off to match.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  // Late morning sun from behind the left shoulder of a camera looking down +z.
  lightDir_ = glm::normalize(Vec3(0.45f, -1.0f, 0.35f));
}

// Deletes GL objects, so the context they were made in must still be current.
SceneRenderer::~SceneRenderer() {
  for (Mesh& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  freeTarget(msaa_);
  freeTarget(resolved_);
  for (auto& [name, t] : textures_) freeTarget(t);
  for (auto& [entry, t] : showroomTargets_) freeTarget(t);
  freeTarget(showroomMsaa_);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowTex_);
  glDeleteProgram(program_);
  glDeleteProgram(depthProgram_);
  glDeleteProgram(skyProgram_);
  glDeleteVertexArrays(1, &skyVao_);
}

// Safe to repeat: the target is reset at the end, so a second call finds only zeros. Colour is
// either a texture or a renderbuffer, and the flag says which kind to delete.
void SceneRenderer::freeTarget(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.colorIsTexture && t.color) glDeleteTextures(1, &t.color);
  if (!t.colorIsTexture && t.color) glDeleteRenderbuffers(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = Target{};
}

// Keeps a target that already fits and rebuilds it when the size, sample count or kind differs.
// Only a rebuild leaves the framebuffer bound, so callers bind it themselves afterwards. A rebuild
// also discards the old picture and may change the texture's name.
void SceneRenderer::ensureTarget(Target& t, int w, int h, int samples, bool texture) {
  if (t.fbo && t.w == w && t.h == h && t.samples == samples && t.colorIsTexture == texture) return;
  freeTarget(t);
  t.w = w, t.h = h, t.samples = samples, t.colorIsTexture = texture;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  if (texture) {
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  } else {
    glGenRenderbuffers(1, &t.color);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  }
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  // All attachments of a framebuffer need the same sample count, and the colour texture above has
  // a single sample, so its depth buffer takes 0.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, texture ? 0 : samples, GL_DEPTH_COMPONENT24, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
}

void SceneRenderer::pushItem(const Mat4& model, const Color& color, int mesh, bool sprite, bool castShadows, int layer,
                             int pattern) {
  // The determinant tells two things: near 0 the matrix cannot be inverted for the normals, and
  // below 0 it mirrors the mesh, which turns its triangles the other way round.
  float det = glm::determinant(glm::mat3(model));
  if (std::abs(det) < 1e-12f) return;  // squashed flat: nothing to see
  // A flat quad has no inside and may be seen from below, so its back must not be culled.
  bool closed = mesh != static_cast<int>(Renderer::Shape::Plane) && mesh != static_cast<int>(Renderer::Shape::Sprite);
  // Normals take the inverse transpose, so that they stay at right angles to a surface scaled
  // unevenly.
  items_.push_back({model, glm::mat3(glm::transpose(glm::inverse(model))), color, mesh, sprite, castShadows, closed,
                    det < 0, layer, pattern});
}

// Fills items_ for the whole frame in two walks over the objects. The first adds the full models
// and notes the parts they stand for in `replaced`; the second adds the renderers that are left.
// The second walk needs the finished set, so the two cannot be merged.
void SceneRenderer::collect() {
  items_.clear();
  // Vehicles and characters first: their rough content parts give way to the full models.
  std::unordered_set<const GameObject*> replaced;
  std::vector<CharacterLook::Part> figure;
  std::vector<const GameObject*> figureParts;
  // Where the screen is seen from, for the characters' details.
  Vec3 eye(0), nose(0);
  for (Camera* c : Camera::allEnabled())
    if (c->targetTexture.empty()) eye = c->transform().position();
  // On success this also moves `eye` over the car, so the characters' details and the bars follow
  // the view that is really drawn.
  bool fromAbove = topDown_ && topDownEye(eye, nose);
  // The health bars face the scene's camera; seen from above they would show their edge, so
  // there they face the parking camera instead (a turn of the drawing only: the game's own
  // transforms stay as they are).
  std::unordered_map<const GameObject*, Mat4> turned;
  auto faceUp = [&](const HealthBarUi& bar) {
    const Transform& t = bar.transform();
    Vec3 p = t.position(), to = eye - p;
    // A bar right at the eye has no direction to face, and one with a flattened transform has no
    // inverse for the last step; both keep their own placing.
    if (glm::length(to) < 1e-3f || std::abs(glm::determinant(glm::mat3(t.localToWorld()))) < 1e-12f) return;
    Quat face = math::lookRotation(glm::normalize(to), nose);
    // The parent's rotation is taken out again, because `wanted` is built on the parent's matrix
    // and would otherwise turn the bar twice.
    Quat parentTurn = t.parent() ? t.parent()->rotation() : Quat(1, 0, 0, 0);
    Mat4 parent = t.parent() ? t.parent()->localToWorld() : Mat4(1);
    // The scale grows with the distance to the eye, so a bar keeps its size on the screen: at 20
    // units it is drawn twice as large as at 10.
    Mat4 wanted = parent * glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(glm::inverse(parentTurn) * face) *
                  glm::scale(Mat4(1), bar.factor * glm::length(to));
    // Stored as a correction in world space: undo the bar's own matrix, then apply the wanted one.
    // That way the same matrix also fits the objects below the bar.
    turned[&bar.gameObject()] = wanted * glm::inverse(t.localToWorld());
  };
  // Looks up through the parents for the nearest turned bar, so the pieces of a bar turn with it.
  auto turnOf = [&](const GameObject& g) -> const Mat4* {
    if (turned.empty()) return nullptr;
    for (const Transform* t = &g.transform(); t; t = t->parent())
      if (auto it = turned.find(&t->gameObject()); it != turned.end()) return &it->second;
    return nullptr;
  };
  Engine::current().forEachObject([&](GameObject& g) {
    if (!g.activeInHierarchy()) return;
    if (fromAbove)
      if (const HealthBarUi* bar = g.getComponent<HealthBarUi>(); bar && bar->enabled()) faceUp(*bar);
    if (CharacterLook::isCharacter(g)) {
      figure.clear();
      figureParts.clear();
      CharacterLook::build(g, eye, figure, figureParts);
      replaced.insert(figureParts.begin(), figureParts.end());
      for (const CharacterLook::Part& p : figure) pushItem(p.model, p.color, p.mesh, false, p.castShadows, p.layer);
      return;
    }
    // A vehicle is known by a "Body" directly under it; one found deeper belongs to some other
    // object.
    Transform* body = g.transform().find("Body");
    if (!body || body->parent() != &g.transform()) return;
    auto source = VehicleLook::describe(g);
    if (!source) return;
    // Rough parts are looked for among the children and one level below them.
    for (Transform* t : g.transform().children())
      if (VehicleLook::replaces(t->gameObject().name())) {
        replaced.insert(&t->gameObject());
        for (Transform* c : t->children())
          if (VehicleLook::replaces(c->gameObject().name())) replaced.insert(&c->gameObject());
      }
    Renderer* r = body->gameObject().getComponent<Renderer>();
    // Checked only after the parts were marked as replaced: a vehicle whose body is hidden shows
    // neither the full model nor its rough parts.
    if (!body->gameObject().activeInHierarchy() || !r || !r->enabled()) return;
    Mat4 root = g.transform().localToWorld();
    for (const VehicleLook::Part& part : VehicleLook::build(*source))
      pushItem(root * part.local, part.color, part.mesh, false, r->castShadows, g.layer());
  });
  Engine::current().forEachObject([&](GameObject& g) {
    if (!g.activeInHierarchy() || replaced.count(&g)) return;
    for (Renderer* r : g.getComponents<Renderer>()) {
      if (!r->enabled()) continue;
      // Keeps the index within the six meshes built by the constructor.
      int shape = std::clamp(static_cast<int>(r->shape), 0, 5);
      Mat4 model = g.transform().localToWorld();
      // The turn is a world-space correction, so it goes in front of the object's matrix.
      if (const Mat4* turn = turnOf(g)) model = *turn * model;
      // Moved before it is scaled, so the offset is not multiplied by the renderer's size.
      model = glm::translate(model, r->offset);
      Vec3 size = r->size;
      bool flat = r->shape == Renderer::Shape::Plane || r->shape == Renderer::Shape::Sprite;
      // The quad has no height to scale, but a y size of 0 would make the determinant 0 and
      // pushItem would drop the shape.
      if (flat) size.y = 1;
      model = glm::scale(model, size);
      int pattern = r->shape == Renderer::Shape::Sprite ? 0 : surfaceOf(g.name(), size);
      // Every material slot is drawn, each in its band; the first casts the whole shadow.
      std::vector<Band> bands = bandsOf(r->materials);
      for (size_t k = 0; k < bands.size(); ++k) {
        // pushItem may add nothing. Comparing the count shows it, and keeps the band from being
        // written to the item of another object.
        size_t at = items_.size();
        // The depth pass draws the whole mesh whatever its band, so a second casting band would
        // only draw the same shadow again.
        pushItem(model, bands[k].color, shape, r->shape == Renderer::Shape::Sprite, k == 0 && r->castShadows && !flat,
                 g.layer(), pattern);
        if (items_.size() == at) break;  // squashed flat: nothing of it is drawn
        Item& it = items_.back();
        it.bandLo = bands[k].lo, it.bandHi = bands[k].hi;
        // The clip axis must be one the mesh extends along: z for a quad, which has y = 0
        // throughout, and y for the solids.
        it.bandAxis = flat ? 2 : 1;
        // A band is open where it is cut, and the band beside it may not be drawn (clear paint).
        if (bands.size() > 1) it.closed = false;
      }
    }
  });
}

// Draws items_ as seen through viewProj, with the depth program when depthOnly is set and the
// colour program otherwise. The caller must already have that program in use and its framebuffer
// and viewport set; shadowPass and useLighting select the programs.
void SceneRenderer::drawItems(const Mat4& viewProj, int cullingMask, bool depthOnly, const std::function<void()>& beforeTranslucent) {
  // Only what may lie in the view: a mesh wholly outside it still costs its vertices (on the main
  // thread, with a software renderer). Nearest first, so that the depth test throws away what lies
  // behind before it is shaded (a software renderer spends most of a frame shading).
  ViewBounds view(viewProj);
  // order_ lists the items that passed the view test, while depth_ is indexed by the item's own
  // number, so entries of skipped items are stale and never read.
  order_.clear();
  depth_.resize(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    // Half the sum of the three axis lengths reaches at least as far as any corner, even when the
    // matrix shears. For a plain unit cube it gives 1.5 where the corner is 0.87 away.
    const Mat4& m = items_[i].model;
    // Every unit primitive lies within the cube of side 1 about its origin.
    float radius = 0.5f * (glm::length(Vec3(m[0])) + glm::length(Vec3(m[1])) + glm::length(Vec3(m[2])));
    if (!view.mayShow(Vec3(m[3]), radius)) continue;
    order_.push_back(i);
    glm::vec4 c = viewProj * m[3];
    depth_[i] = c.w != 0 ? c.z / c.w : 0;
  }
  // The bands of one shape share a matrix and so a depth; a stable sort keeps them in slot order
  // from frame to frame.
  std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return depth_[a] < depth_[b]; });
  int modelLoc = depthOnly ? uDepthModel_ : uModel_;
  glUniformMatrix4fv(depthOnly ? uDepthViewProj_ : uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
  auto visible = [&](const Item& it) {
    // A mask of 5 shows layers 0 and 2. A layer outside 0 to 31 has no bit and is always shown,
    // which the showroom uses with its layer of -1.
    return it.layer < 0 || it.layer > 31 || ((static_cast<uint32_t>(cullingMask) >> it.layer) & 1u);
  };
  // The depth program writes no clip distances: only the colour passes cut bands.
  if (!depthOnly) glEnable(GL_CLIP_DISTANCE0), glEnable(GL_CLIP_DISTANCE1);
  // These two mirror the GL state so that it is changed only when an item needs it. They hold only
  // if GL is set to match here and wherever the state is changed later.
  bool culling = false;
  GLenum frontFace = GL_CCW;
  glDisable(GL_CULL_FACE);
  glFrontFace(frontFace);
  // Opaque geometry, then the painted markings over it (offset towards the camera so the paint
  // never fights the ground), then anything translucent.
  for (int pass = 0; pass < 3; ++pass) {
    // The shadow map needs a single pass. Leaving here also keeps the polygon offset that
    // shadowPass has set.
    if (depthOnly && pass > 0) break;
    if (pass == 1) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -4);
    }
    if (pass == 2) {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_CULL_FACE);
      culling = false;
      if (beforeTranslucent) {
        // The sky's program writes no clip distances either.
        glDisable(GL_CLIP_DISTANCE0), glDisable(GL_CLIP_DISTANCE1);
        // The callback has to leave the colour program in use and depth writes on, as drawSky
        // does. It runs before the depth mask goes off below, because it would switch the mask
        // back on.
        beforeTranslucent();
        glEnable(GL_CLIP_DISTANCE0), glEnable(GL_CLIP_DISTANCE1);
      }
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // Translucent things still test depth but do not write it, so one does not hide another that
      // is drawn after it.
      glDepthMask(GL_FALSE);
    }
    for (size_t k = 0; k < order_.size(); ++k) {
      // Translucent things blend over what lies behind them: farthest first.
      const Item& it = items_[order_[pass == 2 ? order_.size() - 1 - k : k]];
      if (!visible(it)) continue;
      bool translucent = it.color.a < 0.999f;
      // In colour an item belongs to exactly one pass: solid shapes to the first, solid sprites to
      // the second, and anything with an alpha below 0.999 to the third. For the shadow map only
      // the casting flag counts, so a translucent item casts a full shadow.
      if (depthOnly ? !it.castShadows : (pass == 0 ? (it.sprite || translucent)
                                                   : pass == 1 ? (!it.sprite || translucent) : !translucent))
        continue;
      // Clear paint is left out of the shadow map too: a shape whose first slot is clear casts no
      // shadow, as only that slot carries the flag.
      if (it.color.a <= 0.001f) continue;
      // The back faces of a closed, opaque mesh lie behind its front faces: culled, they cost no
      // rasterising (a translucent one shows its far side through its near side).
      bool cull = it.closed && !translucent;
      if (cull != culling) {
        culling = cull;
        if (cull) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
      }
      // The views are left-handed: a face towards the camera turns clockwise on the screen.
      GLenum front = it.mirrored ? GL_CCW : GL_CW;
      // Winding matters only while culling is on, so it is left alone for the other items.
      if (cull && front != frontFace) glFrontFace(frontFace = front);
      glUniformMatrix4fv(modelLoc, 1, GL_FALSE, glm::value_ptr(it.model));
      if (!depthOnly) {
        glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(it.normal));
        glUniform4f(uColor_, it.color.r, it.color.g, it.color.b, it.color.a);
        glUniform1i(uSprite_, it.sprite ? 1 : 0);
        glUniform1i(uPattern_, it.pattern);
        glUniform2f(uBand_, it.bandLo, it.bandHi);
        glUniform1i(uBandAxis_, it.bandAxis);
      }
      const Mesh& m = meshes_[static_cast<size_t>(it.mesh)];
      glBindVertexArray(m.vao);
      glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
      // Counts the colour draws of all views in the frame, showrooms and render textures included;
      // draw() sets it back to 0.
      if (!depthOnly) ++lastDrawn_;
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  glDisable(GL_CLIP_DISTANCE0);
  glDisable(GL_CLIP_DISTANCE1);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  // Depth writes must be on again before the next view, because glClear leaves the depth buffer
  // untouched while they are off.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// Gives the parking camera's place above the active car and the direction its nose points on the
// ground. Without an active car it returns false and leaves both arguments as they were.
bool SceneRenderer::topDownEye(Vec3& eye, Vec3& nose) const {
  CarController* car = VehicleRegistry::activePlayer.get();
  if (!car || !car->gameObject().activeInHierarchy()) return false;
  // High enough over the car to see the bay around it, however long the car.
  const Transform& t = car->transform();
  // Starts from the car's origin, so wheels from z = -1.4 to 1.6 give a span of 3 and a height of
  // 14 + 7.5 = 21.5.
  float lo = 0, hi = 0;
  for (const Vec3& w : car->wheelPositions) lo = std::min(lo, w.z), hi = std::max(hi, w.z);
  float height = 14.0f + 2.5f * (hi - lo);
  nose = t.forward();
  // Flattened to the ground because the view uses it as its up direction. A car pointing straight
  // up or down leaves nothing to normalise, hence the fixed direction.
  nose.y = 0;
  nose = glm::length(nose) > 1e-4f ? glm::normalize(nose) : math::kForward;
  eye = t.position() + Vec3(0, height, 0);
  return true;
}

SceneRenderer::View SceneRenderer::viewOf(const Camera& cam, float aspect, bool topDown) const {
  Vec3 eye, nose;
  if (topDown && topDownEye(eye, nose)) {
    float height = eye.y - VehicleRegistry::activePlayer.get()->transform().position().y;
    Vec3 at = eye - Vec3(0, height, 0);
    // The view looks straight down, where the world's up would be parallel to it and give no
    // orientation; the car's nose becomes the top of the screen instead.
    Mat4 view = glm::lookAtLH(eye, at, nose);
    // At a height of 21.5 the 50 degree angle shows about 20 units of ground from top to bottom.
    Mat4 proj = glm::perspectiveLH_NO(50 * math::kDeg2Rad, aspect, 0.5f, height + 200.0f);
    return {proj * view, at, height, eye, Vec3(view[0][0], view[1][0], view[2][0])};
  }
  // The shadow map covers the ground in front of the camera: the part of the view a player sees.
  Vec3 p = cam.transform().position(), f = cam.transform().forward();
  // For a perspective camera the map is centred 27 units ahead (45 * 0.6) and reaches 45 to either
  // side, so looking level it covers from about 18 behind to 72 in front. A shorter reach gives
  // sharper shadows over less ground.
  float reach = cam.orthographic ? cam.orthographicSize * 1.5f : 45.0f;
  Vec3 centre = cam.orthographic ? p : p + f * (reach * 0.6f);
  return {cam.projectionMatrix(aspect) * cam.viewMatrix(), centre, reach, p, cam.transform().right()};
}

// Draws the casters into the shadow map and keeps the light's matrix for useLighting. It leaves
// its own framebuffer, viewport and program set, so the caller has to set them again.
void SceneRenderer::shadowPass(const View& v, int cullingMask) {
  float half = v.shadowReach;
  Vec3 centre = v.shadowCentre;
  // The light stands 150 units back from the centre. With depth limits of 1 and 400, casters count
  // from 149 units towards the sun to 250 beyond the centre.
  Mat4 view = glm::lookAtLH(centre - lightDir_ * 150.0f, centre, std::abs(lightDir_.y) > 0.99f ? math::kForward : math::kUp);
  Mat4 proj = glm::orthoLH_NO(-half, half, -half, half, 1.0f, 400.0f);
  lightViewProj_ = proj * view;
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glUseProgram(depthProgram_);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth a little away from the light, so a lit surface does not shadow itself
  // in stripes.
  glPolygonOffset(2, 4);
  drawItems(lightViewProj_, cullingMask, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void SceneRenderer::renderCamera(const Camera& cam, int w, int h, bool shadows, bool screen) {
  float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
  GLint target = 0;
  // The caller chooses the target by binding it. It is remembered here because the shadow pass
  // binds another.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  // Render-texture cameras (the minimap) keep their own view.
  View v = viewOf(cam, aspect, screen && topDown_);
  // Kept after the frame so that points in the scene can be placed on the screen with the view
  // that was really used.
  if (screen) screenViewProj_ = v.viewProj, screenRight_ = v.right, screenDrawn_ = true;
  if (shadows) shadowPass(v, cam.cullingMask);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(target));
  glViewport(0, 0, w, h);
  glClearColor(cam.background.r, cam.background.g, cam.background.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Perspective views get a sky and haze; a map seen from above keeps its flat background.
  Color bg = cam.background;
  Vec3 horizon = glm::mix(Vec3(bg.r, bg.g, bg.b), Vec3(0.86f, 0.88f, 0.9f), 0.45f);
  Vec3 zenith = Vec3(bg.r, bg.g, bg.b) * 0.78f;
  bool perspective = !cam.orthographic;
  // Comes after shadowPass, since it uploads the light matrix made there. The parking view and
  // orthographic cameras get a density of 0, which means no fog.
  useLighting(v.eye, horizon, perspective && !(screen && topDown_) ? 1.0f / 160.0f : 0.0f, shadows);
  std::function<void()> sky;
  // Holds references to the locals above, which is sound because drawItems calls it before this
  // function returns. For an orthographic camera it stays empty and the flat clear colour remains.
  if (perspective) sky = [&] { drawSky(v.viewProj, horizon, zenith); };
  drawItems(v.viewProj, cam.cullingMask, false, sky);
}

// The sky lies behind everything at the far plane: drawn after the opaque geometry with the depth
// test on, it takes only the pixels nothing else covered (translucent things still blend over it).
void SceneRenderer::drawSky(const Mat4& viewProj, const Vec3& horizon, const Vec3& zenith) {
  glDepthMask(GL_FALSE);
  glUseProgram(skyProgram_);
  Mat4 inv = glm::inverse(viewProj);
  glUniformMatrix4fv(uSkyInv_, 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3f(uSkyHorizon_, horizon.x, horizon.y, horizon.z);
  glUniform3f(uSkyZenith_, zenith.x, zenith.y, zenith.z);
  glBindVertexArray(skyVao_);
  // One triangle with corners at (-1,-1), (3,-1) and (-1,3) covers the whole screen without a
  // seam.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  // drawItems goes straight on with the translucent items, which need the colour program back.
  glUseProgram(program_);
}

// Puts the colour program in use and sets what stays the same for a whole view; drawItems adds the
// values that change per item. The shadow map goes to texture unit 0, where the shader is told to
// look.
void SceneRenderer::useLighting(const Vec3& eye, const Vec3& fogColor, float fogDensity, bool shadows) {
  glUseProgram(program_);
  glUniform3f(uEye_, eye.x, eye.y, eye.z);
  glUniform3f(uFogColor_, fogColor.x, fogColor.y, fogColor.z);
  glUniform1f(uFogDensity_, fogDensity);
  glUniform3f(uLightDir_, lightDir_.x, lightDir_.y, lightDir_.z);
  glUniform1i(uShadows_, shadows ? 1 : 0);
  glUniformMatrix4fv(uLightViewProj_, 1, GL_FALSE, glm::value_ptr(lightViewProj_));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glUniform1i(uShadowMap_, 0);
}

// Draws each stage's vehicle on a turntable into a texture of its own, which showroomTexture hands
// out. It borrows items_ and shares the shadow map with the main view, so it must be finished
// before the screen camera draws its shadows.
void SceneRenderer::drawShowrooms(float resolutionScale, int msaa, bool shadows) {
  std::vector<Showroom::Stage> stages = showroom_.stages();
  // The turntable turns by the window's real frame time: once round in about twenty seconds.
  showroomYaw_ = std::fmod(showroomYaw_ + static_cast<float>(Engine::current().unscaledDeltaTime()) * 0.3f, 2 * math::kPi);
  std::unordered_set<const GameObject*> shown;
  for (const Showroom::Stage& st : stages) {
    // Models are built once per template and tanker choice, then reused. A template without a
    // source is kept as well, with no parts, so it is not looked up again each frame.
    std::string key = st.templateName + (st.fuelTanker ? "+tanker" : "");
    auto model = showroomModels_.find(key);
    if (model == showroomModels_.end()) {
      auto source = Showroom::sourceFor(st);
      ShowroomModel built;
      if (source) built.parts = VehicleLook::build(*source);
      // The model's box, to stand it on the turntable and fit it in the view whichever way it faces.
      Vec3 lo(1e9f), hi(-1e9f);
      for (const VehicleLook::Part& p : built.parts)
        for (int k = 0; k < 8; ++k) {
          // The three bits of k choose the sides, so 0 to 7 visits the eight corners; 5 gives
          // (0.5, -0.5, 0.5).
          Vec3 corner((k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f);
          Vec3 w(p.local * glm::vec4(corner, 1));
          lo = glm::min(lo, w), hi = glm::max(hi, w);
        }
      built.lo = lo, built.hi = hi;
      model = showroomModels_.emplace(key, std::move(built)).first;
    }
    const std::vector<VehicleLook::Part>& parts = model->second.parts;
    // Skipped before it is marked as shown, so a texture left from an earlier model of this entry
    // is freed at the end.
    if (parts.empty()) continue;
    const Vec3 lo = model->second.lo, hi = model->second.hi;
    int tw = std::clamp(static_cast<int>(std::lround(st.rect.w * resolutionScale)), 32, 2048);
    int th = std::clamp(static_cast<int>(std::lround(st.rect.h * resolutionScale)), 32, 2048);
    Target& t = showroomTargets_[st.entry];
    ensureTarget(t, tw, th, 0, true);
    shown.insert(st.entry);

    Vec3 size = hi - lo;
    // The radius of the circle the box sweeps as it turns: a footprint of 2 by 4.8 has a diagonal
    // of 5.2, so the reach is 2.6.
    float reach = 0.5f * std::sqrt(size.x * size.x + size.z * size.z);
    // Read from right to left: the box is centred on the axis with its lowest point at y = 0, and
    // only then turned, so it spins in place.
    Mat4 spin = glm::rotate(Mat4(1), showroomYaw_, math::kUp) * glm::translate(Mat4(1), Vec3(-(lo.x + hi.x) / 2, -lo.y, -(lo.z + hi.z) / 2));

    std::vector<Item> scene;
    // The scene's items are set aside and items_ starts empty for this stage; the swap at the end
    // of the loop brings them back. Any `continue` has to come before this line, or the scene
    // would be lost.
    scene.swap(items_);
    auto push = [&](const Mat4& m, const Color& c, int mesh) { pushItem(m, c, mesh, false, true, -1, 0); };
    for (const VehicleLook::Part& p : parts) push(spin * p.local, p.color, p.mesh);
    Color floor{st.backdrop.r * 0.5f, st.backdrop.g * 0.5f, st.backdrop.b * 0.5f, 1};
    // Mesh 1 is the cylinder. This disc's top lies at -0.06 + 0.06 = 0, right under the wheels.
    // The next one is slightly wider and 0.02 lower, and shows as a darker rim.
    push(glm::scale(glm::translate(Mat4(1), Vec3(0, -0.06f, 0)), Vec3(reach * 2.3f, 0.12f, reach * 2.3f)), floor, 1);
    push(glm::scale(glm::translate(Mat4(1), Vec3(0, -0.08f, 0)), Vec3(reach * 2.4f, 0.12f, reach * 2.4f)),
         {floor.r * 0.6f, floor.g * 0.6f, floor.b * 0.6f, 1}, 1);

    // From the front quarter and a little above, far enough for the whole turntable.
    float aspect = static_cast<float>(tw) / static_cast<float>(th);
    float fov = 30 * math::kDeg2Rad;
    float tanHalf = std::tan(fov / 2);
    // The larger of two distances: one fits 1.2 times the reach, the rim's radius, into half the
    // width; the other fits the height. A narrow picture is ruled by the first.
    float fit = std::max(1.2f * reach / (tanHalf * aspect), (0.8f * reach + 0.6f * size.y) / tanHalf);
    Vec3 look(0, size.y * 0.35f, 0), eye = look + glm::normalize(Vec3(0.0f, 0.42f, 1.0f)) * fit;
    View v{glm::perspectiveLH_NO(fov, aspect, 0.1f, fit * 4) * glm::lookAtLH(eye, look, math::kUp), Vec3(0), reach * 1.4f, eye};
    if (shadows) shadowPass(v, -1);
    unsigned drawTo = t.fbo;
    if (msaa > 0) {
      // One multisampled target serves all stages, and is rebuilt when the next stage differs in
      // size.
      ensureTarget(showroomMsaa_, tw, th, msaa, false);
      drawTo = showroomMsaa_.fbo;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, drawTo);
    glViewport(0, 0, tw, th);
    // No clear colour is set, because the backdrop drawn as a sky covers whatever the vehicle and
    // turntable leave free.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A studio backdrop in the entry's colour, brighter behind the vehicle than overhead.
    Vec3 back(st.backdrop.r, st.backdrop.g, st.backdrop.b);
    useLighting(eye, back, 0, shadows);
    drawItems(v.viewProj, -1, false, [&] { drawSky(v.viewProj, back * 0.62f, back * 0.22f); });
    if (msaa > 0) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, showroomMsaa_.fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
      glBlitFramebuffer(0, 0, tw, th, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Gives the scene its items back for the next stage and for the cameras in draw().
    items_.swap(scene);
  }
  // A stage no longer shown gives its texture back.
  for (auto it = showroomTargets_.begin(); it != showroomTargets_.end();)
    if (shown.count(it->first)) ++it;
    else freeTarget(it->second), it = showroomTargets_.erase(it);
}

// Splits the mesh into equal bands, one per material. Three give -1 to -0.17, -0.17 to 0.17 and
// 0.17 to 1: the outer ends lie beyond the mesh's 0.5 so that its end faces are not cut. No
// materials give one band in the default colour, and those beyond kMaxBands are not drawn.
std::vector<SceneRenderer::Band> SceneRenderer::bandsOf(const std::vector<Color>& materials) {
  if (materials.empty()) return {{Color{}, -1, 1}};
  size_t n = std::min(materials.size(), kMaxBands);
  std::vector<Band> out;
  for (size_t k = 0; k < n; ++k) {
    float lo = k == 0 ? -1.0f : -0.5f + static_cast<float>(k) / static_cast<float>(n);
    float hi = k + 1 == n ? 1.0f : -0.5f + static_cast<float>(k + 1) / static_cast<float>(n);
    out.push_back({materials[k], lo, hi});
  }
  return out;
}

// Returns 0 for an entry that had no stage drawn in the latest frame. The texture belongs to the
// renderer and may be replaced or freed by the next draw().
unsigned SceneRenderer::showroomTexture(const GameObject& entry) const {
  auto it = showroomTargets_.find(&entry);
  return it == showroomTargets_.end() ? 0 : it->second.color;
}

void SceneRenderer::draw(int width, int height) {
  screenDrawn_ = false;
  // Comes before the cameras, which all draw this one list and differ only by their culling masks.
  collect();
  lastDrawn_ = 0;
  Quality::Settings q = Quality::settings(Quality::level());
  glEnable(GL_DEPTH_TEST);
  // "Or equal" matters for the sky: it is drawn at depth 1, the value the buffer is cleared to,
  // and a plain "less" would reject it everywhere.
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);

  drawShowrooms(q.resolutionScale, q.msaa > 0 ? std::min(q.msaa, maxSamples()) : 0, q.shadows);

  const Camera* screen = nullptr;
  for (Camera* c : Camera::allEnabled()) {
    if (c->targetTexture.empty()) {
      screen = c;  // lowest depth first: the last one is drawn over all the others
      continue;
    }
    // A render-texture camera draws at the size of the UI image that shows it, and not at all
    // while none does (the minimap under the briefing or the pause panel).
    std::vector<GameObject*> showing = UiPainter::imagesShowing(c->targetTexture);
    if (showing.empty()) continue;
    // If several images show the same texture, the first one decides its size.
    ScreenRect r = UI::rectOf(*showing.front());
    int tw = std::clamp(static_cast<int>(r.w * q.resolutionScale), 32, 2048);
    int th = std::clamp(static_cast<int>(r.h * q.resolutionScale), 32, 2048);
    Target& t = textures_[c->targetTexture];
    ensureTarget(t, tw, th, 0, true);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    renderCamera(*c, tw, th, false, false);
  }

  if (!screen) {
    // Nothing looks at the scene (a menu made of UI only): no off-screen pass to pay for.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0.08f, 0.09f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    return;
  }
  // A scale of 0.75 draws a window of 1920 by 1080 at 1440 by 810. At least one pixel is kept,
  // since a target without size cannot be drawn to.
  int sw = std::max(1, static_cast<int>(std::lround(width * q.resolutionScale)));
  int sh = std::max(1, static_cast<int>(std::lround(height * q.resolutionScale)));
  ensureTarget(resolved_, sw, sh, 0, true);
  if (q.msaa > 0) ensureTarget(msaa_, sw, sh, std::min(q.msaa, maxSamples()), false);
  unsigned drawTo = q.msaa > 0 ? msaa_.fbo : resolved_.fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, drawTo);
  renderCamera(*screen, sw, sh, q.shadows, true);
  // Two steps are needed, because a multisampled picture can only be copied at its own size: first
  // resolve the samples, then stretch the result to the window.
  if (q.msaa > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.fbo);
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, sw, sh, 0, 0, width, height, GL_COLOR_BUFFER_BIT, sw == width ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  // Both ways out leave the window's framebuffer bound at full size with the depth test off, so
  // what is drawn next lies flat over the scene.
  glDisable(GL_DEPTH_TEST);
}

// Returns 0 until a camera has drawn to that name. Afterwards the last picture stays available,
// even in frames where no image shows it.
unsigned SceneRenderer::textureFor(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? 0 : it->second.color;
}

}  // namespace mp
