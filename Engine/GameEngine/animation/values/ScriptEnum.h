// ScriptEnum: the current value of a script-defined enumeration, held as its
// enumerator's text. Animated property values of such enumerations switch
// between texts; scripts see the value as its text.
//
// A plain value; any thread may use its own.
#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"

struct ScriptEnum {
  ScriptEnum() = default;
  explicit ScriptEnum(const String& value) : mCurValue(value) {}
  bool operator==(const ScriptEnum& other) const { return mCurValue == other.mCurValue; }

  // Installs the five operations of ScriptEnum's own description (7 mixer,
  // 48 computed value, 9, 23, 10) on a heap-built script enumeration
  // description; false when memory ran out.
  static bool RegisterAnimatedOperations(MetaClassDescription& d);

  String mCurValue;                                 // the enumerator's text; empty when unset
};

template <> struct MetaTypeName<ScriptEnum> { static constexpr MetaName kName{"ScriptEnum"}; };

// Flag 0x200; String's object operations; member "mCurValue" (String);
// ids 9 (equal texts), 23 (copies the text out), 10 (assigns the text).
// ids 7 (an AnimationMixer<ScriptEnum>) and 48 (a computed value of the
// text, ComputedValues.h).
template <> struct MetaBuilder<ScriptEnum> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
