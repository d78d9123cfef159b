// ChoreInst and ChoreAgentInst (ChoreInst.h), and the chore's start:
// Chore::CreateInstance, Chore::CreateAgentInstance,
// Chore::SetUpAgentResources and the nested chore's operation 3.
#include "chore/ChoreInst.h"

#include "chore/ChoreNavCamHooks.h"
#include <algorithm>
#include <new>

#include "animation/playback/AnimationManager.h"
#include "animation/playback/AnimationMixerBase.h"
#include "animation/playback/AnimationNames.h"
#include "animation/playback/BlockingValue.h"
#include "platform/base/EventLogHooks.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/playback/TransitionMap.h"
#include "animation/values/CompressedPathBlockingValue.h"
#include "chore/Chore.h"
#include "chore/WalkAnimator.h"
#include "chore/ChoreNavCamHooks.h"
#include "handles/ComputedValue.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaOperation.h"
#include "platform/base/OnesTable.h"
#include "platform/base/ProgramServices.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/MoviePlayer.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneInstData.h"

namespace {

using Value = AnimationValueInterfaceBase;
using ControllerSignature = void (*)(PlaybackController*);
using ChoreInstCallback = MethodOptimizedImpl<ChoreInst, ControllerSignature>;
using AgentInstCallback = MethodOptimizedImpl<ChoreAgentInst, ControllerSignature>;

// Kinds as GetKindByte reports them. AddValue refuses the control kind for every agent, and the
// mover kind for agents flagged eFlag_NoMover.
constexpr int32_t kKindMover = 4;
constexpr int32_t kKindControl = 7;

// The remap used when a chore is started with no remap or an empty one. It is one shared map,
// changed through SetDefaultChoreAgentRemap.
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

// Keeps a chore on the start path for the length of a scope, so early returns also take it off.
// Entries must nest strictly, because the destructor removes whatever is last. The same chore may
// be pushed twice in a row, as SetUpAgents and SetUpAgentResources do, and each scope then removes
// its own entry.
struct PathEntry {
  explicit PathEntry(const Chore* chore) { StartPath().push_back(chore); }
  ~PathEntry() { StartPath().pop_back(); }
  PathEntry(const PathEntry&) = delete;
  PathEntry& operator=(const PathEntry&) = delete;
};

// AddToChoreOp asks this before it starts a nested chore. If A has a track playing B and B has a
// track playing A, the path is A, B when the inner A is reached, and that track adds nothing.
bool OnPath(const Chore* chore) {
  const std::vector<const Chore*>& path = StartPath();
  return std::find(path.begin(), path.end(), chore) != path.end();
}

// The attachment name "nothing", in any letter case, means no parent: OnControllerActiveChanged
// then detaches the agent when the chore becomes active.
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
  // The lists hold references to the track controllers, so clearing them lets those go before the
  // rest is taken apart.
  for (std::vector<SyncValue>& list : mSyncValues) list.clear();
  SetController(nullptr);
  RemoveCameraLayer();                              // an instance deleted before its controller ended
  // The mixers were given pointers into mGroupWeights by AddValue, so the animation is emptied
  // before the weight records are freed.
  mAnimation.Clear();
  mGroupWeights.clear();
  mhSkeleton = HandleLock<Skeleton>();
}

// Binds the instance to its chore agent and, if there is one, the scene agent. A scene agent may
// be null; then no skeleton is held and no camera layer is added. Only an agent whose node carries
// SceneInstData, with a scene and a chore at hand, goes on to get a layer.
void ChoreAgentInst::SetAgent(ChoreAgent* agent, Agent* sceneAgent) {
  mpChoreAgent = agent;
  mpAgent = sceneAgent;
  // The agent's skeleton stays in memory while the chore may pose it.
  Node* node = sceneAgent ? sceneAgent->GetNode() : nullptr;
  SkeletonInstance* skeleton = node ? node->GetObjData<SkeletonInstance>() : nullptr;
  mhSkeleton = skeleton ? skeleton->mhSkeleton : HandleLock<Skeleton>();
  RemoveCameraLayer();
  Scene* scene = sceneAgent ? sceneAgent->GetScene() : nullptr;
  Chore* chore = agent ? agent->GetChore() : nullptr;
  if (!node || !scene || !chore || !node->GetObjDataOfType(GetTypeDescription<SceneInstData>())) return;
  // Layer 0 is the scene's default layer: numbers start above it and are
  // never reused while an instance could still hold one.
  static uint32_t sNextLayerNumber = 0;
  // The counter is unsigned, so stepping past INT32_MAX is well defined and restarts at 1, keeping
  // 0 free.
  if (++sNextLayerNumber > static_cast<uint32_t>(INT32_MAX)) sNextLayerNumber = 1;
  const int32_t number = static_cast<int32_t>(sNextLayerNumber);
  // The scene, name and number are recorded only after the scene accepted the layer, so
  // RemoveCameraLayer never asks for one that was not added.
  if (!scene->AddCameraLayer(chore->mName, number)) return;
  mpCameraLayerScene = scene;
  mCameraLayerName = chore->mName;
  mCameraLayerNumber = number;
}

