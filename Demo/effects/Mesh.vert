// The vertex program of every effect that draws a mesh's triangle sets (the
// lit "Mesh" effect and its depth, g-buffer, shadow-map, glow, velocity,
// outline and light-map passes): skinning (FX_SKN, FX_1SKN), the world and
// view-projection transforms, the diffuse texture coordinates and, with
// FX_LGT, the light-map coordinates. MESH_OUTLINE (set by MeshOutline.glsl)
// pushes the surface out by BufferOutline's size; MESH_VELOCITY (set by
// MeshVelocity.glsl) also passes last frame's position on.
//
// Registers (FX_REG_*, from the description): BufferCamera's first four
// (sViewProjectionMatrix, row vectors), BufferObject's first three
// (sWorldMatrix: the world matrix's first three columns as rows),
// BufferTexture's first four (sTextureMatrix0 and 1, the diffuse
// coordinates' transform: the 2x2 part, then the translation in the first
// half of the second; sLightmapMatrix: offset xy, scale zw) and, skinned,
// BufferSkinning (three rows per palette bone, the same form as the world
// matrix, applied before it).
layout(location = 0) in vec4 iPosition;
layout(location = 1) in vec2 iTexCoord;
layout(location = 2) in vec3 iNormal;
#ifdef FX_SKN
layout(location = 3) in vec3 iBlendWeight;
layout(location = 4) in vec4 iBlendIndices;  // unnormalised bytes: palette entries
#endif
layout(location = 5) in vec4 iColor;
#ifdef FX_LGT
layout(location = 9) in vec2 iTexCoord2;
out vec2 vLightMapCoord;
#endif
out vec2 vTexCoord;
out vec4 vColor;
out vec3 vNormal;
out vec3 vWorld;
out float vDepth;
#ifdef MESH_VELOCITY
out vec4 vClip;
out vec4 vPrevClip;
#endif
// Every pass of a set computes the same depth, so a later pass can test
// for equality against an earlier one's.
invariant gl_Position;

void main() {
  vec4 position = vec4(iPosition.xyz, 1.0);
  vec3 normal = iNormal;
#ifdef FX_SKN
#ifdef FX_1SKN
  vec4 weights = vec4(1.0, 0.0, 0.0, 0.0);
#else
  vec4 weights = vec4(iBlendWeight, max(1.0 - dot(iBlendWeight, vec3(1.0)), 0.0));
#endif
  vec4 rows[3] = vec4[3](vec4(0.0), vec4(0.0), vec4(0.0));
  for (int i = 0; i < 4; ++i) {
    if (weights[i] == 0.0) continue;
    int bone = FX_REG_BufferSkinning + 3 * clamp(int(iBlendIndices[i] + 0.5), 0, 63);
    for (int r = 0; r < 3; ++r) rows[r] += weights[i] * vc[bone + r];
  }
  position = vec4(dot(position, rows[0]), dot(position, rows[1]), dot(position, rows[2]), 1.0);
  normal = vec3(dot(normal, rows[0].xyz), dot(normal, rows[1].xyz), dot(normal, rows[2].xyz));
#endif
  vec3 world = vec3(dot(position, vc[FX_REG_BufferObject]), dot(position, vc[FX_REG_BufferObject + 1]),
                    dot(position, vc[FX_REG_BufferObject + 2]));
  gl_Position = world.x * vc[FX_REG_BufferCamera] + world.y * vc[FX_REG_BufferCamera + 1] +
                world.z * vc[FX_REG_BufferCamera + 2] + vc[FX_REG_BufferCamera + 3];
#ifdef MESH_OUTLINE
  // Pushed out along the normal, by the outline's size in world units.
  vec3 worldNormal = normalize(vec3(dot(normal, vc[FX_REG_BufferObject].xyz), dot(normal, vc[FX_REG_BufferObject + 1].xyz),
                                    dot(normal, vc[FX_REG_BufferObject + 2].xyz)) + vec3(1e-6));
  world += worldNormal * vc[FX_REG_BufferOutline + 2].z * 0.02;
  gl_Position = world.x * vc[FX_REG_BufferCamera] + world.y * vc[FX_REG_BufferCamera + 1] +
                world.z * vc[FX_REG_BufferCamera + 2] + vc[FX_REG_BufferCamera + 3];
#endif
#ifdef MESH_VELOCITY
  // Where the point was a frame ago: the previous world matrix (three rows
  // after the current ones) and view-projection (BufferCamera register 22).
  vec3 prev = vec3(dot(position, vc[FX_REG_BufferObject + 3]), dot(position, vc[FX_REG_BufferObject + 4]),
                   dot(position, vc[FX_REG_BufferObject + 5]));
  vClip = gl_Position;
  vPrevClip = prev.x * vc[FX_REG_BufferCamera + 22] + prev.y * vc[FX_REG_BufferCamera + 23] +
              prev.z * vc[FX_REG_BufferCamera + 24] + vc[FX_REG_BufferCamera + 25];
#endif
  vWorld = world;
  vDepth = gl_Position.w;  // the distance along the view direction
  vNormal = vec3(dot(normal, vc[FX_REG_BufferObject].xyz), dot(normal, vc[FX_REG_BufferObject + 1].xyz),
                 dot(normal, vc[FX_REG_BufferObject + 2].xyz));
  vColor = iColor;
  vec4 uv = vec4(iTexCoord, 0.0, 1.0);
  // sTextureMatrix0 holds the 2x2 part (m00, m01, m10, m11), the first
  // half of sTextureMatrix1 the translation: u' = u m00 + v m10 + tx.
  vec4 uvMatrix = vc[FX_REG_BufferTexture];
  vec4 uvShift = vc[FX_REG_BufferTexture + 1];
  vTexCoord = vec2(dot(uv, vec4(uvMatrix.x, uvMatrix.z, 0.0, uvShift.x)),
                   dot(uv, vec4(uvMatrix.y, uvMatrix.w, 0.0, uvShift.y)));
#ifdef FX_LGT
  vLightMapCoord = iTexCoord2 * vc[FX_REG_BufferTexture + 3].zw + vc[FX_REG_BufferTexture + 3].xy;
#endif
}
