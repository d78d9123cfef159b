// Chore (Chore.h): the chore, its tracks and agents, their edits, the stored
// form and the type descriptions.
#include "chore/Chore.h"

#include <new>

#include "animation/values/KeyframedValue.h"
#include "chore/ChoreInst.h"
#include "handles/Handle.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaCrc.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

using Value = AnimationValueInterfaceBase;

constexpr uint32_t kControlValueFlag = Value::eAnimValue_Behaviour2;  // 0x100000 on control curves
// The fewest bytes a stored track and a stored agent can take: reading
// refuses counts the rest of the stream cannot hold.
constexpr uint64_t kMinTrackBytes = 16;
constexpr uint64_t kMinAgentBytes = 12;

// The comparison comes before the subtraction because both numbers are unsigned: at size 10 and
// position 12 the difference would wrap to a huge count, and every size check built on it would
// pass.
uint64_t BytesLeft(MetaStream& stream) {
  const uint64_t size = stream.GetSize(), pos = stream.GetPos();
  return pos < size ? size - pos : 0;
}

// Reports at level 0, where Repaired uses level 1, and hands back the result so that a caller can
// report and return in one statement. The answer can be replaced when the cause is not a plain
// failure.
int32_t Refuse(MetaStream& stream, const String& why, int32_t answer = eMetaOpResult_Failed) {
  stream.AddError(0, String::Format("%s: %s", stream.GetName().AsString().c_str(), why.c_str()));
  return answer;
}

// A repair made while reading: reported as a warning, and the stream marks
// the object as changed.
void Repaired(MetaStream& stream, const String& what) {
  stream.AddError(1, String::Format("%s: %s", stream.GetName().AsString().c_str(), what.c_str()));
  stream.SetFlags(MetaStream::eStreamFlag_MembersConverted);
}

}  // namespace

// --- ChoreResource ---------------------------------------------------------------------------

ChoreResource::ChoreResource() { mResourceProperties.mPropertyFlags.mFlags |= 0x4u; }

// The copy shares the object through its handle and still points at the other track's chore;
// Chore::CopyListsFrom sets the new owner afterwards. Only an embedded object needs more than the
// members, namely a lock of this track's own.
ChoreResource::ChoreResource(const ChoreResource& other)
    : mpChore(other.mpChore),
      mVersion(other.mVersion),
      mResName(other.mResName),
      mResLength(other.mResLength),
      mPriority(other.mPriority),
      mFlags(other.mFlags),
      mResourceGroup(other.mResourceGroup),
      mhObject(other.mhObject),
      mControlAnimation(other.mControlAnimation),
      mBlocks(other.mBlocks),
      mbNoPose(other.mbNoPose),
      mbEmbedded(other.mbEmbedded),
      mbEnabled(other.mbEnabled),
      mbIsAgentResource(other.mbIsAgentResource),
      mbViewGraphs(other.mbViewGraphs),
      mbViewEmptyGraphs(other.mbViewEmptyGraphs),
      mbViewProperties(other.mbViewProperties),
      mbViewResourceGroups(other.mbViewResourceGroups),
      mResourceProperties(other.mResourceProperties),
      mResourceGroupInclude(other.mResourceGroupInclude),
      mAAStatus(other.mAAStatus) {
  // The set's copy leaves out the flag the track's own set carries.
  mResourceProperties.mPropertyFlags.mFlags |= other.mResourceProperties.mPropertyFlags.mFlags & 0x4u;
  // Each track that holds an embedded object holds one lock on it.
  if (mbEmbedded && mhObject.GetHandleObjectInfo()) mhObject.GetHandleObjectInfo()->ModifyLockCount(1);
}

ChoreResource::~ChoreResource() { ReleaseObject(); }

// Looks only among this track's control curves. The kind is handed on to the animation's own
// search, and DefaultSetup uses the result to see whether a curve is already there.
AnimationValueInterfaceBase* ChoreResource::FindControlValue(const Symbol& name, int32_t kind) const {
  return mControlAnimation.FindValue(name, nullptr, kind);
}

// Only the value's own class counts: a keyed float of the same name is not a
// keyed bool, whatever its records hold.
template <>
KeyframedValue<bool>* ChoreResource::GetKeyframedValue<bool>(const Symbol& name) const {
  AnimationValueInterfaceBase* value = mControlAnimation.FindValue(name);
  // The exact match of the descriptions is what makes the two static casts below valid; the value
  // found by name could be of any animated type.
  if (!value || value->GetTypeDescription() != GetTypeDescription<KeyframedValue<bool>>()) return nullptr;
  return static_cast<KeyframedValue<bool>*>(static_cast<AnimatedValueInterface<bool>*>(value));
}

// Takes the first block as the start and cuts negative times to zero: a first block at -0.5 gives
// 0, one at 2.0 gives 2.0. A track without blocks starts at 0.
float ChoreResource::GetStartTime() const {
  if (mBlocks.GetSize() == 0) return 0.0f;
  const float start = mBlocks[0].mStartTime;
  return start > 0.0f ? start : 0.0f;
}

// Lets go of the track's object in one of three ways: an agent resource is left alone, a plain
// track only empties its handle, and an embedded object gives up its lock and is deleted once
// nobody else refers to it. Serialize, SetResource and the destructor all rely on this.
void ChoreResource::ReleaseObject() {
  if (mbIsAgentResource) return;
  HandleObjectInfo* info = mhObject.GetHandleObjectInfo();
  if (!info) return;
  if (!mbEmbedded) {
    mhObject.Clear();
    return;
  }
  // The embedded object is the track's own: when nothing but the table and
  // this track refer to it, it is deleted and its record leaves the table.
  // (Ptr does not count records; the handle moved out keeps it meanwhile.)
  MetaClassDescription* type = mhObject.GetTypeDescription();
  HandleBase keep(std::move(mhObject));
  mhObject.Clear();
  // Gives back the one lock taken by ReadEmbedded or by the copy constructor. It goes before the
  // test below, which deletes only when no lock is left.
  info->ModifyLockCount(-1);
  info->SetNonPurgable(false);  // the changed mark its read gave it
  const bool listed = info->is_linked();
  // A listed record is expected to have two references, the table's and keep; an unlisted one has
  // keep alone. If a copied track still holds the object the count is 3, so the object stays and
  // the last track to release it deletes it.
  if (info->GetHandleCount() != (listed ? 2 : 1) || info->GetLockCount() > 0) return;
  void* object = info->mpObject;
  // The record drops its pointer before the object is deleted, so nothing that reaches the record
  // meanwhile finds a dead object.
  info->SetObject(nullptr);
  if (type && object) type->Delete(object);
  keep.Clear();
  // keep was cleared first so that only the table's reference remains. An unlisted record may have
  // gone with keep, which is why the value of listed read earlier decides whether info is used
  // again.
  if (HandleTable* table = HandleTable::Get(); listed && table) table->ReleaseIfUnused(info);
}

