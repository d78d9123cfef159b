// ChoreInst and ChoreAgentInst (ChoreInst.h), and the chore's start:
// Chore::CreateInstance, Chore::CreateAgentInstance,
// Chore::SetUpAgentResources and the nested chore's operation 3.
#include "chore/ChoreInst.h"

#include <algorithm>
#include <new>

#include "animation/playback/AnimationManager.h"
#include "animation/playback/AnimationMixerBase.h"
#include "animation/playback/BlockingValue.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/values/ComputedValue.h"
#include "chore/Chore.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaOperation.h"
#include "platform/GameEngine.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

using Value = AnimationValueInterfaceBase;
using ControllerSignature = void (*)(PlaybackController*);
using ChoreInstCallback = MethodOptimizedImpl<ChoreInst, ControllerSignature>;
using AgentInstCallback = MethodOptimizedImpl<ChoreAgentInst, ControllerSignature>;

constexpr int32_t kKindMover = 4;
constexpr int32_t kKindControl = 7;

Map<String, String>& DefaultRemap() {
  static Map<String, String> sRemap;
  return sRemap;
}

// The chores being started, outermost first: a chore already on the path
// is not started inside itself.
std::vector<const Chore*>& StartPath() {
  static std::vector<const Chore*> sPath;
  return sPath;
}

struct PathEntry {
  explicit PathEntry(const Chore* chore) { StartPath().push_back(chore); }
  ~PathEntry() { StartPath().pop_back(); }
  PathEntry(const PathEntry&) = delete;
  PathEntry& operator=(const PathEntry&) = delete;
};

bool OnPath(const Chore* chore) {
  const std::vector<const Chore*>& path = StartPath();
  return std::find(path.begin(), path.end(), chore) != path.end();
}

bool IsNothing(const String& name) { return name.EqualsIgnoreCase(String("nothing")); }

// A curve evaluated at time t with full contribution.
float Evaluate(Value* curve, float t) {
  ComputedValue<float> record;
  record.mValue = 0.0f;
  record.mContribution = 1.0f;
  curve->ComputeValue(&record, nullptr, t, nullptr);
  return record.mValue;
}

}  // namespace

// --- ChoreAgentInst ---------------------------------------------------------------------------

ChoreAgentInst::~ChoreAgentInst() {
  for (std::vector<SyncValue>& list : mSyncValues) list.clear();
  SetController(nullptr);
  mAnimation.Clear();
  mGroupWeights.clear();
}

void ChoreAgentInst::SetAgent(ChoreAgent* agent, Agent* sceneAgent) {
  mpChoreAgent = agent;
  mpAgent = sceneAgent;
}

void ChoreAgentInst::SetController(PlaybackController* controller) {
  if (mpController) {
    mpController->mEndReachedCallbacks.RemoveCallback(AgentInstCallback(this, &ChoreAgentInst::OnControllerKilled));
    mpController->mActiveChangedCallbacks.RemoveCallback(
        AgentInstCallback(this, &ChoreAgentInst::OnControllerActiveChanged));
  }
  mpController = controller;
  if (!controller) return;
  controller->mEndReachedCallbacks.AddCallback(new AgentInstCallback(this, &ChoreAgentInst::OnControllerKilled));
  controller->mActiveChangedCallbacks.AddCallback(
      new AgentInstCallback(this, &ChoreAgentInst::OnControllerActiveChanged));
  Update();
}

void ChoreAgentInst::AddSyncValue(int32_t list, PlaybackController* controller, Value* curve) {
  mSyncValues[list].push_back(SyncValue{Ptr<PlaybackController>(controller), curve});
}

