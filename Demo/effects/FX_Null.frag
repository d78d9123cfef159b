// FX_Null's pixel program: nothing (colour writes are off in its draws).
void main() { oC0 = vec4(0.0); }