// Names the track and binds it to an object of the given type. Agent resources and tracks with an
// embedded object keep what they have and only take the new name; ChoreAgent::SetAgentName uses
// this with a null type to rename its tracks.
void ChoreResource::SetResource(const Symbol& name, MetaClassDescription* type) {
  if (!mbIsAgentResource && !mbEmbedded) {
    ReleaseObject();
    if (type) mhObject = HandleBase::CreateForAddress(ResourceAddress(name), type);
  }
  mResName = name;
  if (void* object = mhObject.GetHandleObjectPointer()) {
    MetaClassDescription* objectType = mhObject.GetTypeDescription();
    // The length starts at 0, so a type whose operation writes no length gives the track a length
    // of 0 instead of an undefined one.
    float length = 0.0f;
    Meta::PerformOperation(object, objectType, nullptr, eMetaOp_GetLength, &length);
    mResLength = length;
    // A type can prepare its tracks itself. Its operation takes the place of DefaultSetup, with
    // the track passed as the last argument and no object, so such a type has to add the time and
    // contribution curves itself if it wants them.
    if (MetaOperation setup = objectType->GetOperationSpecialization(eMetaOp_SetupChoreResource)) {
      setup(nullptr, objectType, nullptr, this);
      return;
    }
  } else {
    // An agent resource without an object stops here: it keeps its length and gets no default
    // curves from this call.
    if (mbIsAgentResource) return;
    mResLength = 0.0f;
  }
  DefaultSetup(nullptr, nullptr, nullptr, this);
}

// Passes the request on to the track's object, with the type its handle declares. A disabled track
// or one without an object does nothing, so its dependants are not loaded ahead by this route.
void ChoreResource::LoadDependants() {
  if (!mbEnabled) return;
  void* object = mhObject.GetHandleObjectPointer();
  if (!object) return;
  Meta::PerformOperation(object, mhObject.GetTypeDescription(), nullptr, eMetaOp_LoadDependantResources, nullptr);
}

void ChoreResource::TouchHandles(float) {
  // The object's handle is only marked as used.
  if (mbEnabled && !mbEmbedded && mhObject.GetHandleObjectInfo()) mhObject.GetObjectName();
}

// Makes a keyed float curve and gives it to the control animation. Null means that memory ran out
// or the animation did not take the curve; no check for an existing curve of that name is made
// here, so callers look first, as DefaultSetup does.
AnimationValueInterfaceBase* ChoreResource::AddControlValue(const Symbol& name, int32_t kind) {
  auto* curve = new (std::nothrow) KeyframedValue<float>();
  if (!curve) return nullptr;
  Value* value = static_cast<AnimatedValueInterface<float>*>(curve);
  value->mName = name;
  value->mFlags |= kControlValueFlag;
  value->SetKind(static_cast<uint32_t>(kind));
  // On success the control animation holds the curve. On refusal it still belongs to this method,
  // which deletes it through the full type it was created with.
  if (!mControlAnimation.AddValue(value)) {
    delete curve;
    return nullptr;
  }
  return value;
}

// Has the signature of a meta operation, so it can stand in for a type's own setup, but only the
// last argument, the track, is used. Running it again on the same track changes nothing for curves
// that exist.
int32_t ChoreResource::DefaultSetup(void*, MetaClassDescription*, MetaMemberDescription*, void* pResource) {
  auto* track = static_cast<ChoreResource*>(pResource);
  if (!track) return eMetaOpResult_Failed;
  const struct {
    const char* mpName;
    int32_t mKind;
  } curves[] = {{"time", 1}, {"contribution", 2}};
  for (const auto& c : curves) {
    const Symbol name(c.mpName);
    // SetResource also runs for renames, so a curve already there is kept with its keys and
    // limits.
    if (track->FindControlValue(name)) continue;
    Value* value = track->AddControlValue(name, c.mKind);
    if (!value) continue;
    // The downcast holds because AddControlValue creates nothing but KeyframedValue<float>. The
    // limits then keep both curves described as running from 0 to 1.
    auto* curve = static_cast<KeyframedValue<float>*>(static_cast<AnimatedValueInterface<float>*>(value));
    curve->mMinVal = 0.0f;
    curve->mMaxVal = 1.0f;
  }
  return eMetaOpResult_Succeeded;
}

