// Measuring and parsing outside JSON texts (BoundedJson.h).
#include "online/BoundedJson.h"

// Scans the characters without checking that they form JSON: [{"a":"]"}] gives 2, since the
// bracket in the string is skipped. A closing bracket at depth 0 is ignored, so the depth never
// goes negative.
int32_t MeasureJsonDepth(const char* text, size_t length, int32_t limit) {
  int32_t depth = 0;
  int32_t deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;                                    // the escaped character is never a quote that ends
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) {
        deepest = depth;
        // Past the limit the exact depth no longer matters, so the answer is limit + 1 for a limit
        // of 0 or more.
        if (deepest > limit) return deepest;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

JsonParseResult ParseBoundedJson(rapidjson::Document& document, const char* text, size_t length, bool stopWhenDone) {
  if (!text || length == 0) return JsonParseResult::eInvalid;
  // The whole text is measured, even with stopWhenDone, so deep nesting after the first value
  // refuses it too.
  if (MeasureJsonDepth(text, length, kMaxJsonDepth) > kMaxJsonDepth) return JsonParseResult::eTooDeep;
  if (stopWhenDone) {
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag>(text, length);
  } else {
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
  }
  return document.HasParseError() ? JsonParseResult::eInvalid : JsonParseResult::eParsed;
}
