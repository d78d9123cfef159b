// Test support for the chore tests: a fixture with the handle table, the
// object cache and the engine's types, and stream helpers for chores.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "animation/playback/MixerFactories.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "scene/Agent.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/OnesTable.h"
#include "resources/DataStreamBuffer.h"
#include "resources/ResourceLogicalLocation.h"
#include "types/EngineTypeRegistration.h"

namespace choretest {

using Bytes = std::vector<uint8_t>;

// Fills skeleton with a root, a neck 1 above it and a head 0.5 above the
// neck, and gives agent an instance of it (the skeleton must outlive it).
inline void GiveNeckAndHead(Skeleton& skeleton, Agent* agent) {
  const struct {
    const char* mpName;
    int32_t mParent;
    float mHeight;
  } joints[] = {{"root", -1, 0.0f}, {"neck", 0, 1.0f}, {"head", 1, 0.5f}};
  for (const auto& j : joints) {
    Skeleton::Entry e;
    e.mJointName = Symbol(j.mpName);
    e.mParentIndex = j.mParent;
    e.mLocalPos = Vector3(0, j.mHeight, 0);
    skeleton.mEntries.Add(e);
  }
  skeleton.ComputeDerivedData();
  skeleton.CreateInstance(agent, Ptr<Node>(agent->GetNode()), Handle<Skeleton>());
}

// What playing chores needs beside a scene: the engine's types, the
// full-weight table and the value mixers.
inline void RegisterPlaybackTypes() {
  RegisterEngineTypes();
  InitOnesTable();
  RegisterValueMixerFactories();
}

class ChoreWorld : public testing::Test {
 protected:
  void SetUp() override {
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    RegisterEngineTypes();
  }
  void TearDown() override {
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
  }
};

struct ReadResult {
  int32_t mAnswer = -1;
  int32_t mErrors = 0;
  uint32_t mStreamFlags = 0;
};

inline Bytes BytesOf(const Ptr<DataStream>& data) {
  Bytes out;
  if (!data) return out;
  out.resize(data->GetSize());
  DataStreamOp op;
  op.mpBuffer = out.data();
  op.mSize = static_cast<uint32_t>(out.size());
  if (!out.empty() && (!data->Read(op) || op.mProcessed != out.size())) out.clear();
  return out;
}

// Writes the chore as a whole stream named `name`; *answer gets the serialiser's answer.
inline Ptr<DataStream> WriteChore(Chore& chore, const char* name = "written.chore", int32_t* answer = nullptr) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol(name)), 0)) return nullptr;
  const int32_t r = Meta::SerializeObject(&chore, GetTypeDescription<Chore>(), nullptr, &writer);
  if (answer) *answer = r;
  return writer.CloseToDataStream();
}

inline ReadResult ReadChore(const Ptr<DataStream>& data, Chore& out) {
  ReadResult r;
  MetaStream reader;
  if (!data) return r;
  if (!reader.Open(data, MetaStream::eMode_Read, 0)) return r;
  r.mAnswer = Meta::SerializeObject(&out, GetTypeDescription<Chore>(), nullptr, &reader);
  r.mErrors = reader.GetErrorCount();
  r.mStreamFlags = reader.GetFlags();
  return r;
}

// A stream named `name` whose main section is what `body` writes.
inline Ptr<DataStream> HandWritten(const std::function<void(MetaStream&)>& body, const char* name = "hand.chore") {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol(name)), 0)) return nullptr;
  body(writer);
  return writer.CloseToDataStream();
}

// A keyframed float control curve of that name and kind with (time, value) keys.
inline KeyframedValue<float>* Curve(const char* name, int32_t kind, std::initializer_list<std::pair<float, float>> keys) {
  auto* v = new KeyframedValue<float>();
  v->mName = Symbol(name);
  v->mFlags = AnimationValueInterfaceBase::eAnimValue_Behaviour1;  // as stored values carry
  v->SetKind(static_cast<uint32_t>(kind));
  for (const auto& [t, x] : keys) v->AddKey(t, x, eTangentKnot);
  return v;
}

inline AnimationValueInterfaceBase* Base(KeyframedValue<float>* v) { return static_cast<AnimatedValueInterface<float>*>(v); }

}  // namespace choretest