// The scene pointer is cleared before the removal, which makes a second call do nothing. That
// matters because the controller's end, SetAgent and the destructor all come through here.
void ChoreAgentInst::RemoveCameraLayer() {
  Scene* scene = mpCameraLayerScene.Get();
  mpCameraLayerScene = nullptr;
  if (scene) scene->RemoveCameraLayer(mCameraLayerName, mCameraLayerNumber);
}

// Moves the two callbacks from the old controller to the new one. RemoveCallback is given a
// temporary naming the same object and method, which identifies the binding added earlier. Null
// only unbinds.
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
  // The curves are applied at once, so the tracks have the right time and weight before the first
  // UpdateAll. This relies on the sync values having been added already:
  // ChoreInst::CreateAgentInstance calls SetController after the tracks are set up.
  Update();
}

// Each entry ties one track controller to the curve that drives it; the list index says whether
// the curve sets time, contribution or additive mix. The controller is held by reference count,
// the curve by plain pointer.
void ChoreAgentInst::AddSyncValue(int32_t list, PlaybackController* controller, Value* curve) {
  mSyncValues[list].push_back(SyncValue{Ptr<PlaybackController>(controller), curve});
}

// Drives the track controllers from their curves, all sampled at the chore controller's current
// time, or at 0 without a controller.
void ChoreAgentInst::Update() {
  const float t = mpController ? mpController->mTime : 0.0f;
  // Evaluating a curve may end the chore, which empties the lists: each
  // entry is taken by position and held while it is applied.
  for (int32_t list = eSyncTime; list <= eSyncAdditive; ++list) {
    for (size_t i = 0; i < mSyncValues[list].size(); ++i) {
      const SyncValue s = mSyncValues[list][i];
      const float value = Evaluate(s.mpCurve, t);
      // If evaluating the curve emptied or changed the list, the value belongs to a track that is
      // no longer there, so the rest of this list is dropped. The copy in s keeps the controller
      // alive for the comparison.
      if (i >= mSyncValues[list].size() || mSyncValues[list][i].mpController != s.mpController) break;
      if (list == eSyncTime) s.mpController->SetTimePercent(value);
      else if (list == eSyncContribution) s.mpController->SetContribution(value);
      else s.mpController->SetAdditiveMix(1.0f - value);
    }
  }
}

// Runs when the chore's controller ends, and directly from ForgetChoreAgent. Clearing mpAgent
// makes later activation changes return early. The mixers and weight records stay until the
// destructor.
void ChoreAgentInst::OnControllerKilled(PlaybackController*) {
  SetController(nullptr);
  RemoveCameraLayer();
  mpAgent = nullptr;
  for (std::vector<SyncValue>& list : mSyncValues) list.clear();
}

// Used when the chore agent itself goes away: besides the normal end, the pointer to it is dropped
// so that nothing here reads it again.
void ChoreAgentInst::ForgetChoreAgent() {
  OnControllerKilled(nullptr);
  mpChoreAgent = nullptr;
}

// Attaches the agent when the chore becomes active and detaches it when the chore stops. With
// mbLeaveAttachedWhenComplete the agent stays under its target after the stop. Without mbDoAttach
// the agent's parent is never touched.
void ChoreAgentInst::OnControllerActiveChanged(PlaybackController* controller) {
  Agent* agent = mpAgent.get();
  if (!agent || !mpChoreAgent || !agent->mpNode) return;
  const bool active = controller && controller->HasFlag(PlaybackController::eActive);
  // A chore that places the agent directly is not taken for a walk.
  if (active && mAnimation.FindValue(Symbol("absoluteNode"))) {
    if (WalkAnimator* walk = WalkAnimator::FindOn(agent)) walk->IgnoreNextMove();
  }
  const ChoreAgent::Attachment& a = mpChoreAgent->mAttachment;
  if (!a.mbDoAttach) return;
  Node* node = agent->mpNode.get();
  if (active && !IsNothing(a.mAttachTo)) {
    // The attachment names an agent as the chore knows it; the remap turns it into the scene agent
    // that plays that part in this instance.
    const String& targetName = mpChoreInst ? mpChoreInst->RemapAgentName(a.mAttachTo) : a.mAttachTo;
    Agent* target = Agent::FindAgent(Symbol(targetName));
    if (!target || !target->mpNode) return;
    // A joint of the target's skeleton by that name, else the target itself:
    // added nodes and other nodes below the target are not attach points.
    Node* targetNode = target->mpNode.get();
    if (!a.mAttachToNode.empty()) {
      SkeletonInstance* skeletonInst = SkeletonInstance::FindOn(target);
      Skeleton* skeleton = skeletonInst ? skeletonInst->GetSkeleton() : nullptr;
      // A missing skeleton and an unknown joint both give -1, which leaves the target's own node
      // as the parent.
      const int32_t entry = skeleton ? skeleton->FindEntryIndex(Symbol(a.mAttachToNode)) : -1;
      if (entry >= 0 && entry < skeletonInst->mNodes.GetSize()) {
        if (Node* bone = skeletonInst->mNodes[entry].GetNode()) targetNode = bone;
      }
    }
    // Never under the agent itself: the scene graph stays a forest.
    for (Node* up = targetNode; up; up = up->GetParent()) {
      // Walking up from the new parent and meeting the agent's node means the attachment would
      // close a loop, so the current parent is kept.
      if (up == node) return;
    }
    if (!node->SetParent(targetNode, a.mbAttachPreserveWorldPos)) return;
    // The authored offset is relative to the new parent, so it is applied only after SetParent
    // succeeded, and not at all when the world position is to be kept.
    if (!a.mbAttachPreserveWorldPos) {
      node->SetLocalPosition(a.mAttachPos);
      node->SetLocalRotation(a.mAttachQuat);
    }
    return;
  }
  if (!active && a.mbLeaveAttachedWhenComplete) return;
  // Reached in two cases: the chore stopped and the agent should not stay attached, or the chore
  // became active with "nothing" as its target.
  node->Detach(true);
}

