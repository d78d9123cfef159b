// The sound 3D module: its keys, its queue and its frame (Sound3dInstance.h).
#include "sound/Sound3dInstance.h"

#include <new>

#include "animation/playback/PlaybackController.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "sound/SoundData.h"
#include "sound/SoundKeys.h"

namespace {

template <class F>
using Sound3dCallback = MethodOptimizedImpl<Sound3dInstance, F>;

Sound3dInstance* gFirst = nullptr;       // all instances
Sound3dInstance* gQueueHead = nullptr;   // the update queue, in queueing order
Sound3dInstance* gQueueTail = nullptr;

const Symbol kFilename("Sound3d: Filename");
const Symbol kPlay("Sound3d: Play");
const Symbol kLoop("Sound3d: Loop");
const Symbol kVolume("Sound3d: Volume");
const Symbol kPitch("Sound3d: Pitch");
const Symbol kStream("Sound3d: Stream");
const Symbol kDrawSpheres("Sound3d: Draw Min/Max Spheres");

void DeleteInstance(void* p) { delete static_cast<Sound3dInstance*>(p); }
void Nothing(void*) {}
void NothingCopied(void*, const void*) {}
void DestroyInstance(void* p) {
  if (p) static_cast<Sound3dInstance*>(p)->~Sound3dInstance();
}

}  // namespace

const MetaObjectOperations MetaBuilder<Sound3dInstance>::kOperations = {
    nullptr, &DeleteInstance, &Nothing, &NothingCopied, &DestroyInstance, nullptr};

Sound3dInstance* Sound3dInstance::GetQueueHead() { return gQueueHead; }
Sound3dInstance* Sound3dInstance::GetFirst() { return gFirst; }

// --- Life ----------------------------------------------------------------------------------------

void Sound3dInstance::CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  if (agent->GetNode()->GetObjData<Sound3dInstance>(Symbol())) return;
  auto* instance = new (std::nothrow) Sound3dInstance(agent);
  if (instance && !agent->GetNode()->AddObjData(instance, Symbol())) delete instance;
}

bool Sound3dInstance::WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet params;
  const float minDistance = 5.0f, maxDistance = 30.0f, one = 1.0f;
  const bool off = false;
  params.SetKeyValue<float>(SoundKeys::kSound3dMinDistance, &minDistance, true);
  params.SetKeyValue<float>(SoundKeys::kSound3dMaxDistance, &maxDistance, true);
  params.SetKeyValue<bool>(kDrawSpheres, &off, true);
  if (!WritePropertySetToLocation(location, String(kParamsFileName), params)) return false;
  PropertySet module;
  const Handle<SoundData> noSound;
  module.SetKeyValue<Handle<SoundData>>(kFilename, &noSound, true);
  module.SetKeyValue<bool>(kPlay, &off, true);
  module.SetKeyValue<bool>(kLoop, &off, true);
  module.SetKeyValue<float>(kVolume, &one, true);
  module.SetKeyValue<float>(kPitch, &one, true);
  module.SetKeyValue<bool>(kStream, &off, true);
  Handle<PropertySet> parent;
  parent.SetObject(ResourceAddress(Symbol(kParamsFileName)));
  module.AddParent(parent, false, true, false, false);
  return WritePropertySetToLocation(location, String(kModuleFileName), module);
}

Sound3dInstance::Sound3dInstance(Agent* agent) : mpAgent(agent) {
  mpNext = gFirst;
  if (gFirst) gFirst->mpPrev = this;
  gFirst = this;
  mpQueuePrev = gQueueTail;
  if (gQueueTail) gQueueTail->mpQueueNext = this;
  else gQueueHead = this;
  gQueueTail = this;
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  if (!props) return;
  using S = Sound3dInstance;
  props->AddKeyCallback(kFilename, new Sound3dCallback<void (*)(const Handle<SoundData>&)>(this, &S::SetFilename));
  props->AddKeyCallback(kPlay, new Sound3dCallback<void (*)(bool)>(this, &S::SetPlay));
  props->AddKeyCallback(SoundKeys::kSound3dMinDistance, new Sound3dCallback<void (*)(float)>(this, &S::SetMinDistance));
  props->AddKeyCallback(SoundKeys::kSound3dMaxDistance, new Sound3dCallback<void (*)(float)>(this, &S::SetMaxDistance));
  props->AddKeyCallback(kLoop, new Sound3dCallback<void (*)(bool)>(this, &S::SetLoop));
  props->AddKeyCallback(kVolume, new Sound3dCallback<void (*)(float)>(this, &S::SetVolume));
  props->AddKeyCallback(kPitch, new Sound3dCallback<void (*)(float)>(this, &S::SetPitch));
  props->AddKeyCallback(kStream, new Sound3dCallback<void (*)(bool)>(this, &S::SetStream));
  props->AddKeyCallback(kDrawSpheres, new Sound3dCallback<void (*)(bool)>(this, &S::SetDrawSpheres));
  props->CallCallbacks(this);
}

