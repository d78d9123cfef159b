// The colour grade that turns the scene colour (s0) into the final image:
// radial blur (FX_RAD, s1 with the blurred copy), depth-of-field blur
// (FX_DOF1..3: s2, s3 or s4 the blurred copy, s5 linear depth), tone mapping
// (FX_TONE: a linear black-to-white ramp; with FX_TINT a curve from 0 at the
// black point to 1 at the white point; FX_FILM the two-segment toe and
// shoulder curve),
// levels (FX_LVL) and the vignette (FX_VIGN).
//
// BufferPost, from register FX_REG_BufferPost: 4 sTonemapParams, 5 toe, 6
// shoulder, 9 (x) cutoff, 10 (x, y, z) level scalar, adder, intensity,
// 11 (x, y) depth-of-field near and far, 12 (x, y) their ramps, 13 tint,
// 14 (x, y, z) vignette start, range, falloff, 15 radial tint, 16 radial
// inner radius, inverse range, intensity.
uniform sampler2D s0;
#ifdef FX_RAD
uniform sampler2D s1;
#endif
#if defined(FX_DOF1)
uniform sampler2D s2;
#define DOF_MAP s2
#elif defined(FX_DOF2)
uniform sampler2D s3;
#define DOF_MAP s3
#elif defined(FX_DOF3)
uniform sampler2D s4;
#define DOF_MAP s4
#endif
#ifdef DOF_MAP
uniform sampler2D s5;
#endif

#define POST(i) pc[FX_REG_BufferPost + (i)]

void main() {
  vec3 c = DecodeSceneColor(texture(s0, vTexCoord));
#ifdef DOF_MAP
  // Blur by distance from the focus range [near, far], ramped.
  float depth = texture(s5, vTexCoord).r;
  float nearBlur = clamp((POST(11).x - depth) / max(POST(12).x, 1e-6), 0.0, 1.0);
  float farBlur = clamp((depth - POST(11).y) / max(POST(12).y, 1e-6), 0.0, 1.0);
  c = mix(c, texture(DOF_MAP, vTexCoord).rgb, max(nearBlur, farBlur));
#endif
#ifdef FX_RAD
  vec2 d = vTexCoord - 0.5;
  float r = clamp((length(d) * 2.0 - POST(16).x) * POST(16).y, 0.0, 1.0) * POST(16).z;
  vec3 blurred = texture(s1, vTexCoord).rgb * mix(vec3(1.0), POST(15).rgb, POST(15).a);
  c = mix(c, blurred, clamp(r, 0.0, 1.0));
#endif
#if defined(FX_FILM)
  // Two rational segments (A x + B) / (C x + D) that meet at the knee:
  // register 5 the lower one, register 6 what the upper one adds to it. Each
  // channel takes the segment its own value falls in, so the curve stays
  // continuous in every channel.
  vec4 lower = POST(5), upper = POST(5) + POST(6);
  bvec3 high = greaterThanEqual(c, vec3(POST(9).x));
  vec3 a = mix(vec3(lower.x), vec3(upper.x), high), b = mix(vec3(lower.y), vec3(upper.y), high);
  vec3 cc = mix(vec3(lower.z), vec3(upper.z), high), d = mix(vec3(lower.w), vec3(upper.w), high);
  vec3 den = cc * c + d;
  den = mix(den, vec3(1e-6), lessThan(abs(den), vec3(1e-6)));
  c = clamp((a * c + b) / den, 0.0, 1.0);
#elif defined(FX_TINT)
  // (o, q, 0, 1/I): (o x + q) / (x + 1/I) takes the black point to 0 and the
  // white point to 1.
  c = (POST(4).x * c + POST(4).y) / (c + vec3(max(POST(4).w, 1e-6)));
#elif defined(FX_TONE)
  // (l, l, l, s): black to 0, white to 1.
  c = c * POST(4).w + POST(4).xyz;
#endif
#ifdef FX_LVL
  c = pow(clamp(c * POST(10).x + POST(10).y, 0.0, 1.0), vec3(POST(10).z));
#endif
#ifdef FX_VIGN
  // 0 inside the start radius, 1 where the range ends (the corners). The
  // falloff bends the ramp: below 1 it darkens sooner, above 1 later. Either
  // bend keeps the ramp's slope finite at both ends, and the smoothstep
  // after it takes both slopes to 0, so no edge shows where the ramp starts
  // or ends (a plain power below 1 starts with an infinite slope: a ring).
  float v = length(vTexCoord - 0.5) * 1.41421356;
  float t = clamp((v - POST(14).x) / max(POST(14).y, 1e-6), 0.0, 1.0);
  float f = max(POST(14).z, 1e-3);
  t = f >= 1.0 ? pow(t, f) : 1.0 - pow(1.0 - t, 1.0 / f);
  t = t * t * (3.0 - 2.0 * t);
  c = mix(c, POST(13).rgb, t * POST(13).a);
#endif
  oC0 = vec4(clamp(c, 0.0, 1.0), 1.0);
}
