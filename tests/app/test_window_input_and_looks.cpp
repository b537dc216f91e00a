// The window's pieces that need no screen: the vehicle models built from the shipped templates (and
// their wheels following the physics), the menu's showroom following its selector and the loading
// overlays, the gamepad's mapping and an SDL virtual pad read through the game controller API, the
// keyboard's focus over a menu's buttons, and the sounds of driving
// (the engine following the speed and the sounds channel, a thump on a wall and none on braking or
// a teleport, a chime for each parking and checkpoint done).
#include "app/game_types.h"
#include "common/yard.h"
#include "mission/objectives_handler.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/car_controller.h"
#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/rigid_body.h"
#include "platform/ui.h"
#include "platform/vehicle_registry.h"
#include "shell/shell_fixture.h"
#include "shell/sounds_manager.h"
#include "vehicle/static_variable.h"

#include <gtest/gtest.h>

#ifdef MP_HAS_WINDOW
#include "app/window/character_look.h"
#include "app/window/driving_sounds.h"
#include "app/window/gamepad.h"
#include "app/window/loading_overlays.h"
#include "app/window/menu_keys.h"
#include "app/window/scene_renderer.h"
#include "app/window/showroom.h"
#include "app/window/vehicle_look.h"

#include <SDL.h>
#endif

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace mp::test {
namespace {

#ifdef MP_HAS_WINDOW

class WindowPieces : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameTypes();
    Log::setStderr(false);
    Types::resetStatics();
    Input::reset();
    store = ProgressStore::inMemory();
    EngineSettings s;
    s.contentDir = MP_CONTENT_DIR;
    engine = std::make_unique<Engine>(s, store.get());
    addGround(*engine, 200);
  }
  void TearDown() override {
    engine.reset();
    Input::reset();
    Log::setStderr(true);
  }
  GameObject* place(const char* templateName, Vec3 at) {
    GameObject* t = engine->loadTemplate(templateName);
    EXPECT_NE(t, nullptr) << templateName;
    if (!t) return nullptr;
    return engine->instantiate(*t, at, Quat(1, 0, 0, 0));
  }
  std::unique_ptr<ProgressStore> store;
  std::unique_ptr<Engine> engine;
};

/// Tyres: the near-black cylinders of a model.
int tyres(const std::vector<VehicleLook::Part>& parts) {
  int n = 0;
  for (const auto& p : parts)
    if (p.mesh == 1 && p.color.r < 0.1f && p.color.g < 0.1f) ++n;
  return n;
}

TEST_F(WindowPieces, EachShippedVehicleIsToldByItsPartsAndBuiltWithItsWheels) {
  struct Case {
    const char* name;
    VehicleLook::Kind kind;
    int tyres;  // road wheels drawn, the spare included
  };
  // The jeep: four wheels and the spare; the truck: two steered and a twin pair behind; the tank's
  // wheels hide in its tracks (two idlers and five road wheels a side).
  const Case cases[] = {{"Jeep", VehicleLook::Kind::Jeep, 5}, {"Truck", VehicleLook::Kind::Truck, 6},
                        {"Tank", VehicleLook::Kind::Tank, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* v = place(c.name, {0, 1, 0});
    ASSERT_NE(v, nullptr);
    auto s = VehicleLook::describe(*v);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->kind, c.kind);
    EXPECT_EQ(s->body.color, v->transform().find("Body")->gameObject().getComponent<Renderer>()->color());
    auto parts = VehicleLook::build(*s);
    EXPECT_EQ(tyres(parts), c.tyres);
    // The model stays about the size of the content's box: nothing flies off.
    for (const auto& p : parts) {
      Vec3 at(p.local[3]);
      EXPECT_LT(std::fabs(at.x), s->body.size.x) << "part at " << at.x << " " << at.y << " " << at.z;
      EXPECT_LT(std::fabs(at.z), s->body.size.z);
      EXPECT_TRUE(std::isfinite(at.y));
    }
    engine->destroy(v);
    engine->frame();
  }
  // Something with neither a body nor a known part keeps its own primitives.
  GameObject* crate = engine->createObject("Crate");
  crate->addComponent<Renderer>();
  EXPECT_FALSE(VehicleLook::describe(*crate).has_value());
  EXPECT_TRUE(VehicleLook::replaces("Wheel3"));
  EXPECT_TRUE(VehicleLook::replaces("Turret"));
  EXPECT_FALSE(VehicleLook::replaces("WheelArch"));
  EXPECT_FALSE(VehicleLook::replaces("Checkers"));
}

