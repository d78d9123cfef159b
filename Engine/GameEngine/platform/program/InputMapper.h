// InputMapper: turns the engine's input events (keys, mouse, controllers, the
// agent under the cursor) into calls of Lua functions. A mapper is a resource
// (extension "imap"): a named list of mappings, each naming an input code, an
// event type and the Lua function (or handler-table method) to call. Scripts
// activate and deactivate mappers; once a frame with game time passing,
// Update hands every event queued since the last delivery to every active
// mapper in activation order. Nothing consumes an event.
//
// Input codes: 0 none; 8..222 keyboard keys (the desktop's virtual-key
// numbers); 256 "Enter"; 512..523 generic controller buttons; 524..527 the
// controller's direction pad; 768..771 mouse buttons; 772 double click; 784
// mouse move; 800 rollover; 801/802 wheel steps; 1024..1026 sticks and
// trigger; 1280..1305 touch gestures; 0x1100..0x18FF platform controller
// codes, which are translated (PlatformInputMapper) before they reach here.
// Event types: presses and moves are 0, releases, leaves, wheel steps and
// double clicks are 1.
//
// A mapper is inactive (on no list), pending (activated since the last
// Update) or active (on the active list); the active flag is set for both of
// the latter. An active mapper holds a lock on its own object-cache record.
//
// Ownership: mappers are owned by the object cache (or by whoever made them);
// the two lists and the event queue are global and hold no ownership.
// Threads: main thread only (all Lua calls happen there). Never throws.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "core/String.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"

class Agent;
class Callbacks;
class FunctionBase;
class HandleObjectInfo;
class MetaClassDescription;
class MetaMemberDescription;

class InputMapper {
 public:
  static constexpr int32_t kEventPressed = 0;
  static constexpr int32_t kEventReleased = 1;

  // Input codes the engine itself produces.
  static constexpr int32_t kCodeNone = 0;
  static constexpr int32_t kCodeMouseLeft = 768;
  static constexpr int32_t kCodeMouseRight = 769;
  static constexpr int32_t kCodeMouseMiddle = 770;
  static constexpr int32_t kCodeMouseX = 771;
  static constexpr int32_t kCodeMouseDoubleLeft = 772;
  static constexpr int32_t kCodeMouseMove = 784;
  static constexpr int32_t kCodeRollover = 800;
  static constexpr int32_t kCodeWheelUp = 801;
  static constexpr int32_t kCodeWheelDown = 802;
  static constexpr int32_t kCodeLeftStick = 1024;
  static constexpr int32_t kCodeRightStick = 1025;
  static constexpr int32_t kCodeTrigger = 1026;

  // One mapping. Its cached function reference and engine callbacks live in
  // a shared run-time record, so that the array may move mappings around;
  // the record releases the reference and the callbacks when the last
  // holder goes. A copied mapper gets records of its own.
  struct EventMapping {
    struct Runtime;
    int32_t mInputCode = 0;                  // serialised
    int32_t mEvent = 0;                      // serialised
    String mScriptFunction;                  // serialised; may hold "<AGENT>"
    int32_t mControllerIndexOverride = -1;   // serialised; -1: the event's controller
    std::shared_ptr<Runtime> mpRuntime;      // not serialised; made on first use

    Runtime& GetRuntime();
    int32_t GetCachedFunction() const;       // registry reference; 0 when not resolved
  };

  // One queued input event.
  struct RawEvent {
    int32_t mKey = 0;                        // input code
    int32_t mType = 0;                       // event type
    float mX = 0.0f;                         // position (0..1 of the window) or value
    float mY = 0.0f;
    int32_t mController = -1;                // controller or cursor index; -1 none
    DArray<InputMapper*> mIMAPFilter;        // when not empty, only these mappers receive it
    WeakPtr<Agent> mpAgent;                  // the agent it concerns; none once destroyed
  };

  InputMapper() = default;
  InputMapper(const InputMapper& other);     // name, active flag and mappings (fresh run-time records)
  InputMapper& operator=(const InputMapper&) = delete;
  ~InputMapper();                            // deactivates first

  // --- The serialised members ---------------------------------------------
  String mName;
  DCArray<EventMapping> mMappedEvents;

