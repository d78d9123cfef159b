// LanguageResLocal: one language's prefix and text of a localised line, with
// the LocalizeInfo that says which language it is.
//
// A plain value, held by its line (LanguageRes); any thread may use its own.
#pragma once

#include "core/String.h"
#include "text/language/LocalizeInfo.h"
#include "types/LanguageTypeDescriptions.h"

struct LanguageResLocal {
  String mPrefix;                                   // the speaker prefix; empty by default
  String mText;                                     // the line's text (UTF-8); empty by default
  LocalizeInfo mLocalInfo;                          // the language this entry is for; 0 by default
};
