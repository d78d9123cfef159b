// FX_FXAA: fast approximate anti-aliasing of the final image (s0). Luma
// contrast against the four neighbours finds edges; along an edge the pixel
// is blended with samples across it, more where the contrast is local (a
// one-pixel step) than where it spans a gradient.
uniform sampler2D s0;

void main() {
  vec2 t = TexelSize(s0);
  vec3 rgbM = texture(s0, vTexCoord).rgb;
  float lumaM = Luma(rgbM);
  float lumaNW = Luma(texture(s0, vTexCoord + vec2(-t.x, -t.y)).rgb);
  float lumaNE = Luma(texture(s0, vTexCoord + vec2(t.x, -t.y)).rgb);
  float lumaSW = Luma(texture(s0, vTexCoord + vec2(-t.x, t.y)).rgb);
  float lumaSE = Luma(texture(s0, vTexCoord + vec2(t.x, t.y)).rgb);
  float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
  float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
  // Flat areas stay exactly as they are.
  if (lumaMax - lumaMin < max(0.0312, lumaMax * 0.125)) {
    oC0 = vec4(rgbM, 1.0);
    return;
  }
  vec2 dir = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
  float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * 0.25 * 0.125, 1.0 / 128.0);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * t;
  vec3 rgbA = 0.5 * (texture(s0, vTexCoord + dir * (1.0 / 3.0 - 0.5)).rgb +
                     texture(s0, vTexCoord + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 rgbB = rgbA * 0.5 + 0.25 * (texture(s0, vTexCoord - dir * 0.5).rgb + texture(s0, vTexCoord + dir * 0.5).rgb);
  float lumaB = Luma(rgbB);
  oC0 = vec4((lumaB < lumaMin || lumaB > lumaMax) ? rgbA : rgbB, 1.0);
}
