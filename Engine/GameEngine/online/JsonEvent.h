// JsonEvent: the JSON parser's callbacks turned into typed events for a
// handler object (the synchronised file system's manifest reader is one).
//
// Numbers are converted by the parser: an integer that does not fit a signed
// 32-bit value ends the parse with an error, as does one beyond 64 bits. The
// handler never stops the parse itself. The driver that feeds text to the
// parser is the caller's; ParseText feeds one whole text.
//
// Threads: any thread; a parse runs on the caller's. Never throws: a failed
// allocation inside a callback ends the parse.
#pragma once

#include <cstdint>
#include <cstddef>

#include <yajl/yajl_parse.h>

#include "core/String.h"

namespace JsonEvent {

enum Kind : int32_t {
  eKind_Null = 0,
  eKind_Bool = 1,
  eKind_Integer = 2,
  eKind_Double = 3,
  eKind_String = 4,
  eKind_MapStart = 5,
  eKind_MapKey = 6,
  eKind_MapEnd = 7,
  eKind_ArrayStart = 8,
  eKind_ArrayEnd = 9,
  eKind_PatternEnd = 10,   // marks the end of a pattern; never produced by the parser
};

struct Event {
  Event() { mValue.mDouble = 0.0; }
  explicit Event(int32_t kind) : mKind(kind) { mValue.mDouble = 0.0; }

  // Kinds equal and, for a bool, integer, double, string or key, the values.
  bool operator==(const Event& other) const;
  bool operator!=(const Event& other) const { return !(*this == other); }

  int32_t mKind = eKind_Null;
  String mText;                  // a string value or a key, length-counted
  union {
    bool mBool;
    int32_t mInteger;
    double mDouble;
  } mValue;                      // read by kind
};

class Handler {
 public:
  virtual ~Handler() = default;
  virtual void HandleEvent(const Event& event) = 0;
};

// The parser callback table; the parser's context is a Handler*.
const yajl_callbacks* GetCallbacks();

// Parses one whole text (comments allowed, UTF-8 checked) into the handler's
// events. False with the parser's verbose error text when it does not parse.
bool ParseText(Handler& handler, const char* text, size_t length, String* error);

}  // namespace JsonEvent