// Stores or reads one track: first the described members, then, if mbEmbedded is set, the two type
// names and the object itself. Reading follows the same order and depends on mVersion and
// mbEmbedded having come in with the members.
int32_t ChoreResource::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  ChoreResource* track = static_cast<ChoreResource*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool writing = stream.GetMode() == MetaStream::eMode_Write;
  if (writing) {
    // The version describes the form being written, not the one the track was read from, so a
    // track read from an older stream is stored in the current form.
    track->mVersion = kWrittenVersion;
    // Without an object no tail can follow, so the flag is not stored.
    if (track->mbEmbedded && !track->mhObject.GetHandleObjectPointer()) track->mbEmbedded = false;
  }
  // An embedded object's record has a generated name that means nothing in
  // a file: the handle is stored empty and the object follows the members.
  HandleBase embedded;
  if (writing && track->mbEmbedded) embedded = std::move(track->mhObject);
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  // The handle goes back before the result is looked at, so a failed write does not cost the track
  // its object. WriteEmbedded below needs it in place too.
  if (writing && track->mbEmbedded) track->mhObject = std::move(embedded);
  if (result != eMetaOpResult_Succeeded) return result;
  if (writing) return track->mbEmbedded ? track->WriteEmbedded(stream) : eMetaOpResult_Succeeded;
  // The flags just read mean nothing if the stream ran out inside the members, so this check comes
  // before mbEmbedded is acted on.
  if (stream.HasReadFault()) return Refuse(stream, "the track is cut short");
  if (track->mbEmbedded) {
    const int32_t embedded = track->ReadEmbedded(stream);
    if (embedded != eMetaOpResult_Succeeded) return embedded;
  }
  if (track->mbIsAgentResource) {
    // An agent resource has no object; one stored inside it is let go as
    // the track's own.
    if (track->mbEmbedded) {
      // ReleaseObject returns at once for an agent resource. Without switching the flag off for
      // the call, the lock taken by ReadEmbedded would stay and the object would not be deleted.
      track->mbIsAgentResource = false;
      track->ReleaseObject();
      track->mbIsAgentResource = true;
    }
    track->mhObject.Clear();
  }
  return eMetaOpResult_Succeeded;
}

// Writes the concrete type's name, the declared type's name and then the object, the order in
// which ReadEmbedded takes them. Both names are needed: the concrete type makes and fills the
// object, the declared one types the handle.
int32_t ChoreResource::WriteEmbedded(MetaStream& stream) {
  void* object = mhObject.GetHandleObjectPointer();
  MetaClassDescription* declared = mhObject.GetTypeDescription();
  if (!object || !declared) return eMetaOpResult_Failed;
  MetaClassDescription* concrete = declared;
  // Moves both the pointer and the description from the declared type to the object's real one.
  // Serializing as the declared type would leave out whatever a derived class adds.
  declared->CastToConcrete(&object, &concrete);
  if (!object || !concrete) return eMetaOpResult_Failed;
  Symbol concreteName = concrete->GetDescriptionSymbol(), declaredName = declared->GetDescriptionSymbol();
  stream.SerializeSymbol(&concreteName);
  stream.SerializeSymbol(&declaredName);
  return Meta::PerformSerialize(object, concrete, nullptr, &stream);
}

// Rebuilds the embedded object and registers it under a record without a name. Until the record
// exists the object belongs to this method and each failure deletes it; afterwards the track holds
// it through mhObject and one lock, which ReleaseObject later gives back.
int32_t ChoreResource::ReadEmbedded(MetaStream& stream) {
  // The member walk has just read the stored handle, which names no object
  // of this track's own (this engine writes it empty): let it go without
  // touching the lock of whatever it names.
  mhObject.Clear();
  Symbol names[2];
  for (Symbol& name : names) {
    // Version 0 stores the type names as text, later versions as symbols. Both end as symbols,
    // names[0] being the concrete type and names[1] the declared one.
    if (mVersion == 0) {
      String text;
      stream.SerializeString(&text);
      name = Symbol(text);
    } else {
      stream.SerializeSymbol(&name);
    }
  }
  if (stream.HasReadFault()) return Refuse(stream, "the embedded object's types are cut short");
  MetaClassDescription* concrete = MetaClassDescription::FindBySymbol(names[0]);
  MetaClassDescription* declared = MetaClassDescription::FindBySymbol(names[1]);
  // Both types must be known before an object can be made, and the answer here is OutOfMemory, not
  // the plain failure that Refuse gives by default.
  if (!concrete || !declared) {
    return Refuse(stream, String::Format("track %s: the embedded object's type is not registered",
                                         mResName.AsString().c_str()),
                  eMetaOpResult_OutOfMemory);
  }
  // The names come from the stream, so the pair is checked before the object is viewed as its
  // declared type. Equal types are accepted by their own test beside the one for derivation.
  if (!concrete->IsDerivedFrom(declared) && concrete != declared) {
    return Refuse(stream, String::Format("track %s: %s is not a %s", mResName.AsString().c_str(),
                                         concrete->GetTypeName().c_str(), declared->GetTypeName().c_str()));
  }
  void* object = concrete->New();
  if (!object) {
    return Refuse(stream, String::Format("track %s: no %s can be made", mResName.AsString().c_str(),
                                         concrete->GetTypeName().c_str()),
                  eMetaOpResult_OutOfMemory);
  }
  int32_t result = Meta::PerformSerialize(object, concrete, nullptr, &stream);
  // With several base classes the declared part may lie at another address than the object itself.
  // The handle gets this adjusted pointer, while Delete on the failure paths is given the original
  // with its concrete type.
  void* asDeclared = concrete->CastToBaseClass(object, declared);
  HandleTable* table = HandleTable::Get();
  // The object's reader may answer success although the stream ended inside it; the fault mark
  // turns that into a failure before the object is registered.
  if (result == eMetaOpResult_Succeeded && stream.HasReadFault()) result = eMetaOpResult_Failed;
  if (result != eMetaOpResult_Succeeded || !asDeclared || !table) {
    concrete->Delete(object);
    if (result == eMetaOpResult_Succeeded) result = eMetaOpResult_Failed;
    return Refuse(stream, String::Format("track %s: the embedded object cannot be read", mResName.AsString().c_str()),
                  result);
  }
  mhObject = table->CreateHandleForObject(asDeclared, declared, true, Symbol());
  HandleObjectInfo* info = mhObject.GetHandleObjectInfo();
  if (!info) {
    concrete->Delete(object);
    return Refuse(stream, "the embedded object cannot be registered");
  }
  // This is the lock that the copy constructor adds for each further track and that ReleaseObject
  // takes back, one for each track holding the object.
  info->ModifyLockCount(1);
  // The record's changed mark (flag 1): the cache never unloads an object
  // that exists only in memory.
  info->SetNonPurgable(true);
  return eMetaOpResult_Succeeded;
}

// --- ChoreAgent ------------------------------------------------------------------------------

void ChoreAgent::AddResource(int32_t index) {
  for (int32_t existing : mResources) {
    if (existing == index) return;
  }
  mResources.Add(index);
}