// Holds either one weight, when bones is 0 or less, or an array with one weight per bone.
ChoreAgentInst::GroupWeights::GroupWeights(float weight, int32_t bones) : mWeight(weight) {
  if (bones <= 0) return;
  // Rounded up to a multiple of four floats: 5 bones take 8 floats, 4 bones take 4. The padding is
  // zeroed together with the rest.
  const size_t padded = (static_cast<size_t>(bones) + 3) & ~size_t(3);
  // Allocation failure leaves mpBones null instead of throwing; the pose branch of
  // PassesGroupFilter tests the record with IsValid before writing to it.
  mpBones = static_cast<float*>(::operator new(padded * sizeof(float), std::align_val_t(32), std::nothrow));
  // Zeros are needed because the group joints are summed into the array with +=.
  if (mpBones) std::fill(mpBones, mpBones + padded, 0.0f);
}

ChoreAgentInst::GroupWeights::~GroupWeights() {
  // Memory obtained with an explicit alignment must be released with the same alignment.
  if (mpBones) ::operator delete(mpBones, std::align_val_t(32));
}

namespace {

// The sum over the track's (group, weight) pairs of weight times the
// membership in that group; a missing membership counts as nothing.
template <class Memberships, class MakeKey>
float GroupSum(const Map<String, float>& include, const Memberships& memberships, MakeKey makeKey) {
  // With the track including Face at 0.5 and Arms at 1, a bone whose only membership is Face at
  // 0.8 gets 0.5 * 0.8 = 0.4. The sum is not clamped here and can pass 1.
  float sum = 0.0f;
  for (const auto& [group, weight] : include) {
    auto found = memberships.find(makeKey(group));
    if (found != memberships.end()) sum += weight * found->second;
  }
  return sum;
}

float SumByName(const Map<String, float>& include, const Map<String, float>& memberships) {
  return GroupSum(include, memberships, [](const String& g) -> const String& { return g; });
}

// Same sum for memberships keyed by Symbol: each group name is turned into a Symbol for its
// lookup.
float SumBySymbol(const Map<String, float>& include, const Map<Symbol, float, std::less<Symbol>>& memberships) {
  return GroupSum(include, memberships, [](const String& g) { return Symbol(g); });
}

}  // namespace