void ChoreAgentInst::Update() {
  const float t = mpController ? mpController->mTime : 0.0f;
  // Evaluating a curve may end the chore, which empties the lists: each
  // entry is taken by position and held while it is applied.
  for (int32_t list = eSyncTime; list <= eSyncAdditive; ++list) {
    for (size_t i = 0; i < mSyncValues[list].size(); ++i) {
      const SyncValue s = mSyncValues[list][i];
      const float value = Evaluate(s.mpCurve, t);
      if (i >= mSyncValues[list].size() || mSyncValues[list][i].mpController != s.mpController) break;
      if (list == eSyncTime) s.mpController->SetTimePercent(value);
      else if (list == eSyncContribution) s.mpController->SetContribution(value);
      else s.mpController->SetAdditiveMix(1.0f - value);
    }
  }
}

void ChoreAgentInst::OnControllerKilled(PlaybackController*) {
  SetController(nullptr);
  mpAgent = nullptr;
  for (std::vector<SyncValue>& list : mSyncValues) list.clear();
}

void ChoreAgentInst::OnControllerActiveChanged(PlaybackController* controller) {
  Agent* agent = mpAgent.get();
  if (!agent || !mpChoreAgent || !agent->mpNode) return;
  const bool active = controller && controller->HasFlag(PlaybackController::eActive);
  const ChoreAgent::Attachment& a = mpChoreAgent->mAttachment;
  if (!a.mbDoAttach) return;
  Node* node = agent->mpNode.get();
  if (active && !IsNothing(a.mAttachTo)) {
    const String& targetName = mpChoreInst ? mpChoreInst->RemapAgentName(a.mAttachTo) : a.mAttachTo;
    Agent* target = Agent::FindAgent(Symbol(targetName));
    if (!target || !target->mpNode) return;
    Node* targetNode = target->mpNode.get();
    if (!a.mAttachToNode.empty()) {
      if (Node* bone = target->FindNode(Symbol(a.mAttachToNode))) targetNode = bone;
    }
    // Never under the agent itself: the scene graph stays a forest.
    for (Node* up = targetNode; up; up = up->GetParent()) {
      if (up == node) return;
    }
    if (!node->SetParent(targetNode, a.mbAttachPreserveWorldPos)) return;
    if (!a.mbAttachPreserveWorldPos) {
      node->SetLocalPosition(a.mAttachPos);
      node->SetLocalRotation(a.mAttachQuat);
    }
    return;
  }
  if (!active && a.mbLeaveAttachedWhenComplete) return;
  node->Detach(true);
}

bool ChoreAgentInst::PassesGroupFilter(AddToChoreContext& context, Value* value, const float*& weights) {
  weights = nullptr;
  const ChoreResource* track = context.mpResource;
  if (!track || track->mResourceGroupInclude.empty()) return true;
  const int32_t kind = value->GetKindByte();
  if (kind == 3 || kind == 9) {
    // A bone passes by its memberships in the track's groups.
    SkeletonInstance* skeletonInst = mpAgent && mpAgent->mpNode ? mpAgent->mpNode->GetObjData<SkeletonInstance>() : nullptr;
    Skeleton* skeleton = skeletonInst ? skeletonInst->GetSkeleton() : nullptr;
    if (skeleton) {
      const int32_t entry = skeleton->FindEntryIndex(value->mName);
      if (entry < 0) return false;
      const Map<String, float>& memberships = skeleton->mEntries[entry].mResourceGroupMembership;
      float sum = 0.0f;
      for (const auto& [group, weight] : track->mResourceGroupInclude) {
        auto found = memberships.find(group);
        if (found != memberships.end()) sum += weight * found->second;
      }
      if (!(sum > 0.0f)) return false;
      if (sum < 1.0f) {
        mGroupWeights.push_back(std::min(sum, 1.0f));
        weights = &mGroupWeights.back();
      }
      return true;
    }
  }
  // Other values pass by the engine's preference or the agent's own flag.
  const bool agentFlag = mpChoreAgent && (mpChoreAgent->mFlags.mFlags & ChoreAgent::eFlag_GroupFilterNonSkeleton);
  return GameEngine::GetChoreAgentGroupFilterIncludesNonskeleton() || agentFlag;
}

