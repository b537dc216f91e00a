#include "app/window/game_window.h"

#include "app/recording.h"
#include "app/window/ad_overlay.h"
#include "app/window/controls_legend.h"
#include "app/window/debug_painter.h"
#include "app/window/driving_sounds.h"
#include "app/window/gui_painter.h"
#include "platform/camera.h"
#include "app/window/gamepad.h"
#include "app/window/inspector.h"
#include "app/window/loading_overlays.h"
#include "app/window/menu_keys.h"
#include "app/window/scene_renderer.h"
#include "app/window/ui_painter.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/ui.h"
#include "platform/car_controller.h"
#include "platform/vehicle_registry.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

namespace mp {

namespace {

/// The game's key names for the keys a desktop player uses; others are not passed on.
std::string keyName(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return std::string(1, static_cast<char>('A' + (s - SDL_SCANCODE_A)));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return std::string(1, static_cast<char>('1' + (s - SDL_SCANCODE_1)));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return "F" + std::to_string(1 + (s - SDL_SCANCODE_F1));
  switch (s) {
    case SDL_SCANCODE_0: return "0";
    case SDL_SCANCODE_SPACE: return "Space";
    case SDL_SCANCODE_ESCAPE: return "Escape";
    case SDL_SCANCODE_RETURN: return "Return";
    case SDL_SCANCODE_TAB: return "Tab";
    case SDL_SCANCODE_BACKSPACE: return "Backspace";
    case SDL_SCANCODE_LSHIFT: return "LeftShift";
    case SDL_SCANCODE_RSHIFT: return "RightShift";
    case SDL_SCANCODE_LCTRL: return "LeftControl";
    case SDL_SCANCODE_RCTRL: return "RightControl";
    case SDL_SCANCODE_LALT: return "LeftAlt";
    case SDL_SCANCODE_RALT: return "RightAlt";
    case SDL_SCANCODE_UP: return "UpArrow";
    case SDL_SCANCODE_DOWN: return "DownArrow";
    case SDL_SCANCODE_LEFT: return "LeftArrow";
    case SDL_SCANCODE_RIGHT: return "RightArrow";
    default: return {};
  }
}

/// Where content marks the on-screen car controls: a component field named "Controls" holding a
/// canvas (the mission's play controller has one), or a field named "CarController" holding an
/// object (the vehicle mode's level controllers). The controls take keys only while it is shown.
struct ControlsMarker {
  enum class Pad { SteerLeft, SteerRight, Throttle, Brake, Reverse };
  const Scene* scene = nullptr;
  std::vector<std::pair<Handle, const FieldInfo*>> fields;
  /// The on-screen pedals and steering pads, by their names in content; held down with the mouse.
  std::vector<std::pair<Handle, Pad>> pads;

  void rescan(Engine& e) {
    scene = e.activeScene();
    fields.clear();
    pads.clear();
    const TypeInfo* canvasType = Types::of<Canvas>();
    static const std::pair<const char*, Pad> names[] = {{"SteerLeft", Pad::SteerLeft}, {"SteerRight", Pad::SteerRight},
                                                        {"Throttle", Pad::Throttle},   {"Brake", Pad::Brake},
                                                        {"Reverse", Pad::Reverse}};
    e.forEachObject([&](GameObject& g) {
      if (g.getComponent<Image>() && g.transform().parent())
        for (auto& [n, pad] : names)
          if (g.name() == n) pads.push_back({g.handle(), pad});
      for (auto& c : g.components()) {
        if (const FieldInfo* f = c->type().field("Controls"); f && f->desc && f->desc->isRef() &&
                                                                 f->desc->refComponentType() == canvasType)
          fields.push_back({c->handle(), f});
        if (const FieldInfo* f = c->type().field("CarController"); f && f->desc && f->desc->isObjectRef())
          fields.push_back({c->handle(), f});
      }
    });
  }
  /// Whether the controls are on screen; true when no content marks them (then keys always drive).
  bool shown(Engine& e) {
    if (e.activeScene() != scene) rescan(e);
    bool marked = false;
    for (auto& [h, f] : fields) {
      auto* c = static_cast<Component*>(HandleTable::lookup(h));
      if (!c) continue;
      Entity* e = HandleTable::lookup(f->get(c).asRef());
      if (auto* canvas = dynamic_cast<Canvas*>(e)) {
        marked = true;
        if (canvas->enabled() && canvas->gameObject().activeInHierarchy()) return true;
      } else if (auto* controls = dynamic_cast<GameObject*>(e)) {
        marked = true;
        if (controls->activeInHierarchy()) return true;
      }
    }
    return !marked;
  }
};

/// A shown on-screen joystick: an element named like "Joystick" that the mouse can drag.
GameObject* shownJoystick() {
  GameObject* found = nullptr;
  Engine::current().forEachObject([&](GameObject& g) {
    if (!found && g.name().find("Joystick") != std::string::npos && UI::isShown(g)) found = &g;
  });
  return found;
}

void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}

/// Keeps the sound libraries from writing their own reasons for finding no sound card to stderr
/// (ALSA does, a line per probe): the window says it once, in the log.
void quietSoundLibraries() {
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_CRITICAL);
  // The same library instance SDL plays through; kept open for good, since ALSA calls the handler
  // for as long as it runs.
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;  // no ALSA on this machine: nothing to quieten
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsa);
}

