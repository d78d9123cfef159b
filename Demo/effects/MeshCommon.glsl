// Helpers of the mesh effects' pixel programs: the material's registers,
// the diffuse colour with the vertex colour and alpha applied, fog, and the
// colour written.
//
// BufferMaterial (FX_REG_BufferMaterial), by register:
//   0 sVertexColorScale, sVertexColorGamma, sVertexAlpha, sMaterialBumpDepth
//   1 sMaterialDiffuseColor          2 sMaterialAmbientColor (ambient + constant emission)
//   3 sLightMapColor, sLightMapGamma 4 sMaterialSpecularColor, sMaterialSpecularIntensity
//   7 sGlowIntensity, -, sMaterialEmissiveIntensity, sAlphaRef
// BufferScene (FX_REG_BufferScene): 0 sColorPlaneColor (colour, opacity), 1 sFogColor (alpha 0 when
// fog is off), 3 sFogParams (start, 1 / (end - start)).
in vec2 vTexCoord;
in vec4 vColor;
in vec3 vNormal;
in vec3 vWorld;
in float vDepth;

#ifdef FX_REG_BufferMaterial
#define MATERIAL(r) pc[FX_REG_BufferMaterial + (r)]

// The diffuse texel times the vertex colour (raised to the material's
// gamma; a negative scale subtracts its complement instead) and the
// material's diffuse colour; alpha times the vertex alpha.
vec4 MeshAlbedo(vec4 texel) {
  vec3 tint = pow(max(vColor.rgb, vec3(0.0)), vec3(MATERIAL(0).y));
  vec3 rgb = MATERIAL(0).x < 0.0 ? max(texel.rgb - (1.0 - tint), 0.0) : texel.rgb * tint;
  return vec4(rgb, texel.a * vColor.a * MATERIAL(0).z) * MATERIAL(1);
}
#endif

#if defined(FX_FOG) && defined(FX_REG_BufferScene)
vec3 ApplyFog(vec3 colour) {
  vec4 fog = pc[FX_REG_BufferScene + 1];
  vec2 params = pc[FX_REG_BufferScene + 3].xy;
  float amount = clamp((vDepth - params.x) * params.y, 0.0, 1.0) * fog.a;
  return mix(colour, fog.rgb, amount);
}
#else
vec3 ApplyFog(vec3 colour) { return colour; }
#endif

// The colour written: the main passes draw into the scene's colour target
// unpacked (the post chain packs it when it needs to).
vec4 SceneColorOutput(vec3 c, float alpha) {
#ifdef FX_A
  return vec4(c, alpha);
#else
  return vec4(c, 1.0);
#endif
}