// Decides whether a value may play on this track and with what weights. Returning true with null
// weights means full weight. Otherwise weights points into a record held by mGroupWeights, or at
// OnesTable, so the pointer must not outlive this instance. A track that includes no groups lets
// everything through.
bool ChoreAgentInst::PassesGroupFilter(AddToChoreContext& context, Value* value, const float*& weights) {
  weights = nullptr;
  const ChoreResource* track = context.mpResource;
  if (!track || track->mResourceGroupInclude.empty()) return true;
  const Map<String, float>& include = track->mResourceGroupInclude;
  const int32_t kind = value->GetKindByte();
  // A single weight: passes above 0, weighted through a record below 1.
  auto single = [&](float sum) {
    // Written as a negated comparison so that a NaN sum is refused as well. A sum of 0.4 passes
    // with a record of 0.4; a sum of 1.5 passes with no record, which is full weight.
    if (!(sum > 0.0f)) return false;
    if (sum < 1.0f) weights = mGroupWeights.emplace_back(std::min(sum, 1.0f), 0).Get();
    return true;
  };
  Node* node = mpAgent ? mpAgent->mpNode.get() : nullptr;

  // A mesh value is settled here only if the node has a mesh. Then a missing vertex animation
  // refuses the value; with no mesh at all the decision falls to the preference at the end.
  if (kind >= AnimationManager::eKindMeshFirst && kind <= AnimationManager::eKindMeshLast) {
    if (RenderObject_Mesh* mesh = node ? node->GetObjData<RenderObject_Mesh>(Symbol()) : nullptr) {
      // The vertex animation of that name in the loaded mesh gives the memberships.
      auto* d3dMesh = static_cast<D3DMesh*>(mesh->GetMeshHandle().GetHandleObjectPointer());
      D3DMesh::VertexAnimation* entry = d3dMesh ? d3dMesh->FindVertexAnimation(value->mName) : nullptr;
      return entry && single(SumBySymbol(include, entry->mResourceGroupMembership));
    }
  }

  const bool skeletal = kind == AnimationManager::eKindBone || kind == AnimationManager::eKindRootBone ||
                        kind == AnimationManager::eKindSkeletonPose;
  SkeletonInstance* skeletonInst = skeletal && node ? node->GetObjData<SkeletonInstance>() : nullptr;
  Skeleton* skeleton = skeletonInst ? skeletonInst->GetSkeleton() : nullptr;
  // A single bone is looked up by its value name, first among the skeleton's own entries and then
  // among added nodes; a name found in neither is refused.
  if (skeleton && kind != AnimationManager::eKindSkeletonPose) {
    // A bone passes by its memberships, or those of an added node of that name.
    const int32_t entry = skeleton->FindEntryIndex(value->mName);
    if (entry >= 0) return single(SumByName(include, skeleton->mEntries[entry].mResourceGroupMembership));
    SkeletonInstance::AddedNode* added = skeletonInst->GetAddedNode(value->mName, false);
    return added && single(SumByName(include, added->mResourceGroupMembership));
  }
  if (skeleton) {
    // A whole pose: one weight per bone, clamped to [0, 1].
    const int32_t bones = skeleton->mEntries.GetSize();
    GroupWeights& record = mGroupWeights.emplace_back(1.0f, bones);
    // A record without usable storage is removed again and the value refused, so nothing is
    // written through a null array.
    if (!record.IsValid(bones)) {
      mGroupWeights.pop_back();
      return false;
    }
    float* w = record.Get();
    // The skeleton's group-to-joints table is used when it has one, so only joints listed in the
    // included groups are visited. Otherwise each bone sums its own memberships by name.
    if (!skeleton->mResourceGroupJoints.empty()) {
      for (const auto& [group, weight] : include) {
        auto found = skeleton->mResourceGroupJoints.find(Symbol(group));
        if (found == skeleton->mResourceGroupJoints.end()) continue;
        for (const Skeleton::GroupJoint& joint : found->second) {
          // The joint index comes from data and is checked against the bone count before it is
          // used to write. A joint in two groups collects both weights, say 0.75 + 0.5 = 1.25,
          // which the clamp below brings to 1.
          if (joint.mJointIndex >= 0 && joint.mJointIndex < bones) w[joint.mJointIndex] += weight * joint.mWeight;
        }
      }
    } else {
      for (int32_t i = 0; i < bones; ++i) w[i] = SumByName(include, skeleton->mEntries[i].mResourceGroupMembership);
    }
    bool any = false, partial = false;
    for (int32_t i = 0; i < bones; ++i) {
      w[i] = std::clamp(w[i], 0.0f, 1.0f);
      any = any || w[i] > 0.0f;
      partial = partial || w[i] < 1.0f;
    }
    // The record is kept only when some bone passes and some bone is below full weight. If no bone
    // passes the pose is refused; if all are at 1 the shared table of ones stands in for it.
    if (!any || !partial) mGroupWeights.pop_back();
    if (!any) return false;
    weights = partial ? w : OnesTable;
    return true;
  }
  // Other values pass by the engine's preference or the agent's own flag.
  const bool agentFlag = mpChoreAgent && (mpChoreAgent->mFlags.mFlags & ChoreAgent::eFlag_GroupFilterNonSkeleton);
  return ProgramServices::GetPreferenceValues().mbChoreGroupFilterIncludesNonskeleton || agentFlag;
}