TEST_F(WindowPieces, TheJeepsWheelsRollWithTheCarAndTheFrontPairSteers) {
  GameObject* jeep = place("Jeep", {0, 0.6f, 0});
  ASSERT_NE(jeep, nullptr);
  auto* car = jeep->getComponent<CarController>();
  ASSERT_NE(car, nullptr);
  for (int i = 0; i < 60; ++i) engine->frame();  // settle on the ground
  auto before = car->wheelStates();
  ASSERT_EQ(before.size(), 4u);
  VehicleRegistry::activePlayer = car;
  Input::setOwner(InputOwner::Scenario);
  Input::setCarControls({1, 1, 0});
  for (int i = 0; i < 90; ++i) engine->frame();
  auto after = car->wheelStates();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_GT(car->speed(), 3.0f);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(after[i].spin - before[i].spin, 1.0f) << "rolled forward";
    // The hub hangs under its attachment point by no more than the suspension's travel.
    float drop = car->wheelPositions[i].y - after[i].position.y;
    EXPECT_GE(drop, -1e-3f);
    EXPECT_LE(drop, car->suspensionRestLength + 1e-3f);
  }
  EXPECT_GT(after[0].steer, 5.0f);
  EXPECT_GT(after[1].steer, 5.0f);
  EXPECT_FLOAT_EQ(after[2].steer, 0.0f);
  // The drawn front wheel turns with the physics one: its axle is no longer square to the car.
  auto s = VehicleLook::describe(*jeep);
  ASSERT_TRUE(s.has_value());
  EXPECT_FLOAT_EQ(s->wheels[0].steer, after[0].steer);
  Input::reset();
}

TEST(GamepadMapping, StickAndTriggersBecomeTheCarControlsAndTheJoystick) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    PadReading in;
    float sensitivity;
    float steer, throttle, brake, stickX, stickY;
  };
  const Case cases[] = {
      {"centred", {0, 0, 0, 0}, 1, 0, 0, 0, 0, 0},
      {"inside the dead zone", {0.1f, -0.12f, 0.03f, 0.04f}, 1, 0, 0, 0, 0, 0},
      {"full right, full throttle", {1, 0, 0, 1}, 1, 1, 1, 0, 1, 0},
      {"half left, through the dead zone", {-0.575f, 0, 0, 0}, 1, -0.5f, 0, 0, -0.5f, 0},
      {"sensitivity doubles the steer, clamped", {0.575f, 0.575f, 0, 0}, 2, 1, 0, 0, 0.5f, 0.5f},
      {"sensitivity halves it", {1, 0, 0, 0}, 0.5f, 0.5f, 0, 0, 1, 0},
      {"left trigger brakes", {0, 0, 0.8f, 0}, 1, 0, 0, 0.8f, 0, 0},
      {"no number reads centred", {nan, inf, nan, -inf}, nan, 0, 0, 0, 0, 0},
      {"beyond the range is clamped", {7, -9, 3, 2}, 1, 1, 1, 1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PadDrive d = padDrive(c.in, c.sensitivity);
    EXPECT_NEAR(d.car.steer, c.steer, 1e-5f);
    EXPECT_NEAR(d.car.throttle, c.throttle, 1e-5f);
    EXPECT_NEAR(d.car.brake, c.brake, 1e-5f);
    EXPECT_NEAR(d.stick.x, c.stickX, 1e-5f);
    EXPECT_NEAR(d.stick.y, c.stickY, 1e-5f);
  }
}

