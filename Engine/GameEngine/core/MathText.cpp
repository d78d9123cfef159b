#include "core/MathText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/String.h"

void ParseFloatComponents(const char* text, float* out, int count) {
  const char* rest = text ? text : "";
  for (int i = 0; i < count; ++i) {
    // atof semantics: the double result is narrowed to the component.
    out[i] = static_cast<float>(std::strtod(rest, nullptr));
    if (const char* comma = std::strchr(rest, ',')) rest = comma + 1;
  }
}

String FormatFloatComponents(const float* values, int count) {
  // Four "%f" fields of the largest float (48 bytes each) and three commas fit.
  char buffer[256];
  switch (count) {
    case 1:
      std::snprintf(buffer, sizeof buffer, "%f", values[0]);
      break;
    case 2:
      std::snprintf(buffer, sizeof buffer, "%f,%f", values[0], values[1]);
      break;
    case 3:
      std::snprintf(buffer, sizeof buffer, "%f,%f,%f", values[0], values[1], values[2]);
      break;
    default:
      std::snprintf(buffer, sizeof buffer, "%f,%f,%f,%f", values[0], values[1], values[2],
                    values[3]);
      break;
  }
  return String(buffer);
}
