// Text forms shared by the math value types (vectors, colours, quaternions).
//
// Free functions over caller-owned values; no state, any thread. Parsing never
// allocates; formatting allocates only the resulting String.
#pragma once

class String;

// Reads count numbers from text in component order. Each component is the
// atof of the remaining text (leading white space skipped, longest number
// prefix, 0 when there is none); the remaining text then continues after its
// first ','. Without a ',' nothing is cut, so later components repeat the last
// number: "2" gives 2, 2, 2 and "1,5" gives 1, 5, 5. A null text reads as "".
void ParseFloatComponents(const char* text, float* out, int count);

// The values printed with "%f" and joined by ',' (count from 1 to 4).
String FormatFloatComponents(const float* values, int count);
