// Helpers shared by the post effects' pixel programs. Texel sizes come from
// the sampled textures themselves, so no effect needs its target's size in
// a constant.
in vec2 vTexCoord;

vec2 TexelSize(sampler2D s) { return 1.0 / vec2(textureSize(s, 0)); }

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

// The scene colour: RGBM-packed (range 8) at high quality, half floats at low.
const float kRGBMRange = 8.0;
vec3 DecodeSceneColor(vec4 c) {
#if FX_QUALITY == 0
  return c.rgb * c.a * kRGBMRange;
#else
  return c.rgb;
#endif
}
vec4 EncodeSceneColor(vec3 c) {
#if FX_QUALITY == 0
  float m = clamp(max(max(c.r, c.g), max(c.b, 1e-6)) / kRGBMRange, 0.0, 1.0);
  m = ceil(m * 255.0) / 255.0;
  return vec4(c / (m * kRGBMRange), m);
#else
  return vec4(c, 1.0);
#endif
}

// A 9-tap Gaussian along one direction (weights of sigma 2, summing to 1).
vec4 GaussianBlur(sampler2D s, vec2 uv, vec2 step) {
  const float w[5] = float[5](0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162);
  vec4 sum = texture(s, uv) * w[0];
  for (int i = 1; i < 5; ++i) {
    sum += texture(s, uv + step * float(i)) * w[i];
    sum += texture(s, uv - step * float(i)) * w[i];
  }
  return sum;
}
