/*
 * Converts float colours between gamma and linear light, RGBM, XYZ, Lab, packed 32-bit and text
 * forms, and limits them to a range. The in-place conversions rewrite r, g and b of the object,
 * while the others leave it alone and return a new value. The NTSC pair shares one luma and chroma
 * calculation: NtscHotValue measures a colour, and MakeNtscSafe corrects it by the sign of that
 * answer. ToLab builds on ToXYZ, so both start from sRGB-encoded input.
 */
#include "core/Color.h"

#include <cmath>

#include "core/MathText.h"
#include "core/String.h"

namespace {

// cos and sin of 33 degrees, taken once in double and stored as floats.
struct NtscAngle {
  float c;
  float s;
};
const NtscAngle kNtsc = {static_cast<float>(std::cos(0.5759586691856384)),
                         static_cast<float>(std::sin(0.5759586691856384))};

struct Yiq {
  float y, i, q, chroma;
};

// The turn by 33 degrees from (u, v) to (i, q) keeps the vector's length, so chroma is also the
// length of (u, v).
Yiq ToYiq(float r, float g, float b) {
  Yiq t;
  t.y = 0.299f * r + 0.587f * g + 0.114f * b;
  const float u = 0.492f * (b - t.y);
  const float v = 0.877f * (r - t.y);
  t.i = kNtsc.c * v - kNtsc.s * u;
  t.q = kNtsc.s * v + kNtsc.c * u;
  t.chroma = std::sqrt(t.i * t.i + t.q * t.q);
  return t;
}

float PowD(float base, double exponent) {
  return static_cast<float>(std::pow(static_cast<double>(base), exponent));
}

// Low eight bits of trunc(v): what a 32-bit truncating conversion leaves. Values
// that a 32-bit integer cannot hold give the processor's "indefinite" value
// 0x80000000, whose low byte is 0.
uint32_t LowByteOfTrunc(float v) {
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
}

// The factors are 1/1.055 and 1/12.92 of the sRGB curve; the straight part serves dark values.
float SrgbToLinear(float c) {
  return (c > 0.04045f) ? PowD((c + 0.055f) * 0.94786733f, 2.4000000953674316) : c * 0.07739938f;
}

// Cube root with a straight line near zero; the two meet at about 0.2069 when t is 0.008856.
float LabF(float t) {
  return (t > 0.008856f) ? PowD(t, static_cast<double>(0.333333343f)) : 7.787f * t + 0.13793103f;
}

}  // namespace

// --- Conversions in place ----------------------------------------------------------

void Color::GammaToLinear() {
  r = PowD(r, 2.200000047683716);
  g = PowD(g, 2.200000047683716);
  b = PowD(b, 2.200000047683716);
}

void Color::LinearToGamma() {
  r = PowD(r, 0.45454543828964233);
  g = PowD(g, 0.45454543828964233);
  b = PowD(b, 0.45454543828964233);
}

// One factor for all three channels keeps their ratios: (2, 1, 0.5) becomes (1, 0.5, 0.25).
// Negative channels are not raised to 0.
void Color::ClampRange() {
  if (r > 1.0f || g > 1.0f || b > 1.0f) {
    float m = r;
    if (g > m) m = g;
    if (b > m) m = b;
    const float k = 1.0f / m;
    r *= k;
    g *= k;
    b *= k;
  }
  if (a > 1.0f) a = 1.0f;
}

// The weights add up to 1, so luma stays the same for any s. 0 gives grey, 1 changes nothing, and
// above 1 the channels move away from grey.
void Color::SetSaturation(float s) {
  const float y = 0.3f * r + 0.59f * g + 0.11f * b;
  r = y + (r - y) * s;
  g = y + (g - y) * s;
  b = y + (b - y) * s;
}

void Color::MakeNtscSafe() {
  const float h = NtscHotValue(r, g, b);
  if (h == 0.0f) return;
  const Yiq t = ToYiq(r, g, b);
  // The chroma that puts the broken limit 0.001 inside its bound: y + chroma at 1.199, or y -
  // chroma at -0.199. Yellow (1, 1, 0) has y 0.886 and chroma about 0.447, a sum of 1.333, so its
  // target is 0.313 and k about 0.70.
  const float target = (h > 0.0f) ? 1.199f - t.y : t.y + 0.2f - 0.001f;
  const float k = target / t.chroma;
  const float i = k * t.i;
  const float q = k * t.q;
  r = t.y + 0.956f * i + 0.62f * q;
  g = t.y - 0.272f * i - 0.647f * q;
  b = t.y - 1.108f * i + 1.705f * q;
}