bool ChoreAgentInst::AddValue(AddToChoreContext& context, Value* value) {
  if (!value) return false;
  const int32_t kind = value->GetKindByte();
  const Symbol& name = value->mName;
  if (mpChoreAgent && (mpChoreAgent->mFlags.mFlags & ChoreAgent::eFlag_NoMover) && kind == kKindMover) return false;
  if (name == Symbol("time") || name == Symbol("contribution") || name == Symbol("additive") || kind == kKindControl) {
    return false;
  }
  const float* weights = nullptr;
  if (!PassesGroupFilter(context, value, weights)) return false;

  Value* added = value;
  BlockingValue* wrapper = nullptr;
  if (kind == kKindMover && name == Symbol("absoluteNode") && context.mpAbsoluteNode) {
    auto attached = [](const ChoreAgentInst* inst) {
      const ChoreAgent* agent = inst ? inst->mpChoreAgent : nullptr;
      return agent && agent->mAttachment.mbDoAttach && !IsNothing(agent->mAttachment.mAttachTo);
    };
    if (!attached(this) && !attached(context.mpNestedAgentInst)) {
      wrapper = new (std::nothrow) BlockingValue();
      if (!wrapper) return false;
      wrapper->SetValues(value, context.mpAbsoluteNode, Ptr<PlaybackController>(context.mpController));
      wrapper->mFlags |= Value::eAnimValue_EngineCreated;
      added = wrapper;
    }
  }

  MetaClassDescription* valueType = added->GetValueType();
  Value* mixer = mAnimation.FindValue(name, valueType, kind);
  if (!mixer) {
    CreateAnimMixerInfo info;
    if (valueType) Meta::PerformOperation(nullptr, valueType, nullptr, eMetaOp_CreateAnimMixer, &info);
    if (!info.mpMixer) {
      delete wrapper;
      return false;  // a type without a mixer, or no room for one
    }
    mixer = info.mpMixer;
    mixer->mFlags |= added->mFlags & ~uint32_t(Value::eAnimValue_EngineCreated);
    mixer->mName = name;
    if (!mAnimation.AddValue(mixer)) {
      delete wrapper;
      return false;
    }
  }
  mixer->AddValue(context.mpController, added, HandleBase(), weights);
  return true;
}

// --- ChoreInst ------------------------------------------------------------------------------------

LinkedList<ChoreInst, 0>& ChoreInst::GetList() {
  static LinkedList<ChoreInst, 0> sList;
  return sList;
}

ChoreInst::ChoreInst() {
  GetList().InsertBefore(nullptr, this);
  mbListed = true;
}

ChoreInst::~ChoreInst() {
  if (mpController) {
    Ptr<PlaybackController> controller = mpController;
    controller->Kill();
  }
  for (ChoreAgentInst* inst : mAgentInsts) delete inst;
  mAgentInsts.clear();
  mAgentRemap.clear();
  SetChore(nullptr);
  if (mbListed) GetList().Remove(this);
  mbListed = false;
}

void ChoreInst::SetChore(Chore* chore) {
  mpChore = chore;
  mhChore = chore && chore->mpHandleObjectInfo ? HandleBase(chore->mpHandleObjectInfo) : HandleBase::kNullHandle;
}

void ChoreInst::SetController(PlaybackController* controller) {
  mpController = controller;
  if (controller) controller->mEndReachedCallbacks.AddCallback(new ChoreInstCallback(this, &ChoreInst::OnControllerKilled));
}

