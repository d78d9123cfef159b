// The particle pixel program: the sheet's frame (sampler 0) times the
// particle's colour, its alpha kept for the bucket's blend mode.
in vec2 vTexCoord;
in vec4 vColor;
uniform sampler2D s0;

void main() {
  vec4 colour = vColor * texture(s0, vTexCoord);
  oC0 = colour;
}
