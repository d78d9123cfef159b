// The shadow apply draws' vertex program: the cell quads, already in clip
// space with their depth, and their screen texture coordinates.
layout(location = 0) in vec4 iPosition;
layout(location = 1) in vec2 iTexCoord;
out vec2 vTexCoord;

void main() {
  gl_Position = vec4(iPosition.xyz, 1.0);
  vTexCoord = iTexCoord;
}
