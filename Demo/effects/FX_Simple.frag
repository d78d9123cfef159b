// The post effects the demo does not use, each in a plain form with the
// inputs and outputs of its row (chosen by the type's define):
//   DOF_PREPARE      the scene colour (s0) decoded, for the blurs
//   RADIAL_BLUR      the scene colour (s0) blurred toward the centre
//   MOTION_BLUR      the scene colour (s0) blurred along the velocity (s1)
//   SMAA_EDGE_DETECT luma edges of the image (s0) in red and green
//   SMAA_BLEND_WEIGHT the edges (s0) as blend weights
//   SMAA_NEIGHBORHOOD_BLENDING the image (s0) mixed with its neighbours by the weights (s1)
//   OCCLUSION_FILTER a 3x3 box blur of the occlusion (s0)
//   OUTLINE_SRC      depth edges of the depth buffer (s6)
//   OUTLINE_SRC_QUARTER the outline source (s0) at quarter size
//   CREATE_OUTLINE   edges of the quarter-size source (s1)
//   BLUR_UP          the sharper level (s0) plus the blurred one (s1)
//   BRUSH_OUTLINE    screen offsets from the outline's gradient (s0)
//   BRUSH_SIMPLE     the scene colour (s1) darkened by the outline (s0)
//   BRUSH_OFFSET     the scene colour (s0) read at the brush offsets (s1)
//   BRUSH_BLUR_PREPARE the scene colour (s0) as it is where the outline (s1) is, in
//                    front of the far plane (linear depth s2); the stencil marks those pixels
//   BRUSH_BLUR       the scene colour (s0) blurred by the outline (s1), less with distance (s2)
//   DOWNSAMPLE_DEPTH the farthest of four depth samples (s0)
//   LINEAR_DEPTH     the same of the linear depth (s7)
//   COMPOSITE_QUARTER the quarter-size image (s1) over the scene colour (s0) by its alpha
uniform sampler2D s0;
#if defined(MOTION_BLUR) || defined(SMAA_NEIGHBORHOOD_BLENDING) || defined(CREATE_OUTLINE) || \
    defined(BLUR_UP) || defined(BRUSH_SIMPLE) || defined(BRUSH_OFFSET) || \
    defined(COMPOSITE_QUARTER)
uniform sampler2D s1;
#endif
#if defined(BRUSH_BLUR_PREPARE) || defined(BRUSH_BLUR)
uniform sampler2D s1;
uniform sampler2D s2;
#endif
#ifdef OUTLINE_SRC
uniform sampler2D s6;
#endif
#ifdef LINEAR_DEPTH
uniform sampler2D s7;
#endif

void main() {
  vec2 uv = vTexCoord;
#if defined(DOF_PREPARE)
  oC0 = vec4(DecodeSceneColor(texture(s0, uv)), 1.0);
#elif defined(RADIAL_BLUR)
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 8; ++i) sum += DecodeSceneColor(texture(s0, mix(uv, vec2(0.5), float(i) * 0.02)));
  oC0 = vec4(sum / 8.0, 1.0);
#elif defined(MOTION_BLUR)
  vec2 velocity = texture(s1, uv).rg * 2.0 - 1.0;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 8; ++i) sum += DecodeSceneColor(texture(s0, uv - velocity * 0.02 * float(i)));
  oC0 = EncodeSceneColor(sum / 8.0);
#elif defined(SMAA_EDGE_DETECT)
  vec2 t = TexelSize(s0);
  float l = Luma(texture(s0, uv).rgb);
  vec2 edges = step(vec2(0.1), abs(vec2(l) - vec2(Luma(texture(s0, uv - vec2(t.x, 0.0)).rgb),
                                                  Luma(texture(s0, uv - vec2(0.0, t.y)).rgb))));
  if (dot(edges, vec2(1.0)) == 0.0) discard;
  oC0 = vec4(edges, 0.0, 1.0);
#elif defined(SMAA_BLEND_WEIGHT)
  oC0 = vec4(texture(s0, uv).rg * 0.5, 0.0, 1.0);