// Keeps the list matched to the chore's tracks after one is taken out: entries for it go, and
// higher ones move down by one. With {1, 3, 5} and track 3 removed, the list becomes {1, 4}.
void ChoreAgent::OnResourceRemoved(int32_t index) {
  // Runs from the end so that removing an element does not shift entries still to be visited.
  for (int32_t i = mResources.GetSize() - 1; i >= 0; --i) {
    if (mResources[i] == index) mResources.RemoveElement(i);
  }
  for (int32_t& entry : mResources) {
    if (entry > index) --entry;
  }
}

// The agent's own track is the one that bears the agent's name; if several do, the first in the
// chore is taken. An agent not yet given a chore has none.
ChoreResource* ChoreAgent::GetAgentResource() const {
  if (!mpChore) return nullptr;
  DCArray<int32_t> found;
  if (!mpChore->FindResources(Symbol(mAgentName), found)) return nullptr;
  return mpChore->GetResource(found[0]);
}

// Finds the track called after the agent plus a suffix and, if asked, makes it. For an agent
// "hero" and the suffix " blocking" the name is "hero blocking". Priority and flag are applied
// only to a new track; an existing one is returned as it is.
ChoreResource* ChoreAgent::GetNamedTrack(const char* suffix, bool create, int32_t priority, uint32_t flag) {
  if (!mpChore) return nullptr;
  const Symbol name(mAgentName + suffix);
  DCArray<int32_t> found;
  if (mpChore->FindResources(name, found)) return mpChore->GetResource(found[0]);
  if (!create) return nullptr;
  // A failed AddResource gives -1, for which GetResource answers null, so the check below covers
  // it.
  const int32_t index = mpChore->AddResource(name, nullptr, Chore::eAdd_AgentResource);
  ChoreResource* track = mpChore->GetResource(index);
  if (!track) return nullptr;
  track->mControlAnimation.Clear();
  track->mPriority = priority;
  track->mFlags.mFlags |= flag;
  // The chore owns the track; the agent only records its index, which is how it counts as one of
  // the agent's tracks.
  AddResource(index);
  return track;
}

ChoreResource* ChoreAgent::GetBlockingResource(bool create) {
  return GetNamedTrack(" blocking", create, ChoreResource::kBlockingPriority, ChoreResource::eFlag_Blocking);
}

ChoreResource* ChoreAgent::GetPathBlockingResource(bool create) {
  return GetNamedTrack(" path blocking", create, ChoreResource::kPathBlockingPriority,
                       ChoreResource::eFlag_PathBlocking);
}

void ChoreAgent::SetAgentName(const String& name) {
  // The helper lookups build track names from mAgentName, so the tracks are renamed while it still
  // holds the old name. Setting it first would make the searches look for the new names. An agent
  // with no name yet has no tracks to find this way.
  if (!mAgentName.empty()) {
    if (ChoreResource* own = GetAgentResource()) own->SetResource(Symbol(name), nullptr);
    if (ChoreResource* blocking = GetBlockingResource(false)) blocking->SetResource(Symbol(name + " blocking"), nullptr);
    if (ChoreResource* path = GetPathBlockingResource(false)) path->SetResource(Symbol(name + " path blocking"), nullptr);
  }
  mAgentName = name;
}

// --- Chore -----------------------------------------------------------------------------------

Chore::Chore() : mFlags(eFlag_BackgroundLoop) {}

Chore::Chore(const Chore& other)
    : mName(other.mName),
      mFlags(other.mFlags),
      mLength(other.mLength),
      mEditorProps(other.mEditorProps),
      mRenderDelay(other.mRenderDelay),
      mSynchronizedToLocalization(other.mSynchronizedToLocalization),
      mChoreSceneFile(other.mChoreSceneFile),
      mToolProps(other.mToolProps),
      mWalkPaths(other.mWalkPaths) {
  CopyListsFrom(other);
}

// The self test is needed for more than speed: CopyListsFrom begins with Clear, which would empty
// the source if it were this same chore.
Chore& Chore::operator=(const Chore& other) {
  if (this == &other) return *this;
  mName = other.mName;
  mFlags = other.mFlags;
  mLength = other.mLength;
  mEditorProps = other.mEditorProps;
  mRenderDelay = other.mRenderDelay;
  mSynchronizedToLocalization = other.mSynchronizedToLocalization;
  mChoreSceneFile = other.mChoreSceneFile;
  mToolProps = other.mToolProps;
  mWalkPaths = other.mWalkPaths;
  CopyListsFrom(other);
  return *this;
}

// Makes separate tracks and agents for this chore and points them back at it. Agents refer to
// tracks by index, so the order must be kept, and copying stops at the first failure: leaving out
// one track in the middle would make later indices name the wrong ones.
void Chore::CopyListsFrom(const Chore& other) {
  Clear();
  for (const Ptr<ChoreResource>& track : other.mResources) {
    ChoreResource* copy = new (std::nothrow) ChoreResource(*track);
    if (!copy) break;
    copy->SetChore(this);
    mResources.Add(copy);
  }
  for (const Ptr<ChoreAgent>& agent : other.mAgents) {
    ChoreAgent* copy = new (std::nothrow) ChoreAgent(*agent);
    if (!copy) break;
    copy->SetChore(this);
    mAgents.Add(copy);
  }
  // Indices of tracks that could not be copied are not kept.
  for (Ptr<ChoreAgent>& agent : mAgents) {
    for (int32_t i = agent->mResources.GetSize() - 1; i >= 0; --i) {
      // If memory allowed only 2 of 4 tracks, indices 2 and 3 are dropped here and 0 and 1 stay
      // right.
      if (agent->mResources[i] >= mResources.GetSize()) agent->mResources.RemoveElement(i);
    }
  }
  mNumResources = mResources.GetSize();
  mNumAgents = mAgents.GetSize();
}

// Deleting is explicit here, as in RemoveResource and RemoveAgent; the Ptr entries in the lists
// are not relied on to do it.
Chore::~Chore() {
  for (int32_t i = mResources.GetSize() - 1; i >= 0; --i) delete mResources[i].get();
  for (int32_t i = mAgents.GetSize() - 1; i >= 0; --i) delete mAgents[i].get();
}

