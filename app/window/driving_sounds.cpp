#include "app/window/driving_sounds.h"

#include "mission/objectives_handler.h"
#include "platform/audio.h"
#include "platform/car_controller.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/progress_store.h"
#include "platform/rigid_body.h"
#include "platform/vehicle_registry.h"
#include "shell/sounds_manager.h"
#include "vehicle/static_variable.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace mp {

namespace {

/// How long the engine sound takes to follow the car most of the way (seconds): quick enough for a
/// gear change, slow enough that a bump in the speed is no click.
constexpr double kEase = 0.08;
/// Thumps closer together than this (real seconds) are one collision.
constexpr double kThumpGap = 0.3;
/// Each search for the music and sound manager while there is none (real seconds apart).
constexpr double kManagerSearchGap = 0.5;

const AudioClip* clipOf(Engine& engine, const char* name) {
  std::string error;
  return engine.content().clip(name, error);
}

}  // namespace

DrivingSounds::DrivingSounds(Engine& engine)
    : engine_(engine),
      engineClip_(clipOf(engine, "engine")),
      thumpClip_(clipOf(engine, "thump")),
      chimeClip_(clipOf(engine, "chime")),
      parkings_(StaticVariable::count) {}

float DrivingSounds::channelVolume() {
  SoundsManager* m = manager_.get();
  double now = engine_.unscaledTime();
  // Looked for, never made: making one is the game's own step (Instance), not the window's.
  if (!m && (lookedForManager_ < 0 || now - lookedForManager_ >= kManagerSearchGap)) {
    lookedForManager_ = now;
    manager_ = m = engine_.findObjectOfType<SoundsManager>();
  }
  if (m && m->SourceAudio_sounds) return AudioMixer::safeGain(m->SourceAudio_sounds->volume);
  return AudioMixer::safeGain(Prefs::getFloat("SoundsVolume", 1.0f));
}

void DrivingSounds::update(double dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  float volume = channelVolume();
  CarController* car = VehicleRegistry::activePlayer.get();
  if (car && !car->gameObject().activeInHierarchy()) car = nullptr;
  updateEngine(car, dt, volume);
  updateThump(car, volume);
  updateChime(volume);
}

void DrivingSounds::updateEngine(CarController* car, double dt, float volume) {
  // The engine runs while the car is the player's to drive: a parked one (its control switched
  // off) is quiet, and a paused game (time scale 0) has no running engine to hear.
  bool running = car && car->driven() && engine_.timeScale() > 0;
  float load = 0;
  if (car) {
    float top = car->speed() >= 0 ? car->maxSpeed : car->maxReverseSpeed;
    float s = std::fabs(car->speed()) / top;
    load = std::isfinite(s) && top > 0 ? std::clamp(s, 0.0f, 1.0f) : 0.0f;
  }
  float pitch = kIdlePitch + (kTopPitch - kIdlePitch) * load;
  float gain = running ? volume * loudness(load) : 0.0f;
  auto ease = static_cast<float>(1 - std::exp(-dt / kEase));
  pitch_ += (pitch - pitch_) * ease;
  gain_ += (gain - gain_) * ease;
  if (std::fabs(gain - gain_) < 1e-4f) gain_ = gain;  // a channel turned to 0 is silence, not nearly

  AudioMixer& mixer = engine_.service<AudioMixer>();
  if (engineVoice_ && !mixer.ownVoice(engineVoice_)) engineVoice_ = 0;
  if (running && !engineVoice_) engineVoice_ = mixer.startOwn(engineClip_, true, gain_, pitch_);
  if (!engineVoice_) return;
  if (!running && gain_ < 1e-3f) {  // faded out: let it go
    mixer.stopOwn(engineVoice_);
    engineVoice_ = 0;
    gain_ = 0;
    return;
  }
  mixer.tune(engineVoice_, gain_, pitch_);
}

void DrivingSounds::updateThump(CarController* car, float volume) {
  RigidBody* body = car ? car->gameObject().getComponent<RigidBody>() : nullptr;
  if (!body || !body->simulated() || body->kinematic()) {  // a parked car stops without a crash
    car_ = nullptr;
    return;
  }
  Vec3 v = body->velocity(), p = car->transform().position();
  double now = engine_.time();
  if (car_.get() != car) {
    car_ = car;
    lastVelocity_ = v, lastPosition_ = p, lastTime_ = now;
    return;
  }
  auto dt = static_cast<float>(now - lastTime_);
  if (!(dt > 0)) return;  // no game time went by (paused): nothing moved
  // Along the ground only: a car dropped onto its wheels at the start of a level is no crash.
  float change = glm::length(glm::vec2(v.x - lastVelocity_.x, v.z - lastVelocity_.z));
  // A car put somewhere else (a teleport stops it too) went further than it could have driven.
  float moved = glm::length(p - lastPosition_);
  float reach = std::max(glm::length(v), glm::length(lastVelocity_)) * dt + 0.5f;
  lastVelocity_ = v, lastPosition_ = p, lastTime_ = now;
  bool hit = change > kThumpMinChange && change / dt > kThumpDeceleration && moved <= reach;
  double real = engine_.unscaledTime();
  if (!hit || (lastThump_ >= 0 && real - lastThump_ < kThumpGap)) return;
  lastThump_ = real;
  ++thumps_;
  engine_.service<AudioMixer>().startOwn(thumpClip_, false, volume * std::clamp(change / 8, 0.35f, 1.0f));
}

void DrivingSounds::updateChime(float volume) {
  bool done = false;
  // The vehicle mode counts its parkings; the count goes back to 0 when a level ends.
  if (StaticVariable::count > parkings_) done = true;
  parkings_ = StaticVariable::count;
  // The mission mode moves on to the next objective, crosses off checkpoints, or wins.
  if (ObjectivesHandler* h = ObjectivesHandler::instance.get()) {
    int32_t objective = h->currentObjective(), left = 0;
    int32_t mission = h->currentMission();
    if (mission >= 0 && mission < h->missionCount()) {
      const auto& objectives = h->AllMissions[static_cast<size_t>(mission)].Objectives;
      if (objective >= 0 && objective < static_cast<int32_t>(objectives.size()))
        left = objectives[static_cast<size_t>(objective)].Count;
    }
    if (objectives_.get() == h && (objective > objective_ || (objective == objective_ && left < checkpointsLeft_) ||
                                   (h->succeeded() && !succeeded_)))
      done = true;
    objectives_ = h;
    objective_ = objective, checkpointsLeft_ = left, succeeded_ = h->succeeded();
  } else {
    objectives_ = nullptr;
  }
  if (!done || !chimeClip_) return;
  ++chimes_;
  engine_.service<AudioMixer>().startOwn(chimeClip_, false, volume);
}

}  // namespace mp
