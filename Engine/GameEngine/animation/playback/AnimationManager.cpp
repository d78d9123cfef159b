// AnimationManager: routing applied values, the per-frame property writes and
// the clean-up when a controller ends.
#include "animation/playback/AnimationManager.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "animation/playback/Animation.h"
#include "animation/playback/AnimationChoreHooks.h"
#include "animation/playback/AnimationMixer.h"
#include "platform/base/EventLogHooks.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/values/ComputedValues.h"
#include "core/Color.h"
#include "core/MemoryPool.h"
#include "handles/ComputedValueHandle.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "meta/ByteEquivalence.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaMemberDescription.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "scene/Mover.h"
#include "scene/Node.h"

namespace {

using EndSignature = void (*)(PlaybackController*);

// On a property mixer: the next update writes the key even when its value
// did not change (set whenever a controller adds to the key).
constexpr uint32_t kWritePending = AnimationValueInterfaceBase::eAnimValue_PropertyMixer;
constexpr uint32_t kTransientValue = AnimationValueInterfaceBase::eAnimValue_Behaviour2;

// Values smaller than this are copied onto the stack; larger ones go to the heap.
constexpr size_t kValueBufferSize = 256;
constexpr size_t kComputedBufferSize = 1024;
// Every key is mixed at full strength.
constexpr float kFullContribution = 1.0f;

// --- Consumers built elsewhere -------------------------------------------------------------
// The skeleton instance of the agent's node takes the skeletal kinds and is
// brought up to date in the kind its last update had.
bool SkeletonAddAnimatedValue(Agent* agent, PlaybackController* controller, AnimationValueInterfaceBase* value) {
  SkeletonInstance* instance = SkeletonInstance::FindOn(agent);
  return instance && instance->AddAnimatedValue(controller, value);
}
void SkeletonRemoveValuesOf(Agent* agent, PlaybackController* controller) {
  if (SkeletonInstance* instance = SkeletonInstance::FindOn(agent)) instance->RemoveValuesOf(controller);
}
void SkeletonUpdatePose(Agent* agent) {
  if (SkeletonInstance* instance = SkeletonInstance::FindOn(agent)) instance->UpdateIfNeeded();
}
bool HasSkeleton(Agent* agent) { return SkeletonInstance::FindOn(agent) != nullptr; }

// The mesh render object of the agent's node takes the texture kinds and
// applies them once a frame.
RenderObject_Mesh* FindMesh(Agent* agent) {
  Node* node = agent ? agent->GetNode() : nullptr;
  // Asked every frame: by the description's address, which is the one any
  // attached mesh was described by (a mesh is attached through it).
  if (!node) return nullptr;
  return static_cast<RenderObject_Mesh*>(node->GetObjData(GetTypeDescriptionAddress<RenderObject_Mesh>(), Symbol()));
}
bool MeshAddTextureAnimatedValue(Agent* agent, PlaybackController* controller, AnimationValueInterfaceBase* value) {
  RenderObject_Mesh* mesh = FindMesh(agent);
  return mesh && mesh->AddTextureAnimatedValue(controller, value);
}
void MeshRemoveValuesOf(Agent* agent, PlaybackController* controller) {
  if (RenderObject_Mesh* mesh = FindMesh(agent)) mesh->RemoveAnimationValuesOf(controller);
}
void MeshUpdateAnimation(Agent* agent) {
  if (RenderObject_Mesh* mesh = FindMesh(agent)) mesh->UpdateTextureAnimation();
}
bool HasMesh(Agent* agent) { return FindMesh(agent) != nullptr; }

bool MeshAddAnimatedValue(Agent* agent, PlaybackController* controller, AnimationValueInterfaceBase* value) {
  RenderObject_Mesh* mesh = FindMesh(agent);
  return mesh && mesh->AddVertexAnimatedValue(controller, value);
}

// Brings the mesh up to date, which publishes its material keys through the
// mesh's property set; true when there is a mesh to ask again.
bool MeshPrepare(Agent* agent) {
  RenderObject_Mesh* mesh = FindMesh(agent);
  if (!mesh) return false;
  mesh->PrepareToDraw();
  return true;
}

// The style module takes the values flagged as style values; an agent
// without the module ignores them.
bool StyleAddAnimatedValue(Agent* agent, PlaybackController* controller, AnimationValueInterfaceBase* value) {
  auto add = GetAnimationChoreHooks().mpStyleAddAnimatedValue;
  return add && add(agent, controller, value);
}
void StyleRemoveValuesOf(Agent* agent, PlaybackController* controller) {
  if (auto remove = GetAnimationChoreHooks().mpStyleRemoveValuesOf) remove(agent, controller);
}
bool HasStyle(Agent* agent) {
  auto has = GetAnimationChoreHooks().mpHasStyle;
  return has && has(agent);
}

PropertySet* RuntimeSet(Agent* agent) { return agent ? agent->GetRuntimeProperties() : nullptr; }
PropertySet* TransientSet(Agent* agent) { return agent ? &agent->mAgentTransientProps : nullptr; }

// A value of one type in a stack buffer, or on the heap when it is large;
// constructed by the caller, destroyed here.
class ValueBuffer {
 public:
  explicit ValueBuffer(MetaClassDescription* type) : mpType(type) {
    mpMemory = type->mClassSize <= sizeof(mStorage) ? static_cast<void*>(mStorage) : std::malloc(type->mClassSize);
  }
  ~ValueBuffer() {
    if (mbBuilt) mpType->Destroy(mpMemory);
    if (mpMemory != static_cast<void*>(mStorage)) std::free(mpMemory);
  }
  ValueBuffer(const ValueBuffer&) = delete;
  ValueBuffer& operator=(const ValueBuffer&) = delete;

