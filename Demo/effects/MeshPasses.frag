// The pixel programs of a mesh's passes other than the lit one, chosen by
// the effect type's define or by the pass file put before this one:
//   (none)               depth only (ScenePreZ, SceneShadowMap): the colour
//                        written is the depth, for targets that keep it
//   SHADOWMAP_ALPHATEST  depth only, dropping texels below sAlphaRef
//   MESH_GBUFFER         the world normal in GBuffer0 (rgb), a cleared glow
//                        mask (a); with FX_DEPTH the view depth in the next
//                        targets (GBUFFER_ALPHATEST, CARTOON_OUTLINE2: the
//                        same, dropping texels below sAlphaRef)
//   MESH_GLOW            the glow mask (GBuffer0's alpha): sGlowIntensity,
//                        plus the emissive texture's brightness (FX_EMIS);
//                        GLOW_ALPHATEST drops, GLOW_ALPHABLEND scales by alpha
//   MESH_VELOCITY        the screen movement since the last frame (rg)
//   MESH_OUTLINE         the silhouette colour (BufferOutline register 0)
//   DIFFUSE_LIGHT_ONLY   the light reaching the surface, without its texture
// FX_A (alpha kept) also drops texels below sAlphaRef.
uniform sampler2D s0;
#ifdef FX_EMIS
uniform sampler2D s3;
#endif
#ifdef MESH_VELOCITY
in vec4 vClip;
in vec4 vPrevClip;
#endif

#if defined(SHADOWMAP_ALPHATEST) || defined(GBUFFER_ALPHATEST) || defined(CARTOON_OUTLINE2) || \
    defined(GLOW_ALPHATEST) || defined(FX_A)
#define MESH_DROP_BELOW_REFERENCE 1
#endif

void main() {
  vec4 albedo = MeshAlbedo(texture(s0, vTexCoord));
#ifdef MESH_DROP_BELOW_REFERENCE
  if (albedo.a < MATERIAL(7).w) discard;
#endif
#if defined(MESH_GBUFFER)
  oC0 = vec4(normalize(vNormal) * 0.5 + 0.5, 0.0);
#ifdef FX_DEPTH
  oC1 = vec4(vDepth);
  oC2 = vec4(vDepth);
#endif
#elif defined(MESH_GLOW)
  float glow = MATERIAL(7).x;
#ifdef FX_EMIS
  glow += dot(texture(s3, vTexCoord).rgb, vec3(0.299, 0.587, 0.114)) * MATERIAL(7).z;
#endif
#ifdef GLOW_ALPHABLEND
  glow *= albedo.a;
#endif
  oC0 = vec4(0.0, 0.0, 0.0, clamp(glow, 0.0, 1.0));
#elif defined(MESH_VELOCITY)
  vec2 now = vClip.xy / vClip.w, before = vPrevClip.xy / max(vPrevClip.w, 1e-6);
  // Texture-space movement, scaled to the blur's reach, packed about 0.5.
  vec2 moved = (now - before) * vec2(0.5, -0.5) * 6.25;
  oC0 = vec4(clamp(moved, -1.0, 1.0) * 0.5 + 0.5, 0.0, 1.0);
#elif defined(MESH_OUTLINE)
  oC0 = vec4(pc[FX_REG_BufferOutline].rgb, 1.0);
#elif defined(DIFFUSE_LIGHT_ONLY)
  oC0 = vec4(MeshLighting(normalize(vNormal), vWorld), 1.0);
#else
  oC0 = vec4(gl_FragCoord.z);
#endif
}
