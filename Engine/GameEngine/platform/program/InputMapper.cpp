// The input mapper: mappers, their two lists, the raw event queue and the
// per-frame delivery.
#include "platform/program/InputMapper.h"

#include <cstring>

#include "handles/Callbacks.h"
#include "handles/HandleObjectInfo.h"
#include "handles/WeakPointer.h"
#include "meta/Meta.h"
#include "platform/program/Cursor.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputDevices.h"
#include "scene/Agent.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

// The run-time side of a mapping: its resolved function and its engine
// callbacks, released when the last holder goes.
struct InputMapper::EventMapping::Runtime {
  int32_t mCachedFunction = 0;
  Callbacks mCallbacks;

  void ReleaseFunction() {
    if (mCachedFunction > 0) ScriptManager::ReleaseFunctionRef(mCachedFunction);
    mCachedFunction = 0;
  }
  ~Runtime() { ReleaseFunction(); }
};

InputMapper::EventMapping::Runtime& InputMapper::EventMapping::GetRuntime() {
  if (!mpRuntime) mpRuntime = std::make_shared<Runtime>();
  return *mpRuntime;
}

int32_t InputMapper::EventMapping::GetCachedFunction() const { return mpRuntime ? mpRuntime->mCachedFunction : 0; }

namespace {

struct MapperList {
  InputMapper* mpHead = nullptr;
  InputMapper* mpTail = nullptr;
  int32_t mCount = 0;
};

struct InputState {
  DCArray<InputMapper::RawEvent> mQueue;
  bool mInputEnabled = false;  // false until the window enters Play mode
  MapperList mActive;
  MapperList mPending;
  WeakPtr<Agent> mRolloverAgent;  // the agent last reported under cursor 0
};

// Cursor 0's window position over the window's client size.
void RolloverPosition(const GameWindow& window, float& x, float& y) {
  int32_t px = 0, py = 0;
  Cursor::GetPositionOf(0, px, py);
  const GameWindow::Rect client = window.GetClientRect();
  x = client.mRight > 0 ? static_cast<float>(px) / static_cast<float>(client.mRight) : 0.0f;
  y = client.mBottom > 0 ? static_cast<float>(py) / static_cast<float>(client.mBottom) : 0.0f;
}

InputState& State() {
  static InputState state;
  return state;
}

}  // namespace

// The two intrusive lists share the mapper's links; this helper knows them.
struct InputMapperLinks {
  static void Append(MapperList& list, InputMapper* mapper) {
    mapper->mpPrev = list.mpTail;
    mapper->mpNext = nullptr;
    if (list.mpTail) list.mpTail->mpNext = mapper;
    else list.mpHead = mapper;
    list.mpTail = mapper;
    ++list.mCount;
  }
  static void Remove(MapperList& list, InputMapper* mapper) {
    if (mapper->mpPrev) mapper->mpPrev->mpNext = mapper->mpNext;
    else list.mpHead = mapper->mpNext;
    if (mapper->mpNext) mapper->mpNext->mpPrev = mapper->mpPrev;
    else list.mpTail = mapper->mpPrev;
    mapper->mpPrev = mapper->mpNext = nullptr;
    --list.mCount;
  }
  static bool IsOn(const MapperList& list, const InputMapper* mapper) {
    return list.mpHead == mapper || mapper->mpPrev != nullptr;
  }
};

// --- One mapper -------------------------------------------------------------------------------------

InputMapper::InputMapper(const InputMapper& other) : mName(other.mName), mbActive(false) {
  for (const EventMapping& mapping : other.mMappedEvents)
    AddMapping(mapping.mInputCode, mapping.mEvent, mapping.mScriptFunction, mapping.mControllerIndexOverride);
  // The copy takes the flag only: it holds no handlers, no list place and no lock.
  mbActive = other.mbActive;
}

InputMapper::~InputMapper() {
  SetActive(false);
  mpHandleObjectInfo = nullptr;
}