Sound3dInstance::~Sound3dInstance() {
  mhSound.Clear();
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  StopPlaying();
  mPendingLevel = 0;
  Unqueue();
  if (mpPrev) mpPrev->mpNext = mpNext;
  else if (gFirst == this) gFirst = mpNext;
  if (mpNext) mpNext->mpPrev = mpPrev;
  mpPrev = mpNext = nullptr;
  mpAgent = nullptr;
}

// --- Queue ---------------------------------------------------------------------------------------

void Sound3dInstance::Raise(int32_t level) {
  if (mPendingLevel >= level) return;
  if (mPendingLevel <= 0) {
    mPendingLevel = 0;
    if (!mpQueuePrev && gQueueHead != this) {
      mpQueuePrev = gQueueTail;
      if (gQueueTail) gQueueTail->mpQueueNext = this;
      else gQueueHead = this;
      gQueueTail = this;
    }
  }
  mPendingLevel = level;
}

void Sound3dInstance::Unqueue() {
  const bool queued = mpQueuePrev || gQueueHead == this;
  if (!queued) return;
  if (mpQueuePrev) mpQueuePrev->mpQueueNext = mpQueueNext;
  else gQueueHead = mpQueueNext;
  if (mpQueueNext) mpQueueNext->mpQueuePrev = mpQueuePrev;
  else gQueueTail = mpQueuePrev;
  mpQueuePrev = mpQueueNext = nullptr;
}

// --- Key callbacks -------------------------------------------------------------------------------

// Stores a changed value and raises the pending level; an equal value does nothing.
template <class T>
void Sound3dInstance::Change(T& field, const T& value, int32_t level) {
  if (field == value) return;
  field = value;
  Raise(level);
}

void Sound3dInstance::SetFilename(const Handle<SoundData>& sound) { Change(mhSound, sound, 3); }
void Sound3dInstance::SetPlay(bool play) { Change(mbPlay, play, 2); }
void Sound3dInstance::SetLoop(bool loop) { Change(mbLoop, loop, 2); }
void Sound3dInstance::SetStream(bool stream) { Change(mbStream, stream, 2); }
void Sound3dInstance::SetVolume(float volume) { Change(mVolume, volume, 1); }
void Sound3dInstance::SetPitch(float pitch) { Change(mPitch, pitch, 1); }
void Sound3dInstance::SetMinDistance(float distance) { Change(mMinDistance, distance, 1); }
void Sound3dInstance::SetMaxDistance(float distance) { Change(mMaxDistance, distance, 1); }
void Sound3dInstance::SetDrawSpheres(bool draw) {
  mbDrawSpheres = draw;
  if (mPendingLevel < 0) mPendingLevel = 0;
}

// --- Hooks ---------------------------------------------------------------------------------------

void Sound3dInstance::MakeResource(SoundSystem::AudioResource& out) {
  if (mhSound.HasObjectName()) {
    if (SoundData* data = mhSound.Get()) data->SetStream(mbStream);
  }
  out.mHandle = mhSound;
  out.mEventName = SoundEventName<0>();
  out.mKind = SoundSystem::eAudioResource_SoundData;
}

void Sound3dInstance::AdjustPlayRequest(SoundSystem::PlayParams& params) { params.mbPlayIn3d = true; }

void Sound3dInstance::ApplyChannelSettings(const Playing& entry) {
  SoundSystem* system = SoundSystem::Get();
  if (!system) return;
  system->SetChannel3dDistances(entry.mChannelId, mMinDistance, mMaxDistance);
  system->SetChannelPitch(entry.mChannelId, mPitch);
}

// --- Frame ---------------------------------------------------------------------------------------

void Sound3dInstance::StopPlaying() {
  for (Playing& entry : mPlaying) {
    if (entry.mpController) entry.mpController->SetFlag(PlaybackController::eEndReached);
  }
  mPlaying.clear();
}

void Sound3dInstance::Process() {
  // Sounds that ended by themselves are let go.
  std::erase_if(mPlaying, [](const Playing& e) { return !e.mpController || e.mpController->HasFlag(PlaybackController::eFinished); });
  if (mPendingLevel >= 3) StopPlaying();
  if (mPendingLevel >= 2) {
    if (!mbPlay) {
      StopPlaying();
    } else if (mPlaying.empty() && mhSound.HasObjectName() && SoundSystem::Get()) {
      SoundSystem::AudioResource resource;
      MakeResource(resource);
      SoundSystem::PlayParams params;
      params.mpAgent = mpAgent;
      params.mbLooping = mbLoop;
      params.mVolume = mVolume;
      AdjustPlayRequest(params);
      const SoundSystem::PlayResult result = SoundSystem::Get()->Play(resource, params);
      if (result.mpController) mPlaying.push_back({result.mpController, result.mChannelId});
    } else {
      for (Playing& entry : mPlaying) {
        if (mbLoop) entry.mpController->SetFlag(PlaybackController::eLooping);
        else entry.mpController->ClearFlag(PlaybackController::eLooping);
      }
    }
  }
  for (Playing& entry : mPlaying) {
    entry.mpController->SetContribution(mVolume);
    ApplyChannelSettings(entry);
  }
  mPendingLevel = 0;
}

void Sound3dInstance::UpdateAll() {
  while (Sound3dInstance* instance = gQueueHead) {
    instance->Unqueue();
    instance->Process();
  }
}