ImFont* addFont(const char* path, float size) {
  if (!std::filesystem::exists(path)) return nullptr;
  ImFontConfig cfg;
  cfg.OversampleH = 2;
  return ImGui::GetIO().Fonts->AddFontFromFileTTF(path, size, &cfg);
}

}  // namespace

struct GameWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool stayHidden = false;
  SDL_AudioDeviceID audio = 0;
  int audioRate = 44100;
  double audioCarry = 0;
  std::vector<float> audioBuf;
  std::unique_ptr<DrivingSounds> sounds;  ///< only with a sound device: unheard, they are not made
  bool imgui = false;
  std::unique_ptr<SceneRenderer> renderer;
  std::unique_ptr<GuiPainter> gui = std::make_unique<GuiPainter>();
  Inspector inspector;
  AdOverlay ads;
  bool adPress = false;  ///< the mouse went down on a full-screen ad
  Engine* engine = nullptr;
  InputFeed* feed = nullptr;
  ControlsMarker marker;
  LoadingOverlays overlays;

  std::set<std::string> held;  ///< keys this window has passed on as held
  CarControls car;
  float axisH = 0, axisV = 0;
  PointerLook pointer;
  Handle pressedHandle;
  long sliderIndex = -1;
  Handle joystick;
  Vec2 joyAxes{0};
  bool reversing = false;  ///< the brake held at a standstill has turned into reverse
  MenuKeys menuKeys;
  Gamepads pads;
  double frameMs = 0;
  std::chrono::steady_clock::time_point lastFrame{};

  Vec2 toUi(int x, int y) const {
    int w, h;
    SDL_GetWindowSize(window, &w, &h);
    return {static_cast<float>(x), static_cast<float>(h - y)};
  }

  void releaseKeys() {
    for (const auto& k : held) feed->keyUp(k);
    held.clear();
  }

  void feedControls() {
    auto on = [&](const char* a, const char* b) { return held.count(a) || held.count(b); };
    CarControls next;
    float h = 0, v = 0;
    PadDrive pad = pads.connected() ? padDrive(pads.read(), Prefs::getFloat("SteerSenstivity", 1.0f)) : PadDrive{};
    if (marker.shown(*engine)) {
      float padThrottle = 0, padSteer = 0, padBrake = 0;
      // A mouse held on a pad works like a finger on the phone's pad (keys then add to it).
      if (pointer.held && !HandleTable::lookup(pressedHandle) && !overlays.covers(pointer.position))
        for (auto& [handle, pad] : marker.pads) {
          auto* g = dynamic_cast<GameObject*>(HandleTable::lookup(handle));
          if (!g || !UI::isShown(*g) || !UI::rectOf(*g).contains(pointer.position.x, pointer.position.y)) continue;
          switch (pad) {
            case ControlsMarker::Pad::SteerLeft: padSteer = -1; break;
            case ControlsMarker::Pad::SteerRight: padSteer = 1; break;
            case ControlsMarker::Pad::Throttle: padThrottle = 1; break;
            case ControlsMarker::Pad::Reverse: padThrottle = -1; break;
            case ControlsMarker::Pad::Brake: padBrake = 1; break;
          }
        }
      next.throttle = std::clamp(padThrottle + pad.car.throttle + static_cast<float>(on("W", "UpArrow")) -
                                     static_cast<float>(on("S", "DownArrow")), -1.0f, 1.0f);
      next.steer = std::clamp(padSteer + pad.car.steer + static_cast<float>(on("D", "RightArrow")) -
                                  static_cast<float>(on("A", "LeftArrow")), -1.0f, 1.0f);
      next.brake = held.count("Space") ? 1.0f : std::max(padBrake, pad.car.brake);
      // The brake held at a standstill backs the car up, as driving games do; it stays reverse
      // until the brake is let go.
      CarController* carNow = VehicleRegistry::activePlayer.get();
      bool braking = next.brake > 0 && next.throttle == 0;
      if (!braking || !carNow) reversing = false;
      else if (std::fabs(carNow->speed()) < 0.5f) reversing = true;
      if (reversing) next.throttle = -1, next.brake = 0;
      h = next.steer, v = next.throttle;
    } else if (shownJoystick()) {
      // The joystick on screen and no car controls: the keys push the stick.
      h = std::clamp(pad.stick.x + static_cast<float>(on("D", "RightArrow")) - static_cast<float>(on("A", "LeftArrow")), -1.0f, 1.0f);
      v = std::clamp(pad.stick.y + static_cast<float>(on("W", "UpArrow")) - static_cast<float>(on("S", "DownArrow")), -1.0f, 1.0f);
    }
    if (next.brake == 0) reversing = false;
    if (HandleTable::lookup(joystick)) h = joyAxes.x, v = joyAxes.y;
    if (!(next == car)) feed->car(car = next);
    if (h != axisH) feed->axis("Horizontal", axisH = h);
    if (v != axisV) feed->axis("Vertical", axisV = v);
  }

  /// Which controls the pause panel lists: a car's while there is a player car, else a rider's
  /// where the level has a joystick.
  ControlsLegend::Mode legendMode() const {
    CarController* c = VehicleRegistry::activePlayer.get();
    if (c && c->gameObject().activeInHierarchy()) return ControlsLegend::Mode::Car;
    bool joystick = false;
    engine->forEachObject([&](GameObject& g) {
      if (!joystick && g.activeInHierarchy() && g.name().find("Joystick") != std::string::npos) joystick = true;
    });
    return joystick ? ControlsLegend::Mode::Rider : ControlsLegend::Mode::Car;
  }

  /// Whether a car can be driven now (the keys then steer, not the menu focus).
  bool drivable() const {
    CarController* c = VehicleRegistry::activePlayer.get();
    return c && c->driven();
  }

  /// Escape, or the pad's Start or B: the pause button when one shows, else resume or go back.
  void goBack(bool pauseFirst) {
    if (pauseFirst && feed->pause()) return;
    if (Button* back = MenuKeys::backButton()) clickOn(back->gameObject());
  }
  /// Moves the menu focus, unless the keys drive a car or push a joystick now.
  void moveFocus(int step, bool arrows) {
    if (marker.shown(*engine) && drivable()) return;
    if (arrows && shownJoystick()) return;
    menuKeys.move(step);
  }
  void pressFocused() {
    if (marker.shown(*engine) && drivable()) return;
    if (!menuKeys.focused()) menuKeys.move(1);
    if (GameObject* f = menuKeys.focused()) clickOn(*f);
  }

  /// A click at the middle of a control, through the same path as the mouse's.
  void clickOn(GameObject& g) {
    Vec2 p = UI::rectOf(g).center();
    feed->pointer(p);
    feed->click(p);
  }

  void dragJoystick(Vec2 p) {
    auto* g = dynamic_cast<GameObject*>(HandleTable::lookup(joystick));
    if (!g) return;
    ScreenRect r = UI::rectOf(*g);
    Vec2 c = r.center(), d = p - c;
    float radius = std::max(1.0f, std::min(r.w, r.h) / 2);
    d /= radius;
    if (glm::length(d) > 1) d = glm::normalize(d);
    joyAxes = d;
  }

  void mouseDown(Vec2 p) {
    feed->pointer(p);
    feed->press(true);
    GameObject* control = UiPainter::controlOf(UI::hitTest(p));
    // A loading overlay drawn over the point takes the press: nothing under it is pressed.
    bool covered = overlays.covers(p);
    if (covered && control && !overlays.contains(*control)) control = nullptr;
    pressedHandle = control ? control->handle() : Handle{};
    sliderIndex = -1;
    if (control && control->getComponent<Slider>()) {
      auto sliders = allSliders();
      auto it = std::find(sliders.begin(), sliders.end(), control->getComponent<Slider>());
      if (it != sliders.end()) sliderIndex = it - sliders.begin();
      slideTo(p);
    } else if (GameObject* j = shownJoystick(); j && !control && !covered && UI::rectOf(*j).contains(p.x, p.y)) {
      joystick = j->handle();
      dragJoystick(p);
    }
  }

  void slideTo(Vec2 p) {
    auto* g = dynamic_cast<GameObject*>(HandleTable::lookup(pressedHandle));
    if (!g || sliderIndex < 0) return;
    Slider* s = g->getComponent<Slider>();
    ScreenRect r = UI::rectOf(*g);
    float f = r.w > 0 ? std::clamp((p.x - r.x) / r.w, 0.0f, 1.0f) : 0;
    float v = s->min + (s->max - s->min) * f;
    if (s->wholeNumbers) v = std::round(v);
    if (v != s->value()) feed->slide(static_cast<size_t>(sliderIndex), v);
  }

  void mouseUp(Vec2 p) {
    feed->pointer(p);
    feed->press(false);
    // A click is a press and a release on the same control, as on a touch screen.
    auto* pressed = dynamic_cast<GameObject*>(HandleTable::lookup(pressedHandle));
    if (pressed && sliderIndex < 0 && UiPainter::controlOf(UI::hitTest(p)) == pressed) feed->click(p);
    pressedHandle = {};
    sliderIndex = -1;
    joystick = {};
    joyAxes = Vec2(0);
  }

  void draw() {
    int dw, dh, w, h;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    SDL_GetWindowSize(window, &w, &h);
    renderer->draw(dw, dh);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    pointer.pressed = dynamic_cast<GameObject*>(HandleTable::lookup(pressedHandle));
    pointer.focused = menuKeys.focused();
    Mat4 seen;
    Vec3 right;
    if (inspector.debugDraw && renderer->screenView(seen, right))
      DebugPainter::draw(*ImGui::GetBackgroundDrawList(), DebugDraw::collect(*engine, inspector.debugLayers, inspector.selected()),
                         seen, right, static_cast<float>(w), static_cast<float>(h));
    auto overlaid = UiPainter::draw(*ImGui::GetBackgroundDrawList(), *renderer, static_cast<float>(w),
                                    static_cast<float>(h), pointer, &overlays);
    gui->draw(*ImGui::GetBackgroundDrawList());
    if (ControlsLegend::pauseShown())
      ControlsLegend::draw(*ImGui::GetBackgroundDrawList(), UiPainter::font(), static_cast<float>(w), static_cast<float>(h),
                           legendMode(),
                           pads.connected());
    // The loading overlays above everything of the game's (only the ads and the inspector go over them).
    UiPainter::drawOver(*ImGui::GetBackgroundDrawList(), *renderer, static_cast<float>(w), static_cast<float>(h), pointer,
                        overlaid);
    // Ads above the game and its UI (the inspector stays above them).
    ads.draw(*ImGui::GetBackgroundDrawList(), static_cast<float>(w), static_cast<float>(h), engine->unscaledTime());
    inspector.readOnly = feed->recording();
    inspector.draw(frameMs / 1000, renderer->lastDrawn());
    ImGui::Render();
    glViewport(0, 0, dw, dh);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }

  void pumpAudio(double dt) {
    if (!audio) return;
    // Mix on the main thread, where all game code runs, and queue it; the device only plays.
    audioCarry += dt * audioRate;
    int frames = static_cast<int>(audioCarry);
    audioCarry -= frames;
    Uint32 queued = SDL_GetQueuedAudioSize(audio) / (2 * sizeof(float));
    const Uint32 low = static_cast<Uint32>(audioRate / 20), high = static_cast<Uint32>(audioRate / 4);
    if (queued < low) frames += static_cast<int>(low - queued);  // catch up after a slow frame
    if (queued > high) return;                                     // keep the delay short
    if (frames <= 0) return;
    audioBuf.resize(static_cast<size_t>(frames) * 2);
    engine->service<AudioMixer>().mix(audioBuf.data(), frames, audioRate);
    SDL_QueueAudio(audio, audioBuf.data(), static_cast<Uint32>(audioBuf.size() * sizeof(float)));
  }
};

