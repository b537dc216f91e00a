// The window's own sounds of driving, heard on top of the game's: the player car's engine while it
// is driven, its pitch and loudness following the car's speed; a thump when the car runs into something; a chime when a
// parking or a checkpoint is done. They play on the sounds channel: at the volume of the music and
// sound manager's effects source (what the settings slider sets), or of the stored "SoundsVolume"
// while no manager exists; the listener volume scales them like every other sound.
//
// They only listen: nothing of the game reads them, so a recording replays the same without them.
#pragma once

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/non_copyable.h"

#include <cmath>
#include <cstdint>

namespace mp {

class AudioClip;
class CarController;
class Engine;
class ObjectivesHandler;
class SoundsManager;

class DrivingSounds : NonCopyable {
 public:
  /// Pitch of the engine at a standstill and at the car's top speed.
  static constexpr float kIdlePitch = 0.8f, kTopPitch = 2.2f;
  /// Loudness of the engine at a standstill (of the channel's volume); full at top speed.
  static constexpr float kIdleGain = 0.3f;
  /// The engine's loudness at `load` (speed over top speed, 0..1): it grows fastest pulling away,
  /// as the ear hears an engine working.
  static float loudness(float load) { return kIdleGain + (1 - kIdleGain) * std::sqrt(load); }
  /// A change of the car's ground speed faster than this (m/s²), by more than kThumpMinChange
  /// (m/s), is a collision: a braking car never comes near it.
  static constexpr float kThumpDeceleration = 40, kThumpMinChange = 1.5f;

  /// Takes the clips "engine", "thump" and "chime" from `engine`'s content; a missing one is not
  /// played.
  explicit DrivingSounds(Engine& engine);

  /// After each engine frame that took `dt` real seconds.
  void update(double dt);

  /// The volume of the sounds channel now.
  float channelVolume();
  /// The engine sound's voice in the mixer (0 while none plays), and how many thumps and chimes
  /// have been started.
  uint32_t engineVoice() const { return engineVoice_; }
  int thumps() const { return thumps_; }
  int chimes() const { return chimes_; }

 private:
  void updateEngine(CarController* car, double dt, float volume);
  void updateThump(CarController* car, float volume);
  void updateChime(float volume);

  Engine& engine_;
  const AudioClip* engineClip_ = nullptr;
  const AudioClip* thumpClip_ = nullptr;
  const AudioClip* chimeClip_ = nullptr;

  uint32_t engineVoice_ = 0;
  float pitch_ = kIdlePitch, gain_ = 0;  ///< where the engine sound is now, eased towards its target

  Ref<CarController> car_;  ///< the car the thump watches
  Vec3 lastVelocity_{0}, lastPosition_{0};
  double lastTime_ = 0;  ///< game time of the last look
  double lastThump_ = -1;

  Ref<SoundsManager> manager_;  ///< the music and sound manager once found
  double lookedForManager_ = -1;

  // What was done the frame before: the vehicle mode's parkings, the mission's objective and its
  // checkpoints left.
  int32_t parkings_ = 0;
  Ref<ObjectivesHandler> objectives_;
  int32_t objective_ = 0, checkpointsLeft_ = 0;
  bool succeeded_ = false;

  int thumps_ = 0, chimes_ = 0;
};

}  // namespace mp