TEST(GamepadDevice, AVirtualPadIsFoundReadAndLetGo) {
  Gamepads pads;
  if (!pads.start()) GTEST_SKIP() << "SDL's game controller subsystem does not start here: " << SDL_GetError();
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  pads.added(index);
  ASSERT_TRUE(pads.connected());
  SDL_Joystick* j = SDL_JoystickFromInstanceID(pads.instanceId());
  ASSERT_NE(j, nullptr);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);  // a trigger at rest
  SDL_JoystickUpdate();
  PadDrive d = padDrive(pads.read(), 1);
  EXPECT_NEAR(d.car.steer, 1, 1e-3f);
  EXPECT_NEAR(d.car.throttle, 1, 1e-3f);
  EXPECT_NEAR(d.car.brake, 0, 1e-3f);
  EXPECT_NEAR(d.stick.y, 1, 1e-3f) << "up on the stick is up on the joystick";
  int id = pads.instanceId();
  SDL_JoystickDetachVirtual(index);
  pads.removed(id);
  EXPECT_FALSE(pads.connected());
  EXPECT_EQ(padDrive(pads.read(), 1), PadDrive{}) << "an unplugged pad asks for nothing";
}

TEST_F(WindowPieces, TheFocusWalksTheClickableButtonsInReadingOrderAndEscapeFindsTheWayBack) {
  GameObject* canvas = engine->createObject("Canvas");
  canvas->addComponent<Canvas>();
  auto button = [&](const char* name, Vec2 pos, bool active) {
    GameObject* g = engine->createObject(name);
    g->transform().setParent(&canvas->transform(), false);
    auto* r = g->addComponent<RectLayout>();
    r->anchorMin = r->anchorMax = {0, 0, 0};
    r->pivot = {0, 0, 0};
    r->position = {pos.x, pos.y, 0};
    r->size = {100, 40, 0};
    g->addComponent<Image>();
    g->addComponent<Button>();
    g->setActive(active);
    return g;
  };
  // Laid out out of hierarchy order: two on a top row, one below, and one hidden.
  GameObject* low = button("Back", {50, 100}, true);
  GameObject* right = button("Right", {400, 500}, true);
  GameObject* left = button("Left", {50, 502}, true);
  button("Hidden", {50, 300}, false);
  engine->frame();
  MenuKeys keys;
  EXPECT_EQ(keys.focused(), nullptr);
  std::vector<GameObject*> seen;
  for (int i = 0; i < 4; ++i) {
    keys.move(1);
    seen.push_back(keys.focused());
  }
  EXPECT_EQ(seen, (std::vector<GameObject*>{left, right, low, left}));
  keys.move(-1);
  EXPECT_EQ(keys.focused(), low) << "backwards wraps";
  EXPECT_EQ(MenuKeys::backButton(), low->getComponent<Button>());
  // A focused button that goes away is no longer focused.
  low->setActive(false);
  EXPECT_EQ(keys.focused(), nullptr);
  EXPECT_EQ(MenuKeys::backButton(), nullptr);
}

/// The window's sounds of driving, listening to the shipped jeep on the ground.
class Driving : public WindowPieces {
 protected:
  void SetUp() override {
    WindowPieces::SetUp();
    GameObject* jeep = place("Jeep", {0, 0.6f, 0});
    ASSERT_NE(jeep, nullptr);
    car = jeep->getComponent<CarController>();
    ASSERT_NE(car, nullptr);
    VehicleRegistry::activePlayer = car;
    Input::setOwner(InputOwner::Scenario);
  }
  void TearDown() override {
    sounds.reset();
    WindowPieces::TearDown();
  }
  /// Starts listening, as the window does once a scene is attached.
  DrivingSounds& listen() {
    sounds = std::make_unique<DrivingSounds>(*engine);
    return *sounds;
  }
  void frames(int n, CarControls c = {}) {
    Input::setCarControls(c);
    for (int i = 0; i < n; ++i) {
      engine->frame();
      if (sounds) sounds->update(engine->frameTime());
    }
  }
  AudioMixer& mixer() { return engine->service<AudioMixer>(); }
  const Voice* engineSound() { return sounds ? mixer().ownVoice(sounds->engineVoice()) : nullptr; }

  CarController* car = nullptr;
  std::unique_ptr<DrivingSounds> sounds;
};