void InputMapper::ReleaseCachedFunctions() {
  for (EventMapping& mapping : mMappedEvents)
    if (mapping.mpRuntime) mapping.mpRuntime->ReleaseFunction();
}

void InputMapper::ReleaseHandlers() {
  const std::set<int32_t> handlers = std::move(mHandlers);
  mHandlers.clear();
  for (int32_t reference : handlers) ScriptManager::ReleaseFunctionRef(reference);
}

void InputMapper::Unlink() {
  InputState& state = State();
  if (mbPending) {
    InputMapperLinks::Remove(state.mPending, this);
    mbPending = false;
  } else if (InputMapperLinks::IsOn(state.mActive, this)) {
    InputMapperLinks::Remove(state.mActive, this);
  }
}

void InputMapper::SetActive(bool active) {
  if (mbActive == active) return;
  ReleaseCachedFunctions();  // names are resolved afresh after every change of state
  mbActive = active;
  InputState& state = State();
  if (active) {
    if (mpHandleObjectInfo) mpHandleObjectInfo->ModifyLockCount(1);  // an active mapper is not evicted
    if (!mbPending) {
      InputMapperLinks::Append(state.mPending, this);
      mbPending = true;
    }
  } else {
    ReleaseHandlers();
    if (mpHandleObjectInfo) mpHandleObjectInfo->ModifyLockCount(-1);
    Unlink();
  }
}

void InputMapper::AddHandler(int32_t reference) {
  mHandlers.insert(reference);
  if (mHandlers.size() == 1) SetActive(true);
}

void InputMapper::RemoveHandler(int32_t reference) {
  if (mHandlers.erase(reference) == 0) return;
  ScriptManager::ReleaseFunctionRef(reference);
  if (mHandlers.empty()) SetActive(false);
}

void InputMapper::AddMapping(int32_t code, int32_t event, const String& function, int32_t controllerOverride) {
  EventMapping mapping;
  mapping.mInputCode = code;
  mapping.mEvent = event;
  mapping.mScriptFunction = function;
  mapping.mControllerIndexOverride = controllerOverride;
  mMappedEvents.Add(mapping);
}

void InputMapper::DeleteMapping(int32_t index) {
  if (InRange(index)) mMappedEvents.RemoveElement(index);
}

void InputMapper::ClearMappings() { mMappedEvents.ClearElements(); }

void InputMapper::SetMappingFunction(int32_t index, const String& name) {
  if (!InRange(index)) return;
  String cut = name;
  for (uint32_t i = cut.size(); i > 0; --i) {
    if (cut[i - 1] == '(') {
      cut = String(cut.c_str(), cut.c_str() + (i - 1));
      break;
    }
  }
  EventMapping& mapping = mMappedEvents[index];
  if (mapping.mpRuntime) mapping.mpRuntime->ReleaseFunction();
  mapping.mScriptFunction = cut;
}

// The three setters check the index, as every mapping operation does: a
// script's index must never write outside the array.
void InputMapper::SetInput(int32_t index, int32_t code) {
  if (InRange(index)) mMappedEvents[index].mInputCode = code;
}

void InputMapper::SetEvent(int32_t index, int32_t event) {
  if (InRange(index)) mMappedEvents[index].mEvent = event;
}

void InputMapper::SetControllerOverride(int32_t index, int32_t controller) {
  if (InRange(index)) mMappedEvents[index].mControllerIndexOverride = controller;
}

void InputMapper::AddCallback(int32_t index, FunctionBase* function) {
  if (!InRange(index)) {
    delete function;
    return;
  }
  mMappedEvents[index].GetRuntime().mCallbacks.AddCallback(function);
}

