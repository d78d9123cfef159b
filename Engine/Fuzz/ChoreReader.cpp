// Feeds arbitrary bytes to the chore reader, as the main section of a binary
// meta stream whose header is valid and whose version table knows the
// chore's types: the members, the track and agent counts, every track
// record (its control animation, blocks, properties and embedded object) and
// every agent record come from the input. A read must stay inside the input
// (run under the address sanitizer) and answer; a readable chore is then
// played for a frame (agents flagged as the chore's own are set up without
// a scene agent, so every track adds its values), copied, edited, written
// again and destroyed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/playback/Animation.h"
#include "animation/values/KeyframedValue.h"
#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "core/ScratchStack.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "FuzzSeeds.h"

namespace {

using Value = AnimationValueInterfaceBase;

Value* Curve(const char* name, int32_t kind, float a, float b) {
  auto* v = new KeyframedValue<float>();
  Value* value = static_cast<AnimatedValueInterface<float>*>(v);
  value->mName = Symbol(name);
  value->mFlags = Value::eAnimValue_Behaviour1;
  value->SetKind(static_cast<uint32_t>(kind));
  v->AddKey(0.0f, a, eTangentKnot);
  v->AddKey(2.0f, b, eTangentSmooth);
  return value;
}

// A chore of two agents: Guard's own track with curves and a property, a
// bone track, a nested chore track with blocks, groups and a remap.
void FillSample(Chore& chore) {
  chore.mLength = 3.0f;
  chore.mRenderDelay = 2;
  ChoreAgent* guard = chore.GetAgent(chore.AddAgent("Guard"));
  ChoreAgent* cat = chore.GetAgent(chore.AddAgent("Cat"));
  guard->mAttachment.mbDoAttach = true;
  guard->mAttachment.mAttachTo = "Cat";
  guard->mAttachment.mAttachToNode = "head";

  const int32_t own = chore.AddResource(Symbol("Guard"), nullptr, Chore::eAdd_AgentResource);
  ChoreResource* ownTrack = chore.GetResource(own);
  ownTrack->mControlAnimation.AddValue(Curve("contribution", 2, 1.0f, 0.5f));
  ownTrack->mControlAnimation.AddValue(Curve("Lantern Glow", 5, 0.0f, 1.0f));
  guard->AddResource(own);
  guard->GetBlockingResource(true);

  // An embedded track with its object: an animation stored in the chore.
  const int32_t wave = chore.AddResource(Symbol("wave"), nullptr, 0);
  ChoreResource* waveTrack = chore.GetResource(wave);
  waveTrack->mControlAnimation.AddValue(Curve("arm", 3, 0.0f, 1.0f));
  auto* animation = new Animation();
  animation->mLength = 1.5f;
  animation->AddValue(Curve("arm", 5, 1.0f, 3.0f));
  waveTrack->mhObject = HandleTable::Get()->CreateHandleForObject(animation, GetTypeDescription<Animation>(), true, Symbol());
  if (HandleObjectInfo* info = waveTrack->mhObject.GetHandleObjectInfo()) info->ModifyLockCount(1);
  waveTrack->mbEmbedded = true;
  cat->AddResource(wave);

  const int32_t inner = chore.AddResource(Symbol("inner.chore"), GetTypeDescription<Chore>(), 0);
  ChoreResource* nested = chore.GetResource(inner);
  nested->mBlocks.Add({0.5f, 2.5f, true, 2.0f, false});
  nested->mResourceGroupInclude[String("Face")] = 0.5f;
  Map<String, String> remap;
  remap[String("Guard")] = String("Extra");
  nested->mResourceProperties.SetKeyValue(Symbol("Chore- Agent Name Remap"), &remap, true);
  guard->AddResource(inner);
  cat->AddResource(inner);
}

const FuzzWrittenObject& Sample() {
  static const FuzzWrittenObject sWritten = [] {
    FuzzStartServices();
    Chore sample;
    FillSample(sample);
    return FuzzWriteObject(&sample, GetTypeDescription<Chore>(), "fuzz.chore");
  }();
  return sWritten;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  return FuzzSeedList{Sample().mMain};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  static const bool sScratch = ScratchStack::CreateMain();
  (void)sScratch;
  ScratchMark mark;
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Sample().mVersions);
  Chore chore;
  int32_t answer = 0;
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.chore"), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0)) {
      answer = Meta::SerializeObject(&chore, GetTypeDescription<Chore>(), nullptr, &reader);
    }
    reader.Close();
  }
  // What was read, whole or not, keeps its counts and indices sound.
  if (chore.mNumResources != chore.GetNumResources() || chore.mNumAgents != chore.GetNumAgents()) __builtin_trap();
  if (answer != eMetaOpResult_Succeeded) return 0;
  for (int32_t a = 0; a < chore.GetNumAgents(); ++a) {
    const ChoreAgent* agent = chore.GetAgent(a);
    for (int32_t i = 0; i < agent->GetNumResources(); ++i) {
      if (!chore.GetResource(agent->GetResourceIndex(i))) __builtin_trap();
    }
  }
  {
    for (int32_t a = 0; a < chore.GetNumAgents(); ++a) chore.GetAgent(a)->mFlags.Set(ChoreAgent::eFlag_OwnAgent);
    Ptr<PlaybackController> controller(new PlaybackController());
    if (controller) {
      chore.CreateInstance(1, nullptr, controller.get());
      controller->Play();
      PlaybackController::UpdateAll(0.1f, 0.1f);
      ChoreInst::UpdateAll();
      controller->Kill();
      controller = nullptr;
      PlaybackController::DeleteReleased();
    }
  }
  {
    Chore copy(chore);
    copy.SetLength(-2.0f);
    if (copy.GetNumAgents() > 0) {
      ChoreAgent* first = copy.GetAgent(0);
      first->GetBlockingResource(true);
      first->SetAgentName("Renamed");
    }
    if (copy.GetNumResources() > 0) copy.RemoveResource(0);
  }
  {
    MetaStream writer;
    if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.output")), 0)) {
      Meta::SerializeObject(&chore, GetTypeDescription<Chore>(), nullptr, &writer);
      writer.CloseToDataStream();
    }
  }
  return 0;
}
