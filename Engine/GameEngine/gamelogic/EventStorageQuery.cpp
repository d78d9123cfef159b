// EventStorage: walking the stored events, queries, the marker search and the
// deletion of id ranges (main thread).
#include <algorithm>

#include "gamelogic/EventStorage.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"

// --- Iterator ---------------------------------------------------------------------------------

EventStorage::Iterator EventStorage::Iterator::Begin(EventStorage& storage) {
  Iterator it;
  it.mpStorage = &storage;
  it.mPageIndex = 0;
  it.Settle();
  return it;
}

EventStorage::Iterator::~Iterator() { SetPage(Handle<EventStoragePage>()); }

void EventStorage::Iterator::SetPage(const Handle<EventStoragePage>& page) {
  if (HandleObjectInfo* old = mhPage.GetHandleObjectInfo()) old->ModifyLockCount(-1);
  mhPage = page;
  if (HandleObjectInfo* now = mhPage.GetHandleObjectInfo()) now->ModifyLockCount(1);
}

// Flushed pages are loaded with the storage's lock let go (loading reaches
// the handle table); only the current page is read under it.
void EventStorage::Iterator::Settle() {
  EventStorage& s = *mpStorage;
  EventStoragePage* page = nullptr;
  for (;;) {
    Handle<EventStoragePage> entry;
    s.GetLock().Enter();
    const bool past = mPageIndex >= s.mPages.GetSize();
    if (!past) entry = s.mPages[mPageIndex].mhPage;
    s.GetLock().Leave();
    if (past) break;
    EventStoragePage* p = entry.Get();
    if (p && p->GetEventCount() > 0) {
      SetPage(entry);
      page = p;
      break;
    }
    ++mPageIndex;
  }
  if (page) {
    mpEvent = page->GetFirstEvent();
  } else {
    SetPage(Handle<EventStoragePage>());
    s.GetLock().Enter();
    mpEvent = s.mpCurrentPage ? s.mpCurrentPage->GetFirstEvent() : nullptr;
    s.GetLock().Leave();
  }
  if (!mpEvent) {
    mpStorage = nullptr;
    mPageIndex = 0;
  }
}

void EventStorage::Iterator::Next() {
  if (!mpEvent || !mpStorage) return;
  mpStorage->GetLock().Enter();
  mpEvent = mpEvent->mpNewer;
  mpStorage->GetLock().Leave();
  if (mpEvent) return;
  if (mPageIndex >= mpStorage->mPages.GetSize()) {  // past the current page: the end
    SetPage(Handle<EventStoragePage>());
    mpStorage = nullptr;
    mPageIndex = 0;
    return;
  }
  ++mPageIndex;
  Settle();
}

// --- Queries ----------------------------------------------------------------------------------

std::vector<EventStorage::Match> EventStorage::RunQuery(const std::vector<Query>& conditions) {
  // Conditions in tag order (unsigned 64-bit), several of one tag as added.
  std::vector<Query> ordered = conditions;
  std::stable_sort(ordered.begin(), ordered.end(), [](const Query& a, const Query& b) { return a.mTag < b.mTag; });
  std::vector<Match> matches;
  EventLogSuspendScope suspend;
  for (Iterator it = Iterator::Begin(*this); !it.AtEnd(); it.Next()) {
    EventLoggerEvent* event = it.GetEvent();
    for (const Query& q : ordered) {
      EventKey* key = event->FindKey(q.mTag);
      if (!key) continue;
      for (EventValue* v = key->mpFirstValue; v; v = v->mpNext) {
        if (q.mValue.mLevel == -1 || *v == q.mValue) matches.push_back({event->mEventID, q.mTag, *v});
      }
    }
  }
  return matches;
}

EventLoggerEvent* EventStorage::FindFirstEvent(const Symbol& key, const EventValue& value) {
  EventLogSuspendScope suspend;
  for (Iterator it = Iterator::Begin(*this); !it.AtEnd(); it.Next()) {
    EventKey* k = it.GetEvent()->FindKey(key);
    if (k && k->FindValue(value)) return it.GetEvent();
  }
  return nullptr;
}

// Pages are loaded and deleted with the storage's lock let go (both reach
// the handle table); entries change on the main thread only.
void EventStorage::DeleteEventsInRange(uint32_t first, uint32_t end) {
  EventLogSuspendScope suspend;
  std::vector<Handle<EventStoragePage>> dropped;
  Handle<EventStoragePage> kept;
  mLock.Enter();
  int32_t entry = -1;
  for (int32_t i = 0; i < mPages.GetSize(); ++i) {
    if (mPages[i].mMaxEventID >= first) {
      entry = i;
      break;
    }
  }
  if (entry < 0) {
    // Only the current page holds ids this high.
    if (mpCurrentPage && first <= mLastEventID) {
      for (EventLoggerEvent* e = mpCurrentPage->GetFirstEvent(); e;) {
        EventLoggerEvent* next = e->mpNewer;
        if (e->mEventID >= first && e->mEventID < end) mpCurrentPage->RemoveEvent(e);
        e = next;
      }
    }
    mLock.Leave();
    return;
  }
  if (mpCurrentPage) mpCurrentPage->Trim(true);
  while (mPages.GetSize() > entry + 1) dropped.push_back(TakePageEntry(mPages.GetSize() - 1));
  kept = mPages[entry].mhPage;
  mLock.Leave();
  for (const Handle<EventStoragePage>& page : dropped) DeletePage(page);
  EventStoragePage* target = kept.Get();
  if (!target) return;
  for (EventLoggerEvent* e = target->GetFirstEvent(); e;) {
    EventLoggerEvent* next = e->mpNewer;
    if (e->mEventID >= first && e->mEventID < end) target->RemoveEvent(e);
    e = next;
  }
  if (target->GetEventCount() > 0) return;
  mLock.Enter();
  const Handle<EventStoragePage> emptied = TakePageEntry(entry);
  mLock.Leave();
  DeletePage(emptied);
}
