#version 330 core
layout(std140) uniform PixelConstants { vec4 pc[224]; };
layout(location = 0) out vec4 oC0;
layout(location = 1) out vec4 oC1;
layout(location = 2) out vec4 oC2;
layout(location = 3) out vec4 oC3;
uniform vec4 dx_AlphaTest;
#define main dx_main
#line 1
void main() { oC0 = undeclared; }
#undef main
void main() {
  dx_main();
  int f = int(dx_AlphaTest.x);
  if (f != 0) {
    float a = floor(clamp(oC0.a, 0.0, 1.0) * 255.0 + 0.5), r = dx_AlphaTest.y;
    bool pass = f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||
                (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);
    if (!pass) discard;
  }
}