void ChoreInst::SetUpAgents(const Map<String, String>& remap) {
  Chore* chore = GetChore();
  if (!chore) return;
  PathEntry path(chore);
  for (int32_t i = 0; i < chore->GetNumAgents(); ++i) {
    ChoreAgent* choreAgent = chore->GetAgent(i);
    String name = choreAgent->mAgentName;
    auto mapped = remap.find(name);
    if (mapped != remap.end()) name = mapped->second;
    if (name.empty() || name == String("__skip")) continue;
    Agent* agent = Agent::FindAgent(Symbol(name));
    if (name.Contains(String(".scene")) && (!agent || agent->mbReferenced)) {
      if (Scene* bottom = Scene::GetBottomScene()) agent = bottom->GetSceneAgent();
    }
    if (!agent && !(choreAgent->mFlags.mFlags & ChoreAgent::eFlag_OwnAgent)) continue;
    ChoreAgentInst* existing = nullptr;
    for (ChoreAgentInst* inst : mAgentInsts) {
      if (inst->mpChoreAgent == choreAgent) existing = inst;
    }
    if (existing) {
      chore->SetUpAgentResources(existing, choreAgent, mpController.get());
      continue;
    }
    ChoreAgentInst* inst = CreateAgentInstance(choreAgent, agent, &remap);
    if (!inst || !agent || !agent->mpNode) continue;
    AnimationManager* manager = agent->mpNode->GetOrCreateObjData<AnimationManager>(Symbol());
    if (!manager) continue;
    manager->mpAgent = agent;
    manager->ApplyAnimation(mpController, &inst->mAnimation, -1);
  }
}

ChoreAgentInst* ChoreInst::CreateAgentInstance(ChoreAgent* agent, Agent* sceneAgent, const Map<String, String>* remap) {
  Chore* chore = GetChore();
  if (!chore || !agent) return nullptr;
  if (sceneAgent) mAgentRemap[agent->mAgentName] = sceneAgent->GetName();
  if (remap) {
    for (const auto& [key, value] : *remap) mAgentRemap[value] = key;
  }
  ChoreAgentInst* inst = chore->CreateAgentInstance(agent, sceneAgent, mpController.get(), this);
  if (!inst) return nullptr;
  mAgentInsts.push_back(inst);
  inst->SetController(mpController.get());
  return inst;
}

ChoreAgentInst* ChoreInst::FindAgentInstance(const String& name) const {
  for (ChoreAgentInst* inst : mAgentInsts) {
    if (inst->mpAgent && inst->mpAgent->GetName() == name) return inst;
  }
  return nullptr;
}

ChoreAgentInst* ChoreInst::FindAgentInstanceByAgent(const Agent* agent) const {
  for (ChoreAgentInst* inst : mAgentInsts) {
    if (inst->mpAgent.get() == agent) return inst;
  }
  return nullptr;
}

const String& ChoreInst::RemapAgentName(const String& name) const {
  auto found = mAgentRemap.find(name);
  return found != mAgentRemap.end() ? found->second : name;
}

void ChoreInst::OnControllerKilled(PlaybackController* controller) {
  if (controller) controller->mEndReachedCallbacks.RemoveCallback(ChoreInstCallback(this, &ChoreInst::OnControllerKilled));
  mpController = nullptr;
  if (Chore* chore = GetChore()) {
    GameEngine::RaiseRenderSkipCount(chore->mRenderDelay);
    if (chore->mFlags.mFlags & Chore::eFlag_ResetNavCamsOnExit) {
      // Provisional: navigation cameras are not built; NavCam::RequestResetAll
      // would reset them here. The frame it asks to skip is still skipped.
      GameEngine::RaiseRenderSkipCount(1);
    }
  }
  if (mbListed) GetList().Remove(this);
  mbListed = false;
}