GameWindow::GameWindow() : impl_(std::make_unique<Impl>()) {}

GameWindow::~GameWindow() {
  impl_->renderer.reset();
  impl_->gui.reset();  // its textures go while the GL context lives
  if (impl_->imgui) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  if (impl_->audio) SDL_CloseAudioDevice(impl_->audio);
  if (impl_->gl) SDL_GL_DeleteContext(impl_->gl);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_Quit();
}

bool GameWindow::open(const WindowOptions& o, std::string& error) {
  Impl& m = *impl_;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display for the window: ") + SDL_GetError();
    return false;
  }
  auto real = [](const char* d) { return d && (std::string(d) == "x11" || std::string(d) == "wayland"); };
  // A busy display server can turn a connection away once; SDL then falls back to its off-screen
  // driver. A few more tries before giving up on the display.
  for (int attempt = 0; attempt < 3 && !real(SDL_GetCurrentVideoDriver()) && std::getenv("DISPLAY"); ++attempt) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Delay(200);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) break;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!o.hidden && !real(driver)) {
    error = std::string("no display for the window (SDL found only its '") + (driver ? driver : "?") + "' driver)";
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // Shown once a scene is attached: a player (or a script) sees the game, not a blank window
  // while the first scene loads.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  m.stayHidden = o.hidden;
  m.window = SDL_CreateWindow("Motor Pool", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!m.window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  m.gl = SDL_GL_CreateContext(m.window);
  if (!m.gl) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(m.window, m.gl);
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is needed, this display has " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10);
    return false;
  }
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  m.imgui = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the inspector opens where it always does; no file left behind
  ImFont* small = addFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 15);
  // Baked large: labels are drawn up to the size of a title, and a scaled-up bitmap blurs.
  ImFont* big = addFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 64);
  if (small) io.FontDefault = small;
  UiPainter::setFont(big);
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(m.window, m.gl);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  m.renderer = std::make_unique<SceneRenderer>();
  m.pads.start();  // no pad support is no reason not to play either

  // No sound is no reason not to play.
  quietSoundLibraries();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    m.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m.audio) {
      m.audioRate = have.freq;
      SDL_PauseAudioDevice(m.audio, 0);
    }
  }
  if (!m.audio) Log::machine(LogLevel::Info, std::string("no sound device (") + SDL_GetError() + "): playing silent");
  return true;
}