  void* Get() const { return mpMemory; }
  bool IsBuilt() const { return mbBuilt; }
  bool CopyFrom(const void* source, MetaClassDescription* sourceType) {
    if (!mpMemory) return false;
    if (sourceType == mpType) {
      mpType->CopyConstruct(mpMemory, source);
      mbBuilt = true;
      return true;
    }
    // Another type: converted by the target type's own conversion.
    mpType->Construct(mpMemory);
    mbBuilt = true;
    ConvertFromInfo info;
    info.mpFromObject = source;
    info.mpFromObjDescription = sourceType;
    return Meta::PerformOperation(mpMemory, mpType, nullptr, eMetaOp_ConvertFrom, &info) == eMetaOpResult_Succeeded;
  }

 private:
  MetaClassDescription* mpType;
  void* mpMemory = nullptr;
  bool mbBuilt = false;
  alignas(16) unsigned char mStorage[kValueBufferSize];
};

// Slots of AnimatedPropertyValue::GetOperation.
enum : int32_t { eOpCreateComputed = 0, eOpEquivalence = 1 };

bool Equivalent(AnimatedPropertyValue& node, const void* a, const void* b, MetaClassDescription* type) {
  EquivalenceInfo info;
  info.mpOtherObject = b;
  if (MetaOperation equal = node.GetOperation(eOpEquivalence, type, eMetaOp_Equivalence))
    equal(const_cast<void*>(a), type, nullptr, &info);
  return info.mbEqual;
}

// kBytes: the type's equivalence is its byte comparison, made here. The
// value is copied as the type's own copy does: these types are copied bit
// for bit and destroyed without work.
template <class T, bool kBytes>
void WriteDirect(AnimatedPropertyValue& node, PropertySet::KeyInfo& key, PropertySet* owner, const void* value) {
  void* held = key.mValue.mStorage;  // a value of T, which is kept in the record (SetDirect)
  if constexpr (kBytes) {
    if (std::memcmp(value, held, sizeof(T)) == 0) return;
  } else {
    if (Equivalent(node, value, held, key.mValue.GetType())) return;
  }
  *static_cast<T*>(held) = *static_cast<const T*>(value);
  key.NoteValueReplaced(owner);
}

constexpr size_t kDirectValueSize = 16;  // the largest type mixed directly

// The plain value types mix and write without type descriptions. A computed
// value of these types starts from the key's value, weighs 1 when the mix
// has any contribution (a NaN too) and 0 otherwise; the key takes the mix at
// weight 1 and keeps its value at 0, which MixOntoKeyValue gives directly.
template <class T>
bool SetDirect(AnimatedPropertyValue& node, MetaClassDescription* type) {
  static_assert(sizeof(T) <= kDirectValueSize && alignof(T) <= 16);
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(sizeof(T) <= PropertyValue::kInlineSize);  // kept in the key's record
  if (type != GetTypeDescription<T>()) return false;
  // Any other mixer of the type mixes through its own ComputeValue.
  if (node.mpMixer->GetTypeDescription() != GetTypeDescription<AnimationMixer<T>>()) return true;
  node.mpDirectMix = &MixOntoKeyValue<T>;
  const MetaOperation equal = node.GetOperation(eOpEquivalence, type, eMetaOp_Equivalence);
  node.mpDirectWrite = Meta::IsByteEquivalence(equal, sizeof(T)) ? &WriteDirect<T, true> : &WriteDirect<T, false>;
  return true;
}

void SetDirectFunctions(AnimatedPropertyValue& node, MetaClassDescription* type) {
  if (!type) return;
  SetDirect<float>(node, type) || SetDirect<int32_t>(node, type) || SetDirect<bool>(node, type) ||
      SetDirect<Vector3>(node, type) || SetDirect<Quaternion>(node, type) || SetDirect<Color>(node, type) ||
      SetDirect<Polar>(node, type);
}

}  // namespace