// Answers null outside the list, so a -1 from a failed AddResource can be passed straight in.
// GetAgent does the same for FindAgent's -1, which AddResource makes use of.
ChoreResource* Chore::GetResource(int32_t index) const {
  return index >= 0 && index < mResources.GetSize() ? mResources[index].get() : nullptr;
}

ChoreAgent* Chore::GetAgent(int32_t index) const {
  return index >= 0 && index < mAgents.GetSize() ? mAgents[index].get() : nullptr;
}

// Ignores case, so "Hero" and "hero" are one agent, and AddAgent will not add the second. Answers
// -1 when nothing matches.
int32_t Chore::FindAgent(const String& name) const {
  for (int32_t i = 0; i < mAgents.GetSize(); ++i) {
    if (mAgents[i]->mAgentName.EqualsIgnoreCase(name)) return i;
  }
  return -1;
}

int32_t Chore::FindOwnAgent() const {
  for (int32_t i = 0; i < mAgents.GetSize(); ++i) {
    if (mAgents[i]->mFlags.mFlags & ChoreAgent::eFlag_OwnAgent) return i;
  }
  return -1;
}

// Gathers the indices of all tracks with this name, in list order, since names need not be unique.
// The output is emptied first, and on a true answer out[0] exists, which callers rely on.
bool Chore::FindResources(const Symbol& name, DCArray<int32_t>& out) const {
  out.ClearElements();
  for (int32_t i = 0; i < mResources.GetSize(); ++i) {
    if (mResources[i]->mResName == name) out.Add(i);
  }
  return out.GetSize() > 0;
}

// Appends to the list without emptying it, unlike FindResources.
void Chore::GetAgentNames(DCArray<String>& out) const {
  for (const Ptr<ChoreAgent>& agent : mAgents) out.Add(agent->mAgentName);
}

// Answers the index of the agent, the existing one if the name is already taken, or -1 when memory
// runs out. Callers cannot tell from the index whether the agent is new.
int32_t Chore::AddAgent(const String& name) {
  const int32_t found = FindAgent(name);
  if (found >= 0) return found;
  ChoreAgent* agent = new (std::nothrow) ChoreAgent();
  if (!agent) return -1;
  if (!mAgents.Add(agent)) {
    delete agent;
    return -1;
  }
  agent->SetChore(this);
  agent->SetAgentName(name);
  mNumAgents = mAgents.GetSize();
  return mNumAgents - 1;
}

// Adds a track, or takes the first of that name when eAdd_Reuse is set, and answers its index. For
// a track that plays another chore, the flags can also bring over that chore's agents and list the
// track with them.
int32_t Chore::AddResource(const Symbol& name, MetaClassDescription* type, int32_t flags) {
  DCArray<int32_t> found;
  int32_t result = FindResources(name, found) ? found[0] : -1;
  // Without eAdd_Reuse a second track of the same name is made on purpose. If it cannot be
  // allocated, the answer is still the index found above, or -1 if there was none.
  if (result < 0 || !(flags & eAdd_Reuse)) {
    ChoreResource* track = new (std::nothrow) ChoreResource();
    if (!track) return result;
    if (!mResources.Add(track)) {
      delete track;
      return result;
    }
    mNumResources = mResources.GetSize();
    result = mNumResources - 1;
    track->SetChore(this);
    // Must come before SetResource, which looks at this flag to decide whether to bind an object
    // and whether to add the default curves.
    track->SetIsAgentResource((flags & eAdd_AgentResource) != 0);
    track->SetResource(name, type);
  }
  if (type != GetTypeDescription<Chore>() || !(flags & (eAdd_AddAgents | eAdd_ShareWithAgents))) return result;
  // The other chore's agents can only be listed from the object itself. If it cannot be had, the
  // track stays and only the agent steps are left out.
  Handle<Chore> nested{ResourceAddress(name)};
  Chore* other = nested.Get();
  if (!other) return result;
  DCArray<String> names;
  other->GetAgentNames(names);
  for (const String& agentName : names) {
    if (flags & eAdd_AddAgents) {
      const bool isDefault = agentName.EqualsIgnoreCase(String("default"));
      // The agent called "default", in any case, is brought over only with eAdd_IncludeDefault. It
      // can still be given the track below if this chore already has an agent of that name.
      if ((!isDefault || (flags & eAdd_IncludeDefault)) && FindAgent(agentName) < 0) AddAgent(agentName);
    }
    if (flags & eAdd_ShareWithAgents) {
      // Looks the name up again, so an agent added just above also gets the track. For a name that
      // was not added, FindAgent gives -1, GetAgent null, and nothing happens.
      if (ChoreAgent* agent = GetAgent(FindAgent(agentName))) agent->AddResource(result);
    }
  }
  return result;
}

void Chore::RemoveAgent(int32_t index) {
  ChoreAgent* agent = GetAgent(index);
  if (!agent) return;
  ChoreInst::ForgetChoreAgent(agent);  // running instances let go of it first
  mAgents.RemoveElement(index);
  mNumAgents = mAgents.GetSize();
  delete agent;
}

void Chore::RemoveResource(int32_t index) {
  ChoreResource* track = GetResource(index);
  if (!track) return;
  mResources.RemoveElement(index);
  // All agents are told, including those that do not list the track, because every index above the
  // removed one has shifted in mResources.
  for (Ptr<ChoreAgent>& agent : mAgents) agent->OnResourceRemoved(index);
  delete track;
  mNumResources = mResources.GetSize();
}

// Empties the chore through the two remove methods, so running instances let go of each agent
// before it is deleted. Tracks go first, which also empties the agents' index lists of valid
// entries.
void Chore::Clear() {
  while (mResources.GetSize() > 0) RemoveResource(0);
  while (mAgents.GetSize() > 0) RemoveAgent(0);
  mNumResources = 0;
  mNumAgents = 0;
}

