// LanguageResLocal: one language's prefix and text of a localised line, with
// the LocalizeInfo that says which language it is.
//
// A plain value, held by its line (LanguageRes); any thread may use its own.
#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "text/language/LocalizeInfo.h"

struct LanguageResLocal {
  String mPrefix;                                   // the speaker prefix; empty by default
  String mText;                                     // the line's text (UTF-8); empty by default
  LocalizeInfo mLocalInfo;                          // the language this entry is for; 0 by default

  void Clear() {                                    // empty prefix and text; the language stays
    mPrefix.Clear();
    mText.Clear();
  }
};

template <> struct MetaTypeName<LanguageResLocal> { static constexpr MetaName kName{"LanguageResLocal"}; };

// Flag 0x8; members mPrefix, mText, mLocalInfo (0x20); no operations. Built
// in types/LanguageTypeDescriptions.cpp.
template <> struct MetaBuilder<LanguageResLocal> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
