// The shadow-map casters' pixel program: depth only; with
// SHADOWMAP_ALPHATEST texels of the diffuse texture (sampler 0) below half
// alpha cast nothing.
#ifdef SHADOWMAP_ALPHATEST
in vec2 vTexCoord;
uniform sampler2D s0;
#endif

void main() {
#ifdef SHADOWMAP_ALPHATEST
  if (texture(s0, vTexCoord).a < 0.5) discard;
#endif
  oC0 = vec4(1.0);
}