// Takes one value from a track and adds it to the mixer of the same name, type and kind, creating
// that mixer for the first such value. False means the value is not played through this instance.
bool ChoreAgentInst::AddValue(AddToChoreContext& context, Value* value) {
  if (!value) return false;
  const int32_t kind = value->GetKindByte();
  const Symbol& name = value->mName;
  if (mpChoreAgent && (mpChoreAgent->mFlags.mFlags & ChoreAgent::eFlag_NoMover) && kind == kKindMover) return false;
  // These steer the track itself: SetUpAgentResources looks them up on the track, and the sync
  // lists or the context carry them. Mixing them would make them animate the agent.
  if (name == Symbol("time") || name == Symbol("contribution") || name == Symbol("additive") || kind == kKindControl) {
    return false;
  }
  // A movie's values give the agent's movie player the chore's controller
  // chain, whether or not the value goes on to a mixer.
  if ((name == Symbol("Movie name") || name == Symbol("Movie playing")) && context.mpController) {
    Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
    if (MoviePlayer* player = node ? node->GetObjData<MoviePlayer>(Symbol()) : nullptr)
      player->SetController(context.mpController->GetRoot());
  }
  const float* weights = nullptr;
  if (!PassesGroupFilter(context, value, weights)) return false;

  Value* added = value;
  BlockingValue* wrapper = nullptr;
  // An absolute placement is wrapped together with the track's absoluteNode control curve. The
  // wrapping is skipped when this chore agent or the nested one is attached to a target.
  if (kind == kKindMover && name == Symbol("absoluteNode") && context.mpAbsoluteNode) {
    auto attached = [](const ChoreAgentInst* inst) {
      const ChoreAgent* agent = inst ? inst->mpChoreAgent : nullptr;
      return agent && agent->mAttachment.mbDoAttach && !IsNothing(agent->mAttachment.mAttachTo);
    };
    if (!attached(this) && !attached(context.mpNestedAgentInst)) {
      wrapper = new (std::nothrow) BlockingValue();
      if (!wrapper) return false;
      wrapper->SetValues(value, context.mpAbsoluteNode, Ptr<PlaybackController>(context.mpController));
      // Marks the wrapper as made by the engine and not loaded with the chore; the mixer below
      // does not inherit this flag.
      wrapper->mFlags |= Value::eAnimValue_EngineCreated;
      added = wrapper;
    }
  }

  if (kind == kKindMover && name == Symbol("pathDistanceNode") && context.mpController &&
      !(context.mpResource && (context.mpResource->mFlags.mFlags & ChoreResource::eFlag_PathBlocking))) {
    // The path's blocking follows the track's controller.
    if (auto* path = dynamic_cast<CompressedPathBlockingValue*>(value)) path->AttachToController(context.mpController);
  }

  MetaClassDescription* valueType = added->GetValueType();
  // Tracks that animate the same property of the agent meet in one mixer, which is how their
  // contributions blend.
  Value* mixer = mAnimation.FindValue(name, valueType, kind);
  if (!mixer) {
    CreateAnimMixerInfo info;
    // The value type builds its own mixer through the meta operation; if it fills in none,
    // info.mpMixer stays null and the value is refused.
    if (valueType) Meta::PerformOperation(nullptr, valueType, nullptr, eMetaOp_CreateAnimMixer, &info);
    if (!info.mpMixer) {
      delete wrapper;
      return false;  // a type without a mixer, or no room for one
    }
    mixer = info.mpMixer;
    // The mixer takes the flags of the first value added; later values do not change them.
    mixer->mFlags |= added->mFlags & ~uint32_t(Value::eAnimValue_EngineCreated);
    mixer->mName = name;
    if (!mAnimation.AddValue(mixer)) {
      delete wrapper;
      return false;
    }
  }
  // The track's transition map weighs the animation groups of the mix.
  Handle<TransitionMap> transitionMap;
  if (context.mpResource) {
    context.mpResource->mResourceProperties.GetKeyValue<Handle<TransitionMap>>(AnimationNames::TransitionMapKey(),
                                                                              &transitionMap, 1);
  }
  // Even without a track the mixer is called, with an empty transition map.
  mixer->AddValue(context.mpController, added, transitionMap, weights);
  return true;
}

// --- ChoreInst ------------------------------------------------------------------------------------

LinkedList<ChoreInst, 0>& ChoreInst::GetList() {
  static LinkedList<ChoreInst, 0> sList;
  return sList;
}

// An instance is listed from construction on, before it has a chore or controller, so code walking
// the list must allow for both being null.
ChoreInst::ChoreInst() {
  GetList().InsertBefore(nullptr, this);
  mbListed = true;
}

ChoreInst::~ChoreInst() {
  if (mpController) {
    {
      // The local reference keeps the controller alive through Kill, whose end callback clears
      // mpController. It is dropped at the end of the block, before the released controllers are
      // deleted.
      Ptr<PlaybackController> controller = mpController;
      controller->Kill();
    }
    // Inside an update walk this only asks the walk to delete once more.
    PlaybackController::DeleteReleased();
  }
  // The agent instances go after the controller was killed and before the chore is let go, since
  // they point at the chore's agents.
  DeleteAgentInstances();
  mAgentRemap.clear();
  SetChore(nullptr);
  if (mbListed) GetList().Remove(this);
  mbListed = false;
}

void ChoreInst::DeleteAgentInstances() {
  for (ChoreAgentInst* inst : mAgentInsts) delete inst;
  mAgentInsts.clear();
}

