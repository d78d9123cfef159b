// LanguageScriptHooks: the script layer's way to the localised lines
// (LanguageScriptHooks.h).
#include "text/language/LanguageScriptHooks.h"

#include "script/ScriptHooks.h"
#include "text/language/LanguageDB.h"

// Gives the script layer a function that turns a line id into text, and withdraws it by resetting
// the whole hook record.
void InstallLanguageScriptHooks() { ScriptHooks::GetLocalization().mGetLineText = &GetLocalizedLineText; }

void ClearLanguageScriptHooks() { ScriptHooks::GetLocalization() = ScriptHooks::Localization(); }

String GetLocalizedLineText(int32_t lineId) {
  LanguageDB* database = nullptr;
  const LanguageRes* line = LanguageDB::FindLanguageResByID(static_cast<uint32_t>(lineId), &database, false);
  // The database is needed too, because its localisation word selects the text.
  if (!line || !database) return String();
  return line->GetText(database->GetLocalizeInfo(), false);
}
