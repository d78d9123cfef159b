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

void EventStorage::Iterator::Settle() {
  EventStorage& s = *mpStorage;
  s.GetLock().Enter();
  EventStoragePage* page = nullptr;
  while (mPageIndex < s.mPages.GetSize()) {
    EventStoragePage* p = s.mPages[mPageIndex].mhPage.Get();
    if (p && p->GetEventCount() > 0) {
      SetPage(s.mPages[mPageIndex].mhPage);
      page = p;
      break;
    }
    ++mPageIndex;
  }
  if (!page) {
    SetPage(Handle<EventStoragePage>());
    page = s.mpCurrentPage;
  }
  mpEvent = page ? page->GetFirstEvent() : nullptr;
  s.GetLock().Leave();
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

void EventStorage::DeleteEventsInRange(uint32_t first, uint32_t end) {
  EventLogSuspendScope suspend;
  mLock.Enter();
  int32_t entry = -1;
  for (int32_t i = 0; i < mPages.GetSize(); ++i) {
    if (mPages[i].mMaxEventID >= first) {
      entry = i;
      break;
    }
  }
  EventStoragePage* target = nullptr;
  if (entry < 0) {
    if (!mpCurrentPage || first > mLastEventID) {
      mLock.Leave();
      return;
    }
    target = mpCurrentPage;
  } else {
    if (mpCurrentPage) mpCurrentPage->Trim(true);
    while (mPages.GetSize() > entry + 1) RemovePageEntry(mPages.GetSize() - 1);
    target = mPages[entry].mhPage.Get();
    if (!target) {
      mLock.Leave();
      return;
    }
  }
  for (EventLoggerEvent* e = target->GetFirstEvent(); e;) {
    EventLoggerEvent* next = e->mpNewer;
    if (e->mEventID >= first && e->mEventID < end) target->RemoveEvent(e);
    e = next;
  }
  if (entry >= 0 && target->GetEventCount() == 0) RemovePageEntry(entry);
  mLock.Leave();
}