// --- AnimatedPropertyValue -------------------------------------------------------------------

AnimatedPropertyValue::~AnimatedPropertyValue() {
  delete mpSetter;
  mpSetter = nullptr;
  mpMixer = nullptr;
}

void* AnimatedPropertyValue::operator new(size_t size) noexcept {
  return PooledBlock::Alloc(nullptr, size, "AnimatedPropertyValue");
}

void AnimatedPropertyValue::operator delete(void* block, size_t size) noexcept {
  PooledBlock::Free(nullptr, block, size);
}

MetaOperation AnimatedPropertyValue::GetOperation(int32_t slot, MetaClassDescription* type, int32_t id) {
  if (mpOperationTypes[slot] != type) {
    MetaOperation op = type ? type->GetOperationSpecialization(id) : nullptr;
    mpOperations[slot] = op ? op : Meta::GetDefaultOperation(id);
    mpOperationTypes[slot] = type;
  }
  return mpOperations[slot];
}

// --- Life ----------------------------------------------------------------------------------------

LinkedList<AnimationManager, 0>& AnimationManager::GetList() {
  static LinkedList<AnimationManager, 0> list;
  return list;
}

namespace {
// The manager UpdateAll goes to next; moved on when that one goes away.
AnimationManager* sWalkNext = nullptr;
}  // namespace

AnimationManager::AnimationManager() { GetList().InsertBefore(nullptr, this); }

AnimationManager::~AnimationManager() {
  if (sWalkNext == this) sWalkNext = LinkedList<AnimationManager, 0>::Next(this);
  GetList().Remove(this);
  KillAllControllers();
  DisposeAll(mRuntimePropertyValues);
  DisposeAll(mTransientPropertyValues);
  mpControllers.clear();
  mpAgent = nullptr;
}

void AnimationManager::DisposeAll(AnimatedPropertyValueSet& nodes) {
  while (!nodes.empty()) {
    AnimatedPropertyValue& node = *nodes.begin();
    nodes.erase(nodes.iterator_to(node));
    delete &node;
  }
}

// --- Applying ------------------------------------------------------------------------------------

void AnimationManager::ApplyAnimation(const Ptr<PlaybackController>& controller, Animation* animation,
                                      int32_t flags) {
  Agent* agent = mpAgent.get();
  if (!controller || !animation || !agent) return;
  if (!controller->GetScene() && agent->GetScene()) controller->SetScene(agent->GetScene());

  // Consumers that do not exist are skipped with their flag; only the mover
  // is made on demand.
  Node* node = agent->GetNode();
  if ((flags & eSkeleton) && !HasSkeleton(agent)) flags &= ~eSkeleton;
  Mover* mover = nullptr;
  if (flags & eMover) {
    mover = node ? node->GetOrCreateObjData<Mover>(Symbol()) : nullptr;
    if (mover) {
      mover->SetAgent(mpAgent);
      mover->AddController(controller.get());
    } else {
      flags &= ~eMover;
    }
  }
  if ((flags & eMesh) && !HasMesh(agent)) flags &= ~eMesh;
  const bool meshFound = (flags & eMesh) != 0;

  mpControllers.insert(controller);
  if (HandleObjectInfo* info = animation->GetHandleObjectInfo()) controller->AddResourceLock(info);

  bool styleLooked = false;
  bool hasStyle = false;
  const int32_t count = animation->GetValueCount();
  for (int32_t i = 0; i < count; ++i) {
    AnimationValueInterfaceBase* value = animation->GetValue(i);
    if (!value) continue;
    const int32_t kind = value->GetKindByte();
    if ((flags & eSkeleton) && (kind == eKindBone || kind == eKindSkeletonPose || kind == eKindRootBone))
      SkeletonAddAnimatedValue(agent, controller.get(), value);
    if (mover && kind == eKindMover) mover->AddAnimatedValue(controller.get(), value);
    if (flags & eMesh) {
      if (kind >= eKindMeshTextureFirst && kind <= eKindMeshTextureLast)
        MeshAddTextureAnimatedValue(agent, controller.get(), value);
      if (kind >= eKindMeshFirst && kind <= eKindMeshLast) MeshAddAnimatedValue(agent, controller.get(), value);
    }
    if (value->HasFlags(AnimationValueInterfaceBase::eAnimValue_StyleValue)) {
      if (!styleLooked) {
        hasStyle = HasStyle(agent);
        styleLooked = true;
      }
      if (hasStyle) StyleAddAnimatedValue(agent, controller.get(), value);
    }
    if ((flags & eProperties) && kind == eKindProperty) AddPropertyValue(controller, value, meshFound);
  }

  // One callback per application, as many as the controller was applied.
  controller->mEndReachedCallbacks.AddCallback(
      new MethodOptimizedImpl<AnimationManager, EndSignature>(this, &AnimationManager::OnControllerKilled));
}

