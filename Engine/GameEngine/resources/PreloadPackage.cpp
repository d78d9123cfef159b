/*
 * Turns recorded resource lists into preload batches: a key's type is looked up, its name joins a
 * local batch with a delay in seconds, and the batch is submitted once after the loop. A scene
 * queues its whole list with one delay. A dialog picks the list of one node, filters it by time
 * and, when the node has none, uses the chain that covers it. One run-wide queue of node ids,
 * shared by the dialogs, is read before a node's list is searched and updated after its batch is
 * submitted.
 */
#include "resources/PreloadPackage.h"

#include <new>

#include "meta/MetaOperation.h"
#include "resources/AsyncLoadManager.h"
#include "resources/ResourceAddress.h"

namespace PreloadPackage {

namespace {

// The type of a key, or null when this engine has not registered it.
MetaClassDescription* TypeOf(const ResourceKey& key) {
  return MetaClassDescription::FindBySymbol(key.mMetaClassDescriptionCrc);
}

// The one queue of recently preloaded dialog nodes. Made on first use and
// never freed: it lives for the whole run, and no static destructor may
// outlive the heap it came from.
Deque<DlgObjID>& RecentNodes() {
  static Deque<DlgObjID>* sQueue = new Deque<DlgObjID>();
  return *sQueue;
}

// The linear scan stays short because PreloadNode trims the queue. Only the id is compared; delay,
// horizon and start play no part in the match.
bool WasPreloadedRecently(const DlgObjID& id) {
  const Deque<DlgObjID>::Sequence& queue = RecentNodes();
  for (const DlgObjID& recent : queue) {
    if (recent == id) return true;
  }
  return false;
}

}  // namespace

// --- RuntimeDataScene ---------------------------------------------------------------------------

void RuntimeDataScene::Preload(float delay, int32_t batchCount) {
  AsyncLoadManager::PreloadBatch batch;
  for (const ResourceKey& key : mResources) {
    if (MetaClassDescription* type = TypeOf(key)) {
      AsyncLoadManager::AddToPreloadBatch(batch, ResourceAddress(key.mResourceName), type, delay, batchCount);
    }
  }
  // Reached even when no key was added, so an empty list submits an empty batch.
  AsyncLoadManager::SubmitPreloadBatch(batch);
}

// A null object or name leaves mName unchanged and still reports success.
int32_t RuntimeDataScene::OnSetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (pObj && pName) static_cast<RuntimeDataScene*>(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

// --- RuntimeDataDialog --------------------------------------------------------------------------

RuntimeDataDialog::RuntimeDataDialog(const RuntimeDataDialog& other)
    : mDialogResourceVectors(other.mDialogResourceVectors), mStartNodeOffsets(other.mStartNodeOffsets) {}

RuntimeDataDialog& RuntimeDataDialog::operator=(const RuntimeDataDialog& other) {
  if (this != &other) {
    mDialogResourceVectors = other.mDialogResourceVectors;
    mStartNodeOffsets = other.mStartNodeOffsets;
  }
  return *this;
}

bool RuntimeDataDialog::PreloadNode(const DlgObjID& id, float delay, float horizon, float start,
                                    bool includeEarlier, int32_t batchCount) {
  // This answers true before the object's own lists are searched, so Preload stops here too and
  // does not go on to the covering chain.
  if (WasPreloadedRecently(id)) return true;
  const DlgObjIdAndResourceVector* node = nullptr;
  for (const DlgObjIdAndResourceVector& entry : mDialogResourceVectors) {
    if (entry.mID == id) {
      node = &entry;
      break;
    }
  }
  // Leaving before the batch and the queue are touched lets Preload try the covering chain next.
  if (!node) return false;

  AsyncLoadManager::PreloadBatch batch;
  for (const DialogResourceInfo& info : node->mVector) {
    MetaClassDescription* type = TypeOf(info.mResourceKey);
    if (!type) continue;
    const float earliest = info.mResourceSeenTimes.mfEarliest;
    // Both limits are inclusive: a resource first seen exactly at horizon or exactly at start is
    // kept.
    if (horizon > 0.0f && earliest > horizon) continue;
    if (!includeEarlier && earliest < start) continue;
    // With start 10 and delay 1, a resource first seen at 12 loads in 3 seconds; one first seen at
    // 4, let through by includeEarlier, gives -5 and is raised to 0.
    float resourceDelay = earliest - start + delay;
    if (resourceDelay < 0.0f) resourceDelay = 0.0f;
    AsyncLoadManager::AddToPreloadBatch(batch, ResourceAddress(info.mResourceKey.mResourceName), type,
                                        resourceDelay, batchCount);
  }
  AsyncLoadManager::SubmitPreloadBatch(batch);

  // The id is remembered even if the filters left the batch empty. The check at the top keeps ids
  // in the queue unique, and a sixth id pushes out the oldest.
  Deque<DlgObjID>& recent = RecentNodes();
  recent.push_front(id);
  while (static_cast<int32_t>(recent.size()) > kRecentNodeCount) recent.pop_back();
  return true;
}

void RuntimeDataDialog::Preload(const DlgObjID& id, float delay, float horizon, int32_t batchCount) {
  if (PreloadNode(id, delay, horizon, 0.0f, true, batchCount)) return;
  for (const DlgObjIdAndStartNodeOffset& entry : mStartNodeOffsets) {
    if (entry.mID == id) {
      // For a node 8 seconds into its chain and delay 0, a resource first seen at 10 loads in 2
      // seconds and one first seen at 5 is skipped. The id remembered is the chain's, not the
      // node's.
      PreloadNode(entry.mOffset.mStartNodeChain, delay, horizon, entry.mOffset.fStartTimeSeconds, false, batchCount);
      return;
    }
  }
}

// Hands out the live queue, not a copy, so its contents change with later PreloadNode calls.
const Deque<DlgObjID>& RuntimeDataDialog::GetRecentlyPreloaded() { return RecentNodes(); }

int32_t RuntimeDataDialog::OnSetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// --- Definition ---------------------------------------------------------------------------------

Definition::Definition(const Definition& other)
    : mDialogResourceMaps(other.mDialogResourceMaps),
      mAgentResourceMaps(other.mAgentResourceMaps),
      mStartNodeOffsets(other.mStartNodeOffsets),
      mDefaultVisibleAgents(other.mDefaultVisibleAgents),
      mAgentDependencies(other.mAgentDependencies) {}

Definition& Definition::operator=(const Definition& other) {
  if (this != &other) {
    mDialogResourceMaps = other.mDialogResourceMaps;
    mAgentResourceMaps = other.mAgentResourceMaps;
    mStartNodeOffsets = other.mStartNodeOffsets;
    mDefaultVisibleAgents = other.mDefaultVisibleAgents;
    mAgentDependencies = other.mAgentDependencies;
  }
  return *this;
}

}  // namespace PreloadPackage
