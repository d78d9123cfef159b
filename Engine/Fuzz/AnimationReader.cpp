// Feeds arbitrary bytes to the animation reader, as the main section of a
// binary meta stream whose header is valid and whose version table knows
// the value types: the members (the version picks the form of the value
// list), the counts, the type table, every value's stored form, the flag
// words and the names all come from the input. A read must stay inside the
// input (run under the address sanitizer) and answer; the animation is then
// copied, every value evaluated at a few times, and the animation written
// again and destroyed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "animation/playback/Animation.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "animation/values/CompressedPathBlockingValue.h"
#include "animation/skeleton/CompressedSkeletonPoseKeys.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonPoseValue.h"
#include "animation/values/SingleVector3Value.h"
#include "animation/vertex/CompressedVertexKeys.h"
#include "animation/vertex/R7VertexBufferSample.h"
#include "core/ScratchStack.h"
#include "chore/AnimOrChore.h"
#include "chore/PhonemeTable.h"
#include "handles/PropertySet.h"
#include "navigation/WalkBoxes.h"
#include "render/device/Font.h"
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "resources/DataStreamBuffer.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "FuzzSeeds.h"

namespace {

using Value = AnimationValueInterfaceBase;

// Evaluates `value` at `time` when its value type is T.
template <class T>
bool EvaluateAs(Value* value, float time) {
  if (value->GetValueType() != GetTypeDescription<T>()) return false;
  ComputedValue<T> record;
  record.mValue = AnimatedValueTraits<T>::Empty(false);
  record.mAdditiveValue = AnimatedValueTraits<T>::Empty(true);
  const float contribution = 0.75f;
  value->ComputeValue(&record, nullptr, time, &contribution);
  return true;
}

template <class... T>
void Evaluate(Value* value, float time) {
  (EvaluateAs<T>(value, time) || ...);
}

// Skeleton poses: into a pose of a small skeleton, through a controller
// (whose decoder context the value keeps) and without one.
bool EvaluatePose(Value* value, float time) {
  if (value->GetValueType() != GetTypeDescription<SkeletonPose>()) return false;
  static Skeleton sSkeleton = [] {
    Skeleton s;
    for (const char* name : {"hip", "knee", "foot", "toe", "spine"}) {
      Skeleton::Entry e;
      e.mJointName = Symbol(name);
      s.mEntries.Add(e);
    }
    return s;
  }();
  SkeletonPose pose;
  if (!pose.Allocate(&sSkeleton)) return true;
  const float weights[] = {1.0f, 0.5f, 0.25f, 1.0f, 0.0f};
  Ptr<PlaybackController> controller(new PlaybackController);
  value->ComputeValue(&pose, controller.get(), time, weights);
  value->ComputeValue(&pose, controller.get(), time * 0.5f, nullptr);
  value->ComputeValue(&pose, nullptr, time, weights);
  return true;
}

void EvaluateAll(Value* value, float time) {
  Evaluate<float, int32_t, bool, Vector3, Quaternion, Transform, Color, Polar, String, Symbol, ScriptEnum, PhonemeKey,
           AnimOrChore, SoundEventName<0>, SoundEventName<1>, SoundEventName<2>,
           CompressedPathBlockingValue::CompressedPathInfoKey, Handle<D3DMesh>, Handle<Font>, Handle<PhonemeTable>,
           Handle<PropertySet>, Handle<SoundData>, Handle<SoundEventData>, Handle<SoundEventSnapshotData>,
           Handle<SoundAmbience::AmbienceDefinition>, Handle<R7Texture>, Handle<WalkBoxes>, Handle<Chore>,
           R7PositionSample, R7NormalSample>(value, time);
  EvaluatePose(value, time);
}

template <class T>
Value* Keyed(std::initializer_list<std::pair<float, T>> keys, const char* name, int32_t mode = eTangentKnot) {
  auto* v = new KeyframedValue<T>();
  v->mName = Symbol(name);
  v->mFlags = AnimationValueInterfaceBase::eAnimValue_Behaviour1;
  for (const auto& [time, value] : keys) v->AddKey(time, value, mode);
  return static_cast<AnimatedValueInterface<T>*>(v);
}

// An animation with values of several families and types.
void FillSample(Animation& animation) {
  animation.mName = Symbol("fuzz");
  animation.mLength = 2.0f;
  animation.AddValue(Keyed<float>({{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, -1.0f}}, "jet", eTangentSmooth));
  animation.AddValue(Keyed<Transform>({{0.0f, Transform()}, {1.5f, Transform(Quaternion(0, 0.6f, 0, 0.8f), Vector3(0, 1, 0))}},
                                      "bob", eTangentFlat));
  animation.AddValue(Keyed<Symbol>({{0.0f, Symbol("calm")}, {1.0f, Symbol("lively")}}, "mood"));
  animation.AddValue(Keyed<String>({{0.0f, String("a")}, {0.5f, String("b")}}, "label", eTangentStepped));
  animation.AddValue(Keyed<Handle<Font>>({{0.0f, Handle<Font>()}}, "font"));
  auto* single = new SingleValue<Color>(Color(1, 0, 0, 1));
  single->mName = Symbol("tint");
  animation.AddValue(single);
  animation.AddValue(new SingleVector3Value(Vector3(1, 2, 3)));
  animation.AddValue(new SingleQuaternionValue(Quaternion(0, 0, 0.6f, 0.8f)));

  R7PositionSample a, b;
  a.Get()->Resize(3);
  b.Get()->Resize(2);
  b.mpSamples->GetSample(1)[2] = 4.0f;
  animation.AddValue(Keyed<R7PositionSample>({{0.0f, a}, {1.0f, b}}, "ripple"));
  auto* pose = new SkeletonPoseValue();
  pose->mName = Symbol("body");
  pose->mBones.Add({Symbol("hip"), 0, -1});
  pose->mBones.Add({Symbol("knee"), AnimationValueInterfaceBase::eAnimValue_NameHidden, -1});
  for (float t : {0.0f, 0.5f, 1.5f}) {
    SkeletonPoseValue::Sample s;
    s.mTime = t;
    s.mValues.Add(Transform(Quaternion(0, 0.6f, 0, 0.8f), Vector3(t, 0, 0)));
    s.mValues.Add(Transform());
    s.mTangents.Add(t == 0.5f ? eTangentSmooth : eTangentKnot);
    s.mTangents.Add(eTangentStepped);
    pose->mSamples.Add(s);
  }
  pose->RecomputeSamples();
  animation.AddValue(pose);
  // A packed pose of no bones and one key (header, one time).
  static uint8_t sBlock[160] = {};
  const uint32_t header[4] = {0, 1, 1, 0};
  std::memcpy(sBlock + 96, header, sizeof header);
  auto* packed = new CompressedSkeletonPoseKeys();
  packed->mName = Symbol("packed body");
  packed->mpData = sBlock;
  packed->mDataSize = 132;
  animation.AddValue(packed);
  // Packed vertex keys: one key of two positions and of two normals over
  // bytes the reader must check (the mutated forms reach the decoder).
  static const uint8_t sVertexBits[8] = {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED, 0x0F};
  auto* positions = new CompressedVertexPositionKeys();
  positions->mName = Symbol("ripple packed");
  positions->mValueStream.Attach(sVertexBits, sizeof sVertexBits);
  positions->mKeyCount = 1;
  positions->mVertexCount = 2;
  animation.AddValue(positions);
  auto* normals = new CompressedVertexNormalKeys();
  normals->mName = Symbol("ripple normals");
  normals->mValueStream.Attach(sVertexBits, sizeof sVertexBits);
  normals->mKeyCount = 1;
  normals->mVertexCount = 2;
  animation.AddValue(normals);
  // A path-blocking value: travel keys and one facing key.
  auto* path = new CompressedPathBlockingValue();
  path->mName = Symbol("path");
  path->mAgentName = Symbol("walker");
  path->AddKey(0.0f, Transform(), eTangentKnot);
  path->AddKey(2.0f, Transform(Quaternion(0, 0.6f, 0, 0.8f), Vector3(2, 0, 0)), eTangentSmooth);
  CompressedPathBlockingValue::CompressedPathInfoKey facing;
  facing.mFocusAgentName = Symbol("cat");
  facing.mFocusAgentOffset = Vector3(0, 1, 0);
  path->mCompressedPathInfoKeys.AddKey(0.5f, facing, eTangentStepped);
  animation.AddValue(static_cast<AnimatedValueInterface<Transform>*>(path));
}

// The stream a version-`version` writer would have made of the sample (the
// value list of versions 0-3 written by hand).
std::vector<uint8_t> OlderForm(int32_t version) {
  Animation sample;
  FillSample(sample);
  sample.mVersion = version;
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.anm")), 0)) return {};
  Meta::SerializeMembers(&sample, GetTypeDescription<Animation>(), nullptr, &writer);
  writer.BeginBlock();
  uint32_t count = static_cast<uint32_t>(sample.GetValueCount());
  writer.SerializeUInt32(&count);
  writer.SerializeUInt32(&count);  // one type entry per value
  for (int32_t i = 0; i < sample.GetValueCount(); ++i) {
    Value* v = sample.GetValue(i);
    MetaClassDescription* type = v->GetTypeDescription();
    if (version == 0) {
      String name = type->GetTypeName();
      writer.SerializeString(&name);
    } else {
      Symbol name = type->mHash;
      writer.SerializeSymbol(&name);
    }
    uint32_t one = 1;
    writer.SerializeUInt32(&one);
    Meta::PerformSerialize(v->GetMetaObject(), type, nullptr, &writer);
  }
  if (version >= 3) {
    for (int32_t i = 0; i < sample.GetValueCount(); ++i) writer.SerializeUInt32(&sample.GetValue(i)->mFlags);
  }
  if (version >= 2) {
    uint16_t namesFollow = 0;
    writer.SerializeUInt16(&namesFollow);
    for (int32_t i = 0; i < sample.GetValueCount(); ++i) writer.SerializeSymbol(&sample.GetValue(i)->mName);
  }
  writer.EndBlock();
  Ptr<DataStream> written = writer.CloseToDataStream();
  MetaStreamHeader header;
  if (!written || ReadMetaStreamHeader(written, written->GetSize(), nullptr, ResourceAddress(Symbol("fuzz.anm")),
                                       header) != eMetaStreamHeader_Ok) {
    return {};
  }
  const std::vector<uint8_t> all = FuzzBytesOf(written);
  const uint64_t begin = header.mHeaderLength, size = header.mStoredSizes[MetaStream::eSection_Main];
  if (begin + size > all.size()) return {};
  return std::vector<uint8_t>(all.begin() + begin, all.begin() + begin + size);
}

// The sample written whole by the engine: its version table (every value
// type the sample holds) and its main section.
const FuzzWrittenObject& Sample() {
  static const FuzzWrittenObject sWritten = [] {
    FuzzStartServices();
    Animation sample;
    FillSample(sample);
    return FuzzWriteObject(&sample, GetTypeDescription<Animation>(), "fuzz.anm");
  }();
  return sWritten;
}

}  // namespace