// The latest end among the tracks' blocks and control curves. Blocks ending at 3.0 with a curve
// ending at 4.5 give 4.5. Disabled tracks count as well, and a chore with neither has length 0.
float Chore::ComputeLength() const {
  float length = 0.0f;
  for (const Ptr<ChoreResource>& track : mResources) {
    if (track->mBlocks.GetSize() > 0) {
      // Only the last block is looked at, so this counts on blocks being kept in order of time.
      const float end = track->mBlocks[track->mBlocks.GetSize() - 1].mEndTime;
      if (end > length) length = end;
    }
    const Animation& control = track->mControlAnimation;
    for (int32_t i = 0; i < control.GetValueCount(); ++i) {
      const Value* value = control.GetValue(i);
      if (!value) continue;
      const float end = value->GetEndTime();
      if (end > length) length = end;
    }
  }
  return length;
}

// A positive length is taken as given; anything else asks for the computed one. The value -2 keeps
// the old length if that is longer: with 10 set and 6 computed, -2 leaves 10 while -1 gives 6.
void Chore::SetLength(float length) {
  if (length > 0.0f) {
    mLength = length;
    return;
  }
  const float previous = mLength, computed = ComputeLength();
  mLength = computed;
  if (length == -2.0f && previous > computed) mLength = previous;
}

// --- The stored form -------------------------------------------------------------------------

int32_t Chore::ReadOrWriteRecords(MetaStream& stream) {
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  MetaClassDescription* trackType = GetTypeDescription<ChoreResource>();
  MetaClassDescription* agentType = GetTypeDescription<ChoreAgent>();
  if (reading) {
    if (stream.HasReadFault()) return Refuse(stream, "the chore is cut short");
    // A negative count is taken as 0 here, and the loops below do not run for it either.
    const uint64_t tracks = mNumResources > 0 ? static_cast<uint64_t>(mNumResources) : 0;
    const uint64_t agents = mNumAgents > 0 ? static_cast<uint64_t>(mNumAgents) : 0;
    // Tests both counts together before anything is allocated: 100 tracks and 10 agents need at
    // least 100 * 16 + 10 * 12 = 1720 bytes. The products are made in 64 bits, so large counts
    // cannot wrap past the test.
    if (tracks * kMinTrackBytes + agents * kMinAgentBytes > BytesLeft(stream)) {
      return Refuse(stream, String::Format("%d tracks and %d agents are more than the stream holds", mNumResources,
                                           mNumAgents));
    }
    if (tracks > 0 && !mResources.Reserve(static_cast<int64_t>(mResources.GetSize()) + tracks)) {
      return eMetaOpResult_OutOfMemory;
    }
  }
  for (int32_t i = 0; i < mNumResources; ++i) {
    ChoreResource* track = nullptr;
    if (reading) {
      track = new (std::nothrow) ChoreResource();
      if (!track) return eMetaOpResult_OutOfMemory;
      // The track joins the list before it is read, so after a failed read it belongs to the chore
      // and is deleted with it.
      if (!mResources.Add(track)) {
        delete track;
        return eMetaOpResult_OutOfMemory;
      }
    } else {
      track = GetResource(i);
    }
    const int32_t result = Meta::PerformSerialize(track, trackType, nullptr, &stream);
    if (result != eMetaOpResult_Succeeded) return result;
    // mpChore is among the described members, so the owner is set after the read, which could
    // otherwise replace it.
    track->SetChore(this);
  }
  if (reading && mNumAgents > 0 && !mAgents.Reserve(static_cast<int64_t>(mAgents.GetSize()) + mNumAgents)) {
    return eMetaOpResult_OutOfMemory;
  }
  for (int32_t i = 0; i < mNumAgents; ++i) {
    ChoreAgent* agent = nullptr;
    if (reading) {
      agent = new (std::nothrow) ChoreAgent();
      if (!agent) return eMetaOpResult_OutOfMemory;
      if (!mAgents.Add(agent)) {
        delete agent;
        return eMetaOpResult_OutOfMemory;
      }
    } else {
      agent = GetAgent(i);
    }
    const int32_t result = Meta::PerformSerialize(agent, agentType, nullptr, &stream);
    if (result != eMetaOpResult_Succeeded) return result;
    agent->SetChore(this);
  }
  // Agents are read by the plain member walk, which has no check of its own for a cut stream as
  // ChoreResource::Serialize has. One test after the loop covers them all.
  if (reading && stream.HasReadFault()) return Refuse(stream, "the agents are cut short");
  return eMetaOpResult_Succeeded;
}

// Runs only after a complete read. Tracks are dealt with first, since dropping one changes the
// agents' indices; the lists are then checked against the final number of tracks.
void Chore::RepairAfterReading(MetaStream& stream) {
  // A track that plays the chore being read would start it inside itself.
  const Symbol self = stream.GetName();
  // Goes from the end because RemoveResource moves the later tracks down, which would make a
  // forward walk skip one.
  for (int32_t i = mResources.GetSize() - 1; i >= 0; --i) {
    ChoreResource* track = mResources[i].get();
    // Agent resources and embedded objects do not name another chore by address, and a stream
    // without a name leaves nothing to compare with.
    if (track->mbIsAgentResource || track->mbEmbedded || self == Symbol::EmptySymbol) continue;
    if (track->mhObject.GetTypeDescription() != GetTypeDescription<Chore>()) continue;
    if (track->mhObject.GetObjectName() != self) continue;
    Repaired(stream, String::Format("track %d plays the chore itself and is dropped", i));
    RemoveResource(i);
  }
  const int32_t trackCount = mResources.GetSize();
  for (Ptr<ChoreAgent>& agent : mAgents) {
    DCArray<int32_t>& list = agent->mResources;
    for (int32_t i = 0; i < list.GetSize();) {
      // An index is dropped if it lies outside the track list or already stands earlier in this
      // one; the first of equal entries stays. With 5 tracks, {2, 7, 2, -1} becomes {2}. After a
      // drop i stays, as the next entry has moved into its place.
      bool drop = list[i] < 0 || list[i] >= trackCount;
      for (int32_t j = 0; j < i && !drop; ++j) drop = list[j] == list[i];
      if (!drop) {
        ++i;
        continue;
      }
      // The report comes before the removal because it still reads list[i].
      Repaired(stream, String::Format("agent %s: track index %d dropped", agent->mAgentName.c_str(), list[i]));
      list.RemoveElement(i);
    }
    ChoreAgent::Attachment& a = agent->mAttachment;
    // Names are compared without regard to case, as in FindAgent, so "Hero" attached to "hero"
    // counts as attached to itself. Only the switch is turned off; the other attachment values
    // remain.
    if (a.mbDoAttach && a.mAttachTo.EqualsIgnoreCase(agent->mAgentName)) {
      Repaired(stream, String::Format("agent %s: attached to itself; the attachment is dropped",
                                      agent->mAgentName.c_str()));
      a.mbDoAttach = false;
    }
  }
  mNumResources = mResources.GetSize();
  mNumAgents = mAgents.GetSize();
}