constexpr CarControls kFullThrottle{1, 0, 0};

TEST_F(Driving, TheEngineSoundRisesWithTheSpeedAndStopsWhilePausedOrParked) {
  listen();
  frames(60);  // dropped onto its wheels, at rest
  ASSERT_NE(engineSound(), nullptr);
  EXPECT_NEAR(engineSound()->pitch, DrivingSounds::kIdlePitch, 0.02f);
  EXPECT_NEAR(engineSound()->gain, DrivingSounds::kIdleGain, 0.02f) << "the channel at its stored default, 1";
  EXPECT_TRUE(engineSound()->loop);

  float lastPitch = engineSound()->pitch;
  for (int second = 0; second < 3; ++second) {
    frames(60, kFullThrottle);
    SCOPED_TRACE(second);
    float load = car->speed() / car->maxSpeed;
    EXPECT_GT(engineSound()->pitch, lastPitch + 0.1f) << "at " << car->speed() << " km/h";
    EXPECT_NEAR(engineSound()->pitch, DrivingSounds::kIdlePitch + (DrivingSounds::kTopPitch - DrivingSounds::kIdlePitch) * load, 0.1f);
    EXPECT_NEAR(engineSound()->gain, DrivingSounds::loudness(load), 0.05f);
    EXPECT_GT(DrivingSounds::loudness(load), DrivingSounds::kIdleGain + 0.2f);
    lastPitch = engineSound()->pitch;
  }
  EXPECT_GT(car->speed(), 25.0f);

  engine->setTimeScale(0);
  frames(60);
  EXPECT_EQ(sounds->engineVoice(), 0u) << "faded out and let go";
  EXPECT_TRUE(mixer().voices().empty());
  engine->setTimeScale(1);
  frames(1);
  EXPECT_NE(engineSound(), nullptr) << "back with the play";
  car->control = false;
  frames(60);
  EXPECT_EQ(sounds->engineVoice(), 0u) << "parked: its control switched off";
  car->control = true;
  frames(1);
  EXPECT_NE(engineSound(), nullptr);
  car->gameObject().setActive(false);
  frames(60);
  EXPECT_EQ(sounds->engineVoice(), 0u) << "no car, no engine";
}

TEST_F(Driving, TheSoundsChannelIsTheManagersEffectsVolumeElseTheStoredOne) {
  store->setFloat("SoundsVolume", 0.5f);
  DrivingSounds& s = listen();
  frames(60);
  EXPECT_FLOAT_EQ(s.channelVolume(), 0.5f) << "no manager yet: the stored volume";
  EXPECT_NEAR(engineSound()->gain, 0.5f * DrivingSounds::kIdleGain, 0.02f);

  // The settings panel sets the manager's effects source; the window follows it, not the store.
  SoundsManager* manager = SoundsManager::Instance();
  ASSERT_NE(manager, nullptr);
  manager->SourceAudio_sounds->volume = 0.2f;
  frames(60);
  EXPECT_FLOAT_EQ(s.channelVolume(), 0.2f);
  EXPECT_NEAR(engineSound()->gain, 0.2f * DrivingSounds::kIdleGain, 0.02f);

  manager->SourceAudio_sounds->volume = 0;
  frames(60, kFullThrottle);
  std::vector<float> out(2048);
  mixer().mix(out.data(), 1024, 44100);
  for (float v : out) ASSERT_EQ(v, 0.0f) << "the channel at 0 is silence, at any speed";
}

TEST_F(Driving, AWallGivesOneThumpBrakingOrATeleportNone) {
  DrivingSounds& s = listen();
  frames(60);
  EXPECT_EQ(s.thumps(), 0) << "dropping onto its wheels is no crash";

  // Hard braking from speed, then put back at the start while rolling.
  frames(150, kFullThrottle);
  ASSERT_GT(car->speed(), 30.0f);
  frames(120, {0, 0, 1});
  EXPECT_LT(car->speed(), 1.0f);
  frames(90, kFullThrottle);
  car->gameObject().getComponent<RigidBody>()->teleport({0, 0.6f, 0}, Quat(1, 0, 0, 0));
  frames(30);
  EXPECT_EQ(s.thumps(), 0);

  // A wall across the way ahead.
  GameObject* wall = engine->createObject("Wall");
  wall->transform().setPosition({0, 2, car->transform().position().z + 30});
  wall->addComponent<BoxCollider>()->size = {40, 4, 1};
  frames(240, kFullThrottle);
  EXPECT_EQ(s.thumps(), 1);
  EXPECT_LT(car->speed(), 5.0f) << "held by the wall";
}

