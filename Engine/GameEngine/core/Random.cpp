#include "core/Random.h"

#include <cstdlib>
#include <ctime>

namespace {
constinit Random gRandom;  // built before any code runs: usable from static initialisers
}  // namespace

Random& Random::Global() { return gRandom; }

float RandomFloat(float lo, float hi) {
  const long double n = gRandom.Next();
  return float(static_cast<long double>(lo) + n * 0x1p-32L * (static_cast<long double>(hi) - lo));
}

int32_t RandomInt(int32_t a, int32_t b) {
  const int32_t lo = a < b ? a : b;
  const int32_t hi = a < b ? b : a;
  const uint32_t span = uint32_t(hi) - uint32_t(lo) + 1u;  // 0 only over the full 32-bit range
  const uint32_t n = gRandom.Next();
  return int32_t(uint32_t(lo) + (span ? n % span : n));
}

void RandomSeed(uint32_t s) { std::srand(s ? s : uint32_t(std::time(nullptr))); }
