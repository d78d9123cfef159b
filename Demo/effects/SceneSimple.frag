// The simple scene effects' pixel program: the interpolated colour, times
// the diffuse texture (sampler 0) when textured, or times its alpha only
// (TEXTURE_ALPHA_ONLY). Pixels behind the clip plane are dropped (FX_CLP);
// without FX_A the colour is opaque.
in vec4 vColor;
#ifdef DIFFUSE_TEXTURE
in vec2 vTexCoord;
uniform sampler2D s0;
#endif
#ifdef FX_CLP
in float vClipDistance;
#endif

void main() {
#ifdef FX_CLP
  if (vClipDistance < 0.0) discard;
#endif
  vec4 colour = vColor;
#if defined(DIFFUSE_TEXTURE) && defined(TEXTURE_ALPHA_ONLY)
  colour.a *= texture(s0, vTexCoord).a;
#elif defined(DIFFUSE_TEXTURE)
  colour *= texture(s0, vTexCoord);
#endif
#ifndef FX_A
  colour.a = 1.0;
#endif
  oC0 = colour;
}