TEST_F(Driving, EachParkingAndCheckpointDoneChimesOnce) {
  DrivingSounds& s = listen();
  frames(1);
  // The vehicle mode's parking counter, back to 0 when a level ends.
  for (int32_t count : {1, 2, 0, 1}) {
    StaticVariable::count = count;
    frames(1);
  }
  EXPECT_EQ(s.chimes(), 3);

  // The mission mode: two checkpoints (each report counts twice), then a parking that wins.
  auto* handler = engine->createObject("Mission")->addComponent<ObjectivesHandler>();
  Objective checkpoints, park;
  checkpoints.ObjectiveType = ObjectiveTypes::CheckPoints;
  checkpoints.CheckPoints.resize(2);
  park.ObjectiveType = ObjectiveTypes::Park;
  handler->AllMissions = {Mission{"Go", {checkpoints, park}}};
  frames(1);
  handler->InitMission(0);
  frames(1);
  EXPECT_EQ(s.chimes(), 3) << "a mission starting is nothing done yet";
  handler->CheckPointCrossed();  // 2 left, then 0
  frames(1);
  EXPECT_EQ(s.chimes(), 4);
  handler->CheckPointCrossed();  // the objective is done: on to the parking
  frames(1);
  EXPECT_EQ(s.chimes(), 5);
  handler->Parked();
  frames(1);
  EXPECT_TRUE(handler->succeeded());
  EXPECT_EQ(s.chimes(), 6);
  handler->Parked();  // a win happens once
  frames(5);
  EXPECT_EQ(s.chimes(), 6);
}

TEST_F(WindowPieces, EachShippedCharacterIsDrawnPartByPartAndFollowsItsLegs) {
  struct Case {
    const char* name;
    const char* leg;  // a leg the game swings, from the model
    size_t styled;    // content parts drawn by the look
  };
  // The horse's fourteen parts (four legs and four hooves among them) and its rider's seven; a
  // person's eleven (the rifle among a soldier's); the dog's fifteen (its bite volume and speech
  // bubble are hidden at first, and plain when shown).
  const Case cases[] = {{"HorseRider", "LegFL", 21}, {"Soldier", "LegL", 11}, {"ManOnFoot", "LegR", 10}, {"Dog", "LegBR", 15}};
  for (const Case& c : cases) {
    GameObject* g = place(c.name, {5, 0, 5});
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(CharacterLook::isCharacter(*g)) << c.name;
    std::vector<CharacterLook::Part> parts;
    std::vector<const GameObject*> replaced;
    const Vec3 eye = g->transform().position() + Vec3(0, 2, -6);
    CharacterLook::build(*g, eye, parts, replaced);
    EXPECT_EQ(replaced.size(), c.styled) << c.name;
    EXPECT_GT(parts.size(), replaced.size() * 3 / 2) << c.name << ": more than a box a part";
    Transform* leg = g->transform().find(std::string("Model/") + c.leg);
    ASSERT_NE(leg, nullptr) << c.name;
    EXPECT_NE(std::find(replaced.begin(), replaced.end(), &leg->gameObject()), replaced.end()) << c.name;
    // The game swings the leg: the look's pieces of it swing along; nothing else moves.
    leg->setLocalRotation(leg->localRotation() * math::euler(30, 0, 0));
    std::vector<CharacterLook::Part> swung;
    replaced.clear();
    CharacterLook::build(*g, eye, swung, replaced);
    ASSERT_EQ(swung.size(), parts.size()) << c.name;
    size_t moved = 0;
    for (size_t i = 0; i < parts.size(); ++i) moved += parts[i].model != swung[i].model;
    EXPECT_GT(moved, 3u) << c.name;
    EXPECT_LT(moved, parts.size() / 3) << c.name;
    // Seen from afar, the same parts with fewer pieces: the small details are left out.
    std::vector<CharacterLook::Part> far;
    std::vector<const GameObject*> farParts;
    CharacterLook::build(*g, eye + Vec3(0, 0, -2 * CharacterLook::kDetailDistance), far, farParts);
    EXPECT_EQ(farParts.size(), c.styled) << c.name;
    EXPECT_LT(far.size(), parts.size() * 3 / 4) << c.name;
  }
  for (const char* vehicle : {"Jeep", "Tank", "Truck"}) {
    GameObject* g = place(vehicle, {-5, 1, -5});
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(CharacterLook::isCharacter(*g)) << vehicle;
  }
}