#elif defined(SMAA_NEIGHBORHOOD_BLENDING)
  vec2 t = TexelSize(s0);
  vec2 w = texture(s1, uv).rg;
  vec3 c = texture(s0, uv).rgb;
  c = mix(c, texture(s0, uv - vec2(t.x, 0.0)).rgb, w.r * 0.5);
  c = mix(c, texture(s0, uv - vec2(0.0, t.y)).rgb, w.g * 0.5);
  oC0 = vec4(c, 1.0);
#elif defined(OCCLUSION_FILTER)
  vec2 t = TexelSize(s0);
  vec4 sum = vec4(0.0);
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) sum += texture(s0, uv + vec2(x, y) * t);
  oC0 = sum / 9.0;
#elif defined(OUTLINE_SRC)
  vec2 t = TexelSize(s6);
  float d = texture(s6, uv).r;
  float e = abs(texture(s6, uv + vec2(t.x, 0.0)).r - d) + abs(texture(s6, uv + vec2(0.0, t.y)).r - d);
  oC0 = vec4(clamp(e * 100.0, 0.0, 1.0));
#elif defined(OUTLINE_SRC_QUARTER)
  oC0 = texture(s0, uv);
#elif defined(CREATE_OUTLINE)
  vec2 t = TexelSize(s1);
  float c = texture(s1, uv).r;
  float e = abs(texture(s1, uv + vec2(t.x, 0.0)).r - c) + abs(texture(s1, uv + vec2(0.0, t.y)).r - c);
  oC0 = vec4(clamp(e * 4.0, 0.0, 1.0));
#elif defined(BLUR_UP)
  oC0 = max(texture(s0, uv), texture(s1, uv));
#elif defined(BRUSH_OUTLINE)
  vec2 t = TexelSize(s0);
  vec2 g = vec2(texture(s0, uv + vec2(t.x, 0.0)).a - texture(s0, uv - vec2(t.x, 0.0)).a,
                texture(s0, uv + vec2(0.0, t.y)).a - texture(s0, uv - vec2(0.0, t.y)).a);
  oC0 = vec4(g * t * 4.0, 0.0, 1.0);
#elif defined(BRUSH_SIMPLE)
  oC0 = EncodeSceneColor(DecodeSceneColor(texture(s1, uv)) * (1.0 - texture(s0, uv).a));
#elif defined(BRUSH_OFFSET)
  oC0 = texture(s0, uv + texture(s1, uv).rg);
#elif defined(BRUSH_BLUR_PREPARE)
  if (texture(s1, uv).a <= 0.0 || texture(s2, uv).r <= 0.0) discard;
  oC0 = texture(s0, uv);
#elif defined(BRUSH_BLUR)
  vec2 t = TexelSize(s0) * 2.0 * texture(s1, uv).a / max(1.0, texture(s2, uv).r * 0.1);
  oC0 = (texture(s0, uv + t) + texture(s0, uv - t) + texture(s0, uv + vec2(t.x, -t.y)) +
         texture(s0, uv + vec2(-t.x, t.y))) * 0.25;
#elif defined(DOWNSAMPLE_DEPTH) || defined(LINEAR_DEPTH)
#ifdef LINEAR_DEPTH
#define DEPTH_MAP s7
#else
#define DEPTH_MAP s0
#endif
  vec2 t = TexelSize(DEPTH_MAP) * 0.5;
  float d = max(max(texture(DEPTH_MAP, uv + vec2(-t.x, -t.y)).r, texture(DEPTH_MAP, uv + vec2(t.x, -t.y)).r),
                max(texture(DEPTH_MAP, uv + vec2(-t.x, t.y)).r, texture(DEPTH_MAP, uv + vec2(t.x, t.y)).r));
  oC0 = vec4(d);
#elif defined(COMPOSITE_QUARTER)
  vec4 quarter = texture(s1, uv);
  oC0 = EncodeSceneColor(mix(DecodeSceneColor(texture(s0, uv)), quarter.rgb, quarter.a));
#else
  oC0 = texture(s0, uv);
#endif
}
