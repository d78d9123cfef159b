// Random: the engine's pseudo-random generator, Marsaglia's xorshift128: four
// 32-bit words of state, one step per 32-bit result. Deterministic: the global
// instance starts every run from the same fixed state.
//
// Ownership: a plain value (copies copy the state). One global instance serves the
// game logic on the main thread (RandomFloat, RandomInt and the engine's other
// draws); the sound system keeps its own instance on its audio thread.
// Threads: no lock; each instance belongs to one thread.
#pragma once

#include <cstdint>

class Random {
 public:
  constexpr Random() : x(123456789u), y(362436069u), z(521288629u), w(88675123u) {}  // the default state
  constexpr Random(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : x(0), y(0), z(0), w(0) { Seed(a, b, c, d); }

  // x = a; y = b, or a*a when b is 0; z = c, or a*y when c is 0; w = d, or a*z when
  // d is 0 (products modulo 2^32, each with the value just set).
  constexpr void Seed(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    x = a;
    y = b ? b : a * a;
    z = c ? c : a * y;
    w = d ? d : a * z;
  }

  // Advances the state and answers the new w.
  constexpr uint32_t Next() {
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
  }

  static Random& Global();  // the main thread's instance, constant-initialised

  uint32_t x, y, z, w;  // the state, in this order
};

// lo + n * 2^-32 * (hi - lo) with n the next value of the global instance, computed
// in extended precision and stored as a float. The bounds are not reordered: the
// result lies in [lo, hi) up to the rounding to float (in (hi, lo] when hi < lo).
float RandomFloat(float lo, float hi);

// A whole number from the smaller to the larger bound, both included: lo + (n mod
// (hi - lo + 1)) in unsigned arithmetic, n from the global instance. Over the whole
// 32-bit range the modulus wraps to 0 and the answer is lo + n (every value once).
int32_t RandomInt(int32_t a, int32_t b);

// Seeds the C library's rand(), the source of the script language's math.random,
// with s, or with the current time in seconds when s is 0. The engine's Random is
// not touched.
void RandomSeed(uint32_t s);