TEST(MaterialBands, EachSlotIsABandOfItsPrimitiveFromTheBottomUp) {
  const Color a{1, 0, 0, 1}, b{0, 1, 0, 1}, c{0, 0, 1, 1};
  struct Case {
    std::vector<Color> slots;
    std::vector<SceneRenderer::Band> want;
  };
  const Case cases[] = {
      {{}, {{Color{}, -1, 1}}},  // no slot: the whole primitive in white
      {{a}, {{a, -1, 1}}},
      {{a, b}, {{a, -1, 0}, {b, 0, 1}}},
      {{a, b, c}, {{a, -1, -0.5f + 1 / 3.0f}, {b, -0.5f + 1 / 3.0f, -0.5f + 2 / 3.0f}, {c, -0.5f + 2 / 3.0f, 1}}},
  };
  for (const Case& k : cases) {
    auto got = SceneRenderer::bandsOf(k.slots);
    ASSERT_EQ(got.size(), k.want.size()) << k.slots.size() << " slots";
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].color, k.want[i].color) << k.slots.size() << " slots, band " << i;
      EXPECT_FLOAT_EQ(got[i].lo, k.want[i].lo) << k.slots.size() << " slots, band " << i;
      EXPECT_FLOAT_EQ(got[i].hi, k.want[i].hi) << k.slots.size() << " slots, band " << i;
    }
  }
  // A list far longer than anything drawn is cut, not drawn in slivers.
  auto many = SceneRenderer::bandsOf(std::vector<Color>(10000, a));
  ASSERT_EQ(many.size(), SceneRenderer::kMaxBands);
  EXPECT_FLOAT_EQ(many.back().hi, 1);
}

/// What the showroom stands in its box: the entry, its template and how the model is told.
struct Seen {
  std::string entry, templateName;
  bool tanker;
  VehicleLook::Kind kind;
};
bool operator==(const Seen& a, const Seen& b) {
  return a.entry == b.entry && a.templateName == b.templateName && a.tanker == b.tanker && a.kind == b.kind;
}
void PrintTo(const Seen& s, std::ostream* os) {
  *os << s.entry << " as " << s.templateName << (s.tanker ? " (tanker)" : "") << " kind " << static_cast<int>(s.kind);
}

/// The shipped scenes, loaded into an engine of their own with a fresh store in memory.
using ShippedScenes = ShellRun;