String InputMapper::ExpandAgentName(const String& function, const String& agentName) {
  static constexpr char kAgentTag[] = "<AGENT>";
  static constexpr uint32_t kAgentTagLength = sizeof kAgentTag - 1;
  if (agentName.empty()) return function;
  const char* text = function.c_str();
  const char* found = std::strstr(text, kAgentTag);
  if (found == nullptr) return function;
  String expanded(text, found);
  expanded += agentName;
  expanded += found + kAgentTagLength;
  for (uint32_t i = 0; i < expanded.size(); ++i)
    if (expanded[i] == ' ') expanded[i] = '_';
  return expanded;
}

void InputMapper::HandleEvent(const RawEvent& event) {
  if (!mbActive) return;
  if (event.mIMAPFilter.GetSize() > 0) {
    bool listed = false;
    for (int32_t i = 0; i < event.mIMAPFilter.GetSize(); ++i) listed = listed || event.mIMAPFilter[i] == this;
    if (!listed) return;
  }
  HandleObjectInfo* own = mpHandleObjectInfo;
  if (own) own->ModifyLockCount(1);  // the mapper stays loaded while its scripts run

  lua_State* L = ScriptManager::GetLuaState();
  for (int32_t i = 0; i < mMappedEvents.GetSize(); ++i) {
    EventMapping& mapping = mMappedEvents[i];
    if (mapping.mInputCode != event.mKey || mapping.mEvent != event.mType) continue;
    // Asked afresh for every mapping: an earlier script may have destroyed the agent.
    Agent* agent = event.mpAgent.Get();
    const String agentName = agent ? agent->GetName() : String();
    const String function = ExpandAgentName(mapping.mScriptFunction, agentName);
    if (mHandlers.empty() && mapping.GetCachedFunction() == 0)
      mapping.GetRuntime().mCachedFunction = ScriptManager::GetFunctionRef(function);
    const int32_t controller =
        mapping.mControllerIndexOverride != -1 ? mapping.mControllerIndexOverride : event.mController;
    // Keep the mapping's run-time record alive even if a handler clears the mappings.
    const std::shared_ptr<EventMapping::Runtime> runtime = mapping.mpRuntime;
    const bool calls = !mHandlers.empty() || (runtime && runtime->mCachedFunction != 0);
    // The agent's script object is made only for an event that reaches a script.
    const Ptr<ScriptObject> agentObject =
        calls && agent ? ScriptManager::RetrieveScriptObject(agent, GetTypeDescription<Agent>()) : nullptr;
    if (!mHandlers.empty()) {
      const std::set<int32_t> handlers = mHandlers;  // a handler may remove handlers
      for (int32_t handler : handlers)
        ScriptManager::CallInputEventMethod(L, handler, function, event.mKey, event.mType, event.mX, event.mY,
                                            controller, agentObject, agentName);
    } else if (runtime && runtime->mCachedFunction != 0) {
      ScriptManager::CallInputEventFunction(L, runtime->mCachedFunction, event.mKey, event.mType, event.mX,
                                            event.mY, controller, agentObject, agentName);
    }
    if (runtime) runtime->mCallbacks.Call(&event, GetTypeDescription<RawEvent>());
    if (!mbActive) break;  // a script deactivated the mapper
  }
  if (own) own->ModifyLockCount(-1);
}

// --- The event queue and the lists ---------------------------------------------------------------------

void InputMapper::QueueEvent(int32_t code, int32_t type, float x, float y, Agent* agent, int32_t controller,
                             InputMapper* target) {
  InputState& state = State();
  if (!state.mInputEnabled) return;
  RawEvent event;
  event.mKey = code;
  event.mType = type;
  event.mX = x;
  event.mY = y;
  event.mController = controller;
  event.mpAgent = agent;  // weakly: an agent destroyed before delivery reads as none
  if (target != nullptr) event.mIMAPFilter.Add(target);
  state.mQueue.Add(event);  // grows by the larger of 10 and its size
}

void InputMapper::SetInputEnabled(bool enabled) { State().mInputEnabled = enabled; }

