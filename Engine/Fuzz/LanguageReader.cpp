// Feeds arbitrary bytes to the readers of the localised-line files, as the
// main section of a binary meta stream whose header is valid and whose
// version table knows the file's types. The first input byte picks the file
// kind: a line database ("landb"), a line ("lang"), a single-language
// database ("langdb"), a line resource ("langres"), the lookup map ("llm"),
// the language register ("lanreg") or a localisation registry ("locreg").
// Counts, texts, names, handles and ids all come from the input. A read
// must stay inside the input (run under the address sanitizer) and answer;
// whatever was read, whole or not, then answers a few look-ups by id and
// name (every line by id, alias, resource and file name, its voice,
// animation and text, also through the searches over every loaded
// database, which a database read joins; every id set's dialog; every
// registry name and index; ids that are not there) and is written again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "LangDescription.h"
#include "LangDescriptionBuild.h"
#include "core/LocalizationRegistry.h"
#include "text/language/LanguageDB.h"
#include "text/language/LanguageDatabase.h"
#include "text/language/LanguageLookupMap.h"
#include "text/language/LanguageRegister.h"
#include "text/language/LanguageRes.h"
#include "text/language/LanguageResource.h"

namespace {

const char* const kLines =
    "database: fuzz.dlog\n"
    "id: 2\n"
    "project: 1\n"
    "language: english en\n"
    "line: 101 english\nspeaker: Guard\ntext: Halt!\n"
    "line: 0x201066 english\ntext: Who goes there?\n";

// One file kind: its type and a stream name with its extension.
struct Kind {
  MetaClassDescription* (*mpType)();
  const char* mpFileName;
};

const Kind kKinds[] = {
    {&GetTypeDescription<LanguageDB>, "fuzz.landb"},
    {&GetTypeDescription<LanguageRes>, "fuzz.lang"},
    {&GetTypeDescription<LanguageDatabase>, "fuzz.langdb"},
    {&GetTypeDescription<LanguageResource>, "fuzz.langres"},
    {&GetTypeDescription<LanguageLookupMap>, "fuzz.llm"},
    {&GetTypeDescription<LanguageRegister>, "fuzz.lanreg"},
    {&GetTypeDescription<LocalizationRegistry>, "fuzz.locreg"},
};
constexpr size_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

// A database of two lines, one of them with a flag name and an id range.
void MakeDatabase(LanguageDB& db) {
  LangDescription::Description model;
  std::string error;
  if (!LangDescription::Parse(kLines, model, error) || !LangDescription::BuildDatabase(model, "english", db, error)) {
    std::fprintf(stderr, "fuzz_LanguageReader: %s\n", error.c_str());
    __builtin_trap();
  }
  db.mRegistry.AddFlag(Symbol("extra"));
  LanguageRes& line = db.mLanguageResources.at(101);
  line.mIDAlias = 0x201066;
  line.mLocalData[0].mLocalInfo.mFlags.Set(1u << 8);
  db.mExpandedIDRanges.Add(ProjectDatabaseIDPair{1, 3});
}

// A line resource with a speaker, a text and a voice.
LanguageResource MakeResource(int32_t id) {
  LanguageResource res;
  res.SetId(id);
  res.mPrefix = "Guard";
  res.mText = "Halt! [firmly]";
  res.mhVoiceData.SetObject(Symbol((std::to_string(id) + ".wav").c_str()));
  return res;
}

// A filled object of each kind, written whole.
FuzzWrittenObject Written(size_t index) {
  MetaClassDescription* type = kKinds[index].mpType();
  const char* name = kKinds[index].mpFileName;
  switch (index) {
    case 0: {
      LanguageDB db;
      MakeDatabase(db);
      return FuzzWriteObject(&db, type, name);
    }
    case 1: {
      LanguageDB db;
      MakeDatabase(db);
      return FuzzWriteObject(&db.mLanguageResources.at(101), type, name);
    }
    case 2: {
      LanguageDatabase db;
      db.mName = "english.langdb";
      db.mLanguageResources[7] = MakeResource(7);
      db.mLanguageResources[9] = MakeResource(9);
      db.mLanguageResources[9].mhAnimation.SetObject(Symbol("talk.anm"));
      return FuzzWriteObject(&db, type, name);
    }
    case 3: {
      LanguageResource res = MakeResource(7);
      return FuzzWriteObject(&res, type, name);
    }
    case 4: {
      LanguageLookupMap map;
      LanguageLookupMap::DlgIDSet set;
      set.mIDRange.min = 100;
      set.mIDRange.max = 200;
      set.mAdditionalIDs.insert(300u);
      set.mhDlg.SetObject(Symbol("guard.dlog"));
      map.mIDSets.Add(set);
      return FuzzWriteObject(&map, type, name);
    }
    case 5: {
      LanguageRegister reg;
      reg.miNextUniqueID = 12;
      return FuzzWriteObject(&reg, type, name);
    }
    default: {
      LocalizationRegistry registry;
      registry.AddFlag(Symbol("extra"));
      registry.AddFlag(Symbol("censored"));
      return FuzzWriteObject(&registry, type, name);
    }
  }
}

// The version table of each kind, made once.
const MetaVersionTable& TableFor(size_t index) {
  static MetaVersionTable sTables[kKindCount];
  static bool sHaveTable[kKindCount] = {};
  if (!sHaveTable[index]) {
    sTables[index] = Written(index).mVersions;
    sHaveTable[index] = true;
  }
  return sTables[index];
}

// Ids worth asking about beside those that loaded.
const uint32_t kProbeIDs[] = {0, 1, 101, 0x201066, 0xFFFFFFFFu};

void AskLine(const LanguageRes& line) {
  line.GetVoiceHandle(false);
  line.GetAnimationHandle();
  for (const LanguageResLocal& local : line.mLocalData) {
    local.mText.length();
    local.mPrefix.length();
  }
}

void AskRegistry(const LocalizationRegistry& registry) {
  for (const auto& [name, index] : registry.mFlagIndexMap) {
    registry.GetFlagName(index);
    registry.HasFlag(name);
    registry.FindFlagIndex(name);
  }
  for (int32_t index = -1; index <= 24; ++index) registry.GetFlagName(index);
  Set<Symbol> names;
  registry.CollectFlagNames(names);
}

// The database's own searches, then the searches over every loaded
// database, which the database read joined.
void AskDatabase(LanguageDB& db) {
  const LocalizeInfo& language = db.GetLocalizeInfo();
  for (const auto& [id, line] : db.mLanguageResources) {
    AskLine(line);
    line.FindBestLocalData(language);
    line.GetText(language, false);
    db.FindRes(id);
    db.FindResByResName(line.mResName);
    if (line.mIDAlias != 0) db.FindResByAlias(line.mIDAlias);
    db.IsInExpandedRanges(id);
    LanguageDB* found = nullptr;
    LanguageDB::FindLanguageResByID(id, &found, true);
    LanguageDB::FindLanguageResByResName(line.mResName, &found, true);
  }
  for (uint32_t id : kProbeIDs) {
    db.FindRes(id);
    db.IsInExpandedRanges(id);
    LanguageDB::FindLanguageResByID(id, nullptr, false);
  }
  db.FindResByFileName(String("101.wav"));
  db.FindResByFileName(String("fuzz_101_english.anm"));
  Set<unsigned int> ids;
  db.CollectLineIDs(ids, true);
  db.CollectLineIDs(ids, false);
  DCArray<TRange<unsigned int>> ranges;
  db.GetIDRanges(ranges, true);
  AskRegistry(db.mRegistry);
}

void AskLookupMap(LanguageLookupMap& map) {
  for (uint32_t id : kProbeIDs) map.FindDlg(id);
  for (const LanguageLookupMap::DlgIDSet& set : map.mIDSets) {
    map.FindDlg(set.mIDRange.min);
    map.FindDlg(set.mIDRange.max);
    for (unsigned int id : set.mAdditionalIDs) map.FindDlg(id);
    set.mhDlg.GetObjectName();
  }
}

void AskResource(LanguageResource& res) {
  res.GetResourceName();
  res.GetVoiceDataHandle();
  res.GetAnimationHandle();
  res.GetTimedTextLength();
}

void AskLanguageDatabase(LanguageDatabase& db) {
  for (auto& [id, res] : db.mLanguageResources) {
    AskResource(res);
    db.GetLanguageResource(id);
    db.FindLanguageResourceByName(res.GetResourceName());
    db.FindLanguageResourceByFileName(String(std::to_string(id).c_str()));
  }
  for (uint32_t id : kProbeIDs) db.GetLanguageResource(static_cast<int32_t>(id));
  db.FindLanguageResourceByFileName(String("talk.anm"));
  db.FindLanguageResourceByFileName(String(""));
  db.GetTotalTextLength(nullptr, false);
  const String prefix("Guard");
  db.GetTotalTextLength(&prefix, true);
}

void Ask(size_t index, void* object) {
  switch (index) {
    case 0: AskDatabase(*static_cast<LanguageDB*>(object)); break;
    case 1: AskLine(*static_cast<LanguageRes*>(object)); break;
    case 2: AskLanguageDatabase(*static_cast<LanguageDatabase*>(object)); break;
    case 3: AskResource(*static_cast<LanguageResource*>(object)); break;
    case 4: AskLookupMap(*static_cast<LanguageLookupMap*>(object)); break;
    case 5: break;  // a register holds nothing to ask
    default: AskRegistry(*static_cast<LocalizationRegistry*>(object)); break;
  }
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  FuzzSeedList seeds;
  for (size_t i = 0; i < kKindCount; ++i) seeds.push_back(FuzzPrefixed(static_cast<uint8_t>(i), Written(i).mMain));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  if (size < 1 || size > (1u << 20)) return 0;
  const size_t index = data[0] % kKindCount;
  MetaClassDescription* type = kKinds[index].mpType();
  std::vector<uint8_t> bytes = FuzzMainSection(data + 1, size - 1, TableFor(index));
  // Lines are never made by their type's New: each object is made here.
  LanguageDB db;
  LanguageRes line;
  LanguageDatabase single;
  LanguageResource resource;
  LanguageLookupMap map;
  LanguageRegister reg;
  LocalizationRegistry registry;
  void* const objects[] = {&db, &line, &single, &resource, &map, &reg, &registry};
  void* object = objects[index];
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol(kKinds[index].mpFileName), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0)) Meta::SerializeObject(object, type, nullptr, &reader);
    reader.Close();
  }
  Ask(index, object);
  {
    MetaStream writer;
    if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.output")), 0)) {
      Meta::SerializeObject(object, type, nullptr, &writer);
      writer.CloseToDataStream();
    }
  }
  return 0;
}
