// ScriptLayerHooks: the program's answers to the script layer, each taken
// from the subsystem that owns it.
#include "platform/program/ScriptLayerHooks.h"

#include "animation/playback/Animation.h"
#include "animation/playback/LuaControllers.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/values/ScriptEnum.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/WalkAnimator.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/LuaDlgGroup.h"
#include "dialog/dlg/NoteCategory.h"
#include "dialog/legacy/DialogResource.h"
#include "navigation/WalkBoxes.h"
#include "platform/base/ProgramServices.h"
#include "platform/program/Cursor.h"
#include "platform/program/GameEngine.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputMapper.h"
#include "platform/program/KVPlatform.h"
#include "platform/program/SteamIntegration.h"
#include "render/device/Font.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/D3DMesh.h"
#include "resources/ResourceDescriptionHooks.h"
#include "scene/Agent.h"
#include "scene/LuaAgents.h"
#include "scene/Selectable.h"
#include "script/Lua.h"
#include "script/ResourceDescriptionScripts.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptWakeCallback.h"

namespace {

const Symbol kLookAtNodeNameKey("Look-at Target Node Name");  // the walk animator's look-at node

// --- The program and the platform object ------------------------------------------------------

bool GetWindowRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
  GameWindow* window = GameWindow::GetCurrent();
  // The four outputs are left untouched when there is no window, so the caller must look at the
  // result before using them.
  if (window == nullptr) return false;
  const GameWindow::Rect rect = window->GetWindowRect();
  left = rect.mLeft;
  top = rect.mTop;
  right = rect.mRight;
  bottom = rect.mBottom;
  return true;
}

// A press and a release of the left mouse button at the pointer, queued into
// the engine's own input; the desktop never sees a click.
void QueueMouseClick() {
  // Both events carry this one position, so the press and the release fall on the same spot even
  // if the pointer moves before the queue is handled. The press has to be queued first for the
  // pair to read as a click.
  float x = 0.0f, y = 0.0f;
  GameWindow::GetMousePositionNormalized(0, x, y);
  InputMapper::QueueEvent(InputMapper::kCodeMouseLeft, InputMapper::kEventPressed, x, y, nullptr, -1, nullptr);
  InputMapper::QueueEvent(InputMapper::kCodeMouseLeft, InputMapper::kEventReleased, x, y, nullptr, -1, nullptr);
}

// Functions that need no object go in directly. Those that work on the platform or the window are
// wrapped in lambdas that look the object up at each call, so the table can be installed before
// either exists and holds no pointer that could go stale.
ProgramServices::ScriptQueries ProgramQueries() {
  ProgramServices::ScriptQueries q;
  q.mGetProjectName = &GameEngine::GetProjectName;
  q.mIsRunningFromCommandLine = &GameEngine::IsRunningFromCommandLine;
  q.mIsSteamRunning = &SteamIntegration::IsRunning;
  q.mGetResetCode = &GameEngine::GetResetCode;
  q.mSetResetFlags = &GameEngine::SetResetFlags;
  q.mSetResetUserBit = &GameEngine::SetResetUserBit;
  q.mGetResetUserBit = &GameEngine::GetResetUserBit;
  q.mRequestRestart = &GameEngine::RequestRestart;
  q.mRequestPlatformRestart = [] {
    // Without a platform the request is dropped silently.
    if (KVPlatform* platform = KVPlatform::Get()) platform->RequestRestart();
  };
  q.mPostQuitMessage = &GameWindow::PostQuitMessage;
  q.mSetPostUpdateEnabled = &GameEngine::SetPostUpdateEnabled;
  q.mGetModulePath = &GameEngine::GetModulePath;
  q.mGetWindowRect = &GetWindowRect;
  q.mRestoreWindowPosition = [] {
    if (GameWindow* window = GameWindow::GetCurrent()) window->RestorePosition();
  };
  q.mQueueMouseClick = &QueueMouseClick;
  q.mGetSystemLanguageName = [] {
    KVPlatform* platform = KVPlatform::Get();
    // An empty text stands for no platform, so a script asking early gets a string and not a
    // failure.
    return platform ? platform->GetSystemLanguageName() : String();
  };
  q.mIsKeyPressed = [](int32_t inputCode) {
    KVPlatform* platform = KVPlatform::Get();
    return platform && platform->IsKeyPressed(inputCode);
  };
  q.mGetUserDataPath = [](const String& folderName) {
    KVPlatform* platform = KVPlatform::Get();
    return platform ? platform->GetUserDataPath(folderName) : String();
  };
  q.mGetRegistryValue = [](const String& section, const String& name, String& value) {
    KVPlatform* platform = KVPlatform::Get();
    // With no platform the answer is false and value keeps what the caller put in it.
    return platform && platform->GetRegistryValue(section, name, value);
  };
  q.mSetRegistryValue = [](const String& section, const String& name, const String& value) {
    KVPlatform* platform = KVPlatform::Get();
    // False also covers the case of no platform, where nothing is stored.
    return platform && platform->SetRegistryValue(section, name, value);
  };
  q.mReleaseInputHandlers = &InputMapper::ReleaseAllHandlers;
  q.mClearRolloverCallbacks = &Cursor::ClearAllRolloverCallbacks;
  return q;
}

