// The horizontal pass of a two-pass blur.
#define BLUR_PASS 0
