// The start-up list of container descriptions (ContainerCatalogue.h).
#include "containers/ContainerCatalogue.h"

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "handles/HandleDescriptions.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"

namespace {

// Provisional: the element types of 37 places belong to subsystems that are
// not built yet (handle targets such as chores, sounds, meshes, rules,
// scenes and textures; node dialogs, chores, sound, text, navigation,
// rendering); those places name their type and the reason, and get their
// getter once the element type exists.
const ContainerCatalogueEntry kStartupList[] = {
    {1, "DCArray<bool>", &GetTypeDescription<DCArray<bool>>, nullptr},
    {2, "DCArray<Color>", &GetTypeDescription<DCArray<Color>>, nullptr},
    {3, "DCArray<DCArray<PropertySet>>", &GetTypeDescription<DCArray<DCArray<PropertySet>>>, nullptr},
    {4, "DCArray<DCArray<String>>", &GetTypeDescription<DCArray<DCArray<String>>>, nullptr},
    {5, "DCArray<DlgNodeInstanceSequence::ElemInstanceData>", nullptr, "DlgNodeInstanceSequence::ElemInstanceData: node-dialog runtime"},
    {6, "DCArray<DlgNodeInstanceParallel::ElemInstanceData>", nullptr, "DlgNodeInstanceParallel::ElemInstanceData: node-dialog runtime"},
    {7, "DCArray<float>", &GetTypeDescription<DCArray<float>>, nullptr},
    {8, "DCArray<FileName<SoundEventBankDummy>>", nullptr, "FileName<SoundEventBankDummy>: sound"},
    {9, "DCArray<Handle<AnimOrChore>>", nullptr, "Handle<AnimOrChore> needs AnimOrChore: chores and acting"},
    {10, "DCArray<Handle<AudioData>>", nullptr, "Handle<AudioData> needs AudioData: sound"},
    {11, "DCArray<Handle<SoundData>>", nullptr, "Handle<SoundData> needs SoundData: sound"},
    {12, "DCArray<Handle<Chore>>", nullptr, "Handle<Chore> needs Chore: chores and acting"},
    {13, "DCArray<Handle<D3DMesh>>", nullptr, "Handle<D3DMesh> needs D3DMesh: rendering"},
    {14, "DCArray<Handle<PropertySet>>", &GetTypeDescription<DCArray<Handle<PropertySet>>>, nullptr},
    {15, "DCArray<Handle<Rules>>", nullptr, "Handle<Rules> needs Rules: game logic"},
    {16, "DCArray<Handle<Scene>>", nullptr, "Handle<Scene> needs Scene: scenes"},
    {17, "DCArray<Handle<R7Texture>>", nullptr, "Handle<R7Texture> needs R7Texture: render device layer"},
    {18, "DCArray<HandleLock<Scene>>", nullptr, "HandleLock<Scene> needs Scene: scenes"},
    {19, "DCArray<Map<String,String,less<String>>>", &GetTypeDescription<DCArray<Map<String, String>>>, nullptr},
    {20, "DCArray<int>", &GetTypeDescription<DCArray<int32_t>>, nullptr},
    {21, "DCArray<Procedural_LookAt::Constraint>", nullptr, "Procedural_LookAt::Constraint: chores and acting"},
    {22, "DCArray<PropertySet>", &GetTypeDescription<DCArray<PropertySet>>, nullptr},
    {23, "DCArray<String>", &GetTypeDescription<DCArray<String>>, nullptr},
    {24, "DCArray<Symbol>", &GetTypeDescription<DCArray<Symbol>>, nullptr},
    {25, "DCArray<R7ToonGradientRegion>", nullptr, "R7ToonGradientRegion: render device layer"},
    {26, "DCArray<unsignedchar>", &GetTypeDescription<DCArray<uint8_t>>, nullptr},
    {27, "DCArray<Vector3>", &GetTypeDescription<DCArray<Vector3>>, nullptr},
    {28, "List<bool>", &GetTypeDescription<List<bool>>, nullptr},
    {29, "List<Color>", &GetTypeDescription<List<Color>>, nullptr},
    {30, "List<DCArray<String>>", &GetTypeDescription<List<DCArray<String>>>, nullptr},
    {31, "List<float>", &GetTypeDescription<List<float>>, nullptr},
    {32, "List<Handle<AnimOrChore>>", nullptr, "Handle<AnimOrChore> needs AnimOrChore: chores and acting"},
    {33, "List<Handle<AudioData>>", nullptr, "Handle<AudioData> needs AudioData: sound"},
    {34, "List<Handle<SoundData>>", nullptr, "Handle<SoundData> needs SoundData: sound"},
    {35, "List<Handle<Chore>>", nullptr, "Handle<Chore> needs Chore: chores and acting"},
    {36, "List<Handle<D3DMesh>>", nullptr, "Handle<D3DMesh> needs D3DMesh: rendering"},
    {37, "List<Handle<PropertySet>>", &GetTypeDescription<List<Handle<PropertySet>>>, nullptr},
    {38, "List<Handle<Rules>>", nullptr, "Handle<Rules> needs Rules: game logic"},
    {39, "List<Handle<Scene>>", nullptr, "Handle<Scene> needs Scene: scenes"},
    {40, "List<Handle<R7Texture>>", nullptr, "Handle<R7Texture> needs R7Texture: render device layer"},
    {41, "List<HandleLock<Scene>>", nullptr, "HandleLock<Scene> needs Scene: scenes"},
    {42, "List<List<PropertySet>>", &GetTypeDescription<List<List<PropertySet>>>, nullptr},
    {43, "List<Map<String,String,less<String>>>", &GetTypeDescription<List<Map<String, String>>>, nullptr},
    {44, "List<int>", &GetTypeDescription<List<int32_t>>, nullptr},
    {45, "List<PropertySet>", &GetTypeDescription<List<PropertySet>>, nullptr},
    {46, "List<String>", &GetTypeDescription<List<String>>, nullptr},
    {47, "List<R7ToonGradientRegion>", nullptr, "R7ToonGradientRegion: render device layer"},
    {48, "List<unsignedint>", &GetTypeDescription<List<uint32_t>>, nullptr},
    {49, "List<Vector3>", &GetTypeDescription<List<Vector3>>, nullptr},
    {50, "Map<String,DCArray<unsignedchar>,less<String>>", &GetTypeDescription<Map<String, DCArray<uint8_t>>>, nullptr},
    {51, "Map<DlgObjID,int,DlgObjIDLess>", nullptr, "DlgObjID, DlgObjIDLess: node-dialog runtime"},
    {52, "Map<int,int,less<int>>", &GetTypeDescription<Map<int32_t, int32_t>>, nullptr},
    {53, "Map<int,LanguageResource,less<int>>", nullptr, "LanguageResource: localised text"},
    {54, "Map<int,String,less<int>>", &GetTypeDescription<Map<int32_t, String>>, nullptr},
    {55, "Map<int,Symbol,less<int>>", &GetTypeDescription<Map<int32_t, Symbol>>, nullptr},
    {56, "Map<int,String,less<int>>", &GetTypeDescription<Map<int32_t, String>>, nullptr},
    {57, "Map<int,PropertySet,less<int>>", &GetTypeDescription<Map<int32_t, PropertySet>>, nullptr},
    {58, "Map<String,bool,less<String>>", &GetTypeDescription<Map<String, bool>>, nullptr},
    {59, "Map<String,float,less<String>>", &GetTypeDescription<Map<String, float>>, nullptr},
    {60, "Map<String,int,less<String>>", &GetTypeDescription<Map<String, int32_t>>, nullptr},
    {61, "Map<String,Map<String,DCArray<String>,less<String>>,less<String>>", &GetTypeDescription<Map<String, Map<String, DCArray<String>>>>, nullptr},
    {62, "Map<String,PhonemeTable::PhonemeEntry,less<String>>", nullptr, "PhonemeTable::PhonemeEntry: chores and acting"},
    {63, "Map<String,String,less<String>>", &GetTypeDescription<Map<String, String>>, nullptr},
    {64, "Map<String,StyleGuideRef,less<String>>", nullptr, "StyleGuideRef: chores and acting"},
    {65, "Map<Symbol,bool,less<Symbol>>", &GetTypeDescription<Map<Symbol, bool>>, nullptr},
    {66, "Map<Symbol,int,less<Symbol>>", &GetTypeDescription<Map<Symbol, int32_t>>, nullptr},
    {67, "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>", nullptr, "PhonemeTable::PhonemeEntry: chores and acting"},
    {68, "Map<Symbol,Symbol,less<Symbol>>", &GetTypeDescription<Map<Symbol, Symbol>>, nullptr},
    {69, "Map<Symbol,String,less<Symbol>>", &GetTypeDescription<Map<Symbol, String>>, nullptr},
    {70, "Map<String,DCArray<String>,less<String>>", &GetTypeDescription<Map<String, DCArray<String>>>, nullptr},
    {71, "Map<String,Vector3,less<String>>", &GetTypeDescription<Map<String, Vector3>>, nullptr},
    {72, "Map<String,PropertySet,less<String>>", &GetTypeDescription<Map<String, PropertySet>>, nullptr},
    {73, "Map<SoundFootsteps::EnumMaterial,DCArray<Handle<SoundData>>,less<SoundFootsteps::EnumMaterial>>", nullptr, "SoundFootsteps::EnumMaterial, Handle<SoundData>: sound"},
    {74, "Map<Symbol,FootSteps::FootstepBank,less<Symbol>>", nullptr, "FootSteps::FootstepBank: chores and acting"},
    {75, "Map<Symbol,Footsteps2::FootstepBank,less<Symbol>>", nullptr, "Footsteps2::FootstepBank: chores and acting"},
    {76, "Map<Symbol,WalkPath,less<Symbol>>", nullptr, "WalkPath: navigation"},
    {77, "Map<unsignedlong,LanguageRes,less<unsignedlong>>", nullptr, "LanguageRes: localised text"},
    {78, "Map<unsignedlong,Font::GlyphInfo,less<unsignedlong>>", nullptr, "Font::GlyphInfo: localised text"},
    {79, "Map<Symbol,SoundBankWaveMapEntry,less<Symbol>>", nullptr, "SoundBankWaveMapEntry: sound"},
    {80, "Set<FileName<SoundEventBankDummy>,less<FileName<SoundEventBankDummy>>>", nullptr, "FileName<SoundEventBankDummy>: sound"},
    {81, "Set<int,less<int>>", &GetTypeDescription<Set<int32_t>>, nullptr},
    {82, "Set<String,less<String>>", &GetTypeDescription<Set<String>>, nullptr},
    {83, "Set<Symbol,less<Symbol>>", &GetTypeDescription<Set<Symbol>>, nullptr},
};

// The array's bound comes from its initialiser, so this division follows the rows by itself: total
// bytes over the bytes of one row gives 83. The cast turns the unsigned sizeof result into the
// int32_t that GetContainerStartupList hands out.
constexpr int32_t kStartupCount = static_cast<int32_t>(sizeof(kStartupList) / sizeof(kStartupList[0]));
// Stops the build when a row is added or dropped without changing this number; with one row
// removed the division gives 82 and compilation fails. Only the count is checked here: that the
// place numbers run on without a gap, and that each text matches the type in its getter, is kept
// by hand in the table.
static_assert(kStartupCount == 83, "the start-up list has 83 places");

}  // namespace