namespace {

Chore* AsChore(void* pObj) { return static_cast<Chore*>(pObj); }

int32_t ChoreGetLength(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = AsChore(pObj)->mLength;
  return eMetaOpResult_Succeeded;
}

int32_t ChoreLoadDependantResources(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  // The chore stays loaded while its tracks load theirs.
  Chore* chore = AsChore(pObj);
  // The record is known only after ChoreAddToCache has run; without one there is nothing to lock.
  // The pointer is kept in a local so that the lock is given back to the same record it was taken
  // on.
  HandleObjectInfo* record = chore->mpHandleObjectInfo;
  if (record) record->ModifyLockCount(1);
  for (int32_t i = 0; i < chore->GetNumResources(); ++i) chore->GetResource(i)->LoadDependants();
  if (record) record->ModifyLockCount(-1);
  return eMetaOpResult_Succeeded;
}

int32_t ChoreSetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pName) return eMetaOpResult_Failed;
  AsChore(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

// The track and agent lists are not described members, so the general checksum misses them. They
// are added here in list order, which makes the result depend on that order.
int32_t ChoreAddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  Chore* chore = AsChore(pObj);
  Meta::ComputeCRC32(pObj, d, m, pInfo);
  for (int32_t i = 0; i < chore->GetNumResources(); ++i) {
    Meta::PerformOperation(chore->GetResource(i), GetTypeDescription<ChoreResource>(), nullptr, eMetaOp_AddToCRC32,
                           pInfo);
  }
  for (int32_t i = 0; i < chore->GetNumAgents(); ++i) {
    Meta::PerformOperation(chore->GetAgent(i), GetTypeDescription<ChoreAgent>(), nullptr, eMetaOp_AddToCRC32, pInfo);
  }
  return eMetaOpResult_Succeeded;
}

// The members go first because they carry the two counts that the records after them depend on.
// Writing refreshes the counts from the lists; reading trusts them only until ReadOrWriteRecords
// has measured them against the stream.
int32_t ChoreSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  Chore* chore = AsChore(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  if (!reading) {
    chore->mNumResources = chore->GetNumResources();
    chore->mNumAgents = chore->GetNumAgents();
  }
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result == eMetaOpResult_Succeeded) return chore->ReadOrWriteRecordsFor(stream);
  if (reading) {
    // Counts read before the failure describe records that were never read.
    chore->mNumResources = chore->GetNumResources();
    chore->mNumAgents = chore->GetNumAgents();
  }
  return result;
}

// Remembers the chore's own record once the general step has succeeded.
// ChoreLoadDependantResources needs it to hold the chore in memory.
int32_t ChoreAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t result = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (Meta::IsSuccess(result)) AsChore(pObj)->mpHandleObjectInfo = static_cast<HandleObjectInfo*>(pRecord);
  return result;
}

// The member walk does not reach the track and agent lists, so they are searched separately. The
// answer is that of the walk over the chore itself.
int32_t ChoreGetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  Chore* chore = AsChore(pObj);
  const int32_t result = Meta::GetObjectsOfType(pObj, d, m, pInfo);
  for (int32_t i = 0; i < chore->GetNumResources(); ++i) {
    Meta::GetObjectsOfType(chore->GetResource(i), GetTypeDescription<ChoreResource>(), nullptr, pInfo);
  }
  for (int32_t i = 0; i < chore->GetNumAgents(); ++i) {
    Meta::GetObjectsOfType(chore->GetAgent(i), GetTypeDescription<ChoreAgent>(), nullptr, pInfo);
  }
  return result;
}

int32_t ChoreTouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pTime) {
  Chore* chore = AsChore(pObj);
  const float time = pTime ? *static_cast<const float*>(pTime) : 0.0f;
  for (int32_t i = 0; i < chore->GetNumResources(); ++i) {
    ChoreResource* track = chore->GetResource(i);
    // The track is given the chore's time moved by its own start: a time of 2 and a first block at
    // 3 give 5.
    track->TouchHandles(time + track->GetStartTime());
  }
  return eMetaOpResult_Succeeded;
}

// Answers success without doing anything, so the dependant load of an agent ends here.
int32_t AgentLoadDependantResources(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

}  // namespace

// Whatever happens during a read, the counts match the lists afterwards: RepairAfterReading sets
// them on success, the branch below on failure, when fewer records may have arrived than the
// stream announced.
int32_t Chore::ReadOrWriteRecordsFor(MetaStream& stream) {
  const int32_t result = ReadOrWriteRecords(stream);
  if (stream.GetMode() == MetaStream::eMode_Read) {
    if (result == eMetaOpResult_Succeeded) {
      RepairAfterReading(stream);
    } else {
      mNumResources = mResources.GetSize();
      mNumAgents = mAgents.GetSize();
    }
  }
  return result;
}

// --- Descriptions ----------------------------------------------------------------------------

