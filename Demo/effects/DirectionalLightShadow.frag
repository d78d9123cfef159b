// The shadow apply draws' pixel program: the pixel's view-space position
// from the linear depth (sampler 0) and the camera's projection (BufferCamera
// 10.x and 11.y, its two scales), taken into the shadow map by BufferShadow
// 2 to 5; 1.w is the light's intensity, 6 and 7 the PCF
// offsets, 10 and 11.xy the gobo texture transform, 11.zw and 12.xy the
// map's rectangle in its texture (sampler 1). The output is how much the
// pixel is shadowed, scaled by the intensity. PCF (SHADOW_QUALITY_HIGH)
// averages four taps; PROJECTED_TEXTURE shades by the projected texture.
// With FX_PCF the map is a depth texture that the sampler compares itself:
// a plain read of such a texture gives no depth at all, so it is sampled
// through a shadow sampler, which answers 1 where the pixel is lit.
in vec2 vTexCoord;
uniform sampler2D s0;
#if defined(FX_PCF) && !defined(PROJECTED_TEXTURE)
uniform sampler2DShadow s1;

float Lit(vec2 uv, float depth) { return texture(s1, vec3(uv, depth)); }
#else
uniform sampler2D s1;

float Lit(vec2 uv, float depth) { return depth <= texture(s1, uv).r ? 1.0 : 0.0; }
#endif

void main() {
  float dist = texture(s0, vTexCoord).r;
  // The projection's own scales undo it exactly. The camera block's
  // horizontal field of view is the vertical one times the aspect, an angle
  // wider than the picture's, which drew shadows squeezed towards the
  // middle of the screen.
  float scaleX = pc[FX_REG_BufferCamera + 10].x, scaleY = pc[FX_REG_BufferCamera + 11].y;
  vec2 ndc = vec2(vTexCoord.x * 2.0 - 1.0, 1.0 - vTexCoord.y * 2.0);
  vec4 view = vec4(ndc.x * dist / scaleX, ndc.y * dist / scaleY, -dist, 1.0);
  int r = FX_REG_BufferShadow;
  vec4 s = view.x * pc[r + 2] + view.y * pc[r + 3] + view.z * pc[r + 4] + pc[r + 5];
  vec3 p = s.xyz / max(abs(s.w), 1e-6);
  float shade;
#ifdef PROJECTED_TEXTURE
  vec2 q = p.xy * 0.5 + 0.5;
  vec2 uv = vec2(dot(q, pc[r + 10].xy), dot(q, pc[r + 10].zw)) + pc[r + 11].xy;
  // Behind the light the projection mirrors: nothing is thrown there.
  shade = s.w > 0.0 ? 1.0 - texture(s1, uv).r : 0.0;
#else
  vec2 uv = pc[r + 11].zw + p.xy * pc[r + 12].xy;
#ifdef SHADOW_QUALITY_HIGH
  float lit = Lit(uv + pc[r + 6].xy, p.z) + Lit(uv + pc[r + 6].zw, p.z) + Lit(uv + pc[r + 7].xy, p.z) +
              Lit(uv + pc[r + 7].zw, p.z);
  shade = 1.0 - lit * 0.25;
#else
  shade = 1.0 - Lit(uv, p.z);
#endif
#endif
  oC0 = vec4(shade * pc[r + 1].w);
}
