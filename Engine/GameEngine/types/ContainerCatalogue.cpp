// The start-up list of container descriptions (ContainerCatalogue.h).
#include "types/ContainerCatalogue.h"

#include <cstdint>

#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/PhonemeTable.h"
#include "chore/Procedural_LookAt.h"
#include "chore/StyleGuideRef.h"
#include "containers/ContainerDescriptions.h"
#include "gamelogic/Rules.h"
#include "handles/HandleDescriptions.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/DlgObjID.h"
#include "navigation/paths/WalkPath.h"
#include "render/device/Font.h"
#include "render/device/R7Texture.h"
#include "render/device/R7ToonGradientRegion.h"
#include "render/scene/D3DMesh.h"
#include "scene/Scene.h"
#include "text/language/LanguageRes.h"
#include "text/language/LanguageResource.h"
#include "types/DialogTypeDescriptions.h"
#include "types/SceneTypeDescriptions.h"
#include "types/SoundTypeDescriptions.h"

namespace {

const ContainerCatalogueEntry kStartupList[] = {
    {1, "DCArray<bool>", &GetTypeDescription<DCArray<bool>>},
    {2, "DCArray<Color>", &GetTypeDescription<DCArray<Color>>},
    {3, "DCArray<DCArray<PropertySet>>", &GetTypeDescription<DCArray<DCArray<PropertySet>>>},
    {4, "DCArray<DCArray<String>>", &GetTypeDescription<DCArray<DCArray<String>>>},
    {5, "DCArray<DlgNodeInstanceSequence::ElemInstanceData>", &GetTypeDescription<DCArray<DlgNodeInstanceSequence::ElemInstanceData>>},
    {6, "DCArray<DlgNodeInstanceParallel::ElemInstanceData>", &GetTypeDescription<DCArray<DlgNodeInstanceParallel::ElemInstanceData>>},
    {7, "DCArray<float>", &GetTypeDescription<DCArray<float>>},
    {8, "DCArray<FileName<SoundEventBankDummy>>", &GetTypeDescription<DCArray<FileName<SoundEventBankDummy>>>},
    {9, "DCArray<Handle<AnimOrChore>>", &GetTypeDescription<DCArray<Handle<AnimOrChore>>>},
    {10, "DCArray<Handle<AudioData>>", &GetTypeDescription<DCArray<Handle<AudioData>>>},
    {11, "DCArray<Handle<SoundData>>", &GetTypeDescription<DCArray<Handle<SoundData>>>},
    {12, "DCArray<Handle<Chore>>", &GetTypeDescription<DCArray<Handle<Chore>>>},
    {13, "DCArray<Handle<D3DMesh>>", &GetTypeDescription<DCArray<Handle<D3DMesh>>>},
    {14, "DCArray<Handle<PropertySet>>", &GetTypeDescription<DCArray<Handle<PropertySet>>>},
    {15, "DCArray<Handle<Rules>>", &GetTypeDescription<DCArray<Handle<Rules>>>},
    {16, "DCArray<Handle<Scene>>", &GetTypeDescription<DCArray<Handle<Scene>>>},
    {17, "DCArray<Handle<R7Texture>>", &GetTypeDescription<DCArray<Handle<R7Texture>>>},
    {18, "DCArray<HandleLock<Scene>>", &GetTypeDescription<DCArray<HandleLock<Scene>>>},
    {19, "DCArray<Map<String,String,less<String>>>", &GetTypeDescription<DCArray<Map<String, String>>>},
    {20, "DCArray<int>", &GetTypeDescription<DCArray<int32_t>>},
    {21, "DCArray<Procedural_LookAt::Constraint>", &GetTypeDescription<DCArray<Procedural_LookAt::Constraint>>},
    {22, "DCArray<PropertySet>", &GetTypeDescription<DCArray<PropertySet>>},
    {23, "DCArray<String>", &GetTypeDescription<DCArray<String>>},
    {24, "DCArray<Symbol>", &GetTypeDescription<DCArray<Symbol>>},
    {25, "DCArray<R7ToonGradientRegion>", &GetTypeDescription<DCArray<R7ToonGradientRegion>>},
    {26, "DCArray<unsignedchar>", &GetTypeDescription<DCArray<uint8_t>>},
    {27, "DCArray<Vector3>", &GetTypeDescription<DCArray<Vector3>>},
    {28, "List<bool>", &GetTypeDescription<List<bool>>},
    {29, "List<Color>", &GetTypeDescription<List<Color>>},
    {30, "List<DCArray<String>>", &GetTypeDescription<List<DCArray<String>>>},
    {31, "List<float>", &GetTypeDescription<List<float>>},
    {32, "List<Handle<AnimOrChore>>", &GetTypeDescription<List<Handle<AnimOrChore>>>},
    {33, "List<Handle<AudioData>>", &GetTypeDescription<List<Handle<AudioData>>>},
    {34, "List<Handle<SoundData>>", &GetTypeDescription<List<Handle<SoundData>>>},
    {35, "List<Handle<Chore>>", &GetTypeDescription<List<Handle<Chore>>>},
    {36, "List<Handle<D3DMesh>>", &GetTypeDescription<List<Handle<D3DMesh>>>},
    {37, "List<Handle<PropertySet>>", &GetTypeDescription<List<Handle<PropertySet>>>},
    {38, "List<Handle<Rules>>", &GetTypeDescription<List<Handle<Rules>>>},
    {39, "List<Handle<Scene>>", &GetTypeDescription<List<Handle<Scene>>>},
    {40, "List<Handle<R7Texture>>", &GetTypeDescription<List<Handle<R7Texture>>>},
    {41, "List<HandleLock<Scene>>", &GetTypeDescription<List<HandleLock<Scene>>>},
    {42, "List<List<PropertySet>>", &GetTypeDescription<List<List<PropertySet>>>},
    {43, "List<Map<String,String,less<String>>>", &GetTypeDescription<List<Map<String, String>>>},
    {44, "List<int>", &GetTypeDescription<List<int32_t>>},
    {45, "List<PropertySet>", &GetTypeDescription<List<PropertySet>>},
    {46, "List<String>", &GetTypeDescription<List<String>>},
    {47, "List<R7ToonGradientRegion>", &GetTypeDescription<List<R7ToonGradientRegion>>},
    {48, "List<unsignedint>", &GetTypeDescription<List<uint32_t>>},
    {49, "List<Vector3>", &GetTypeDescription<List<Vector3>>},
    {50, "Map<String,DCArray<unsignedchar>,less<String>>", &GetTypeDescription<Map<String, DCArray<uint8_t>>>},
    {51, "Map<DlgObjID,int,DlgObjIDLess>", &GetTypeDescription<Map<DlgObjID, int32_t, DlgObjIDLess>>},
    {52, "Map<int,int,less<int>>", &GetTypeDescription<Map<int32_t, int32_t>>},
    {53, "Map<int,LanguageResource,less<int>>", &GetTypeDescription<Map<int32_t, LanguageResource>>},
    {54, "Map<int,String,less<int>>", &GetTypeDescription<Map<int32_t, String>>},
    {55, "Map<int,Symbol,less<int>>", &GetTypeDescription<Map<int32_t, Symbol>>},
    {56, "Map<int,String,less<int>>", &GetTypeDescription<Map<int32_t, String>>},
    {57, "Map<int,PropertySet,less<int>>", &GetTypeDescription<Map<int32_t, PropertySet>>},
    {58, "Map<String,bool,less<String>>", &GetTypeDescription<Map<String, bool>>},
    {59, "Map<String,float,less<String>>", &GetTypeDescription<Map<String, float>>},
    {60, "Map<String,int,less<String>>", &GetTypeDescription<Map<String, int32_t>>},
    {61, "Map<String,Map<String,DCArray<String>,less<String>>,less<String>>", &GetTypeDescription<Map<String, Map<String, DCArray<String>>>>},
    {62, "Map<String,PhonemeTable::PhonemeEntry,less<String>>", &GetTypeDescription<Map<String, PhonemeTable::PhonemeEntry>>},
    {63, "Map<String,String,less<String>>", &GetTypeDescription<Map<String, String>>},
    {64, "Map<String,StyleGuideRef,less<String>>", &GetTypeDescription<Map<String, StyleGuideRef>>},
    {65, "Map<Symbol,bool,less<Symbol>>", &GetTypeDescription<Map<Symbol, bool>>},
    {66, "Map<Symbol,int,less<Symbol>>", &GetTypeDescription<Map<Symbol, int32_t>>},
    {67, "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>", &GetTypeDescription<Map<Symbol, PhonemeTable::PhonemeEntry>>},
    {68, "Map<Symbol,Symbol,less<Symbol>>", &GetTypeDescription<Map<Symbol, Symbol>>},
    {69, "Map<Symbol,String,less<Symbol>>", &GetTypeDescription<Map<Symbol, String>>},
    {70, "Map<String,DCArray<String>,less<String>>", &GetTypeDescription<Map<String, DCArray<String>>>},
    {71, "Map<String,Vector3,less<String>>", &GetTypeDescription<Map<String, Vector3>>},
    {72, "Map<String,PropertySet,less<String>>", &GetTypeDescription<Map<String, PropertySet>>},
    {73, "Map<SoundFootsteps::EnumMaterial,DCArray<Handle<SoundData>>,less<SoundFootsteps::EnumMaterial>>", &GetTypeDescription<Map<SoundFootsteps::EnumMaterial, DCArray<Handle<SoundData>>>>},
    {74, "Map<Symbol,FootSteps::FootstepBank,less<Symbol>>", &GetTypeDescription<Map<Symbol, FootSteps::FootstepBank>>},
    {75, "Map<Symbol,Footsteps2::FootstepBank,less<Symbol>>", &GetTypeDescription<Map<Symbol, Footsteps2::FootstepBank>>},
    {76, "Map<Symbol,WalkPath,less<Symbol>>", &GetTypeDescription<Map<Symbol, WalkPath>>},
    {77, "Map<unsignedlong,LanguageRes,less<unsignedlong>>", &GetTypeDescription<Map<ULong32, LanguageRes>>},
    {78, "Map<unsignedlong,Font::GlyphInfo,less<unsignedlong>>", &GetTypeDescription<Map<ULong32, Font::GlyphInfo>>},
    {79, "Map<Symbol,SoundBankWaveMapEntry,less<Symbol>>", &GetTypeDescription<Map<Symbol, SoundBankWaveMapEntry>>},
    {80, "Set<FileName<SoundEventBankDummy>,less<FileName<SoundEventBankDummy>>>", &GetTypeDescription<Set<FileName<SoundEventBankDummy>>>},
    {81, "Set<int,less<int>>", &GetTypeDescription<Set<int32_t>>},
    {82, "Set<String,less<String>>", &GetTypeDescription<Set<String>>},
    {83, "Set<Symbol,less<Symbol>>", &GetTypeDescription<Set<Symbol>>},
};

constexpr int32_t kStartupCount = static_cast<int32_t>(sizeof(kStartupList) / sizeof(kStartupList[0]));
static_assert(kStartupCount == 83, "the start-up list has 83 places");

}  // namespace

const ContainerCatalogueEntry* GetContainerStartupList(int32_t* count) {
  if (count) *count = kStartupCount;
  return kStartupList;
}

int32_t RegisterContainerTypes() {
  int32_t calls = 0;
  for (const ContainerCatalogueEntry& entry : kStartupList) {
    entry.mpGetter();
    ++calls;
  }
  return calls;
}