// --- Agents -----------------------------------------------------------------------------------

const BoundingBox* FindSelectionBox(lua_State* L, int index) {
  const Selectable* selectable = Selectable::FindForAgent(GetAgentFromScriptArg(L, index).get());
  // The pointer leads into the Selectable itself, so it is good only while that attachment lives;
  // callers should use it at once and not keep it. Null means that no Selectable was found for the
  // argument.
  return selectable ? &selectable->GetBoundingBox() : nullptr;
}

// The key names the skeleton's added node that the walk animator places; a
// value that is not a text names "LookHere". A node made here hangs below
// the skeleton's root until the walk animator moves it.
bool GetLookAtPosition(lua_State* L, int index, Vector3& out) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, index);
  // Each lookup depends on the one before: no agent gives no skeleton, and no skeleton gives no
  // property set, so the single test of props below covers all three. The function then returns
  // false and out is unchanged.
  SkeletonInstance* skeleton = agent ? SkeletonInstance::FindOn(agent.get()) : nullptr;
  PropertySet* props = skeleton ? agent->GetAgentProperties() : nullptr;
  if (!props || !props->ExistKey(kLookAtNodeNameKey, true)) return false;
  const String* text = props->GetKeyValuePtr<String>(kLookAtNodeNameKey, true);
  const Symbol name(text ? *text : String("LookHere"));
  // Asked before the next line because that call makes the node when it is missing; afterwards a
  // new node could not be told from an old one.
  const bool existed = skeleton->GetAddedNode(name, false) != nullptr;
  SkeletonInstance::AddedNode* added = skeleton->GetAddedNode(name, true);
  Node* node = added ? added->mJoint.GetNode() : nullptr;
  if (!node) return false;
  // Only a node made just now is hung below the root. One that existed keeps its parent, since the
  // walk animator may already have placed it, and attaching it again on every query would undo
  // that.
  if (!existed) node->SetParent(skeleton->mpRootNode.get(), false);
  // Read after the parenting, so a new node reports a position that takes the skeleton's root into
  // account.
  out = node->GetGlobalTransform().mTrans;
  return true;
}

void FillAgents(ScriptHooks::Agents& agents) {
  agents.mGetAgentDescription = [] { return GetTypeDescription<Agent>(); };
  // The cast is unchecked: the pointer must be an Agent, which the caller can establish by
  // comparing its type with the description from mGetAgentDescription.
  agents.mGetAgentProperties = [](void* agent) { return static_cast<Agent*>(agent)->GetAgentPropertiesHandle(); };
  agents.mInstallAgentMetamethods = &InstallAgentMetamethods;
  agents.mFindSelectionBox = &FindSelectionBox;
  agents.mGetLookAtPosition = &GetLookAtPosition;
}

// --- Walk animators ---------------------------------------------------------------------------

WalkAnimator* WalkAnimatorArg(lua_State* L, int index) {
  // Null when the argument names no agent or the agent has no walk animator; the hooks below test
  // for this one null and do not tell the two cases apart.
  return WalkAnimator::FindOn(GetAgentFromScriptArg(L, index).get());
}

