// Draws the loaded scenes through their cameras with OpenGL 3.3 core: flat-shaded primitives with
// one sun and its shadow map, painted markings as flat sprites, render-texture cameras (the
// minimap) into textures the UI shows. The quality level decides resolution, MSAA and shadows.
#pragma once

#include "app/window/showroom.h"
#include "platform/math.h"
#include "platform/non_copyable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mp {

class Camera;

class SceneRenderer : NonCopyable {
 public:
  SceneRenderer();
  ~SceneRenderer();

  /// Draws every render-texture camera, then the screen camera of highest depth into the default
  /// framebuffer of `width` x `height` pixels, at the current quality level.
  void draw(int width, int height);
  /// The GL texture a camera drew into under that name this frame; 0 when there is none.
  unsigned textureFor(const std::string& name) const;
  /// The texture the showroom drew into for this showcase entry this frame (its vehicle on the
  /// turntable); 0 when the element is no shown stage.
  unsigned showroomTexture(const GameObject& entry) const;
  /// The parking camera: the screen drawn from straight above the player's vehicle, its nose up the
  /// screen, in place of the scene's own camera (while there is a player vehicle).
  void setTopDown(bool on) { topDown_ = on; }
  bool topDown() const { return topDown_; }
  /// One material slot's share of a primitive: slot k of n is the k-th of n equal bands from the
  /// bottom up (from the near edge to the far one on a flat primitive), in the unit mesh's
  /// coordinates (-0.5 .. 0.5); the outer bands reach past the mesh so nothing is cut at its ends.
  struct Band {
    Color color;
    float lo, hi;
  };
  /// The bands a renderer is drawn in: one a slot (one in white for a renderer with none), at most
  /// kMaxBands (later slots go undrawn).
  static std::vector<Band> bandsOf(const std::vector<Color>& materials);
  static constexpr size_t kMaxBands = 16;
  /// Objects drawn in the last screen pass (for the inspector and the benchmark).
  size_t lastDrawn() const { return lastDrawn_; }
  /// How this frame's screen pass saw the world (the parking camera's view while it is on), for
  /// what is painted over it in the same place; false when nothing was drawn from a camera.
  bool screenView(Mat4& viewProj, Vec3& right) const {
    viewProj = screenViewProj_, right = screenRight_;
    return screenDrawn_;
  }

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
  };
  struct Target {
    unsigned fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0, samples = 0;
    bool colorIsTexture = true;
  };
  struct Item {
    Mat4 model;
    glm::mat3 normal;
    Color color;
    int mesh;
    bool sprite;
    bool castShadows;
    bool closed;    ///< a closed mesh: its back faces are hidden behind its front ones
    bool mirrored;  ///< a negative scale turns the winding over
    int layer;
    int pattern;  ///< ground texture: 0 none, 1 grass, 2 asphalt, 3 gravel
    /// The slab of the unit mesh this item draws, along its y (z for flat ones): a material slot's band.
    float bandLo = -1, bandHi = 1;
    int bandAxis = 1;
  };

  /// One thing to draw (nothing when its model squashes it flat).
  void pushItem(const Mat4& model, const Color& color, int mesh, bool sprite, bool castShadows, int layer, int pattern = 0);
  void collect();
  /// Where a pass looks from; the scene camera's own view unless the parking camera replaces it.
  struct View {
    Mat4 viewProj;
    Vec3 shadowCentre;
    float shadowReach;
    Vec3 eye;
    Vec3 right{1, 0, 0};  ///< the view's right on screen, in the world
  };
  View viewOf(const Camera& cam, float aspect, bool topDown) const;
  /// The parking camera's eye over the player's vehicle and the vehicle's nose (up the screen);
  /// false while there is no player vehicle to look down on.
  bool topDownEye(Vec3& eye, Vec3& nose) const;
  void renderCamera(const Camera& cam, int w, int h, bool shadows, bool screen);
  /// The sky's gradient behind everything of a perspective view, where the depth test lets it.
  void drawSky(const Mat4& viewProj, const Vec3& horizon, const Vec3& zenith);
  /// The main program in use with the view's eye, fog and sun (and the shadow map when on).
  void useLighting(const Vec3& eye, const Vec3& fogColor, float fogDensity, bool shadows);
  /// Each shown showcase entry's vehicle, turning on its turntable, into a texture of its own.
  void drawShowrooms(float resolutionScale, int msaa, bool shadows);
  void shadowPass(const View& v, int cullingMask);
  /// Draws the items a camera sees: opaque, then painted markings, then `beforeTranslucent`
  /// (the sky), then translucent ones.
  void drawItems(const Mat4& viewProj, int cullingMask, bool depthOnly, const std::function<void()>& beforeTranslucent = {});
  static void ensureTarget(Target& t, int w, int h, int samples, bool texture);
  static void freeTarget(Target& t);

  unsigned program_ = 0, depthProgram_ = 0;
  int uModel_ = -1, uNormal_ = -1, uViewProj_ = -1, uColor_ = -1, uLightDir_ = -1, uLightViewProj_ = -1, uShadows_ = -1,
      uShadowMap_ = -1, uSprite_ = -1, uDepthModel_ = -1, uDepthViewProj_ = -1, uEye_ = -1, uFogColor_ = -1,
      uFogDensity_ = -1, uPattern_ = -1, uBand_ = -1, uBandAxis_ = -1, uSkyInv_ = -1, uSkyHorizon_ = -1, uSkyZenith_ = -1;
  unsigned skyProgram_ = 0, skyVao_ = 0;
  std::vector<Mesh> meshes_;
  std::vector<Item> items_;
  std::vector<size_t> order_;  ///< items_ in the order a pass draws them
  std::vector<float> depth_;   ///< each item's depth in the pass being drawn
  Target msaa_, resolved_;
  unsigned shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 2048;
  Mat4 lightViewProj_{1};
  Vec3 lightDir_;
  std::map<std::string, Target> textures_;
  size_t lastDrawn_ = 0;
  bool topDown_ = false;
  Mat4 screenViewProj_{1};
  Vec3 screenRight_{1, 0, 0};
  bool screenDrawn_ = false;
  Showroom showroom_;
  /// A showcase vehicle's model and the box around it, to stand it on the turntable.
  struct ShowroomModel {
    std::vector<VehicleLook::Part> parts;
    Vec3 lo{0}, hi{0};
  };
  /// The model of each showcase vehicle (template name, "+tanker"), built once; no parts when the
  /// template describes none.
  std::map<std::string, ShowroomModel> showroomModels_;
  std::map<const GameObject*, Target> showroomTargets_;
  Target showroomMsaa_;
  float showroomYaw_ = 0;
};

}  // namespace mp
