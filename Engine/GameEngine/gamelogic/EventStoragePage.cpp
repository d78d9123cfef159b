// EventStoragePage: the stored events of one page, their copy, trim and stored
// form, and the event's own stored form.
#include <algorithm>
#include <new>

#include "gamelogic/EventLogFileMgr.h"
#include "gamelogic/EventStorage.h"
#include "gamelogic/SessionEventLog.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStream.h"

namespace {

// Bytes each record takes in the stored form, at the least: a key header
// (Symbol and value count); each value then takes its kind byte, payload
// and level.
constexpr uint64_t kKeyHeaderBytes = 12;
constexpr uint64_t kEventBytes = 12;  // id, severity, block size

// Answers 0 when the position is at or past the end, since the unsigned subtraction would
// otherwise wrap to a huge number and let a bad count through the checks.
uint64_t BytesLeft(MetaStream& stream) {
  const uint64_t size = stream.GetSize(), pos = stream.GetPos();
  return size > pos ? size - pos : 0;
}

// Answers null when the heap has no memory. Nothing made here is deleted one by one: the memory
// goes when its heap page is freed.
template <class T>
T* PageHeapNew(LinearHeap& heap) {
  void* memory = heap.Alloc(sizeof(T), alignof(T));
  return memory ? new (memory) T() : nullptr;
}

// Clearing the id marks the write as finished, so that neither WaitForPendingWrite nor the
// destructor turns to the stream manager for it again.
void OnPageWriteDone(const AsyncStreamCompletion& completion) {
  if (auto* page = static_cast<EventStoragePage*>(completion.mParams.mpUserData)) page->mPendingWrite = 0;
}

}  // namespace

// --- The event's stored form ----------------------------------------------------------------

// The members, then a size-prefixed block: the key count, 0, the key headers
// (Symbol, value count, one kind byte per value), then each value's payload
// and level. Counts read are checked against the bytes left.
bool EventLoggerEvent::Serialize(MetaStream& stream) {
  // One routine serves both directions. Reading expects an event without keys, because it appends
  // to the key list and counts up mKeyCount as it goes.
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  if (!Meta::IsSuccess(Meta::SerializeMembers(this, GetTypeDescription<EventLoggerEvent>(), nullptr, &stream))) {
    return false;
  }
  stream.BeginBlock();
  uint32_t keyCount = static_cast<uint32_t>(mKeyCount), zero = 0;
  stream.SerializeUInt32(&keyCount);
  stream.SerializeUInt32(&zero);
  bool ok = true;
  if (reading) {
    // Keys are allocated from the event's heap, so an event without one cannot be read. The count
    // is bounded by 12 bytes a key: with 100 bytes left, 8 keys pass and 9 are refused.
    if (!mpDataHeap || keyCount > BytesLeft(stream) / kKeyHeaderBytes) {
      stream.SkipToEndOfBlock();
      stream.EndBlock();
      return false;
    }
    // This first pass builds the keys and values with their kinds only. The payloads come after
    // all headers, when the loop further down can walk the finished lists.
    for (uint32_t i = 0; i < keyCount && ok; ++i) {
      uint64_t symbol = 0;
      uint32_t valueCount = 0;
      stream.SerializeUInt64(&symbol);
      stream.SerializeUInt32(&valueCount);
      // Each value has at least its kind byte in the stream, so a count above the bytes left must
      // be corrupt. Refusing it here prevents a long run of allocations.
      if (valueCount > BytesLeft(stream)) {
        ok = false;
        break;
      }
      EventKey* k = PageHeapNew<EventKey>(*mpDataHeap);
      if (!k) {
        ok = false;
        break;
      }
      k->mKey = Symbol(symbol);
      k->mpPrev = mpLastKey;
      (mpLastKey ? mpLastKey->mpNext : mpFirstKey) = k;
      mpLastKey = k;
      ++mKeyCount;
      for (uint32_t v = 0; v < valueCount; ++v) {
        EventValue* value = PageHeapNew<EventValue>(*mpDataHeap);
        if (!value) {
          ok = false;
          break;
        }
        stream.SerializeUInt8(&value->mKind);
        value->mpPrev = k->mpLastValue;
        (k->mpLastValue ? k->mpLastValue->mpNext : k->mpFirstValue) = value;
        k->mpLastValue = value;
        ++k->mValueCount;
      }
    }
    // The payloads: every value needs 9 more bytes.
    uint64_t values = 0;
    // The sum is 64-bit so that large counts cannot overflow it. Nine bytes are eight of payload
    // and one of level: three values need 27 bytes, and with 26 left the payload pass is skipped.
    for (EventKey* k = mpFirstKey; k; k = k->mpNext) values += static_cast<uint64_t>(k->mValueCount);
    if (ok && values * 9 > BytesLeft(stream)) ok = false;
  } else {
    // Writes the headers in the order the reading pass expects: symbol, value count, then the kind
    // bytes of that key.
    for (EventKey* k = mpFirstKey; k; k = k->mpNext) {
      uint64_t symbol = k->mKey.GetCRC();
      uint32_t valueCount = static_cast<uint32_t>(k->mValueCount);
      stream.SerializeUInt64(&symbol);
      stream.SerializeUInt32(&valueCount);
      for (EventValue* v = k->mpFirstValue; v; v = v->mpNext) stream.SerializeUInt8(&v->mKind);
    }
  }
  // Shared by reading and writing. The kind is already known from the header pass and selects how
  // the eight payload bytes are handled.
  for (EventKey* k = mpFirstKey; k && ok; k = k->mpNext) {
    stream.BeginKeySymbol(k->mKey, 0);
    stream.MarkAsArray();
    for (EventValue* v = k->mpFirstValue; v; v = v->mpNext) {
      int32_t token = stream.BeginAnonObject(v);
      switch (v->mKind) {
        case EventValue::eKind_Symbol:
          stream.SerializeUInt64(&v->mSymbol);
          break;
        case EventValue::eKind_Int:
          stream.SerializeInt64(&v->mInt);
          break;
        case EventValue::eKind_Double:
          stream.SerializeDouble(&v->mDouble);
          break;
        default:
          // An unknown kind still takes its eight bytes in the stored form.
          stream.SerializeUInt64(&v->mSymbol);
          break;
      }
      stream.EndAnonObject(token);
      token = stream.BeginAnonObject(&v->mLevel);
      stream.SerializeInt8(&v->mLevel);
      stream.EndAnonObject(token);
      // Reading can only raise the severity: a stored maximum of 2 with value levels 1 and 4 ends
      // as 4.
      if (reading) mMaxSeverity = std::max<int32_t>(mMaxSeverity, v->mLevel);
    }
    stream.EndKeySymbol(k->mKey);
  }
  if (reading && stream.HasReadFault()) ok = false;
  // The block is closed on failure too, which keeps BeginBlock and EndBlock paired; the result is
  // reported only afterwards.
  stream.EndBlock();
  return ok;
}