void ChoreInst::UpdateAll() {
  // An update may end controllers (a curve's evaluation, or what their end
  // callbacks and the script threads they wake do), which unlinks instances
  // and may delete released controllers with their instances. So the walk
  // works on a snapshot that holds every listed instance's controller (the
  // instance lives as long as its controller), and updates an instance only
  // while it is still listed with that controller.
  struct Entry {
    ChoreInst* mpInst;
    Ptr<PlaybackController> mpController;
  };
  std::vector<Entry> snapshot;
  snapshot.reserve(static_cast<size_t>(GetList().GetCount()));
  for (ChoreInst* inst = GetList().GetHead(); inst; inst = LinkedList<ChoreInst, 0>::Next(inst)) {
    if (inst->mpController) snapshot.push_back(Entry{inst, inst->mpController});
  }
  for (const Entry& entry : snapshot) {
    ChoreInst* inst = entry.mpInst;
    PlaybackController* controller = entry.mpController.get();
    if (!inst->mbListed || inst->mpController.get() != controller) continue;
    if (!controller->HasFlag(PlaybackController::eActive)) continue;
    for (size_t i = 0; i < inst->mAgentInsts.size() && inst->mpController.get() == controller; ++i) {
      inst->mAgentInsts[i]->Update();
    }
  }
}

void SetDefaultChoreAgentRemap(const Map<String, String>* remap) {
  if (remap == &DefaultRemap()) return;
  DefaultRemap().clear();
  if (remap) DefaultRemap() = *remap;
}

const Map<String, String>& GetDefaultChoreAgentRemap() { return DefaultRemap(); }

void MetaBuilder<ChoreInst>::BuildTypeDescription(MetaClassDescription&) {}

// --- The chore's start ----------------------------------------------------------------------------

ChoreInst* Chore::CreateInstance(int32_t priority, const Map<String, String>* remap, PlaybackController* controller) {
  if (!controller) return nullptr;
  ChoreInst* inst = new (std::nothrow) ChoreInst();
  if (!inst) return nullptr;
  if (!controller->AddObjData(inst, Symbol())) {
    delete inst;
    return nullptr;
  }
  inst->SetChore(this);
  inst->SetController(controller);
  const Map<String, String>& used = remap && !remap->empty() ? *remap : DefaultRemap();
  const Map<String, String> copy = used;  // the default may change while agents are set up
  inst->SetUpAgents(copy);
  controller->SetName(Symbol(mName));
  controller->SetPriority(priority);
  controller->SetLength(mLength);
  controller->SetFlag(PlaybackController::eEndPause, (mFlags.mFlags & eFlag_EndPause) != 0);
  return inst;
}

ChoreAgentInst* Chore::CreateAgentInstance(ChoreAgent* agent, Agent* sceneAgent, PlaybackController* controller,
                                           ChoreInst* owner) {
  ChoreAgentInst* inst = new (std::nothrow) ChoreAgentInst();
  if (!inst) return nullptr;
  inst->mAnimation.mLength = mLength;
  inst->SetAgent(agent, sceneAgent);
  inst->mpChoreInst = owner;
  SetUpAgentResources(inst, agent, controller);
  return inst;
}

void Chore::SetUpAgentResources(ChoreAgentInst* inst, ChoreAgent* agent, PlaybackController* controller) {
  PathEntry path(this);
  for (int32_t position = 0; position < agent->GetNumResources(); ++position) {
    ChoreResource* track = GetResource(agent->GetResourceIndex(position));
    if (!track || !track->mbEnabled) continue;
    Ptr<PlaybackController> child(PlaybackController::New());
    if (!child) continue;
    child->SetFlag(PlaybackController::eExternallyTimed);
    child->SetParent(Ptr<PlaybackController>(controller));
    child->SetLength(track->mResLength);
    child->SetPriority(track->mPriority);
    child->SetFlag(PlaybackController::eSkipConstantValues, track->mbNoPose);
    child->SetName(track->mResName);
    if (track->mFlags.mFlags & ChoreResource::eFlag_Music) child->SetFlag(PlaybackController::eMusic);

    Value* time = track->FindControlValue(Symbol("time"));
    if (time) {
      inst->AddSyncValue(ChoreAgentInst::eSyncTime, child.get(), time);
    } else if (controller) {
      child->FollowParentTime();
    }
    if (Value* c = track->FindControlValue(Symbol("contribution"))) {
      inst->AddSyncValue(ChoreAgentInst::eSyncContribution, child.get(), c);
    }
    if (Value* a = track->FindControlValue(Symbol("additive"))) inst->AddSyncValue(ChoreAgentInst::eSyncAdditive, child.get(), a);
    Value* absolute = track->mControlAnimation.FindValue(Symbol("absoluteNode"), GetTypeDescription<Transform>(), 7);

    AddToChoreContext context;
    context.mpAgentInst = inst;
    context.mpResource = track;
    context.mpController = child.get();
    context.mpTimeCurve = time;
    context.mpAbsoluteNode = absolute;
    if (!track->mbIsAgentResource) {
      if (void* object = track->mhObject.GetHandleObjectPointer()) {
        MetaClassDescription* type = track->mhObject.GetTypeDescription();
        type->CastToConcrete(&object, &type);
        Meta::PerformOperation(object, type, nullptr, eMetaOp_AddToChore, &context);
      }
    }
    Meta::PerformOperation(&track->mControlAnimation, track->mControlAnimation.GetTypeDescription(), nullptr,
                           eMetaOp_AddToChore, &context);
    if (controller) {
      // The track ends with the chore (its activation follows the tree).
      controller->mEndReachedCallbacks.AddCallback(
          new PlaybackControllerCallback(child.get(), &PlaybackController::OnOtherFinished));
    }
  }
}

