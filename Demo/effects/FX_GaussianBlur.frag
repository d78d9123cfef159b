// FX_GaussianBlur (and its outline and glow kinds): a separable Gaussian,
// horizontal in the first pass (BLUR_PASS 0, reading the input s0), vertical
// in the second (reading what the first wrote, again through s0). Sizes may
// differ between input and output: the blur steps in output texels.
uniform sampler2D s0;

void main() {
#if BLUR_PASS == 0
  vec2 step = vec2(TexelSize(s0).x, 0.0);
#else
  vec2 step = vec2(0.0, TexelSize(s0).y);
#endif
  vec4 c = GaussianBlur(s0, vTexCoord, step);
#ifdef BLUR_OUTLINE
  // Outlines keep their strongest coverage.
  c.a = max(c.a, texture(s0, vTexCoord).a);
#endif
  oC0 = c;
}
