// FX_Glow: adds the four blurred glow levels (s1..s4) to the scene colour
// (s0), scaled by sBloomIntensity (BufferPost register FX_REG_BufferPost + 9, w).
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s4;

void main() {
  vec3 c = DecodeSceneColor(texture(s0, vTexCoord));
  vec3 glow = texture(s1, vTexCoord).rgb + texture(s2, vTexCoord).rgb + texture(s3, vTexCoord).rgb +
              texture(s4, vTexCoord).rgb;
  oC0 = EncodeSceneColor(c + glow * 0.25 * pc[FX_REG_BufferPost + 9].w);
}
