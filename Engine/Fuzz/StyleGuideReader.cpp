// Feeds arbitrary bytes to the style-guide and override-map readers. The
// first byte picks the kind (even: a guide, odd: a mapper); the rest is the
// main section of a binary meta stream whose header is valid and whose
// version table knows the kind's types, so the members, the class, palette,
// group and resource counts and records, the overridable value sets and
// the legacy by-value classes all come from the input. A read must stay
// inside the input (run under the address sanitizer) and answer; a guide
// read whole must be in the current form, and is then used: copied, merged
// into itself, asked for groups and resources, and written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chore/StyleGuide.h"
#include "chore/StyleGuideMapper.h"
#include "core/ScratchStack.h"
#include "handles/HandleTable.h"
#include "FuzzSeeds.h"

namespace {

void FillSample(StyleGuide& guide) {
  ActingPaletteClass* calm = guide.CreatePaletteClass(true);
  calm->mName = String("Calm");
  calm->mAlternateNames.Add(String("Relaxed"));
  ActingPaletteGroup* big = calm->CreateGroup(String("Big"));
  big->mWeight = 3.0f;
  big->mIdle.SetFromAddress(ResourceAddress(Symbol("breath.anm")), GetTypeDescription<Animation>());
  big->mTransitions.push_back(ActingPaletteGroup::ActingPaletteTransition());
  ActingPalette* talk = calm->CreatePalette();
  talk->AddResource(Symbol("wave.anm"), GetTypeDescription<Animation>())->SetPriority(12);
  talk->AddResource(Symbol("nod.chore"), GetTypeDescription<Chore>());
  talk->SetFadeTime(0.5f);
  calm->CreatePalette()->mGroupMembershipUID = big->miUniqueID;
  guide.CreatePaletteClass(true)->mName = String("Alert");
}

const FuzzWrittenObject& GuideSample() {
  static const FuzzWrittenObject sWritten = [] {
    FuzzStartServices();
    StyleGuide sample;
    FillSample(sample);
    return FuzzWriteObject(&sample, GetTypeDescription<StyleGuide>(), "fuzz.style");
  }();
  return sWritten;
}

const FuzzWrittenObject& MapperSample() {
  static const FuzzWrittenObject sWritten = [] {
    FuzzStartServices();
    StyleGuideMapper sample;
    sample.mStyleGuideMap[Handle<StyleGuide>(ResourceAddress(Symbol("day.style")))] =
        Handle<StyleGuide>(ResourceAddress(Symbol("night.style")));
    return FuzzWriteObject(&sample, GetTypeDescription<StyleGuideMapper>(), "fuzz.sgm");
  }();
  return sWritten;
}

std::vector<uint8_t> Tagged(uint8_t tag, const std::vector<uint8_t>& main) {
  std::vector<uint8_t> out{tag};
  out.insert(out.end(), main.begin(), main.end());
  return out;
}

template <class T>
int32_t Read(T& object, std::vector<uint8_t>& bytes, const char* name) {
  MetaStream reader;
  Ptr<DataStream> input = CreateBufferStream(Symbol(name), bytes.data(), bytes.size());
  if (!reader.Open(input, MetaStream::eMode_Read, 0)) return 0;
  const int32_t answer = Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &reader);
  reader.Close();
  return answer;
}

// What every read guide promises: valid ids, a default class and group
// that exist, every class with a group, every palette in a group.
void CheckCurrentForm(const StyleGuide& guide) {
  if (!guide.mFlags.Test(1) || guide.mPaletteClasses.GetSize() != 0 || guide.mDefPaletteClassIndex != -1) {
    __builtin_trap();
  }
  if (guide.mPaletteClassPtrs.GetSize() > 0 && !guide.GetDefaultPaletteClass()) __builtin_trap();
  for (const Ptr<ActingPaletteClass>& c : guide.mPaletteClassPtrs) {
    if (c->miUniqueID < 1 || c->mPaletteGroupPtrs.GetSize() == 0) __builtin_trap();
    if (!c->GetGroupByUID(c->mDefaultPaletteGroupID)) __builtin_trap();
    for (const Ptr<ActingPalette>& p : c->mPalettePtrs) {
      if (p->miUniqueID < 1 || !c->GetGroupByUID(p->mGroupMembershipUID)) __builtin_trap();
    }
    for (const Ptr<ActingPaletteGroup>& g : c->mPaletteGroupPtrs) {
      if (g->miUniqueID < 1) __builtin_trap();
    }
  }
}

void UseGuide(StyleGuide& guide) {
  CheckCurrentForm(guide);
  for (Ptr<ActingPaletteClass>& c : guide.mPaletteClassPtrs) {
    c->PickRandomGroup(false);
    for (Ptr<ActingPalette>& p : c->mPalettePtrs) {
      const int32_t chosen = p->ChooseRandomResource();
      if (chosen < -1 || chosen >= p->mResourcePtrs.GetSize()) __builtin_trap();
      p->MarkPlayed(chosen);
      p->GetPriority();
      p->GetScaleRange();
    }
  }
  CollectResourceNamesInfo names;
  StyleGuide::CollectResourceNames(&guide, nullptr, nullptr, &names);
  {
    StyleGuide copy;
    guide.CopyTo(copy);
    if (copy.mPaletteClassPtrs.GetSize() != guide.mPaletteClassPtrs.GetSize()) __builtin_trap();
    MetaStream writer;
    if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.output")), 0)) {
      Meta::SerializeObject(&copy, GetTypeDescription<StyleGuide>(), nullptr, &writer);
      writer.CloseToDataStream();
    }
  }
  guide.GetUserPaletteClass();
  if (guide.mPaletteClassPtrs.GetSize() > 0) guide.DeletePaletteClass(guide.mPaletteClassPtrs[0]->miUniqueID);
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  return FuzzSeedList{Tagged(0, GuideSample().mMain), Tagged(1, MapperSample().mMain)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  static const bool sScratch = ScratchStack::CreateMain();
  (void)sScratch;
  ScratchMark mark;
  if (size < 1 || size > (1u << 20)) return 0;
  const bool mapper = (data[0] & 1) != 0;
  const FuzzWrittenObject& sample = mapper ? MapperSample() : GuideSample();
  std::vector<uint8_t> bytes = FuzzMainSection(data + 1, size - 1, sample.mVersions);
  if (mapper) {
    StyleGuideMapper map;
    if (Read(map, bytes, "fuzz.sgm") == eMetaOpResult_Succeeded) {
      MetaStream writer;
      if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.output")), 0)) {
        Meta::SerializeObject(&map, GetTypeDescription<StyleGuideMapper>(), nullptr, &writer);
        writer.CloseToDataStream();
      }
    }
    return 0;
  }
  StyleGuide guide;
  if (Read(guide, bytes, "fuzz.style") == eMetaOpResult_Succeeded) UseGuide(guide);
  return 0;
}