// The handle is set only for a chore that has handle information; any other chore is known by
// pointer alone.
void ChoreInst::SetChore(Chore* chore) {
  mpChore = chore;
  mhChore = chore && chore->mpHandleObjectInfo ? HandleBase(chore->mpHandleObjectInfo) : HandleBase::kNullHandle;
}

// Ends are reported to OnControllerKilled, which removes this callback again.
void ChoreInst::SetController(PlaybackController* controller) {
  mpController = controller;
  if (controller) controller->mEndReachedCallbacks.AddCallback(new ChoreInstCallback(this, &ChoreInst::OnControllerKilled));
}

// Finds the scene agent for each agent of the chore, creates its instance and hands the filled
// animation to the agent's animation manager. Needs SetChore and SetController to have run,
// because the tracks are built against mpController.
void ChoreInst::SetUpAgents(const Map<String, String>& remap) {
  Chore* chore = GetChore();
  if (!chore) return;
  PathEntry path(chore);
  for (int32_t i = 0; i < chore->GetNumAgents(); ++i) {
    ChoreAgent* choreAgent = chore->GetAgent(i);
    String name = choreAgent->mAgentName;
    auto mapped = remap.find(name);
    if (mapped != remap.end()) name = mapped->second;
    // An empty name, or one mapped to "__skip", leaves that part out of this instance. A remap of
    // Guard to "__skip" plays the chore without Guard.
    if (name.empty() || name == String("__skip")) continue;
    Agent* agent = Agent::FindAgent(Symbol(name));
    // A scene's own agent may be missing or belong to a referenced scene; the bottom scene's agent
    // is used instead, if there is a bottom scene.
    if (name.Contains(String(".scene")) && (!agent || agent->mbReferenced)) {
      if (Scene* bottom = Scene::GetBottomScene()) agent = bottom->GetSceneAgent();
    }
    // An agent that is not in the scene still gets an instance if the chore agent is flagged
    // eFlag_OwnAgent; its tracks are set up, though no animation is applied to a node.
    if (!agent && !(choreAgent->mFlags.mFlags & ChoreAgent::eFlag_OwnAgent)) continue;
    ChoreAgentInst* existing = nullptr;
    for (ChoreAgentInst* inst : mAgentInsts) {
      if (inst->mpChoreAgent == choreAgent) existing = inst;
    }
    // On a repeated call an agent that already has an instance only has its tracks set up again;
    // the instance and its mixers are kept.
    if (existing) {
      chore->SetUpAgentResources(existing, choreAgent, mpController.get());
      continue;
    }
    ChoreAgentInst* inst = CreateAgentInstance(choreAgent, agent, &remap);
    if (!inst || !agent || !agent->mpNode) continue;
    AnimationManager* manager = agent->mpNode->GetOrCreateObjData<AnimationManager>(Symbol());
    if (!manager) continue;
    manager->mpAgent = agent;
    // Comes last, once the tracks have filled inst->mAnimation with mixers.
    manager->ApplyAnimation(mpController, &inst->mAnimation, -1);
  }
}

// Used for the chore's own agents and, from AddToChoreOp, for a nested chore's single agent. The
// new instance is added to mAgentInsts, which owns it.
ChoreAgentInst* ChoreInst::CreateAgentInstance(ChoreAgent* agent, Agent* sceneAgent, const Map<String, String>* remap) {
  Chore* chore = GetChore();
  if (!chore || !agent) return nullptr;
  // Chore name to scene name: an agent Hero played by Bob is stored as Hero to Bob, which
  // RemapAgentName uses for attachments.
  if (sceneAgent) mAgentRemap[agent->mAgentName] = sceneAgent->GetName();
  if (remap) {
    // The remap is entered from value to key. A nested chore is given Bob to Actor, so its own
    // name Actor then resolves to the scene agent Bob. These entries come second and replace an
    // equal name stored above.
    for (const auto& [key, value] : *remap) mAgentRemap[value] = key;
  }
  ChoreAgentInst* inst = chore->CreateAgentInstance(agent, sceneAgent, mpController.get(), this);
  if (!inst) return nullptr;
  mAgentInsts.push_back(inst);
  if (Node* node = sceneAgent ? sceneAgent->GetNode() : nullptr) {
    // What the agent carries is told it is in use now (priority 0).
    float priority = 0.0f;
    for (const ObjData* data = node->GetFirstObjData(); data; data = data->mpNext)
      Meta::PerformOperation(data->mpObject, data->mpObjDescription, nullptr, eMetaOp_TouchHandles, &priority);
  }
  // Binding the controller last means its immediate Update sees every sync curve the tracks added.
  inst->SetController(mpController.get());
  return inst;
}

// Compares the scene agent's name, not the name in the chore. Instances without a scene agent, or
// whose controller has ended, are passed over.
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

// A name without an entry is returned as it came, so the result may refer to the argument: the
// caller must keep the argument alive while using it.
const String& ChoreInst::RemapAgentName(const String& name) const {
  auto found = mAgentRemap.find(name);
  return found != mAgentRemap.end() ? found->second : name;
}

