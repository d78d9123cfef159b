// The post effects' vertex program: the full-screen quad, already in clip
// space, with its texture coordinates (0, 0 top left). The corner number in
// the third coordinate is not needed here.
//
// The device moves every vertex half a pixel right and down, since pixel
// centres sit on whole coordinates (dx_TargetSize holds the viewport's size
// and its inverse). The quad takes that move back: its edges then lie on the
// viewport's edges, so every pixel is drawn once (an edge through pixel
// centres would leave a row out) and each pixel samples its inputs at its
// own centre. Without it each pass would average four texels, and a chain
// of passes would blur the picture by a few pixels.
layout(location = 0) in vec4 iPosition;
layout(location = 1) in vec3 iTexCoord;
out vec2 vTexCoord;

void main() {
  gl_Position = vec4(iPosition.xy - vec2(dx_TargetSize.z, -dx_TargetSize.w), 0.5, 1.0);
  vTexCoord = iTexCoord.xy;
}
