// FX_Copy: the image as it is (s0), the final step without anti-aliasing.
uniform sampler2D s0;

void main() { oC0 = vec4(texture(s0, vTexCoord).rgb, 1.0); }
