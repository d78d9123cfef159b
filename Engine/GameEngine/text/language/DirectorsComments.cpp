/*
 * Reads one bool from the game preferences, starting from true so that director's comments are
 * stripped unless a stored value says otherwise.
 */
#include "text/language/DirectorsComments.h"

#include "core/Symbol.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"

const String kStripDirectorsCommentsKey("Strip director's comments");

bool ShouldStripDirectorsComments() {
  bool strip = true;
  if (PropertySet* preferences = ProgramServices::GetPreferences().Get()) {
    preferences->GetKeyValue<bool>(Symbol(kStripDirectorsCommentsKey), &strip, 1);
  }
  return strip;
}
