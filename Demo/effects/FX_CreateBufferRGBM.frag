// FX_CreateBufferRGBM: packs the half-float scene colour (s0) into eight
// bits per channel with a shared multiplier in alpha.
uniform sampler2D s0;

void main() { oC0 = EncodeSceneColor(texture(s0, vTexCoord).rgb); }