void GameWindow::attach(Engine& engine, InputFeed& feed) {
  Impl& m = *impl_;
  m.engine = &engine;
  m.feed = &feed;
  int w, h;
  SDL_GetWindowSize(m.window, &w, &h);
  if (engine.settings().screenWidth != static_cast<float>(w) || engine.settings().screenHeight != static_cast<float>(h))
    feed.screenSize(w, h);
  engine.setDrawHook([&m] { m.draw(); });
  if (m.audio) m.sounds = std::make_unique<DrivingSounds>(engine);
  if (!m.stayHidden) SDL_ShowWindow(m.window);
}

bool GameWindow::pollEvents() {
  Impl& m = *impl_;
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) m.feed->screenSize(e.window.data1, e.window.data2);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) m.releaseKeys();
        break;
      case SDL_KEYDOWN: {
        if (e.key.repeat) break;
        if (e.key.keysym.scancode == SDL_SCANCODE_F1) {
          m.inspector.open = !m.inspector.open;
          break;
        }
        if (e.key.keysym.scancode == SDL_SCANCODE_F2) {
          m.inspector.debugDraw = !m.inspector.debugDraw;
          break;
        }
        if (io.WantCaptureKeyboard) break;
        // C switches between the scene's chase camera and the parking camera over the car; the
        // game hears the key as well.
        if (e.key.keysym.scancode == SDL_SCANCODE_C) m.renderer->setTopDown(!m.renderer->topDown());
        std::string k = keyName(e.key.keysym.scancode);
        if (k.empty() || m.held.count(k)) break;
        m.held.insert(k);
        m.feed->keyDown(k);
        if (k == "Escape") m.goBack(true);
        // Menus by keyboard: only where no car controls or joystick take the arrows.
        if (k == "Tab") m.moveFocus(m.held.count("LeftShift") || m.held.count("RightShift") ? -1 : 1, false);
        if (k == "DownArrow" || k == "RightArrow") m.moveFocus(1, true);
        if (k == "UpArrow" || k == "LeftArrow") m.moveFocus(-1, true);
        if (k == "Return") m.pressFocused();
        break;
      }
      case SDL_KEYUP: {
        std::string k = keyName(e.key.keysym.scancode);
        if (m.held.erase(k)) m.feed->keyUp(k);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED: m.pads.added(e.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED: m.pads.removed(e.cdevice.which); break;
      case SDL_CONTROLLERBUTTONDOWN:
        if (e.cbutton.which != m.pads.instanceId()) break;
        switch (e.cbutton.button) {
          case SDL_CONTROLLER_BUTTON_START: m.goBack(true); break;
          case SDL_CONTROLLER_BUTTON_B: m.goBack(false); break;
          case SDL_CONTROLLER_BUTTON_A: m.pressFocused(); break;
          case SDL_CONTROLLER_BUTTON_Y: m.renderer->setTopDown(!m.renderer->topDown()); break;
          case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
          case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: m.moveFocus(1, true); break;
          case SDL_CONTROLLER_BUTTON_DPAD_UP:
          case SDL_CONTROLLER_BUTTON_DPAD_LEFT: m.moveFocus(-1, true); break;
          default: break;
        }
        break;
      case SDL_MOUSEMOTION: {
        Vec2 p = m.toUi(e.motion.x, e.motion.y);
        m.pointer.position = io.WantCaptureMouse ? Vec2(-1, -1) : p;
        if (io.WantCaptureMouse && !m.pointer.held) break;
        m.feed->pointer(p);
        if (m.sliderIndex >= 0) m.slideTo(p);
        if (HandleTable::lookup(m.joystick)) m.dragJoystick(p);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT || io.WantCaptureMouse) break;
        if (AdOverlay::covering()) {  // a full-screen ad takes every click
          m.adPress = true;
          break;
        }
        m.pointer.held = true;
        m.pointer.position = m.toUi(e.button.x, e.button.y);
        m.mouseDown(m.pointer.position);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && m.adPress) {
          m.adPress = false;
          AdOverlay::Hit hit = m.ads.hit({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
          if (hit == AdOverlay::Hit::Skip) m.feed->adSkip();
          if (hit == AdOverlay::Hit::Close) m.feed->adClose();
          break;
        }
        if (e.button.button != SDL_BUTTON_LEFT || !m.pointer.held) break;
        m.pointer.held = false;
        m.mouseUp(m.toUi(e.button.x, e.button.y));
        break;
      default: break;
    }
  }
  if (auto t = m.inspector.takeTimeScale()) m.feed->timeScale(*t);
  m.feedControls();
  return open;
}