// Takes the instance off the list at once, though the object lives on until its controller is
// deleted. From then on UpdateAll and IsPlaying no longer find it.
void ChoreInst::OnControllerKilled(PlaybackController* controller) {
  if (controller) controller->mEndReachedCallbacks.RemoveCallback(ChoreInstCallback(this, &ChoreInst::OnControllerKilled));
  mpController = nullptr;
  if (Chore* chore = GetChore()) {
    // Asks for the chore's own number of skipped frames at its end.
    ProgramServices::RaiseRenderSkipCount(chore->mRenderDelay);
    if (chore->mFlags.mFlags & Chore::eFlag_ResetNavCamsOnExit) {
      // If a function to reset the navigation cameras is installed it does the work; if not, at
      // least one frame is skipped.
      if (auto resetAll = GetChoreNavCamHooks().mpResetAll) {
        resetAll();
      } else {
        ProgramServices::RaiseRenderSkipCount(1);
      }
    }
  }
  if (mbListed) GetList().Remove(this);
  mbListed = false;
}

// Goes through every listed instance, since several can play the same chore and each has its own
// pointer to the chore agent.
void ChoreInst::ForgetChoreAgent(const ChoreAgent* agent) {
  for (ChoreInst* inst = GetList().GetHead(); inst; inst = GetList().Next(inst)) {
    for (ChoreAgentInst* agentInst : inst->mAgentInsts) {
      if (agentInst->GetChoreAgent() == agent) agentInst->ForgetChoreAgent();
    }
  }
}

bool ChoreInst::IsPlaying(const Chore* chore) {
  if (!chore) return false;
  // A lock on the chore's handle counts as playing even when no instance is listed.
  if (chore->mpHandleObjectInfo && chore->mpHandleObjectInfo->GetLockCount() > 0) return true;
  for (ChoreInst* inst = GetList().GetHead(); inst; inst = GetList().Next(inst)) {
    if (inst->GetChore() == chore) return true;
  }
  return false;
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
    // Instances without a controller have nothing to update and would not be kept alive by the
    // snapshot.
    if (inst->mpController) snapshot.push_back(Entry{inst, inst->mpController});
  }
  for (const Entry& entry : snapshot) {
    ChoreInst* inst = entry.mpInst;
    PlaybackController* controller = entry.mpController.get();
    // An earlier entry's update may have ended this one. The instance can still be read, because
    // the snapshot holds its controller.
    if (!inst->mbListed || inst->mpController.get() != controller) continue;
    if (!controller->HasFlag(PlaybackController::eActive)) continue;
    // Both conditions are tested again for each agent: one agent's curves may end the chore, and
    // the remaining agents are then left alone.
    for (size_t i = 0; i < inst->mAgentInsts.size() && inst->mpController.get() == controller; ++i) {
      inst->mAgentInsts[i]->Update();
    }
  }
}

void SetDefaultChoreAgentRemap(const Map<String, String>* remap) {
  // Passing the default map itself would clear it before it could be copied, so that call changes
  // nothing. Null empties the default.
  if (remap == &DefaultRemap()) return;
  DefaultRemap().clear();
  if (remap) DefaultRemap() = *remap;
}

const Map<String, String>& GetDefaultChoreAgentRemap() { return DefaultRemap(); }

void MetaBuilder<ChoreInst>::BuildTypeDescription(MetaClassDescription&) {}
void MetaBuilder<ChoreAgentInst>::BuildTypeDescription(MetaClassDescription&) {}

// --- The chore's start ----------------------------------------------------------------------------

void AddObjectToChore(HandleBase& handle, AddToChoreContext& context) {
  void* object = handle.GetHandleObjectPointer();
  MetaClassDescription* type = handle.GetTypeDescription();
  if (!object || !type) return;
  // Replaces object and type by those of the most derived class, so the operation reaches that
  // class's own handler.
  type->CastToConcrete(&object, &type);
  Meta::PerformOperation(object, type, nullptr, eMetaOp_AddToChore, &context);
}

// Starts the chore on the given controller, which takes over the instance as object data. Returns
// null without a controller or when memory or the attachment fails.
ChoreInst* Chore::CreateInstance(int32_t priority, const Map<String, String>* remap, PlaybackController* controller) {
  EventLogCalls::AddEventDatumString("Create Chore", mName, 10, 0);
  if (!controller) return nullptr;
  ChoreInst* inst = new (std::nothrow) ChoreInst();
  if (!inst) return nullptr;
  if (!controller->AddObjData(inst, Symbol())) {
    // SetController has not run yet, so this deletion does not kill the caller's controller.
    delete inst;
    return nullptr;
  }
  inst->SetChore(this);
  // Chore and controller must both be set before SetUpAgents, which reads them for every track.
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
  // The sync curves are added while the instance has no controller of its own;
  // ChoreInst::CreateAgentInstance binds it afterwards.
  ChoreAgentInst* inst = new (std::nothrow) ChoreAgentInst();
  if (!inst) return nullptr;
  inst->mAnimation.mLength = mLength;
  inst->SetAgent(agent, sceneAgent);
  inst->mpChoreInst = owner;
  SetUpAgentResources(inst, agent, controller);
  return inst;
}