void AnimationManager::AddPropertyValue(const Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value,
                                        bool meshFound) {
  Agent* agent = mpAgent.get();
  PropertySet* agentProps = agent->GetAgentProperties();
  const Symbol& key = value->mName;
  if (!agentProps) return;
  if (!agentProps->ExistKey(key, true)) {
    if (!meshFound || !MeshPrepare(agent) || !agentProps->ExistKey(key, true)) return;
  }
  const bool transient = value->HasFlags(kTransientValue);
  PropertySet* target = transient ? TransientSet(agent) : RuntimeSet(agent);
  if (!target) return;
  target->MakeKeyLocal(key);

  AnimatedPropertyValueSet& nodes = transient ? mTransientPropertyValues : mRuntimePropertyValues;
  auto it = nodes.find(key);
  AnimatedPropertyValue* node = it != nodes.end() ? &*it : nullptr;
  if (!node) {
    // A value type without a mixer (enumerations, handles outside the
    // mixable list, a script entry without a type) has no node: skipped.
    AnimationMixerBase* mixer = CreateMixerForType(value->GetValueType());
    if (!mixer) return;
    node = new AnimatedPropertyValue;
    if (!node) {
      Ptr<AnimationMixerBase> release(mixer);
      return;
    }
    node->mKey = key;
    node->mpMixer = mixer;
    node->mpValueType = mixer->GetValueType();
    SetDirectFunctions(*node, node->mpValueType);
    mixer->mName = key;
    node->mpSetter = new PropertyKeyFunction(target, key);
    node->mpSetterSet = node->mpSetter ? target : nullptr;
    nodes.insert(*node);
  }
  node->mpMixer->AddValue(controller.get(), value, HandleBase(), nullptr);
  node->mpMixer->mFlags |= kWritePending;
}

// --- The frame -----------------------------------------------------------------------------------

void AnimationManager::UpdateAll(int32_t flags) {
  for (AnimationManager* m = GetList().GetHead(); m;) {
    sWalkNext = LinkedList<AnimationManager, 0>::Next(m);
    m->Update(flags);
    m = sWalkNext;
  }
  sWalkNext = nullptr;
}

void AnimationManager::Update(int32_t flags) {
  Agent* agent = mpAgent.get();
  if (!agent) return;
  if ((flags & eSkeleton) && !agent->IsHidden()) SkeletonUpdatePose(agent);
  if (flags & eMesh) MeshUpdateAnimation(agent);
  if (flags & eProperties) {
    PropertySet* runtime = RuntimeSet(agent);
    if (!mRuntimePropertyValues.empty()) ApplyPropertyValues(runtime, runtime, mRuntimePropertyValues);
    if (!mTransientPropertyValues.empty()) ApplyPropertyValues(TransientSet(agent), runtime, mTransientPropertyValues);
  }
}

