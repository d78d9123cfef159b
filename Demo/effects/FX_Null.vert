// FX_Null's vertex program: a quad already in clip space. BufferCamera's
// first register (FX_REG_BufferCamera) picks its depth: x 0 takes the depth
// y (a light's shadow reach, 0 when it has none), x 1 the quad's own.
layout(location = 0) in vec4 iPosition;

void main() {
  vec4 c = vc[FX_REG_BufferCamera];
  gl_Position = vec4(iPosition.xy, mix(c.y, iPosition.z, c.x), 1.0);
}
