// The shadow-map casters' vertex program: the object's vertex through its
// world matrix (BufferObject's first three registers, the columns as rows)
// and the light camera's view-projection (BufferCamera's first four).
// SHADOWMAP_ALPHATEST passes the texture coordinate on.
layout(location = 0) in vec4 iPosition;
#ifdef SHADOWMAP_ALPHATEST
layout(location = 1) in vec2 iTexCoord;
out vec2 vTexCoord;
#endif

void main() {
  vec4 position = vec4(iPosition.xyz, 1.0);
  vec4 world = vec4(dot(position, vc[FX_REG_BufferObject]), dot(position, vc[FX_REG_BufferObject + 1]),
                    dot(position, vc[FX_REG_BufferObject + 2]), 1.0);
  gl_Position = world.x * vc[FX_REG_BufferCamera] + world.y * vc[FX_REG_BufferCamera + 1] +
                world.z * vc[FX_REG_BufferCamera + 2] + vc[FX_REG_BufferCamera + 3];
#ifdef SHADOWMAP_ALPHATEST
  vTexCoord = iTexCoord;
#endif
}