void AnimationManager::ApplyPropertyValues(PropertySet* compare, PropertySet* lookup, AnimatedPropertyValueSet& nodes) {
  if (!lookup) return;
  for (AnimatedPropertyValue& node : nodes) {
    PropertySet* holder = lookup;
    PropertySet::KeyInfo* info = node.mpSlot;
    if (node.mpSlotSet != lookup || node.mSlotRemovals != PropertySet::GetKeyRemovalCount()) {
      // An own key is what the lookup finds first, for as long as it exists.
      info = lookup->GetKeyInfo(node.mKey, PropertySet::eLookup_Parents, &holder);
      const bool own = info && holder == lookup;
      node.mpSlotSet = own ? lookup : nullptr;
      node.mpSlot = own ? info : nullptr;
      node.mSlotRemovals = PropertySet::GetKeyRemovalCount();
    }
    if (!info) continue;
    MetaClassDescription* keyType = info->mValue.GetType();
    const void* current = info->mValue.GetValuePtr();
    if (!keyType || !current) continue;
    if (node.mpDirectMix && keyType == node.mpValueType) {
      const uint32_t removals = PropertySet::GetKeyRemovalCount();
      alignas(16) unsigned char mixed[kDirectValueSize];
      node.mpDirectMix(*node.mpMixer, current, mixed);
      // The key just read is the one to compare and write when it is the
      // compared set's own key and no key went away during the mixing.
      const bool still = holder == compare && removals == PropertySet::GetKeyRemovalCount();
      if (still && !mbLogsEvents && node.mpSetterSet == compare && !(node.mpMixer->mFlags & kWritePending)) {
        // The usual frame, WriteProperty's steps for an own key of the set
        // both compared and written: unchanged values are left alone.
        const void* held = info->mValue.GetValuePtr();
        if (info->mValue.GetType() == keyType && held) {
          node.mpDirectWrite(node, *info, compare, mixed);
          continue;
        }
        info->StoreValue(compare, mixed, keyType);
        continue;
      }
      WriteProperty(node, compare, mixed, keyType, still ? info : nullptr);
      continue;
    }
    // Script enumerations mix as their own type; every other key mixes as
    // the mixer's type, the key's value converted to it.
    MetaClassDescription* type =
        keyType->HasFlags(eMetaClassFlag_ScriptEnum) ? keyType : node.mpMixer->GetValueType();
    if (!type) continue;
    // A key value the mixer's type cannot hold leaves the type's default as
    // the base; it is then used only when the mix covers it fully.
    ValueBuffer base(type);
    const bool baseHeld = base.CopyFrom(current, keyType);
    if (!base.IsBuilt()) continue;

    alignas(16) unsigned char storage[kComputedBufferSize];
    ComputedValueBase* computed = nullptr;
    CreateComputedValueInfo request;
    request.mppResult = &computed;
    request.mpBuffer = storage;
    request.mBufferSize = sizeof(storage);
    if (MetaOperation create = node.GetOperation(eOpCreateComputed, type, eMetaOp_CreateComputedValue))
      create(base.Get(), type, nullptr, &request);
    if (!computed) continue;

    node.mpMixer->ComputeValue(computed->GetValueAddress(), nullptr, 0.0f, &kFullContribution);
    const float weight = computed->GetWeight();
    const void* result = base.Get();
    if (weight >= 1.0f) {
      result = computed->GetValueAddressAlt();
    } else if (weight > 0.0f && baseHeld) {
      computed->BlendInto(base.Get(), weight);
    }

    if (!baseHeld && !(weight >= 1.0f)) {
      // Nothing to write that the key could take.
    } else if (keyType == type) {
      WriteProperty(node, compare, result, type);
    } else {
      // Written back in the key's own type, so that the key keeps it.
      ValueBuffer converted(keyType);
      if (converted.CopyFrom(result, type)) WriteProperty(node, compare, converted.Get(), keyType);
    }

    if (static_cast<void*>(computed) == static_cast<void*>(storage)) {
      computed->~ComputedValueBase();
    } else {
      delete computed;
    }
  }
}