void FillWalkAnimators(ScriptHooks::WalkAnimators& walk) {
  walk.mUseCurrentPriorities = &WalkAnimator::UseCurrentPriorities;
  walk.mUsePrioritiesVer2 = &WalkAnimator::UsePrioritiesVer2;
  walk.mSetPrevPos = [](lua_State* L, int index, const Vector3& position) {
    WalkAnimator* animator = WalkAnimatorArg(L, index);
    if (animator) animator->mPrevPos = position;
    // Tells the caller whether a walk animator was there to take the position.
    return animator != nullptr;
  };
  walk.mPushController = [](lua_State* L, int index, bool forward) {
    WalkAnimator* animator = WalkAnimatorArg(L, index);
    const Ptr<PlaybackController> controller =
        !animator ? nullptr : forward ? animator->GetForwardController() : animator->GetIdleController();
    // Clears the script's arguments so that what PushController leaves is alone on the stack. It
    // must follow WalkAnimatorArg, which still reads the agent from its stack index. A missing
    // animator reaches PushController as a null controller.
    lua_settop(L, 0);
    LuaControllers::PushController(L, controller.get());
  };
  walk.mGetForwardAnimSpeed = [](lua_State* L, int index) {
    WalkAnimator* animator = WalkAnimatorArg(L, index);
    // The speed is the length of the velocity vector, so direction is lost: (3, 0, 4) gives 5.
    // Without a walk animator the answer is 0, the same as for one that stands still.
    return animator ? animator->GetForwardAnimVelocity().Length() : 0.0f;
  };
}

// --- Playback controllers and animated values -------------------------------------------------

void FillAnimation(ScriptHooks::Animation& animation) {
  animation.mDeleteReleased = &PlaybackController::DeleteReleased;
  animation.mWakeAtEnd = [](PlaybackController* controller, ScriptObject* thread) {
    // The controller is used without a test, so the caller must pass a live one. The callback
    // names the thread as its target, and that is how mStopWakingAtEnd finds it again.
    controller->mEndReachedCallbacks.AddCallback(
        new ScriptControllerWakeCallback(thread, &ScriptObject::OnControllerFinished));
  };
  // Removed calls are deleted once the controller's list has finished calling.
  animation.mStopWakingAtEnd = [](PlaybackController* controller, ScriptObject* thread) {
    // Matches by target and not by callback object, so the caller needs to remember only the
    // thread it passed to mWakeAtEnd.
    controller->mEndReachedCallbacks.RemoveCallbacksForTarget(thread);
  };
  animation.mPush = &LuaControllers::PushController;
  animation.mRegisterScriptEnumOperations = [](MetaClassDescription& description) {
    ScriptEnum::RegisterAnimatedOperations(description);
  };
  animation.mGetControllerDescription = [] { return GetTypeDescription<PlaybackController>(); };
}

// --- Render device and thread -----------------------------------------------------------------

void FillScreen(ScriptHooks::Screen& screen) {
  screen.mIsWindowed = &RenderDevice::IsWindowed;
  screen.mToggleFullscreen = &RenderDevice::ToggleFullscreen;
  screen.mGetWindowSize = &RenderDevice::GetWindowSize;
  screen.mGetViewportOffset = &RenderDevice::GetViewportOffset;
  screen.mGetViewportSize = &RenderDevice::GetViewportSize;
  screen.mFlushRenderThread = &RenderThread::Flush;
}

// --- Property values --------------------------------------------------------------------------

// The chore when it loads, else the animation when it loads; nil for neither.
bool PushAnimOrChore(Ptr<ScriptObject>& out, lua_State* L, void* value, MetaClassDescription* type) {
  // False means the value is of another type and is left to others; true means it was dealt with
  // here, even when the result is nil.
  if (type != GetTypeDescription<AnimOrChore>()) return false;
  // Copies of both handles: IsLoaded may load, and a load may sweep the set
  // that holds the value.
  const AnimOrChore& either = *static_cast<AnimOrChore*>(value);
  const Handle<Chore> chore = either.mhChore;
  const Handle<Animation> anim = either.mhAnim;
  // The chore is tried first and wins when both handles could load; the animation is then not even
  // asked, so it is not loaded for nothing. The casts give both branches the common base type that
  // the conditional needs.
  const HandleBase* chosen = chore.IsLoaded()  ? static_cast<const HandleBase*>(&chore)
                             : anim.IsLoaded() ? static_cast<const HandleBase*>(&anim)
                                               : nullptr;
  if (!chosen) {
    lua_pushnil(L);
    return true;
  }
  // The script object is handed to the caller's pointer before its table is pushed, so the caller
  // holds a reference to it while the table is on the stack.
  out = ScriptManager::GetScriptObjectForHandle(*chosen);
  out->PushTable(L);
  return true;
}

