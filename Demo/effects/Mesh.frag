// The lit mesh effect's pixel program: the diffuse texture (sampler 0)
// with the vertex colour and the material's diffuse colour, lit by
// MeshLighting (MeshLighting.glsl) plus the light map (FX_LGT, sampler 1,
// with FX_LMSPEC a highlight of the light-map specular light in its colour)
// and the material's ambient colour; FX_BMP bends the normal by the normal
// map (sampler 2) in a frame built from the screen-space derivatives, FX_EMIS
// adds the emissive texture (sampler 3) times its intensity. Shadowed draws
// (FX_SHDW) take the light towards the scene's shadow colour by the shadows
// applied to their pixel (the occlusion target, sampler 4). FX_CUBE adds
// the scene's reflection environment (the cube map of sampler 5) along the
// reflected view, in the lights block's reflection colour and by the
// material's specular intensity; FX_CC tints the colour by the scene's
// colour plane (its colour, by its opacity). Fog (FX_FOG) comes last;
// blended and alpha-tested variants (FX_A) test alpha against sAlphaRef
// themselves and keep it for the blend.
uniform sampler2D s0;
#ifdef FX_LGT
in vec2 vLightMapCoord;
uniform sampler2D s1;
#endif
#ifdef FX_BMP
uniform sampler2D s2;
#endif
#ifdef FX_EMIS
uniform sampler2D s3;
#endif
#ifdef FX_SHDW
uniform sampler2D s4;
#endif
#ifdef FX_CUBE
uniform samplerCube s5;
#endif

void main() {
  vec4 albedo = MeshAlbedo(texture(s0, vTexCoord));
#ifdef FX_A
  if (albedo.a < MATERIAL(7).w) discard;
#endif
  vec3 normal = normalize(vNormal);
#ifdef FX_BMP
  vec3 dp1 = dFdx(vWorld), dp2 = dFdy(vWorld);
  vec2 duv1 = dFdx(vTexCoord), duv2 = dFdy(vTexCoord);
  vec3 t = dp2 * duv1.x - dp1 * duv2.x;
  vec3 b = dp2 * duv1.y - dp1 * duv2.y;
  float scale = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-12));
  vec3 bump = texture(s2, vTexCoord).xyz * 2.0 - 1.0;
  bump.xy *= MATERIAL(0).w;
  normal = normalize(mat3(t * scale, b * scale, normal) * bump);
#endif
  vec3 light = MeshLighting(normal, vWorld) + MATERIAL(2).rgb;
#ifdef FX_LGT
  vec3 baked = pow(max(texture(s1, vLightMapCoord).rgb, vec3(0.0)), vec3(MATERIAL(3).w)) * MATERIAL(3).rgb;
  light += baked;
#ifdef FX_LMSPEC
  // The light map has no highlights of its own: the nearest light-map
  // specular light (lights register 36: its position, then its strength)
  // adds a Blinn highlight in the light map's colour.
  vec3 toLight = LIGHTS(36).xyz - vWorld;
  toLight *= inversesqrt(max(dot(toLight, toLight), 1e-8));
  vec3 toEye = pc[FX_REG_BufferCamera + 6].xyz - vWorld;
  toEye *= inversesqrt(max(dot(toEye, toEye), 1e-8));
  vec3 halfway = toLight + toEye;
  halfway *= inversesqrt(max(dot(halfway, halfway), 1e-8));
  float shine = pow(max(dot(normal, halfway), 0.0), 32.0) * step(0.0, dot(normal, toLight));
  light += baked * shine * LIGHTS(36).w;
#endif
#endif
#ifdef FX_SHDW
  // The occlusion target matches the scene's target pixel for pixel.
  float shadow = clamp(texture(s4, gl_FragCoord.xy / vec2(textureSize(s4, 0))).r, 0.0, 1.0);
  light *= mix(vec3(1.0), pc[FX_REG_BufferScene + 2].rgb, shadow);
#endif
  vec3 colour = albedo.rgb * light;
#ifdef FX_EMIS
  colour += texture(s3, vTexCoord).rgb * MATERIAL(7).z;
#endif
#ifdef FX_CUBE
  vec3 fromEye = vWorld - pc[FX_REG_BufferCamera + 6].xyz;
  vec3 mirrored = reflect(fromEye * inversesqrt(max(dot(fromEye, fromEye), 1e-8)), normal);
  colour += texture(s5, mirrored).rgb * LIGHTS(35).rgb * MATERIAL(4).w;
#endif
#ifdef FX_CC
  vec4 plane = pc[FX_REG_BufferScene];
  colour = mix(colour, colour * plane.rgb, plane.a);
#endif
  oC0 = SceneColorOutput(ApplyFog(colour), albedo.a);
}