  // --- One mapper ----------------------------------------------------------
  void SetActive(bool active);               // pending at once; active from the next Update
  bool IsActive() const { return mbActive; }
  void AddHandler(int32_t reference);        // registry reference of a handler table; the first activates
  void RemoveHandler(int32_t reference);     // releases it; the last deactivates
  const std::set<int32_t>& GetHandlers() const { return mHandlers; }
  void AddMapping(int32_t code, int32_t event, const String& function, int32_t controllerOverride);
  void DeleteMapping(int32_t index);         // later mappings move down
  void ClearMappings();                      // every mapping goes
  void SetMappingFunction(int32_t index, const String& name);  // cut at its last "("; drops the cached function
  void SetInput(int32_t index, int32_t code);
  void SetEvent(int32_t index, int32_t event);
  void SetControllerOverride(int32_t index, int32_t controller);
  void AddCallback(int32_t index, FunctionBase* function);     // takes ownership
  void HandleEvent(const RawEvent& event);   // calls the matching mappings
  HandleObjectInfo* GetHandleObjectInfo() const { return mpHandleObjectInfo; }

  // --- The event queue and the lists ---------------------------------------
  static void QueueEvent(int32_t code, int32_t type, float x, float y, Agent* agent, int32_t controller,
                         InputMapper* target);      // appended when input is enabled
  static void SetInputEnabled(bool enabled);        // the window's Play mode turns input on
  static bool IsInputEnabled();
  static const DCArray<RawEvent>& GetQueue();       // events queued since the last delivery
  static void ClearQueue();                         // drops every queued event
  static void Update();                             // the per-frame delivery
  static InputMapper* GetActiveHead();              // the active list, in activation order
  InputMapper* GetNext() const { return mpNext; }
  static int32_t GetPendingCount();
  static void ReleaseAllHandlers();                 // every handler reference of every listed mapper
  static void Shutdown();                           // empties both lists, forgets the rollover agent
  static void ClearRolloverAgent();                 // the next update reports the agent under the cursor anew
  static Agent* GetRolloverAgent();                 // the agent last reported under cursor 0, or null
  static void DeactivateAllActive();                // deactivates the active list's head until it is empty

  // --- Names ---------------------------------------------------------------
  static String GetInputCodeName(int32_t code);     // display name, with its platform codes in brackets
  // A mapping's function name for an event about an agent: the first
  // "<AGENT>" becomes the agent's name, then every space becomes "_". Unchanged
  // when the agent has no name or the function names none.
  static String ExpandAgentName(const String& function, const String& agentName);

  // --- Type description ----------------------------------------------------
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);
  static int32_t OnOperation16(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pArgs);

 private:
  friend struct InputMapperLinks;

  bool InRange(int32_t index) const { return index >= 0 && index < mMappedEvents.GetSize(); }
  void ReleaseCachedFunctions();
  void ReleaseHandlers();
  void Unlink();

  InputMapper* mpPrev = nullptr;
  InputMapper* mpNext = nullptr;
  std::set<int32_t> mHandlers;               // ascending reference numbers
  bool mbActive = false;
  bool mbPending = false;                    // on the pending list (else on the active list when linked)
  HandleObjectInfo* mpHandleObjectInfo = nullptr;  // counts no reference
};

template <> struct MetaTypeName<InputMapper> { static constexpr MetaName kName{"InputMapper"}; };
template <> struct MetaTypeName<InputMapper::EventMapping> {
  static constexpr MetaName kName{"InputMapper::EventMapping"};
};

// Extension "imap"; members mName, mMappedEvents; operations: serialise the
// members (only a done read or write succeeds), set-object-name keeps the
// resource name, add-to-cache keeps the cache record, id 16 succeeds.
template <> struct MetaBuilder<InputMapper> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaTypeName<InputMapper::RawEvent> { static constexpr MetaName kName{"InputMapper::RawEvent"}; };
// Members mInputCode and mEvent (flagged as enumerations), mScriptFunction,
// mControllerIndexOverride; the run-time record is not described.
template <> struct MetaBuilder<InputMapper::EventMapping> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mKey and mType (flagged as enumerations), mX, mY, mController and
// mIMAPFilter: what a mapping's engine callbacks are handed together with the
// event.
template <> struct MetaBuilder<InputMapper::RawEvent> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