// The sample written by the engine (version 4) and by hand in versions 0-3.
FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  FuzzSeedList seeds{Sample().mMain};
  for (int32_t version = 0; version <= 3; ++version) seeds.push_back(OlderForm(version));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  static const bool sScratch = ScratchStack::CreateMain();
  (void)sScratch;
  ScratchMark mark;
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Sample().mVersions);
  Animation animation;
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.input"), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0)) {
      Meta::SerializeObject(&animation, GetTypeDescription<Animation>(), nullptr, &reader);
    }
    reader.Close();
  }
  {
    Animation copy(animation);
    for (int32_t i = 0; i < copy.GetValueCount(); ++i) {
      Value* v = copy.GetValue(i);
      for (float t : {-1.0f, 0.0f, 0.4f, 1.3f, 100.0f}) EvaluateAll(v, t);
      v->GetStartTime();
      v->GetEndTime();
      v->IsConstant();
    }
  }
  for (int32_t i = 0; i < animation.GetValueCount(); ++i) {
    for (float t : {0.0f, 0.9f}) EvaluateAll(animation.GetValue(i), t);
  }
  {
    MetaStream writer;
    if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.output")), 0)) {
      Meta::SerializeObject(&animation, GetTypeDescription<Animation>(), nullptr, &writer);
      writer.CloseToDataStream();
    }
  }
  return 0;
}