// Only these members go through SerializeMembers; keys and values follow in the block that
// Serialize writes. A member added here changes the stored size that kEventBytes is based on.
void MetaBuilder<EventLoggerEvent>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<EventLoggerEvent> members(d, sMembers);
  members.Add("mEventID", &EventLoggerEvent::mEventID);
  members.Add("mMaxSeverity", &EventLoggerEvent::mMaxSeverity);
}

// --- EventLogFilter ---------------------------------------------------------------------------

bool EventLogFilter::AcceptsKey(const Symbol& key) const {
  // Exclusion is tested first, so a key that is in both sets is refused.
  if (mExclude.count(key)) return false;
  return mInclude.empty() || mInclude.count(key) != 0;
}

// An event without keys is refused even when both sets are empty, because no key is there to pass.
bool EventLogFilter::AcceptsEvent(const EventLoggerEvent& event) const {
  for (const EventKey* k = event.mpFirstKey; k; k = k->mpNext) {
    if (AcceptsKey(k->mKey)) return true;
  }
  return false;
}

// --- EventStoragePage -------------------------------------------------------------------------

int32_t EventStoragePage::ClampPageSize(int32_t size) {
  if (size <= 0) return kDefaultHeapPageSize;
  return std::min(size, kMaxHeapPageSize);
}

// The boot time is only the starting value of the session id; reading a page or CopyFrom replaces
// it.
EventStoragePage::EventStoragePage(int32_t heapPageSize)
    : mSessionID(static_cast<uint64_t>(SessionEventLog::GetBootTime())),
      mHeap(static_cast<size_t>(ClampPageSize(heapPageSize))) {}

EventStoragePage::~EventStoragePage() {
  // A write still in flight would report back to this page through OnPageWriteDone, so it is
  // cancelled before the page goes.
  if (mPendingWrite) {
    if (AsyncStreamManager* manager = AsyncStreamManager::Get()) manager->Cancel(mPendingWrite);
    mPendingWrite = 0;
  }
  mpFirstEvent = mpLastEvent = nullptr;
  mEventCount = 0;
  mFlushedNameOnDisk.Clear();
  mHeap.FreeAll();
}

