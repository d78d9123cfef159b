#version 330 core
layout(std140) uniform VertexConstants { vec4 vc[256]; };
uniform vec4 dx_TargetSize;
#define main dx_main
#line 1
layout(location = 0) in vec4 dx_Position;
void main() { gl_Position = dx_Position * vc[0].x; }
#undef main
void main() {
  dx_main();
  gl_Position.xy += vec2(dx_TargetSize.z, -dx_TargetSize.w) * gl_Position.w;
}
