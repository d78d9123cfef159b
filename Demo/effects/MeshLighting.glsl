// The light that reaches a mesh's surface: kept in this one function so
// that per-pixel lights and spherical-harmonic terms can join it.
//
// BufferLights (FX_REG_BufferLights), by register: 5 sSHParam0, the
// constant term of the light environment. Light-group instances choose no
// lights yet, so the scene's ambient colour is all the light there is.
vec3 MeshLighting(vec3 normal, vec3 world) {
  vec3 light = pc[FX_REG_BufferLights + 5].rgb;
  return light;
}
