// FX_GlowPrepare: what glows, at half size: the scene colour (s0) above the
// bloom threshold, weighted by the glow mask in GBuffer0's alpha (s1).
// BufferPost register FX_REG_BufferPost + 9: (z) sBloomThreshold.
uniform sampler2D s0;
uniform sampler2D s1;

void main() {
  vec3 c = DecodeSceneColor(texture(s0, vTexCoord));
  float threshold = pc[FX_REG_BufferPost + 9].z;
  oC0 = vec4(max(c - vec3(threshold), vec3(0.0)) * texture(s1, vTexCoord).a, 1.0);
}
