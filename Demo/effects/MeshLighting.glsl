// The light that reaches a mesh's surface: up to four per-pixel lights and
// the spherical-harmonic (SH) terms of everything else (further lights, the
// light probe, the ambient colour), all from the object's lights block.
//
// BufferLights (FX_REG_BufferLights), by register. A per-light register
// holds one light per component, slot 0 in w and slot 3 in x:
//   0 sLightMinDistance      1 sLightInvDeltaDistance   2-4 sLightPositionX/Y/Z
//   5 sSHParam0 (the constant term)  6-8 SH terms y, z, x  9-13 xy, yz, 3z^2-1, xz, x^2-y^2
//   14 sLightWrapAroundA     15 sLightWrapAroundB       21 sLightPrimaryRimDirection, wrap
//   22 sLightPrimaryRimColor, occlusion                  23-25 sLightColorR/G/B
//   26-28 sLightSpecularColorR/G/B                       29-31 sLightRimColorR/G/B
//   32 sLightRimWrapAround (wrap + 1)   35 sLightReflectionColor, mip count
//   36 sLightmapSpecularPosition, intensity
// BufferCamera (FX_REG_BufferCamera): 6 sCameraPosition.
// The variance says what the block holds: FX_DIFF per-pixel diffuse light,
// FX_SPEC their highlights, FX_RIM their rim light, FX_SH SH terms beyond
// the constant one, FX_LMSPEC a light-map specular light (Mesh.frag); an
// absent part is left out of the program.
#define LIGHTS(r) pc[FX_REG_BufferLights + (r)]

// The SH terms evaluated along the normal: each term already carries its
// band's weight, so the basis alone remains.
vec3 MeshSHLighting(vec3 n) {
  vec3 light = LIGHTS(5).rgb;
#ifdef FX_SH
  light += LIGHTS(6).rgb * n.y + LIGHTS(7).rgb * n.z + LIGHTS(8).rgb * n.x;
  light += LIGHTS(9).rgb * (n.x * n.y) + LIGHTS(10).rgb * (n.y * n.z) + LIGHTS(11).rgb * (3.0 * n.z * n.z - 1.0);
  light += LIGHTS(12).rgb * (n.x * n.z) + LIGHTS(13).rgb * (n.x * n.x - n.y * n.y);
#endif
  return max(light, vec3(0.0));
}

vec3 MeshLighting(vec3 normal, vec3 world) {
  vec3 light = MeshSHLighting(normal);
#if defined(FX_DIFF) || defined(FX_SPEC) || defined(FX_RIM)
  // The four lights at once: their offsets, distances and falloff.
  vec4 dx = LIGHTS(2) - world.x;
  vec4 dy = LIGHTS(3) - world.y;
  vec4 dz = LIGHTS(4) - world.z;
  vec4 distance2 = max(dx * dx + dy * dy + dz * dz, vec4(1e-8));
  vec4 inverse = inversesqrt(distance2);
  vec4 falloff = clamp(LIGHTS(0) + distance2 * inverse * LIGHTS(1), 0.0, 1.0);
  vec4 facing = (dx * normal.x + dy * normal.y + dz * normal.z) * inverse;
  vec4 diffuse = max(facing * LIGHTS(14) + LIGHTS(15), 0.0) * falloff;
#ifdef FX_DIFF
  light += vec3(dot(diffuse, LIGHTS(23)), dot(diffuse, LIGHTS(24)), dot(diffuse, LIGHTS(25)));
#endif
#if defined(FX_SPEC) || defined(FX_RIM)
  vec3 eye = normalize(pc[FX_REG_BufferCamera + 6].xyz - world);
#endif
#ifdef FX_SPEC
  // Blinn highlights: the half vector of each light with the eye.
  vec4 hx = dx * inverse + eye.x, hy = dy * inverse + eye.y, hz = dz * inverse + eye.z;
  vec4 half2 = max(hx * hx + hy * hy + hz * hz, vec4(1e-8));
  vec4 nh = max((hx * normal.x + hy * normal.y + hz * normal.z) * inversesqrt(half2), 0.0);
  vec4 shine = pow(nh, vec4(32.0)) * falloff * step(0.0, facing);
  light += vec3(dot(shine, LIGHTS(26)), dot(shine, LIGHTS(27)), dot(shine, LIGHTS(28)));
#endif
#ifdef FX_RIM
  // Rim light grazes the silhouette on the side each light comes from.
  float edge = pow(1.0 - clamp(dot(normal, eye), 0.0, 1.0), 3.0);
  vec4 rimWrap = max(LIGHTS(32), vec4(1e-6));
  vec4 rim = clamp((facing + rimWrap - 1.0) / rimWrap, 0.0, 1.0) * falloff * edge;
  light += vec3(dot(rim, LIGHTS(29)), dot(rim, LIGHTS(30)), dot(rim, LIGHTS(31)));
#endif
#endif
  return light;
}
