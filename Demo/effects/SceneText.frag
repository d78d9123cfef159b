// The distance-field text's pixel program: the texture's alpha is the
// distance to the glyph's edge (0.5 on it); the pixel is covered in full
// inside, not at all outside, and in between over a band of half-width the
// smoothness (BufferSimple's third register, x), at least a pixel's worth of
// the distance so that an edge of smoothness 0 is still antialiased.
in vec4 vColor;
in vec2 vTexCoord;
uniform sampler2D s0;
#ifdef FX_CLP
in float vClipDistance;
#endif

void main() {
#ifdef FX_CLP
  if (vClipDistance < 0.0) discard;
#endif
  float distance = texture(s0, vTexCoord).a;
  float band = max(pc[FX_REG_BufferSimple + 2].x, 0.5 * fwidth(distance) + 0.0001);
  vec4 colour = vColor;
  colour.a *= smoothstep(0.5 - band, 0.5 + band, distance);
#ifndef FX_A
  colour.a = 1.0;
#endif
  oC0 = colour;
}