void MetaBuilder<Chore>::BuildTypeDescription(MetaClassDescription& d) {
  // The extension by which a name can be matched to this type, as AnimOrChore::SetFromName does
  // for names of targets.
  d.mpExt = "chore";
  static MetaOperationDescription sOps[10];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_AddToChore, &Chore::AddToChoreOp);
  ops.Add(eMetaOp_GetLength, &ChoreGetLength);
  ops.Add(eMetaOp_LoadDependantResources, &ChoreLoadDependantResources);
  ops.Add(eMetaOp_SetObjectName, &ChoreSetObjectName);
  ops.Add(eMetaOp_AddToCRC32, &ChoreAddToCRC32);
  ops.Add(eMetaOp_Serialize, &ChoreSerialize);
  ops.Add(eMetaOp_PostSerialize, &Meta::PostSerializeMembers);
  ops.Add(eMetaOp_AddToCache, &ChoreAddToCache);
  ops.Add(eMetaOp_GetObjectsOfType, &ChoreGetObjectsOfType);
  ops.Add(eMetaOp_TouchHandles, &ChoreTouchHandles);

  static MetaMemberDescription sMembers[12];
  MetaMemberList<Chore> members(d, sMembers);
  members.Add("mName", &Chore::mName);
  members.Add("mFlags", &Chore::mFlags);
  members.Add("mLength", &Chore::mLength);
  // Only the counts are described; the lists themselves are not. Whatever must reach the tracks
  // and agents, such as storing, checksums and object searches, has to visit them by hand in the
  // operations above.
  members.Add("mNumResources", &Chore::mNumResources);
  members.Add("mNumAgents", &Chore::mNumAgents);
  members.Add("mEditorProps", &Chore::mEditorProps);
  members.Add("mChoreSceneFile", &Chore::mChoreSceneFile);
  members.Add("mRenderDelay", &Chore::mRenderDelay);
  members.Add("mSynchronizedToLocalization", &Chore::mSynchronizedToLocalization);
  members.Add("mDependencies", &Chore::mDependencies);
  members.Add("mToolProps", &Chore::mToolProps, eMetaMemberFlag_Mark20);
  members.Add("mWalkPaths", &Chore::mWalkPaths);
}

void MetaBuilder<ChoreResource>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &ChoreResource::Serialize);

  static MetaMemberDescription sMembers[21];
  MetaMemberList<ChoreResource> members(d, sMembers);
  members.Add("mpChore", &ChoreResource::mpChore);
  // Described, and so read with the members, because ReadEmbedded needs it to know how the type
  // names are stored.
  members.Add("mVersion", &ChoreResource::mVersion);
  members.Add("mResName", &ChoreResource::mResName);
  members.Add("mResLength", &ChoreResource::mResLength);
  members.Add("mPriority", &ChoreResource::mPriority);
  members.Add("mFlags", &ChoreResource::mFlags);
  members.Add("mResourceGroup", &ChoreResource::mResourceGroup);
  members.Add("mhObject", &ChoreResource::mhObject);
  members.Add("mControlAnimation", &ChoreResource::mControlAnimation);
  members.Add("mBlocks", &ChoreResource::mBlocks);
  members.Add("mbNoPose", &ChoreResource::mbNoPose);
  members.Add("mbEmbedded", &ChoreResource::mbEmbedded);
  members.Add("mbEnabled", &ChoreResource::mbEnabled);
  members.Add("mbIsAgentResource", &ChoreResource::mbIsAgentResource);
  members.Add("mbViewGraphs", &ChoreResource::mbViewGraphs);
  members.Add("mbViewEmptyGraphs", &ChoreResource::mbViewEmptyGraphs);
  members.Add("mbViewProperties", &ChoreResource::mbViewProperties);
  members.Add("mbViewResourceGroups", &ChoreResource::mbViewResourceGroups);
  members.Add("mResourceProperties", &ChoreResource::mResourceProperties);
  members.Add("mResourceGroupInclude", &ChoreResource::mResourceGroupInclude);
  members.Add("mAAStatus", &ChoreResource::mAAStatus, eMetaMemberFlag_EnumInt);
}

void MetaBuilder<ChoreResource::Block>::BuildTypeDescription(MetaClassDescription& d) {
  using Block = ChoreResource::Block;
  static MetaMemberDescription sMembers[5];
  MetaMemberList<Block> members(d, sMembers);
  members.Add("mStartTime", &Block::mStartTime);
  members.Add("mEndTime", &Block::mEndTime);
  members.Add("mbLoopingBlock", &Block::mbLoopingBlock);
  members.Add("mScale", &Block::mScale);
  // Left out of the stored form, so the selection does not survive writing and reading.
  members.Add("mbSelected", &Block::mbSelected, eMetaMemberFlag_NotSerialized);
}

void MetaBuilder<ChoreAgent>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Meta::SerializeMembers);
  ops.Add(eMetaOp_LoadDependantResources, &AgentLoadDependantResources);

  static MetaMemberDescription sMembers[6];
  MetaMemberList<ChoreAgent> members(d, sMembers);
  members.Add("mpChore", &ChoreAgent::mpChore);
  members.Add("mAgentName", &ChoreAgent::mAgentName);
  members.Add("mFlags", &ChoreAgent::mFlags);
  // Holds positions in the chore's track list, not names. A change in the order of the tracks must
  // be carried into it, and indices read from a stream are checked in Chore::RepairAfterReading.
  members.Add("mResources", &ChoreAgent::mResources);
  members.Add("mAttachment", &ChoreAgent::mAttachment);
  members.Add("mAABinding", &ChoreAgent::mAABinding);
}

void MetaBuilder<ChoreAgent::Attachment>::BuildTypeDescription(MetaClassDescription& d) {
  using A = ChoreAgent::Attachment;
  static MetaMemberDescription sMembers[7];
  MetaMemberList<A> members(d, sMembers);
  members.Add("mbDoAttach", &A::mbDoAttach);
  members.Add("mAttachTo", &A::mAttachTo, eMetaMemberFlag_Mark1000);
  members.Add("mAttachToNode", &A::mAttachToNode);
  members.Add("mAttachPos", &A::mAttachPos);
  members.Add("mAttachQuat", &A::mAttachQuat);
  members.Add("mbAttachPreserveWorldPos", &A::mbAttachPreserveWorldPos);
  members.Add("mbLeaveAttachedWhenComplete", &A::mbLeaveAttachedWhenComplete);
}

void MetaBuilder<ActorAgentBinding>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<ActorAgentBinding> members(d, sMembers);
  members.Add("mActorName", &ActorAgentBinding::mActorName);
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Chore>())
