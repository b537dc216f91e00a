/*
 * Turns one shared generator state into integers and floats, so after seeding the results depend
 * on the order of draws; an empty integer range consumes none.
 */
#include "platform/random.h"

namespace mp {
namespace {
// splitmix64 seeding a xoshiro256** generator: small, fast and fully specified.
uint64_t gState[4] = {1, 2, 3, 4};

uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::seed(uint64_t s) {
  for (auto& v : gState) v = splitmix(s);
}

uint64_t Random::next() {
  uint64_t* s = gState;
  uint64_t result = rotl(s[1] * 5, 7) * 9;
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return result;
}

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Widening first keeps the span from overflowing int: lo -2147483648 with hi 2147483647 gives
  // 4294967295.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  // Rejection keeps the draw uniform.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t x;
  do x = next();
  while (x >= limit);
  return static_cast<int>(lo + static_cast<int64_t>(x % span));
}

// The top 24 bits give 0 to 16777215, so the scaling reaches both 0 and exactly 1.
float Random::value() { return static_cast<float>((next() >> 40) * (1.0 / 16777215.0)); }

float Random::range(float lo, float hi) { return lo + (hi - lo) * value(); }

}  // namespace mp
