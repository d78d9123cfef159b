// The particle vertex program. Each particle arrives as four vertices that
// differ only in their corner (-1 or 1 in x and y), or as one instance whose
// corners come from the shared corner stream: the corner, turned and
// sized by the particle's 2x2 orientation, is spread along the camera's
// right and up vectors (FACE: along the particle's direction of travel,
// lengthened by its speed). The frame of the sprite sheet comes from frame A.
//
// Registers: BufferCamera's first four (sViewProjectionMatrix rows) and its
// rows 14 to 17 (sViewMatrix); BufferObject's first three (world matrix
// columns as rows); BufferParticle's first (the sheet's columns and rows);
// BufferLights: the constant light term (register 5) and, with FX_DIFF, the
// four lights' distances (0, 1), positions (2-4) and colours (23-25), one
// light per component. A particle has no surface: each light reaches it
// whole, dimmed only by its distance.
layout(location = 0) in vec4 iPosition;   // xyz, colour correction
layout(location = 1) in vec2 iCorner;
#ifdef FX_FACE
layout(location = 2) in vec4 iDirection;  // velocity, scale by speed
#endif
layout(location = 5) in vec4 iColor;      // intensity and alpha, halved
layout(location = 6) in vec4 iLife;       // life fraction, property row, frame A, frame B
layout(location = 7) in vec4 iOrientation;
out vec2 vTexCoord;
out vec4 vColor;

void main() {
  vec4 position = vec4(iPosition.xyz, 1.0);
  vec3 world = vec3(dot(position, vc[FX_REG_BufferObject]), dot(position, vc[FX_REG_BufferObject + 1]),
                    dot(position, vc[FX_REG_BufferObject + 2]));
  vec3 right = vec3(vc[FX_REG_BufferCamera + 14].x, vc[FX_REG_BufferCamera + 15].x, vc[FX_REG_BufferCamera + 16].x);
  vec3 up = vec3(vc[FX_REG_BufferCamera + 14].y, vc[FX_REG_BufferCamera + 15].y, vc[FX_REG_BufferCamera + 16].y);
  vec2 corner = vec2(iCorner.x * iOrientation.x + iCorner.y * iOrientation.y,
                     iCorner.x * iOrientation.z + iCorner.y * iOrientation.w);
#ifdef FX_FACE
  float speed = length(iDirection.xyz);
  if (speed > 0.0001) {
    vec3 forward = vec3(vc[FX_REG_BufferCamera + 14].z, vc[FX_REG_BufferCamera + 15].z, vc[FX_REG_BufferCamera + 16].z);
    up = iDirection.xyz / speed;
    right = normalize(cross(up, forward) + vec3(0.00001, 0.0, 0.0));
    corner.y *= 1.0 + speed * iDirection.w;
  }
#endif
  world += right * corner.x + up * corner.y;
  gl_Position = world.x * vc[FX_REG_BufferCamera] + world.y * vc[FX_REG_BufferCamera + 1] +
                world.z * vc[FX_REG_BufferCamera + 2] + vc[FX_REG_BufferCamera + 3];
  vec2 sheet = max(vc[FX_REG_BufferParticle].xy, vec2(1.0));
  float frame = floor(iLife.z);
  vec2 cell = vec2(mod(frame, sheet.x), floor(frame / sheet.x));
  vTexCoord = (cell + vec2(iCorner.x * 0.5 + 0.5, 0.5 - iCorner.y * 0.5)) / sheet;
  vColor = iColor * 2.0;
#define LIGHTS(r) vc[FX_REG_BufferLights + (r)]
  vec3 light = max(LIGHTS(5).rgb, vec3(0.0));
#ifdef FX_DIFF
  vec4 dx = LIGHTS(2) - world.x;
  vec4 dy = LIGHTS(3) - world.y;
  vec4 dz = LIGHTS(4) - world.z;
  vec4 distance2 = max(dx * dx + dy * dy + dz * dz, vec4(1e-8));
  vec4 falloff = clamp(LIGHTS(0) + distance2 * inversesqrt(distance2) * LIGHTS(1), 0.0, 1.0);
  light += vec3(dot(falloff, LIGHTS(23)), dot(falloff, LIGHTS(24)), dot(falloff, LIGHTS(25)));
#endif
  vColor.rgb *= light;
}
