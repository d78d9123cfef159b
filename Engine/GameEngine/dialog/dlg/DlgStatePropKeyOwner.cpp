/*
 * Derives state keys by continuing a base Symbol over a name and caches them by kind, so a lookup
 * finds only kinds registered earlier on the same object.
 */
#include "dialog/dlg/DlgStatePropKeyOwner.h"

const String DlgStatePropKeyOwner::kCompleteCyclesName("complete cycles");
const String DlgStatePropKeyOwner::kCurElemIndexName("cur elem index");
const String DlgStatePropKeyOwner::kFinishedName("finished");
const String DlgStatePropKeyOwner::kFinalShuffleName("final shuffle");
const String DlgStatePropKeyOwner::kElemDataName("elem data");
const String DlgStatePropKeyOwner::kElemUsesInCycleName("elem uses in cycle");
const String DlgStatePropKeyOwner::kVisDiedOffName("vis died off");

void DlgStatePropKeyOwner::RegisterStatePropKey(const Symbol& base, int32_t kind, const String& name) {
  if (mStatePropKeys.find(kind) != mStatePropKeys.end()) return;
  Symbol key = base;
  // Concat changes the local copy; the caller's base stays as it was.
  key.Concat(name.c_str());
  mStatePropKeys[kind] = key;
}

const Symbol& DlgStatePropKeyOwner::GetStatePropKey(int32_t kind) const {
  auto found = mStatePropKeys.find(kind);
  // A found key is returned by reference into the map, so it must not outlive this object.
  return found == mStatePropKeys.end() ? Symbol::EmptySymbol : found->second;
}
