// What the benchmarks stand on, made per benchmark run and undone at its end,
// so that no benchmark sees what another left behind whatever order the
// program runs them in. Each scope makes only the services that are not
// there yet and, when it ends, undoes exactly those (in the reverse order).
// The main thread's data, the type registry and the cipher's key stay for
// the whole process once made: registering again and keying again change
// nothing, and an engine shutdown in one benchmark undoes them, so every
// scope makes sure of them on entry.
//
// When a benchmark needs a device and the engine's services, the device
// scope comes first: the services end before it, so the render resources
// their objects own are destroyed while the device and its frames still run.
#pragma once

#include <string>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "animation/playback/AnimationManager.h"
#include "animation/values/KeyframedValue.h"
#include "core/Blowfish.h"
#include "core/ScratchStack.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "platform/base/JobMemory.h"
#include "platform/base/Thread.h"
#include "platform/base/ThreadPool.h"
#include "platform/program/ScriptLayerHooks.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/device/SharedParameterBlockCache.h"
#include "resources/ResourceLogicalLocation.h"
#include "scene/Agent.h"
#include "script/ScriptManager.h"
#include "types/EngineTypeRegistration.h"

namespace benchsupport {

// The state that lives as long as the process; safe to ask for again.
inline void EnsureProcessServices() {
  Thread::InitializeThreadData();
  RegisterEngineTypes();
  Blowfish::InitSharedInstance();
}

// The first member of every scope, so the process-long state is there
// before the scope's services are made.
struct ProcessServices {
  ProcessServices() { EnsureProcessServices(); }
};

// One service made by a scope: undone at the scope's end when the scope made it.
class Made {
 public:
  Made(bool made, void (*undo)()) : mpUndo(made ? undo : nullptr) {}
  ~Made() {
    if (mpUndo) mpUndo();
  }
  Made(const Made&) = delete;
  Made& operator=(const Made&) = delete;

 private:
  void (*mpUndo)();
};

inline bool MakeMasterLocation() {
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  if (master) return false;
  ResourceLogicalLocation::CreateMaster();
  return true;
}

inline bool MakeHandleTable() {
  if (HandleTable::Get()) return false;
  HandleTable::CreateHandleTable();
  return true;
}

inline bool MakeObjectCache() { return !ObjectCacheManager::Get() && ObjectCacheManager::Create(); }

// Job memory, the location tree, the handle table and the object cache.
struct EngineServices {
  ProcessServices mProcess;
  Made mJobMemory{JobMemory::Create() != nullptr, &JobMemory::Destroy};
  Made mLocations{MakeMasterLocation(), &ResourceLogicalLocation::ShutdownAll};
  Made mHandleTable{MakeHandleTable(), &HandleTable::DestroyHandleTable};
  Made mObjectCache{MakeObjectCache(), [] { ObjectCacheManager::Get()->Shutdown(); }};
};

// Just the handle table, for benchmarks whose handles need nothing else.
struct HandleTableScope {
  ProcessServices mProcess;
  Made mHandleTable{MakeHandleTable(), &HandleTable::DestroyHandleTable};
};

inline bool MakeDefaultPools() {
  if (ThreadPool::GetDefaultPool(ThreadPool::eCPU)) return false;
  ThreadPool::CreateDefaultPools();
  return true;
}

// The default thread pools.
struct ThreadPoolScope {
  ProcessServices mProcess;
  Made mPools{MakeDefaultPools(), &ThreadPool::DestroyDefaultPools};
};

// The script layer's hooks filled as the program fills them, then a Lua state.
inline bool MakeScriptState() {
  if (ScriptManager::IsInitialized()) return false;
  InstallScriptLayerHooks();
  return ScriptManager::Initialize(false, false);
}

// A Lua state of the engine's script manager (without the start-up scripts).
struct ScriptScope {
  ProcessServices mProcess;
  Made mScripts{MakeScriptState(), &ScriptManager::Shutdown};
  bool IsReady() const { return ScriptManager::IsInitialized(); }
};

inline IDirect3D9* MakeRecordingObject(HWND window) {
  return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kRecording, window, nullptr);
}

// The headless GL back end, or the recording one where no GL context can be made.
inline IDirect3D9* MakeGLObject(HWND window) {
  if (IDirect3D9* gl = D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kGL, window)) return gl;
  return MakeRecordingObject(window);
}

inline bool MakeRenderThread() {
  if (RenderThread::IsCreated()) return false;
  RenderThread::SetThreadCreationEnabled(false);
  RenderThread::Start();
  return true;
}

inline void StopRenderThread() {
  RenderThread::Stop();
  RenderThread::SetThreadCreationEnabled(true);
}

// The pooled per-frame buffers go, then everything destroyed during the run
// (nothing is in flight once the frames are done), then the device.
inline void ShutdownDevice() {
  RenderThread::WaitForIdle();
  DynamicDrawData::ReleaseAll();
  RenderThread::WaitForIdle();
  RenderThread::RunOnRenderThread([](void*) { R7RenderResource::DeleteQueued(~uint64_t{0}); }, nullptr);
  RenderDevice::Shutdown();
  RenderDevice::SetDirect3DMaker(nullptr);
  RenderDevice::SetHeadlessBackBufferSize(0, 0);
}

