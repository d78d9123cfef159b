// The post effects' vertex program: the full-screen quad, already in clip
// space, with its texture coordinates (0, 0 top left). The corner number in
// the third coordinate is not needed here.
layout(location = 0) in vec4 iPosition;
layout(location = 1) in vec3 iTexCoord;
out vec2 vTexCoord;

void main() {
  gl_Position = vec4(iPosition.xy, 0.5, 1.0);
  vTexCoord = iTexCoord.xy;
}