TEST_F(ShippedScenes, TheShowroomShowsTheVehicleOfTheShowcaseEntryAndFollowsThePagingButtons) {
  Engine& engine = *this->engine;
  ASSERT_TRUE(engine.loadNow("Main").empty());
  engine.frame();
  Showroom room;
  auto seen = [&]() -> std::optional<Seen> {
    auto stages = room.stages();
    if (stages.size() != 1) return std::nullopt;
    const Showroom::Stage& st = stages.front();
    EXPECT_GT(st.rect.w, 100) << "the box on screen";
    auto source = Showroom::sourceFor(st);
    if (!source) return std::nullopt;
    EXPECT_NEAR(source->body.color.r, st.backdrop.r, 1e-6) << "painted in the entry's colour";
    return Seen{st.entry->name(), st.templateName, source->tanker, source->kind};
  };
  auto page = [&](const char* op) {
    auto buttons = UI::buttonsBoundTo(nullptr, op);
    ASSERT_EQ(buttons.size(), 1u) << op;
    ASSERT_TRUE(UI::click(*buttons.front())) << op;
    engine.frame();
  };
  using K = VehicleLook::Kind;
  EXPECT_EQ(seen(), (Seen{"Jeep", "Jeep", false, K::Jeep}));
  page("PositiveCarIndex");
  EXPECT_EQ(seen(), (Seen{"Tank", "Tank", false, K::Tank}));
  page("NegativeCarIndex");
  page("NegativeCarIndex");
  EXPECT_EQ(seen(), (Seen{"FuelTruck", "Truck", true, K::Truck})) << "back past the first: the last";
  page("NegativeCarIndex");
  EXPECT_EQ(seen(), (Seen{"CargoTruck", "Truck", false, K::Truck}));

  // Behind another panel the box is not on screen, and nothing stands in it.
  GameObject* first = engine.find("FirstPanel");
  ASSERT_NE(first, nullptr);
  first->setActive(false);
  EXPECT_TRUE(room.stages().empty());

  // Back in the menu from a level (a scene loaded anew, which may sit where the last one did), the
  // same showroom finds the new menu's showcase.
  ASSERT_TRUE(engine.loadNow("Day 1").empty());
  engine.frame();
  EXPECT_TRUE(room.stages().empty());
  ASSERT_TRUE(engine.loadNow("Main").empty());
  engine.frame();
  EXPECT_EQ(seen(), (Seen{"Jeep", "Jeep", false, K::Jeep}));
}

TEST_F(ShippedScenes, TheLoadingOverlaysAreThePanelsContentMarksAndTakeThePointerWhileShown) {
  Engine& engine = *this->engine;
  struct Case {
    const char* scene;
    std::vector<const char*> overlays, others;
  };
  const Case cases[] = {
      {"Main", {"LoadingPanel", "QualityLoading"}, {"Wallet", "FirstPanel", "SettingsHolder"}},
      {"Day 1", {"Loading"}, {"SteerLeft", "PausePanel"}},
      {"GamePlay", {"Loading"}, {"PauseButton", "CarControls"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(engine.loadNow(c.scene).empty()) << c.scene;
    engine.frame();
    LoadingOverlays o;
    // Found inactive as well: the overlays show only while game code waits.
    auto named = [&](const char* n) {
      GameObject* found = nullptr;
      engine.forEachObject([&](GameObject& g) {
        if (!found && g.name() == n) found = &g;
      });
      return found;
    };
    for (const char* n : c.overlays) {
      GameObject* g = named(n);
      ASSERT_NE(g, nullptr) << c.scene << ": " << n;
      EXPECT_TRUE(o.contains(*g)) << c.scene << ": " << n;
      for (Transform* child : g->transform().children()) EXPECT_TRUE(o.contains(child->gameObject())) << n << "'s child";
    }
    for (const char* n : c.others) {
      GameObject* g = named(n);
      ASSERT_NE(g, nullptr) << c.scene << ": " << n;
      EXPECT_FALSE(o.contains(*g)) << c.scene << ": " << n;
    }
    GameObject* first = named(c.overlays.front());
    Vec2 middle = UI::rectOf(*first).center();
    EXPECT_FALSE(o.anyShown()) << c.scene;
    EXPECT_FALSE(o.covers(middle)) << c.scene << ": a hidden overlay takes nothing";
    first->setActive(true);
    EXPECT_TRUE(o.anyShown()) << c.scene;
    EXPECT_TRUE(o.covers(middle)) << c.scene;
  }
}

TEST(Showroom, AnEntryIsToldByItsName) {
  const std::pair<const char*, const char*> cases[] = {
      {"Jeep", "Jeep"}, {"Tank", "Tank"}, {"CargoTruck", "Truck"}, {"FuelTruck", "Truck"}, {"Flag", ""}, {"", ""}};
  for (auto [name, want] : cases) EXPECT_EQ(Showroom::templateFor(name), want) << name;
}

#endif

}  // namespace
}  // namespace mp::test
