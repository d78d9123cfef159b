// LanguageDatabase: the single-language line table and the game's database
// (LanguageDatabase.h).
#include "text/language/LanguageDatabase.h"

#include <cstdlib>

#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/Meta.h"
#include "platform/base/ProgramServices.h"
#include "text/language/LanguageDB.h"

namespace {

const char kGameLangDBKey[] = "Game Language Database";
const char kDefaultGameLangDB[] = "english.langdb";

// The languages whose names a database may carry, in the order they are tried.
const char* const kCharacterLanguages[] = {"german", "french", "italian", "czech", "polish", "russian", "spanish"};
const char kFallbackCharacterLanguage[] = "english";

// Built on the first call, so code that runs during static initialisation can use it whatever the
// order of the source files. SetGameLangDB and ReleaseGameLangDB change the handle through this
// reference.
Handle<LanguageDatabase>& GameLangDB() {
  static Handle<LanguageDatabase> sHandle;
  return sHandle;
}

String& CharacterLanguage() {
  static String sLanguage;
  return sLanguage;
}

// The language a database's name stands for.
String CharacterLanguageOf(const String& databaseName) {
  // The whole base name has to match, and the table's own spelling is returned: "German.langdb"
  // gives "german", while "german2.langdb" or "Japanese.langdb" gives "english".
  String base = databaseName;
  base.RemoveExtension();
  for (const char* language : kCharacterLanguages) {
    if (base.EqualsIgnoreCase(String(language))) return String(language);
  }
  return String(kFallbackCharacterLanguage);
}

}  // namespace

// The members are listed by hand. One added to the class must be added here and in operator= too,
// or a copy silently gets its default value.
LanguageDatabase::LanguageDatabase(const LanguageDatabase& other)
    : mLanguageResources(other.mLanguageResources),
      mName(other.mName),
      mRuntimeWord0(other.mRuntimeWord0),
      mRuntimeWord1(other.mRuntimeWord1),
      mbRuntimeFlag(other.mbRuntimeFlag) {}

LanguageDatabase& LanguageDatabase::operator=(const LanguageDatabase& other) {
  if (this == &other) return *this;
  mLanguageResources = other.mLanguageResources;
  mName = other.mName;
  mRuntimeWord0 = other.mRuntimeWord0;
  mRuntimeWord1 = other.mRuntimeWord1;
  mbRuntimeFlag = other.mbRuntimeFlag;
  return *this;
}

// Members are destroyed in reverse order of declaration, so without this clear mName would go
// before the lines.
LanguageDatabase::~LanguageDatabase() { mLanguageResources.clear(); }

// --- The game's database ------------------------------------------------------------------

Handle<LanguageDatabase> LanguageDatabase::GetGameLangDB() { return GameLangDB(); }

// For "German.langdb" the character language becomes "german", in the table's spelling, while the
// game language becomes "German", in the spelling of the name passed in.
void LanguageDatabase::SetGameLangDB(const String& name) {
  Handle<LanguageDatabase> candidate;
  candidate.SetObject(Symbol(name));
  if (candidate == GameLangDB()) return;
  // The new database is loaded before the old one is let go, so a name that
  // does not load leaves the game with the database it had.
  LanguageDatabase* database = candidate.GetHandleObjectPointer();
  if (!database) return;
  // This has to come before the assignment below: it works on the global handle, so afterwards it
  // would unpin and drop the new database instead of the old one. The local candidate still refers
  // to the new one meanwhile.
  ReleaseGameLangDB();
  GameLangDB() = candidate;
  CharacterLanguage() = CharacterLanguageOf(name);
  if (HandleObjectInfo* info = candidate.GetHandleObjectInfo()) info->SetNonPurgable(true);
  database->mbRuntimeFlag = false;
  String language = name;
  language.RemoveExtension();
  LanguageDB::SetGameLanguage(language);
}

// Only the pin and the handle are undone. The character language and the game language keep the
// values the last SetGameLangDB gave them.
void LanguageDatabase::ReleaseGameLangDB() {
  Handle<LanguageDatabase>& game = GameLangDB();
  // The pin is taken off first, because the record is reached through the handle that Clear
  // empties.
  if (HandleObjectInfo* info = game.GetHandleObjectInfo()) info->SetNonPurgable(false);
  game.Clear();
}

const String& LanguageDatabase::GetCharacterLanguage() { return CharacterLanguage(); }

// Not a pure read: the first call on preferences without the key stores the default there, and the
// read below then finds it like any other value.
String LanguageDatabase::GetGameLangDBName() {
  if (!ObjectCacheManager::Get()) return String();
  Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  PropertySet* set = preferences.GetHandleObjectPointer();
  if (!set) return String();
  const Symbol key(kGameLangDBKey);
  if (!set->ExistKey(key, true)) {
    const String fallback(kDefaultGameLangDB);
    set->SetKeyValue<String>(key, &fallback, true);
  }
  String value;
  set->GetKeyValue<String>(key, &value, 1);
  return value;
}