void AnimationManager::WriteProperty(AnimatedPropertyValue& node, PropertySet* compare, const void* value,
                                     MetaClassDescription* type, PropertySet::KeyInfo* compareOwn) {
  AnimationMixerBase& mixer = *node.mpMixer;
  const bool pending = (mixer.mFlags & kWritePending) != 0;
  // Usually the key is an own key of the set that is both compared and
  // written: one lookup then finds it for the comparison and the write.
  PropertySet* target = node.mpSetter ? node.mpSetter->mpSet : nullptr;
  PropertySet::KeyInfo* own = nullptr;
  if (target && target == compare && node.mpSetter->mKey == node.mKey)
    own = compareOwn ? compareOwn : target->GetKeyInfo(node.mKey, PropertySet::eLookup_Own);
  if (!pending) {
    PropertySet::KeyInfo* held =
        own ? own : compare ? compare->GetKeyInfo(node.mKey, PropertySet::eLookup_Parents) : nullptr;
    if (held && held->mValue.GetType() == type && held->mValue.GetValuePtr() &&
        Equivalent(node, value, held->mValue.GetValuePtr(), type))
      return;
  }
  if (mbLogsEvents) EventLogCalls::BeginEvent("AnimationManager", 171);
  if (own) {
    // What the setter would find. Not pending, the value was just found to
    // differ, so the key's own test for an unchanged value is skipped.
    if (pending) {
      own->SetValue(target, value, type);
    } else {
      own->StoreValue(target, value, type);
    }
  } else if (node.mpSetter) {
    node.mpSetter->Call(value, type);
  }
  mixer.mFlags &= ~kWritePending;
  if (mbLogsEvents) {
    if (mpAgent) {
      EventLogCalls::AddEventDatumSymbol("Agent", mpAgent->GetNameSymbol(), 0, 0);
    }
    float remainder = 1.0f;
    for (AnimationMixerValueInfo* entry = mixer.mActiveValues.GetHead(); entry && remainder > 0.0001f;
         entry = AnimationMixerBase::EntryList::Next(entry)) {
      PlaybackController* c = entry->mpController.get();
      if (!c || !(c->mEffectiveContribution > 0.0f)) continue;
      EventLogCalls::AddEventDatumSymbol("Controller", c->mName, 0, 0);
      remainder -= c->mEffectiveContribution;
    }
    EventLogCalls::EndEvent();
  }
}

// --- Ending ----------------------------------------------------------------------------------

void AnimationManager::OnControllerKilled(PlaybackController* controller) {
  if (!controller) return;
  const Ptr<PlaybackController> hold(controller);  // the manager's entries may hold its last counts
  mpControllers.erase(hold);
  Agent* agent = mpAgent.get();
  SkeletonRemoveValuesOf(agent, controller);
  MeshRemoveValuesOf(agent, controller);
  StyleRemoveValuesOf(agent, controller);
  RemoveControllerValues(controller, mRuntimePropertyValues, nullptr);
  RemoveControllerValues(controller, mTransientPropertyValues, TransientSet(agent));
  controller->mEndReachedCallbacks.RemoveCallback(
      MethodOptimizedImpl<AnimationManager, EndSignature>(this, &AnimationManager::OnControllerKilled));
}

void AnimationManager::RemoveControllerValues(PlaybackController* controller, AnimatedPropertyValueSet& nodes,
                                              PropertySet* keySet) {
  for (auto it = nodes.begin(); it != nodes.end();) {
    AnimatedPropertyValue& node = *it;
    ++it;
    node.mpMixer->RemoveValuesOf(controller);
    if (node.mpMixer->GetValueCount() != 0) continue;
    // The transient key goes, so the agent sees its parents' value again;
    // a runtime key keeps the last value written.
    if (keySet) keySet->RemoveKey(node.mKey);
    nodes.erase(nodes.iterator_to(node));
    delete &node;
  }
}

void AnimationManager::KillAllControllers() {
  while (!mpControllers.empty()) {
    Ptr<PlaybackController> controller = *mpControllers.begin();
    controller->Stop();
    controller->Kill();
    controller->mEndReachedCallbacks.RemoveCallbacksForTarget(this);
    // A controller whose end list no longer reaches this manager is dropped
    // here, so every pass makes progress and no count is left behind.
    mpControllers.erase(controller);
  }
}

// --- Queries -------------------------------------------------------------------------------------

Ptr<PlaybackController> AnimationManager::FindController(const Symbol& name) const {
  for (const Ptr<PlaybackController>& c : mpControllers)
    if (c && c->mName == name) return c;
  return Ptr<PlaybackController>();
}

AnimatedPropertyValue* AnimationManager::FindPropertyValue(const Symbol& key, bool transient) {
  AnimatedPropertyValueSet& nodes = transient ? mTransientPropertyValues : mRuntimePropertyValues;
  auto it = nodes.find(key);
  return it != nodes.end() ? &*it : nullptr;
}

int32_t AnimationManager::GetPropertyValueCount(bool transient) const {
  const AnimatedPropertyValueSet& nodes = transient ? mTransientPropertyValues : mRuntimePropertyValues;
  return static_cast<int32_t>(nodes.size());
}

// --- Description ---------------------------------------------------------------------------------

void MetaBuilder<AnimationManager>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<AnimationManager> members(d, sMembers);
  members.Add("mpAgent", &AnimationManager::mpAgent);
  members.Add("mpControllers", &AnimationManager::mpControllers);
  members.Add("mbLogsEvents", &AnimationManager::mbLogsEvents);
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<AnimationManager>())
