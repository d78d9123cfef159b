// The particle vertex program. Each particle arrives as four vertices that
// differ only in their corner (-1 or 1 in x and y), or as one instance whose
// corners come from the shared corner stream: the corner, turned and
// sized by the particle's 2x2 orientation, is spread along the camera's
// right and up vectors (FACE: along the particle's direction of travel,
// lengthened by its speed). The frame of the sprite sheet comes from frame A.
//
// VTEX: the property curves come from the property textures (vertex
// samplers 0 to 2: position offsets, orientations, colours) instead of the
// processor: the texel row is the particle's property row, and the life
// fraction blends two neighbouring columns as the processor blends two
// neighbouring samples. A texel holds the value less its neutral one, so a
// map that is not bound (read as black) changes nothing (the layout is
// particlebuild's, Engine/Tools/particlebuild/ParticleTextures.h).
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

#ifdef FX_VTEX
uniform sampler2D vs0;
uniform sampler2D vs1;
uniform sampler2D vs2;

// The curve of the particle's row at its life fraction, plus the neutral value.
vec4 Property(sampler2D map, vec4 neutral) {
  ivec2 size = textureSize(map, 0);
  float x = clamp(iLife.x, 0.0, 1.0) * float(size.x);
  int i = min(int(x), size.x - 1);
  int j = min(i + 1, size.x - 1);
  int row = clamp(int(iLife.y * float(size.y)), 0, size.y - 1);
  return neutral + mix(texelFetch(map, ivec2(i, row), 0), texelFetch(map, ivec2(j, row), 0), x - float(i));
}
#endif

void main() {
#ifdef FX_VTEX
  vec3 offset = Property(vs0, vec4(0.0)).xyz;
  vec4 matrix = Property(vs1, vec4(1.0, 0.0, 0.0, 1.0));
  vec4 tint = Property(vs2, vec4(1.0));
  vec4 orientation = vec4(iOrientation.x * matrix.x + iOrientation.y * matrix.z,
                          iOrientation.x * matrix.y + iOrientation.y * matrix.w,
                          iOrientation.z * matrix.x + iOrientation.w * matrix.z,
                          iOrientation.z * matrix.y + iOrientation.w * matrix.w);
  // The bytes carry the halved intensity and alpha: the processor clamps
  // their products with the curve to a byte's range, so do the same.
  vec4 colour = clamp(iColor * tint, 0.0, 1.0);
#else
  vec3 offset = vec3(0.0);
  vec4 orientation = iOrientation;
  vec4 colour = iColor;
#endif
  vec4 position = vec4(iPosition.xyz + offset, 1.0);
  vec3 world = vec3(dot(position, vc[FX_REG_BufferObject]), dot(position, vc[FX_REG_BufferObject + 1]),
                    dot(position, vc[FX_REG_BufferObject + 2]));
  vec3 right = vec3(vc[FX_REG_BufferCamera + 14].x, vc[FX_REG_BufferCamera + 15].x, vc[FX_REG_BufferCamera + 16].x);
  vec3 up = vec3(vc[FX_REG_BufferCamera + 14].y, vc[FX_REG_BufferCamera + 15].y, vc[FX_REG_BufferCamera + 16].y);
  vec2 corner = vec2(iCorner.x * orientation.x + iCorner.y * orientation.y,
                     iCorner.x * orientation.z + iCorner.y * orientation.w);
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
  vColor = colour * 2.0;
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