// Blocks until the write is done. The id is 0 on return, even when there is no stream manager to
// ask.
void EventStoragePage::WaitForPendingWrite() {
  if (!mPendingWrite) return;
  if (AsyncStreamManager* manager = AsyncStreamManager::Get()) manager->Wait(mPendingWrite);
  mPendingWrite = 0;
}

// Links the event at the newest end. The event must come from this page's heap and not be in the
// list yet.
void EventStoragePage::AppendEvent(EventLoggerEvent* event) {
  event->mpNewer = nullptr;
  event->mpOlder = mpLastEvent;
  (mpLastEvent ? mpLastEvent->mpNewer : mpFirstEvent) = event;
  mpLastEvent = event;
  ++mEventCount;
}

EventLoggerEvent* EventStoragePage::AddEvent(EventStorage& storage, const EventLogFilter& keys,
                                              const EventLoggerEvent& live) {
  // Tested before anything else, so that a refused event neither uses up a stored id nor reserves
  // one for its parent.
  if (!keys.AcceptsEvent(live)) return nullptr;
  uint32_t parentID = 0;
  // A child can be stored before its parent, so the parent's id is reserved now. With 4 as the
  // last id, an unmapped parent gets 5 and an unmapped child then 6; when the parent arrives,
  // TakeStoredID gives it 5. Ids therefore need not ascend along the list.
  if (live.mpParent) parentID = storage.ReserveStoredID(live.mpParent->mEventID);
  void* memory = mHeap.Alloc(sizeof(EventLoggerEvent), alignof(EventLoggerEvent));
  if (!memory) return nullptr;
  auto* stored = new (memory) EventLoggerEvent(&mHeap);
  stored->mMaxSeverity = live.mMaxSeverity;
  stored->mDataSuppressCount = live.mDataSuppressCount;
  stored->mEventID = storage.TakeStoredID(live.mEventID);
  for (const EventKey* src = live.mpFirstKey; src; src = src->mpNext) {
    if (!keys.AcceptsKey(src->mKey)) continue;
    EventKey* k = PageHeapNew<EventKey>(mHeap);
    // When memory runs out, the event is still stored, with the keys copied so far.
    if (!k) break;
    k->mKey = src->mKey;
    k->mpPrev = stored->mpLastKey;
    (stored->mpLastKey ? stored->mpLastKey->mpNext : stored->mpFirstKey) = k;
    stored->mpLastKey = k;
    ++stored->mKeyCount;
    for (const EventValue* sv = src->mpFirstValue; sv; sv = sv->mpNext) {
      EventValue* v = PageHeapNew<EventValue>(mHeap);
      if (!v) break;
      v->mKind = sv->mKind;
      v->mLevel = sv->mLevel;
      v->mSymbol = sv->mSymbol;
      v->mpPrev = k->mpLastValue;
      (k->mpLastValue ? k->mpLastValue->mpNext : k->mpFirstValue) = v;
      k->mpLastValue = v;
      ++k->mValueCount;
    }
  }
  // The parent link passes the same filter as other keys. If the filter refuses it, the child is
  // stored without the link, although the parent's id has been reserved.
  if (live.mpParent && keys.AcceptsKey(EventStorage::GetParentIDKey())) {
    stored->AddDatum(EventStorage::GetParentIDKey(), EventValue::MakeInt(parentID, 0), 0);
  }
  // Linked last, so a walk of the list does not meet a half-copied event.
  AppendEvent(stored);
  return stored;
}

// Both conditions must hold. With heap pages of 8192 bytes, a page is full once more than 6144
// bytes of the fourth are used; a fifth heap page with 4000 bytes left is not full.
bool EventStoragePage::IsFull() const {
  return mHeap.GetPageCount() >= kFullHeapPages && mHeap.GetRemainingInCurrentPage() < kFullRemaining;
}

