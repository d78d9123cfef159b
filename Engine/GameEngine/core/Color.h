// Color and ColorHDR: float colours, and the colour conversions.
//
// Plain values, copied freely; any thread may use its own values. Nothing here
// allocates (except the String of a text form), locks or throws.
#pragma once

#include <cstdint>

class String;

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  constexpr Color() = default;                     // opaque black
  constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;  // IEEE, per component

  // --- Conversions in place (alpha unchanged) ---------------------------------------
  void GammaToLinear();                            // r, g, b to the power 2.2
  void LinearToGamma();                            // r, g, b to the power 1/2.2
  void ClampRange();                               // scales r, g, b down by the largest above 1; a <= 1
  void SetSaturation(float s);                     // blend towards luma by s
  void MakeNtscSafe();                             // brings a hot colour into the NTSC range

  // --- Conversions to new values ------------------------------------------------------
  uint32_t ToRGBA32() const;                       // R bits 0-7 ... A bits 24-31; wraps, no clamp
  Color EncodeRGBM(float gamma, float range) const;  // shared scale in a
  Color DecodeRGBM(float gamma, float range) const;  // alpha of the result is 1
  Color ToXYZ() const;                             // (X, Y, Z, a), white Y = 100
  Color ToLab() const;                             // (L, a*, b*, a)

  // --- Text form and equivalence ------------------------------------------------------
  bool IsEquivalent(const Color& other) const;     // all four components equal
  String ToString() const;                         // "%f,%f,%f,%f" (r, g, b, a)
  bool FromString(const char* text);               // comma rule (MathText.h); always true
};

struct ColorHDR {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float intensity = 1.0f;

  constexpr ColorHDR() = default;
  constexpr ColorHDR(float r_, float g_, float b_, float i) : r(r_), g(g_), b(b_), intensity(i) {}
  constexpr bool operator==(const ColorHDR&) const = default;

  bool IsEquivalent(const ColorHDR& other) const;  // all four components equal
  String ToString() const;                         // "%f,%f,%f" (intensity is not written)
  bool FromString(const char* text);               // r, g, b only; always true
};

// y + chroma when above 1.2, y - chroma when below -0.2 (YIQ), otherwise 0.
float NtscHotValue(float r, float g, float b);