bool LanguageDatabase::WriteProjectLanguageProperties(const Ptr<ResourceConcreteLocation>& location) {
  if (!location) return false;
  const String english = GetLanguageDisplayName(kDisplayNameEnglish);
  const String database = english + "." + "langdb";
  PropertySet set;
  // The same key that GetGameLangDBName looks up, so both must keep using the one constant.
  set.SetKeyValue<String>(Symbol(kGameLangDBKey), &database, true);
  set.SetKeyValue<String>(Symbol("System Language"), &english, true);
  set.SetKeyValue<String>(Symbol("Game Language"), &english, true);
  return WritePropertySetToLocation(location, String("project_language.prop"), set);
}

const String& LanguageDatabase::GetLanguageDisplayName(int32_t index) {
  // The position is the index callers pass, so entries can't be reordered freely:
  // kDisplayNameEnglish (2) has to stay on "English". Index 16 is the last name; 17 and -1 both
  // give sNone. The strings are static, so the returned references stay valid after the call.
  static const String sNames[kDisplayNameCount] = {
      String("e_N_D"),   String("\x07"),       String("English"),    String("German"),
      String("French"),  String("Italian"),    String("Japanese"),   String("Korean"),
      String("Polish"),  String("Russian"),    String("Czech"),      String("Spanish"),
      String("Portuguese"), String("Dutch"),   String("Hungarian"),  String("Simple Chinese"),
      String("Traditional Chinese"),
  };
  static const String sNone;
  if (index < 0 || index >= kDisplayNameCount) return sNone;
  return sNames[index];
}

void LanguageDatabase::NormalizeLineBreaks(String& text) {
  // Pairs go first: "a\r\nb\rc" becomes "a\nb\rc" and then "a\nb\nc". In the other order the pair
  // would turn into two line breaks.
  text.ReplaceAll(String("\r\n"), String("\n"));
  text.ReplaceAll(String("\r"), String("\n"));
}

// --- Lines --------------------------------------------------------------------------------

Ptr<LanguageResource> LanguageDatabase::GetLanguageResource(int32_t id) {
  auto found = mLanguageResources.find(id);
  if (found == mLanguageResources.end()) return Ptr<LanguageResource>();
  return Ptr<LanguageResource>(&found->second);
}

Ptr<LanguageResource> LanguageDatabase::FindLanguageResourceByName(const Symbol& name) {
  // The map is keyed by id, so a search by name has to walk the lines one by one.
  for (auto& entry : mLanguageResources) {
    if (entry.second.GetResourceName() == name) return Ptr<LanguageResource>(&entry.second);
  }
  return Ptr<LanguageResource>();
}

Ptr<LanguageResource> LanguageDatabase::FindLanguageResourceByFileName(const String& name) {
  const Symbol symbol(name);
  const int32_t leadingNumber = std::atoi(name.c_str());
  for (auto& entry : mLanguageResources) {
    LanguageResource& line = entry.second;
    // All three tests run on one line before the next is looked at, so a line with a lower key
    // that matches by number wins over a later one that matches by animation or voice name.
    if (line.mhAnimation.GetObjectName() == symbol || line.mhVoiceData.GetObjectName() == symbol ||
        (leadingNumber != 0 && leadingNumber == line.mId)) {
      return Ptr<LanguageResource>(&line);
    }
  }
  return Ptr<LanguageResource>();
}

Ptr<LanguageResource> LanguageDatabase::AddLanguageResource(int32_t) { return Ptr<LanguageResource>(); }

void LanguageDatabase::Clear() { mLanguageResources.clear(); }

int32_t LanguageDatabase::GetTotalTextLength(const String* prefix, bool voicedOnly) const {
  int32_t total = 0;
  for (const auto& entry : mLanguageResources) {
    const LanguageResource& line = entry.second;
    // A null prefix lets every line through, but an empty one selects only lines whose own prefix
    // is empty.
    if (prefix && !line.mPrefix.EqualsIgnoreCase(*prefix)) continue;
    if (line.mFlags.Test(LanguageResource::eFlag_IsSilent)) continue;
    if (voicedOnly && !line.mFlags.Test(LanguageResource::eFlag_IsVoiced)) continue;
    // Works on a copy, since RemoveBracketedText edits the string in place and the stored line
    // must keep its directions.
    String text = line.mText;
    text.RemoveBracketedText();
    total += static_cast<int32_t>(text.size());
  }
  return total;
}

int32_t LanguageDatabase::OnUnnamed16(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}
