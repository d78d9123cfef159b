// Feeds arbitrary bytes to the skeleton and transition-map readers. The
// first byte chooses the resource (even: a skeleton, odd: a transition map);
// the rest is the main section of a binary meta stream whose header is valid
// and whose version table knows the resource's types. A read must stay
// inside the input (run under the address sanitizer) and answer; a
// skeleton that loads is then looked up, copied and written again, a map
// remaps a few contributions for a bone of every group.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/playback/TransitionMap.h"
#include "animation/skeleton/Skeleton.h"
#include "FuzzSeeds.h"

namespace {

void FillSkeleton(Skeleton& s) {
  const char* names[] = {"root", "spine", "head", "arm"};
  for (int32_t i = 0; i < 4; ++i) {
    Skeleton::Entry e;
    e.mJointName = Symbol(names[i]);
    if (i > 0) e.mParentName = Symbol(names[i == 3 ? 1 : i - 1]);
    e.mParentIndex = i == 0 ? -1 : (i == 3 ? 1 : i - 1);
    e.mLocalPos = Vector3(0.0f, 0.5f * static_cast<float>(i), 0.0f);
    e.mRestXform.mTrans = e.mLocalPos;
    e.mResourceGroupMembership[String(i == 3 ? "arm" : "body")] = 1.0f;
    s.mEntries.Add(e);
  }
}

void FillMap(TransitionMap& m) {
  m.mTransitionRemappers[String("arm")].mPriority = 1;
  m.mTransitionRemappers[String("body")].mRemapper.mRemapKeys.AddKey(0.5f, 0.9f, eTangentFlat);
}

const FuzzWrittenObject& WrittenSkeleton() {
  static const FuzzWrittenObject sWritten = [] {
    FuzzStartServices();
    Skeleton s;
    FillSkeleton(s);
    return FuzzWriteObject(&s, GetTypeDescription<Skeleton>(), "fuzz.skl");
  }();
  return sWritten;
}

const FuzzWrittenObject& WrittenMap() {
  static const FuzzWrittenObject sWritten = [] {
    FuzzStartServices();
    TransitionMap m;
    FillMap(m);
    return FuzzWriteObject(&m, GetTypeDescription<TransitionMap>(), "fuzz.tmap");
  }();
  return sWritten;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  return {FuzzPrefixed(0, WrittenSkeleton().mMain), FuzzPrefixed(1, WrittenMap().mMain)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  if (size < 1 || size > (1u << 20)) return 0;
  if ((data[0] & 1) == 0) {
    std::vector<uint8_t> bytes = FuzzMainSection(data + 1, size - 1, WrittenSkeleton().mVersions);
    Skeleton skeleton;
    if (FuzzReadObject(bytes, skeleton, true)) {
      Skeleton copy(skeleton);
      for (int32_t i = 0; i < copy.GetNumEntries(); ++i) {
        const int32_t parent = copy.mEntries[i].mParentIndex;
        if (parent >= 0) copy.FindEntryIndex(copy.mEntries[parent].mJointName);
      }
      FuzzWriteAgain(copy);
    }
  } else {
    std::vector<uint8_t> bytes = FuzzMainSection(data + 1, size - 1, WrittenMap().mVersions);
    TransitionMap map;
    FuzzReadObject(bytes, map, true);
    for (auto& [group, info] : map.mTransitionRemappers) {
      Map<String, float> bone;
      bone[group] = 1.0f;
      for (float input : {-1.0f, 0.0f, 0.3f, 1.0f, 7.0f}) map.RemapBoneContribution(bone, input);
    }
    FuzzWriteAgain(map);
  }
  return 0;
}