float NtscHotValue(float r, float g, float b) {
  const Yiq t = ToYiq(r, g, b);
  const float hi = t.y + t.chroma;
  // The upper limit is tested first, so a colour that breaks both limits is reported as too high.
  if (static_cast<double>(hi) > 1.2000000029802322) return hi;
  const float lo = t.y - t.chroma;
  if (static_cast<double>(lo) < -0.2) return lo;
  return 0.0f;
}

// --- Conversions to new values -----------------------------------------------------------

uint32_t Color::ToRGBA32() const {
  // Wrapping example: 1.0 gives 255, but 2.0 gives 510, whose low byte is 254.
  return LowByteOfTrunc(r * 255.0f) | (LowByteOfTrunc(g * 255.0f) << 8) |
         (LowByteOfTrunc(b * 255.0f) << 16) | (LowByteOfTrunc(a * 255.0f) << 24);
}

Color Color::EncodeRGBM(float gamma, float range) const {
  // The largest input that can be encoded; channel() maps it to about 1 and turns negatives and
  // NaN into 0.
  const float top = std::pow(range, gamma);
  const float invGamma = 1.0f / gamma;
  const float invRange = 1.0f / range;
  auto channel = [&](float c) {
    c = (c >= 0.0f) ? c : 0.0f;
    c = (c - top >= 0.0f) ? top : c;
    return std::pow(c, invGamma) * invRange;
  };
  const float cr = channel(r), cg = channel(g), cb = channel(b);
  float m = (cr > cg) ? cr : cg;
  m = (m > cb) ? m : cb;
  m = (m - 1.0f >= 0.0f) ? 1.0f : m;
  // Rounds up to a whole number of 255ths, so dividing by the scale does not push a channel above
  // 1. With gamma 2 and range 4, an input of 4 becomes 0.5, the scale 128/255 and the stored
  // channel 0.996; 127/255 would have given 1.004.
  const float scale = static_cast<float>(std::ceil(static_cast<double>(m * 255.0f))) * 0.003921568859f;
  if (scale == 0.0f) return Color(0.0f, 0.0f, 0.0f, 0.0f);  // all black: no shared scale
  const float k = 1.0f / scale;
  return Color(k * cr, k * cg, k * cb, scale);
}

// Undoes EncodeRGBM only when given the same gamma and range.
Color Color::DecodeRGBM(float gamma, float range) const {
  return Color(std::pow(r * a * range, gamma), std::pow(g * a * range, gamma),
               std::pow(b * a * range, gamma), 1.0f);
}

Color Color::ToXYZ() const {
  const float lr = SrgbToLinear(r) * 100.0f;
  const float lg = SrgbToLinear(g) * 100.0f;
  const float lb = SrgbToLinear(b) * 100.0f;
  return Color(0.4124f * lr + 0.3576f * lg + 0.1805f * lb,
               0.2126f * lr + 0.7152f * lg + 0.0722f * lb,
               0.0193f * lr + 0.1192f * lg + 0.9505f * lb, a);
}

Color Color::ToLab() const {
  const Color xyz = ToXYZ();
  // X, Y and Z arrive in r, g and b. The factors divide by the D65 white (95.047, 100, 108.883),
  // so white gives L near 100 and a*, b* near 0.
  const float fx = LabF(xyz.r * 0.010521111f);
  const float fy = LabF(xyz.g * 0.01f);
  const float fz = LabF(xyz.b * 0.00918417f);
  return Color(116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz), a);
}

// --- Text form and equivalence --------------------------------------------------------------

bool Color::IsEquivalent(const Color& o) const {
  return r == o.r && g == o.g && b == o.b && a == o.a;
}

String Color::ToString() const {
  const float v[4] = {r, g, b, a};
  return FormatFloatComponents(v, 4);
}

bool Color::FromString(const char* text) {
  float v[4];
  ParseFloatComponents(text, v, 4);
  r = v[0];
  g = v[1];
  b = v[2];
  a = v[3];
  return true;
}

bool ColorHDR::IsEquivalent(const ColorHDR& o) const {
  return r == o.r && g == o.g && b == o.b && intensity == o.intensity;
}

String ColorHDR::ToString() const {
  const float v[3] = {r, g, b};
  return FormatFloatComponents(v, 3);
}

// Intensity keeps the value it had before the call.
bool ColorHDR::FromString(const char* text) {
  float v[3];
  ParseFloatComponents(text, v, 3);
  r = v[0];
  g = v[1];
  b = v[2];
  return true;
}
