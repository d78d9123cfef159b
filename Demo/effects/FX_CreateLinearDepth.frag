// FX_CreateLinearDepth: the depth buffer (s0, 0..1) as view distance. From
// BufferCamera (register FX_REG_BufferCamera): 5.w the far plane f, 26.xy
// sUnprojectDepthParam (f / (f - n), -n / (f - n)); distance =
// 26.y * f / (d - 26.x), n at depth 0 and f at depth 1.
uniform sampler2D s0;

void main() {
  vec2 unproject = pc[FX_REG_BufferCamera + 26].xy;
  float farPlane = pc[FX_REG_BufferCamera + 5].w;
  float d = texture(s0, vTexCoord).r;
  oC0 = vec4(unproject.y * farPlane / min(d - unproject.x, -1e-6));
}