int32_t Chore::AddToChoreOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pContext) {
  Chore* nested = static_cast<Chore*>(pObj);
  auto* context = static_cast<AddToChoreContext*>(pContext);
  if (!nested || !context || !context->mpAgentInst || !context->mpController) return eMetaOpResult_Failed;
  if (OnPath(nested)) return eMetaOpResult_NotHandled;  // a chore never plays inside itself
  PlaybackController* controller = context->mpController;
  if (nested->mpHandleObjectInfo) controller->AddResourceLock(nested->mpHandleObjectInfo);
  ChoreInst* inst = new (std::nothrow) ChoreInst();
  if (!inst) return eMetaOpResult_OutOfMemory;
  if (!controller->AddObjData(inst, Symbol())) {
    delete inst;
    return eMetaOpResult_OutOfMemory;
  }
  inst->SetChore(nested);
  inst->SetController(controller);

  ChoreAgentInst* outer = context->mpAgentInst;
  String looked = outer->mpChoreAgent ? outer->mpChoreAgent->mAgentName : String();
  const Symbol remapKey("Chore- Agent Name Remap");
  auto* remapped = context->mpResource
                       ? context->mpResource->mResourceProperties.GetKeyValuePtr<Map<String, String>>(remapKey, true)
                       : nullptr;
  if (remapped) {
    auto found = remapped->find(looked);
    if (found != remapped->end()) looked = found->second;
  }
  ChoreAgent* nestedAgent = nullptr;
  for (int32_t i = 0; i < nested->GetNumAgents() && !nestedAgent; ++i) {
    if (nested->GetAgent(i)->mAgentName.EqualsIgnoreCase(looked)) nestedAgent = nested->GetAgent(i);
  }
  if (!nestedAgent) nestedAgent = nested->GetAgent(nested->FindAgent(String("default")));
  if (!nestedAgent) return eMetaOpResult_Succeeded;

  Map<String, String> remap;
  if (remapped && outer->mpChoreInst) {
    for (const auto& [key, value] : *remapped) remap[outer->mpChoreInst->RemapAgentName(key)] = value;
  }
  PathEntry path(nested);
  ChoreAgentInst* inner = inst->CreateAgentInstance(nestedAgent, outer->GetAgent(), &remap);
  if (!inner) return eMetaOpResult_Succeeded;
  AddToChoreContext copy = *context;
  copy.mpNestedAgentInst = inner;
  Meta::PerformOperation(&inner->mAnimation, inner->mAnimation.GetTypeDescription(), nullptr, eMetaOp_AddToChore,
                         &copy);
  return eMetaOpResult_Succeeded;
}
