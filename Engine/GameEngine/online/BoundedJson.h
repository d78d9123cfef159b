// BoundedJson: reading a JSON text that came from outside the program (a
// server's answer, or one stored from an earlier run) into a RapidJSON
// document without letting its nesting decide how deep a stack goes.
//
// The text's nesting is measured first, in one pass that keeps no stack; a
// text nested deeper than kMaxJsonDepth is refused before any parse. What
// passes is parsed with the iterative parser, whose own stack lives on the
// heap, so neither the parse nor the measure recurses.
//
// Threads: any; nothing is shared.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>

enum class JsonParseResult : int32_t {
  eParsed = 0,                                  // the document holds the text's value
  eInvalid = 1,                                 // not JSON (or empty)
  eTooDeep = 2,                                 // arrays and objects nested deeper than kMaxJsonDepth
};

constexpr int32_t kMaxJsonDepth = 256;

// The deepest nesting of arrays and objects in `text`, brackets inside
// strings not counted; stops counting (and answers) once past `limit`.
int32_t MeasureJsonDepth(const char* text, size_t length, int32_t limit);

// Parses one JSON value (with `stopWhenDone`, text after it is ignored).
JsonParseResult ParseBoundedJson(rapidjson::Document& document, const char* text, size_t length,
                                 bool stopWhenDone = false);