// The main thread's scratch stack, the render resource registry and a device
// of the given back end and back-buffer size, driven from the main thread
// without a render thread. IsReady is false when the device cannot be made.
class DeviceScope {
 public:
  using Maker = IDirect3D9* (*)(HWND);
  DeviceScope(Maker maker, int32_t width, int32_t height)
      : mJobMemory(JobMemory::Create() != nullptr, &JobMemory::Destroy),
        mScratch(ScratchStack::CreateMain(), &ScratchStack::Destroy),
        mRegistry(R7RenderResource::InitRegistry(), &R7RenderResource::ShutdownRegistry),
        mThread(MakeRenderThread(), &StopRenderThread),
        mDevice(MakeDevice(maker, width, height), &ShutdownDevice) {}
  bool IsReady() const { return RenderDevice::GetDevice() != nullptr; }
  bool IsRecording() const { return IsReady() && D3D9Shim::IsRecording(RenderDevice::GetDevice()); }

 private:
  static bool MakeDevice(Maker maker, int32_t width, int32_t height) {
    if (RenderDevice::GetDevice()) return false;
    RenderDevice::SetDirect3DMaker(maker);
    RenderDevice::SetHeadlessBackBufferSize(width, height);
    if (RenderDevice::CreateDevice(0)) return true;
    RenderDevice::SetDirect3DMaker(nullptr);
    RenderDevice::SetHeadlessBackBufferSize(0, 0);
    return false;
  }
  ProcessServices mProcess;
  Made mJobMemory;
  Made mScratch;
  Made mRegistry;
  Made mThread;
  Made mDevice;
};

// What recording a scene frame needs beyond the device: the effect parameter
// catalogue, the render features at quality 0 and the shared parameter
// blocks (the render system's start-up makes these too).
class FrameServices {
 public:
  FrameServices() : mPreviousQuality(RenderDevice::GetQualityLevel()) {
    BuildEffectParameterCatalogue();
    R7EffectManager::SetHighQualityCapability(true);
    R7EffectManager::SetQuality(0);
  }
  ~FrameServices() { R7EffectManager::SetQuality(mPreviousQuality); }
  FrameServices(const FrameServices&) = delete;
  FrameServices& operator=(const FrameServices&) = delete;
  bool IsReady() const { return SharedParameterBlockCache::Get() != nullptr; }

 private:
  static bool MakeFeatures() {
    if (RenderDevice::FindRenderFeature(Symbol("motionblur")) >= 0) return false;
    RenderDevice::InitRenderFeatures();
    return true;
  }
  int32_t mPreviousQuality;
  Made mFeatures{MakeFeatures(), &RenderDevice::ShutdownRenderFeatures};
  Made mBlocks{SharedParameterBlockCache::Create(), &SharedParameterBlockCache::Destroy};
};

// An agent of the scene whose run-time set (registered as "runtime <name>")
// holds float keys at 0 under its transient set, as a scene's agents are
// built; the run-time set is returned through `runtimeSet`.
inline Ptr<Agent> MakeAgentWithRuntimeKeys(Scene* scene, const std::string& name, const std::vector<Symbol>& keys,
                                          PropertySet** runtimeSet) {
  Ptr<Agent> agent = Agent::Create(String(name.c_str()), scene);
  Handle<PropertySet> props = Agent::CreateAgentProperties(String(name.c_str()));
  auto* set = new PropertySet;
  Handle<PropertySet> runtime(HandleTable::Get()->CreateHandleForObject(
      set, GetTypeDescription<PropertySet>(), true, Symbol(("runtime " + name).c_str())));
  set->AdoptSelfRecord(runtime.GetHandleObjectInfo());
  props.Get()->AddParent(agent->GetTransientPropertiesHandle(), false, false, false, false);
  agent->GetTransientPropertiesHandle().Get()->AddParent(runtime, false, false, false, false);
  for (const Symbol& key : keys) {
    const float zero = 0.0f;
    set->SetKeyValue<float>(key, &zero, true);
  }
  agent->SetPropertySets(props, runtime);
  if (runtimeSet) *runtimeSet = set;
  return agent;
}

// A property curve of four smooth keys (0, 1, 0.25, 0 times scale, half a
// second apart) on the key named `key`.
inline KeyframedValue<float>* PropertyCurve(const char* key, float scale) {
  auto* v = new KeyframedValue<float>();
  v->mName = Symbol(key);
  v->SetKind(AnimationManager::eKindProperty);
  const float values[4] = {0.0f, 1.0f, 0.25f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    KeyframedSample<float> s;
    s.mTime = 0.5f * static_cast<float>(i);
    s.mValue = values[i] * scale;
    s.mTangentMode = 2;
    v->mSamples.Add(s);
  }
  v->RecomputeReciprocals();
  return v;
}

}  // namespace benchsupport