void GameWindow::frame(double dt) {
  Impl& m = *impl_;
  // From one frame's start to the next: everything a frame costs, presenting included, without
  // stalling the GPU to time it.
  auto now = std::chrono::steady_clock::now();
  if (m.lastFrame.time_since_epoch().count() != 0)
    m.frameMs = std::chrono::duration<double, std::milli>(now - m.lastFrame).count();
  m.lastFrame = now;
  m.feed->frame(*m.engine, dt);
  if (m.sounds) m.sounds->update(dt);
  m.pumpAudio(dt);
}

void GameWindow::present() { SDL_GL_SwapWindow(impl_->window); }

void GameWindow::showDebugDraw(const DebugLayers& layers) {
  impl_->inspector.debugDraw = true;
  impl_->inspector.debugLayers = layers;
}

double GameWindow::lastFrameMs() const { return impl_->frameMs; }
void GameWindow::size(int& width, int& height) const { SDL_GetWindowSize(impl_->window, &width, &height); }

size_t GameWindow::lastDrawn() const { return impl_->renderer ? impl_->renderer->lastDrawn() : 0; }

bool GameWindow::screenshot(const std::string& path, std::string& error) {
  int w, h;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows start at the bottom; a PNG's at the top. The window is opaque whatever GL left in alpha.
  std::vector<unsigned char> flipped(px.size());
  size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy_n(px.data() + static_cast<size_t>(h - 1 - y) * row, row, flipped.data() + static_cast<size_t>(y) * row);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  if (!stbi_write_png(path.c_str(), w, h, 4, flipped.data(), static_cast<int>(row))) {
    error = "cannot write the screenshot " + path;
    return false;
  }
  return true;
}

}  // namespace mp