// Hands out the whole table, including the places that have no getter yet. A caller walking it
// must test mpGetter before calling through it; in the table a row has either a getter or a reason
// text, with the other of the two null.
const ContainerCatalogueEntry* GetContainerStartupList(int32_t* count) {
  // A null count is accepted, for a caller that wants only the pointer. The table has no closing
  // marker row, so a caller that walks it needs this number as its bound.
  if (count) *count = kStartupCount;
  // The array decays to a pointer to its first row, so place p sits at index p - 1: place 20,
  // "DCArray<int>", is at index 19. The table has static storage and is const, so the pointer
  // stays valid for the whole run, and the caller neither frees nor changes it.
  return kStartupList;
}

// Works by calling the getters in place order, which builds at start-up the descriptions that
// would otherwise wait for their first use. The order of rows is not a dependency order: place 3,
// an array of DCArray<PropertySet>, comes before place 22, DCArray<PropertySet> itself. That works
// because a container's name is composed from its element's name trait at compile time, and
// operations such as equivalence ask for the element's description only when they run.
int32_t RegisterContainerTypes() {
  // Counts getter calls, not newly built descriptions, so a second run of this function gives the
  // same number again although the descriptions already exist.
  int32_t calls = 0;
  // Loops over the array itself, so the bound is part of its type and cannot drift from the table.
  // Rows are taken by const reference and are not copied.
  for (const ContainerCatalogueEntry& entry : kStartupList) {
    // A place whose element type does not exist yet holds a null getter, and calling through a
    // null function pointer is undefined behaviour. Place 5 is skipped this way while place 7 is
    // called. Once a row is given its getter it takes part with no change here.
    if (!entry.mpGetter) continue;
    // The call is made for its effect, and the description it returns is dropped. Taking the
    // getter's address in the table only instantiates the template; the description is not built
    // until the getter runs.
    entry.mpGetter();
    // Reached after every getter call whatever the getter returned, so the total says how many
    // were called and nothing about their results.
    ++calls;
  }
  // With 37 of the 83 places lacking a getter, the result is 46. These cover 45 different types,
  // since places 54 and 56 both name Map<int,String,less<int>> and share one getter; the second
  // call finds the description that the first one built.
  return calls;
}
