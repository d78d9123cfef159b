// PhonemeTable (PhonemeTable.h): the default table and the table's operations.
#include "chore/PhonemeTable.h"

#include "animation/playback/PlaybackController.h"
#include "chore/ChoreInst.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaSerialize.h"
#include "scene/Agent.h"

// Indexing the map creates each entry with an empty target and scalars of 1.0. "Default" is an
// ordinary key here: FindEntry does not fall back to it, so a caller that wants it must ask for it
// by name.
PhonemeTable::PhonemeTable() {
  static const char* const kPhonemes[] = {"AA", "EE", "I", "O", "U", "MM", "FV", "TH", "LL", "NN", "SH", "Default"};
  for (const char* phoneme : kPhonemes) mAnimations[Symbol(phoneme)] = PhonemeEntry();
}

int32_t PhonemeTable::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  // "Nothing to do" from the member serialiser is a failure for a table.
  return Meta::SerializeMembers(pObj, d, m, pStream) == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded
                                                                                : eMetaOpResult_Failed;
}

// The argument is read as a String. A null one fails and leaves the present name as it was.
int32_t PhonemeTable::SetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pName) return eMetaOpResult_Failed;
  static_cast<PhonemeTable*>(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

int32_t PhonemeTable::LoadDependantResources(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  // Asking for the object loads it. An entry that names a target which does
  // not load makes the answer a failure (the others are still loaded), so
  // that lip sync can report the table; an entry naming nothing is fine.
  int32_t result = eMetaOpResult_Succeeded;
  for (auto& [phoneme, entry] : static_cast<PhonemeTable*>(pObj)->mAnimations) {
    const bool named = !entry.mAnimation.mhAnim.IsNull() || !entry.mAnimation.mhChore.IsNull();
    // GetObject stands first in the test because the call itself does the loading; with the name
    // test in front, the intent would be easier to break by a later edit that skips the load.
    // There is no early exit, so one failure does not stop the later entries.
    if (!entry.mAnimation.GetObject() && named) result = eMetaOpResult_Failed;
  }
  return result;
}

// A null priority argument counts as 0.
int32_t PhonemeTable::TouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  const float priority = pFloat ? *static_cast<const float*>(pFloat) : 0.0f;
  for (auto& [phoneme, entry] : static_cast<PhonemeTable*>(pObj)->mAnimations) entry.mAnimation.TouchHandles(priority);
  return eMetaOpResult_Succeeded;
}

// --- Lip-sync lookups ---------------------------------------------------------------------------

const PhonemeTable::PhonemeEntry* PhonemeTable::FindEntry(const Symbol& phoneme) const {
  // Uses find, as indexing would add an entry for an unknown phoneme. The pointer leads into
  // mAnimations, so it must not be kept once that entry is removed.
  auto found = mAnimations.find(phoneme);
  return found != mAnimations.end() ? &found->second : nullptr;
}

// The length is the target's own; the entry's mTimeScalar is not applied.
float PhonemeTable::GetPhonemeLength(const Symbol& phoneme) const {
  const PhonemeEntry* entry = FindEntry(phoneme);
  return entry ? entry->mAnimation.GetLength() : 0.0f;
}

Symbol PhonemeTable::GetPhonemeName(const Symbol& phoneme) const {
  const PhonemeEntry* entry = FindEntry(phoneme);
  return entry ? entry->mAnimation.GetName() : Symbol();
}

// Adds to the set without clearing it, so results of several tables can be gathered in one set.
void PhonemeTable::CollectPhonemes(Set<Symbol>& out) const {
  for (const auto& [phoneme, entry] : mAnimations) {
    if (entry.mAnimation.IsValid()) out.insert(phoneme);
  }
}

// --- Editing ------------------------------------------------------------------------------------

void PhonemeTable::SetPhonemeAnimation(const Symbol& phoneme, const Handle<Animation>& animation) {
  PhonemeEntry& entry = mAnimations[phoneme];
  const bool locked = entry.mAnimation.mbLocked;
  entry.mAnimation.mhAnim = animation;
  // An entry keeps one target at a time, so setting the animation drops the chore.
  entry.mAnimation.mhChore.Clear();
  entry.mAnimation.mbLocked = locked;
}

void PhonemeTable::SetPhonemeChore(const Symbol& phoneme, const Handle<Chore>& chore) {
  PhonemeEntry& entry = mAnimations[phoneme];
  const bool locked = entry.mAnimation.mbLocked;
  entry.mAnimation.mhChore = chore;
  // The animation has to go: BindPhoneme tries it first, and one left here would hide the new
  // chore.
  entry.mAnimation.mhAnim.Clear();
  entry.mAnimation.mbLocked = locked;
}

// --- Binding ------------------------------------------------------------------------------------

Animation* PhonemeTable::BindPhoneme(const Symbol& phoneme, Agent* agent, PlaybackController* controller) const {
  const PhonemeEntry* entry = FindEntry(phoneme);
  if (!entry || !agent || !controller) return nullptr;
  // The animation wins over the chore. The lock is put on the controller before the pointer is
  // handed out, so the resource stays while the controller uses it.
  if (Animation* animation = entry->mAnimation.mhAnim.GetHandleObjectPointer()) {
    controller->AddResourceLock(entry->mAnimation.mhAnim.GetHandleObjectInfo());
    return animation;
  }
  Chore* chore = entry->mAnimation.mhChore.GetHandleObjectPointer();
  if (!chore) return nullptr;
  int32_t index = chore->FindAgent(agent->GetName());
  // The fallback is tried when the chore has no agent of that name; with neither present, the
  // method leaves before anything is created.
  if (index < 0) index = chore->FindAgent(String("default"));
  if (index < 0) return nullptr;
  auto* inst = new ChoreInst;
  // Until the controller accepts the instance it belongs to this method, hence the delete on
  // refusal. Afterwards it stays with the controller, even if no agent instance can be made below.
  if (!controller->AddObjData(inst, Symbol())) {
    delete inst;
    return nullptr;
  }
  inst->SetChore(chore);
  inst->SetController(controller);
  ChoreAgentInst* agentInst = inst->CreateAgentInstance(chore->GetAgent(index), agent, nullptr);
  // Points inside the agent instance, so the caller must not delete it.
  return agentInst ? &agentInst->mAnimation : nullptr;
}