bool InputMapper::IsInputEnabled() { return State().mInputEnabled; }

const DCArray<InputMapper::RawEvent>& InputMapper::GetQueue() { return State().mQueue; }

void InputMapper::ClearQueue() { State().mQueue.ClearElements(); }

InputMapper* InputMapper::GetActiveHead() { return State().mActive.mpHead; }

int32_t InputMapper::GetPendingCount() { return State().mPending.mCount; }

void InputMapper::Update() {
  InputState& state = State();
  DirectInputController::Poll();
  RawMouseInput::Update();
  Cursor::UpdateFromDevices();
  if (!state.mInputEnabled) {
    ClearQueue();
    return;
  }
  GameWindow* window = GameWindow::GetCurrent();
  float rx = 0.0f, ry = 0.0f;
  if (window) RolloverPosition(*window, rx, ry);
  while (InputMapper* mapper = state.mPending.mpHead) {
    InputMapperLinks::Remove(state.mPending, mapper);
    mapper->mbPending = false;
    InputMapperLinks::Append(state.mActive, mapper);
    // A mapper that comes in learns at once what the cursor is over.
    if (window && state.mRolloverAgent.Get())
      QueueEvent(kCodeRollover, 0, rx, ry, state.mRolloverAgent.Get(), -1, mapper);
  }
  if (window) {
    int32_t px = 0, py = 0;
    Cursor::GetPositionOf(0, px, py);
    Agent* picked = GameWindow::PickAt(px, py, true);
    Agent* current = state.mRolloverAgent.Get();
    if (picked && picked != current) {
      if (current) QueueEvent(kCodeRollover, 1, rx, ry, current, -1, nullptr);
      state.mRolloverAgent = picked;
      QueueEvent(kCodeRollover, 0, rx, ry, picked, -1, nullptr);
    } else if (!picked && current) {
      QueueEvent(kCodeRollover, 1, rx, ry, current, -1, nullptr);
      state.mRolloverAgent = nullptr;
    }
  }

  // Events queued during delivery are delivered in this same step; each
  // event is copied out because the queue may move while it grows.
  for (int32_t i = 0; i < state.mQueue.GetSize(); ++i) {
    const RawEvent event = state.mQueue[i];
    InputMapper* mapper = state.mActive.mpHead;
    while (mapper != nullptr) {
      mapper->HandleEvent(event);
      mapper = mapper->mpNext;  // read after the call: a deactivated mapper ends this event's delivery
    }
  }
  ClearQueue();
}

void InputMapper::ReleaseAllHandlers() {
  InputState& state = State();
  for (InputMapper* m = state.mActive.mpHead; m; m = m->mpNext) m->ReleaseHandlers();
  for (InputMapper* m = state.mPending.mpHead; m; m = m->mpNext) m->ReleaseHandlers();
}

void InputMapper::Shutdown() {
  InputState& state = State();
  while (InputMapper* m = state.mActive.mpHead) m->SetActive(false);
  while (InputMapper* m = state.mPending.mpHead) m->SetActive(false);
  state.mRolloverAgent = nullptr;
}

void InputMapper::ClearRolloverAgent() { State().mRolloverAgent = nullptr; }

Agent* InputMapper::GetRolloverAgent() { return State().mRolloverAgent.Get(); }

void InputMapper::DeactivateAllActive() {
  while (InputMapper* m = State().mActive.mpHead) m->SetActive(false);
}

// --- Type description operations -----------------------------------------------------------------------

int32_t InputMapper::OnSetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (pObj && pName) static_cast<InputMapper*>(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

int32_t InputMapper::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t attached = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (attached != eMetaOpResult_Succeeded) return attached;
  static_cast<InputMapper*>(pObj)->mpHandleObjectInfo = static_cast<HandleObjectInfo*>(pRecord);
  return eMetaOpResult_Succeeded;
}

int32_t InputMapper::OnOperation16(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}