// Gives each enabled track of the agent a child controller and passes the track's object and
// control animation on to AddValue. With no parent controller the children follow nothing.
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
      // A track with a time curve is placed by that curve through Update; without one it runs
      // along with the parent. Doing both would set its time from two sources.
      inst->AddSyncValue(ChoreAgentInst::eSyncTime, child.get(), time);
    } else if (controller) {
      child->FollowParentTime();
    }
    if (Value* c = track->FindControlValue(Symbol("contribution"))) {
      inst->AddSyncValue(ChoreAgentInst::eSyncContribution, child.get(), c);
    }
    if (Value* a = track->FindControlValue(Symbol("additive"))) inst->AddSyncValue(ChoreAgentInst::eSyncAdditive, child.get(), a);
    // Looked up with the same kind number that AddValue refuses, so this curve is never mixed by
    // itself. It travels in the context for AddValue to combine with the absolute placement.
    Value* absolute = track->mControlAnimation.FindValue(Symbol("absoluteNode"), GetTypeDescription<Transform>(), 7);

    AddToChoreContext context;
    context.mpAgentInst = inst;
    context.mpResource = track;
    context.mpController = child.get();
    context.mpTimeCurve = time;
    context.mpAbsoluteNode = absolute;
    if (!track->mbIsAgentResource && track->mhObject.GetHandleObjectPointer()) {
      // What the object hands to the agent lives in it (a look-at's value
      // points back at its look-at): it stays loaded while the track plays.
      child->AddResourceLock(track->mhObject.GetHandleObjectInfo());
      AddObjectToChore(track->mhObject, context);
    }
    // Done for every track, also one whose object is the agent's own resource or is not loaded.
    Meta::PerformOperation(&track->mControlAnimation, track->mControlAnimation.GetTypeDescription(), nullptr,
                           eMetaOp_AddToChore, &context);
    if (controller) {
      // The track ends with the chore and follows its activation. The
      // controller's own follower is OnOtherActiveChanged: detaching from
      // the parent removes that binding and the end binding.
      controller->mEndReachedCallbacks.AddCallback(
          new PlaybackControllerCallback(child.get(), &PlaybackController::OnParentKilled));
      controller->mActiveChangedCallbacks.AddCallback(
          new PlaybackControllerCallback(child.get(), &PlaybackController::OnOtherActiveChanged));
    }
  }
}

// Plays a chore as a track of another. The nested instance shares the track's controller, and its
// one agent's mixers are fed as values into the outer agent's mixers.
int32_t Chore::AddToChoreOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pContext) {
  Chore* nested = static_cast<Chore*>(pObj);
  auto* context = static_cast<AddToChoreContext*>(pContext);
  if (!nested || !context || !context->mpAgentInst || !context->mpController) return eMetaOpResult_Failed;
  if (OnPath(nested)) return eMetaOpResult_NotHandled;  // a chore never plays inside itself
  PlaybackController* controller = context->mpController;
  // Keeps the nested chore loaded as long as the track's controller needs it.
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
  // The track may say which nested agent the outer one plays. With Hero mapped to Actor, the outer
  // Hero looks for Actor in the nested chore; an unlisted name is looked for unchanged.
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
  // Without a match by name, the nested chore's agent called "default" stands in. If that is
  // missing too, the track adds nothing but still counts as handled.
  if (!nestedAgent) nestedAgent = nested->GetAgent(nested->FindAgent(String("default")));
  if (!nestedAgent) return eMetaOpResult_Succeeded;

  Map<String, String> remap;
  if (remapped && outer->mpChoreInst) {
    // The keys are turned into scene names first. With Hero played by Bob, the entry Hero to Actor
    // becomes Bob to Actor, the direction CreateAgentInstance expects.
    for (const auto& [key, value] : *remapped) remap[outer->mpChoreInst->RemapAgentName(key)] = value;
  }
  PathEntry path(nested);
  ChoreAgentInst* inner = inst->CreateAgentInstance(nestedAgent, outer->GetAgent(), &remap);
  if (!inner) return eMetaOpResult_Succeeded;
  // The copy still names the outer agent instance, so the nested mixers are added there. Setting
  // mpNestedAgentInst lets AddValue see the nested agent's attachment too.
  AddToChoreContext copy = *context;
  copy.mpNestedAgentInst = inner;
  Meta::PerformOperation(&inner->mAnimation, inner->mAnimation.GetTypeDescription(), nullptr, eMetaOp_AddToChore,
                         &copy);
  return eMetaOpResult_Succeeded;
}