// Searches the list first, because relinking an event of another page would damage both lists. The
// event's memory stays in the heap until its heap page is freed.
bool EventStoragePage::RemoveEvent(EventLoggerEvent* event) {
  if (!event) return false;
  bool found = false;
  for (EventLoggerEvent* e = mpFirstEvent; e; e = e->mpNewer) {
    if (e == event) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  (event->mpOlder ? event->mpOlder->mpNewer : mpFirstEvent) = event->mpNewer;
  (event->mpNewer ? event->mpNewer->mpOlder : mpLastEvent) = event->mpOlder;
  event->mpOlder = event->mpNewer = nullptr;
  --mEventCount;
  return true;
}

void EventStoragePage::Trim(bool all) {
  // Without all, trimming stops as soon as the page is no longer full: from four heap pages one
  // round is enough, since three are below kFullHeapPages.
  while (all ? mEventCount > 0 : IsFull()) {
    const int32_t oldest = mHeap.GetFirstPageNumber();
    // Without a heap page nothing more can be freed, and the loop would not end.
    if (oldest < 0) break;
    for (EventLoggerEvent* e = mpFirstEvent; e;) {
      // Read before RemoveEvent, which clears the event's links.
      EventLoggerEvent* next = e->mpNewer;
      // The heap page of the event itself decides. Keys are allocated after their event, so events
      // kept in later heap pages do not lose keys. Unlinking has to come before FreeFirstPage, or
      // the list would point into freed memory.
      if (mHeap.FindPageNumber(e) == oldest) RemoveEvent(e);
      e = next;
    }
    mHeap.FreeFirstPage();
  }
  if (mEventCount == 0) mpFirstEvent = mpLastEvent = nullptr;
}

// Appends to what the page already holds. A failure leaves a partial copy behind, which OnCopy
// deletes.
bool EventStoragePage::CopyFrom(const EventStoragePage& other) {
  mVersion = other.mVersion;
  mSessionID = other.mSessionID;
  for (const EventLoggerEvent* e = other.mpFirstEvent; e; e = e->mpNewer) {
    void* memory = mHeap.Alloc(sizeof(EventLoggerEvent), alignof(EventLoggerEvent));
    if (!memory) return false;
    auto* copy = new (memory) EventLoggerEvent(&mHeap);
    if (!copy->CopyFrom(*e)) return false;
    AppendEvent(copy);
  }
  return true;
}

// Measures by serialising the whole page into memory, so it costs about as much as a save. Answers
// 0 when that fails.
int32_t EventStoragePage::GetApproxSizeOnDisk() {
  int32_t result = 0;
  Ptr<DataStream> bytes = Meta::SerializeToMemory(this, GetTypeDescription<EventStoragePage>(),
                                                  Symbol("EventStoragePage::GetApproxSizeOnDisk()"), 1, &result);
  if (!bytes) return 0;
  const uint64_t size = bytes->GetSize();
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

bool EventStoragePage::SerializeBody(MetaStream& stream) {
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  if (!Meta::IsSuccess(Meta::SerializeMembers(this, GetTypeDescription<EventStoragePage>(), nullptr, &stream))) {
    return false;
  }
  // Held in a local because AppendEvent counts the events as they are read; reading straight into
  // mEventCount would count them twice.
  uint32_t count = static_cast<uint32_t>(mEventCount);
  stream.SerializeUInt32(&count);
  stream.BeginKey("Events", 0);
  stream.MarkAsArray();
  bool ok = true;
  if (reading) {
    // Every event takes at least its members and block size: a count that
    // the bytes left cannot hold is refused before anything is made.
    if (count > BytesLeft(stream) / kEventBytes) ok = false;
    // With 120 bytes left, a count of 10 passes, while 11 has cleared ok and the loop does not
    // run.
    for (uint32_t i = 0; i < count && ok; ++i) {
      void* memory = mHeap.Alloc(sizeof(EventLoggerEvent), alignof(EventLoggerEvent));
      if (!memory) {
        ok = false;
        break;
      }
      auto* event = new (memory) EventLoggerEvent(&mHeap);
      const int32_t token = stream.BeginAnonObject(event);
      ok = event->Serialize(stream);
      stream.EndAnonObject(token);
      // Only an event read whole is linked. After a failure the earlier events stay in the page,
      // and the caller learns of it from the result.
      if (ok) AppendEvent(event);
    }
  } else {
    for (EventLoggerEvent* e = mpFirstEvent; e; e = e->mpNewer) {
      const int32_t token = stream.BeginAnonObject(e);
      e->Serialize(stream);
      stream.EndAnonObject(token);
    }
  }
  stream.EndKey("Events");
  return ok && !stream.HasReadFault();
}

// --- Meta-operations --------------------------------------------------------------------------

int32_t EventStoragePage::OnSerialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  auto* page = static_cast<EventStoragePage*>(pObj);
  auto* stream = static_cast<MetaStream*>(pUserData);
  if (!page || !stream) return eMetaOpResult_Failed;
  return page->SerializeBody(*stream) ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t EventStoragePage::OnSave(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  auto* page = static_cast<EventStoragePage*>(pObj);
  auto* request = static_cast<SaveRequest*>(pUserData);
  if (!page || !request) return eMetaOpResult_Failed;
  int32_t size = 0;
  // The file manager works by name, so mFlushedNameOnDisk must be set before saving. If it cannot
  // make room, the save fails before a write is started.
  if (page->mpFileMgr) {
    size = page->GetApproxSizeOnDisk();
    if (!page->mpFileMgr->MakeRoom(page->mFlushedNameOnDisk, size)) return eMetaOpResult_Failed;
  }
  request->mbCompress = 1;
  // The write can go on after this returns, with its id in mPendingWrite. The size is recorded
  // once the save is accepted, not when the write completes.
  const int32_t r = Meta::SaveToResourceAsync(pObj, d, m, request, &page->mPendingWrite, &OnPageWriteDone);
  if (r == eMetaOpResult_Succeeded && page->mpFileMgr) page->mpFileMgr->RecordFileSize(page->mFlushedNameOnDisk, size);
  return r;
}

int32_t EventStoragePage::OnCopy(void*, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  auto* request = static_cast<CopyRequest*>(pUserData);
  if (!request || !request->mpHandleObjectInfo || !request->mpDestinationLocation) return eMetaOpResult_Failed;
  HandleObjectInfo* source = request->mpHandleObjectInfo;
  // The source may not be in memory yet; if it still has no object after loading, the copy fails.
  source->Load();
  auto* from = static_cast<EventStoragePage*>(source->mpObject);
  if (!from) return eMetaOpResult_Failed;
  if (!request->mpDestinationLocation->CreateResource(request->mDestinationName, eResourceAccess_Write)) {
    return eMetaOpResult_Failed;
  }
  auto* copy = new (std::nothrow) EventStoragePage(kDefaultHeapPageSize);
  if (!copy) return eMetaOpResult_OutOfMemory;
  copy->mpFileMgr = from->mpFileMgr;
  // The copy is named after the file it is written to, not left unnamed: the
  // page save below makes room for and records its size under this name, and
  // the file manager would otherwise account the file under an empty one.
  copy->mFlushedNameOnDisk = request->mDestinationName;
  if (!copy->CopyFrom(*from)) {
    delete copy;
    return eMetaOpResult_OutOfMemory;
  }
  // The copy is handed over before the save, so a failed save does not free it here.
  request->mpObject = copy;
  SaveRequest save;
  save.mName = Symbol(request->mDestinationName);
  save.mpLocation = request->mpDestinationLocation;
  save.mbCompress = 1;
  return OnSave(copy, d, m, &save);
}

int32_t EventStoragePage::OnDelete(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  auto* request = static_cast<DeleteRequest*>(pUserData);
  auto* page = static_cast<EventStoragePage*>(pObj);
  // The object may be passed only through its handle record. A page found in neither place has no
  // write to wait for.
  if (!page && request && request->mpHandleObjectInfo) {
    page = static_cast<EventStoragePage*>(request->mpHandleObjectInfo->mpObject);
  }
  // Waits first, so that a write in flight does not run alongside the deletion of its resource.
  if (page) page->WaitForPendingWrite();
  return Meta::DeleteFromLocation(pObj, d, m, pUserData);
}

// No CopyConstruct, as for the storage (the copy constructor is deleted: a
// page's heap has one owner). A page resource is copied by its copy
// operation.
void MetaBuilder<EventStoragePage>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "epage";
  // The array sizes match the Add calls: a new operation or member needs a larger array as well.
  static MetaOperationDescription sOps[4];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Save, &EventStoragePage::OnSave);
  ops.Add(eMetaOp_CopyResource, &EventStoragePage::OnCopy);
  ops.Add(eMetaOp_DeleteResource, &EventStoragePage::OnDelete);
  ops.Add(eMetaOp_Serialize, &EventStoragePage::OnSerialize);
  // mpFileMgr and mPendingWrite are left out because they hold only for the running program. The
  // events are not members either; SerializeBody writes them after these three.
  static MetaMemberDescription sMembers[3];
  MetaMemberList<EventStoragePage> members(d, sMembers);
  members.Add("mVersion", &EventStoragePage::mVersion);
  members.Add("mSessionID", &EventStoragePage::mSessionID);
  members.Add("mFlushedNameOnDisk", &EventStoragePage::mFlushedNameOnDisk);
}