// An animation or a chore, told apart by the resource's type.
bool StoreAnimOrChore(lua_State* L, int index, MetaClassDescription* type, PropertySet::KeyInfo* info,
                      PropertySet* holder) {
  if (type != GetTypeDescription<AnimOrChore>()) return false;
  AnimOrChore value;
  const Ptr<HandleObjectInfo> entry = GetHandleObjectInfoFromScriptArg(L, index);
  // An argument that names no resource gives a null target, which matches neither type below and
  // so ends in the script error.
  MetaClassDescription* target = entry ? entry->mpObjectDescription : nullptr;
  if (target == GetTypeDescription<Animation>()) {
    value.SetAnimation(Handle<Animation>(entry.get()));
  } else if (target == GetTypeDescription<Chore>()) {
    value.SetChore(Handle<Chore>(entry.get()));
  } else {
    ScriptManager::ReportScriptError();
    // Still true after the error: the key is of this type, so no other converter should try it.
    // The key keeps its old value because SetValue is not reached.
    return true;
  }
  // Value has had just one of its two handles set, so storing an animation over a key that held a
  // chore replaces the whole pair and leaves no old chore to win in PushAnimOrChore.
  info->SetValue(holder, &value, type);
  return true;
}

void AddValueConverters() {
  using namespace ScriptPropertyValues;
  // Starting from an empty list keeps a second installation from adding each converter twice.
  ClearValueConverters();
  // The handle types give only a store function; the null in the first place means they add no
  // push function of their own.
  AddValueConverter(nullptr, &StoreHandleKey<D3DMesh>);
  AddValueConverter(nullptr, &StoreHandleKey<R7Texture>);
  AddValueConverter(nullptr, &StoreHandleKey<Skeleton>);
  AddValueConverter(nullptr, &StoreHandleKey<Font>);
  AddValueConverter(nullptr, &StoreHandleKey<Animation>);
  AddValueConverter(nullptr, &StoreHandleKey<Chore>);
  AddValueConverter(nullptr, &StoreHandleKey<Dlg>);
  AddValueConverter(nullptr, &StoreHandleKey<DialogResource>);
  AddValueConverter(nullptr, &StoreHandleKey<WalkBoxes>);
  // AnimOrChore is a type of its own, apart from the plain animation and chore handles above, and
  // needs both directions: a push that picks one of the two handles, and a store that sorts by
  // resource type.
  AddValueConverter(&PushAnimOrChore, &StoreAnimOrChore);
}

}  // namespace

// Connects the script layer to the program. The program queries are replaced as a whole table,
// while the ScriptHooks groups are filled in place through the references their getters return.
// Calling it again sets the same entries anew.
void InstallScriptLayerHooks() {
  ProgramServices::SetScriptQueries(ProgramQueries());
  InstallResourceDescriptionScripts();
  FillAgents(ScriptHooks::GetAgents());
  FillWalkAnimators(ScriptHooks::GetWalkAnimators());
  FillAnimation(ScriptHooks::GetAnimation());
  FillScreen(ScriptHooks::GetScreen());
  ScriptHooks::GetNotes().mAddCategory = &NoteCategory::Add;
  // These two belong together: a waiter added through the first is taken off through the second,
  // so both must come from the same owner.
  ScriptHooks::GetDialogs().mAddRunWaiter = &LuaDlg::AddRunWaiter;
  ScriptHooks::GetDialogs().mRemoveRunWaiter = &LuaDlg::RemoveRunWaiter;
  AddValueConverters();
}

// Takes back what InstallScriptLayerHooks put in, group by group. A default ScriptQueries replaces
// the program's table, so script calls after this no longer reach the engine, window or platform
// functions through it.
void ClearScriptLayerHooks() {
  ProgramServices::SetScriptQueries(ProgramServices::ScriptQueries());
  SetResourceDescriptionHooks(nullptr);
  ScriptHooks::ClearAll();
  ScriptPropertyValues::ClearValueConverters();
}
