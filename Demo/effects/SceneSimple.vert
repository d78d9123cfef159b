// The simple scene effects' vertex program: a shape in one colour
// (SceneSimple), or a texture tinted by that colour (SceneSimple_Texture,
// DIFFUSE_TEXTURE); FX_VCOL multiplies in the vertex colours, FX_CLP passes
// the distance to the clip plane on to the pixel program.
//
// Registers (FX_REG_*, from the description): BufferCamera's first four
// (sViewProjectionMatrix, row vectors, one row per register), BufferObject's
// first three (sWorldMatrix: the world matrix's first three columns as rows),
// BufferSimple's first two (sSimpleColor, sClipPlane) and, textured,
// BufferTexture's first two (sTextureMatrix0 and 1: the rows of the
// texture-coordinate transform).
layout(location = 0) in vec4 iPosition;
#ifdef DIFFUSE_TEXTURE
layout(location = 1) in vec2 iTexCoord;
out vec2 vTexCoord;
#endif
#ifdef FX_VCOL
layout(location = 5) in vec4 iColor;
#endif
out vec4 vColor;
#ifdef FX_CLP
out float vClipDistance;
#endif

void main() {
  vec4 position = vec4(iPosition.xyz, 1.0);
  vec4 world = vec4(dot(position, vc[FX_REG_BufferObject]), dot(position, vc[FX_REG_BufferObject + 1]),
                    dot(position, vc[FX_REG_BufferObject + 2]), 1.0);
  gl_Position = world.x * vc[FX_REG_BufferCamera] + world.y * vc[FX_REG_BufferCamera + 1] +
                world.z * vc[FX_REG_BufferCamera + 2] + vc[FX_REG_BufferCamera + 3];
  vColor = vc[FX_REG_BufferSimple];
#ifdef FX_VCOL
  vColor *= iColor;
#endif
#ifdef FX_CLP
  vClipDistance = dot(world, vc[FX_REG_BufferSimple + 1]);
#endif
#ifdef DIFFUSE_TEXTURE
  vec4 uv = vec4(iTexCoord, 0.0, 1.0);
  vTexCoord = vec2(dot(uv, vc[FX_REG_BufferTexture]), dot(uv, vc[FX_REG_BufferTexture + 1]));
#endif
}
