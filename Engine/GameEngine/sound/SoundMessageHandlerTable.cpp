/*
 * Checks and sorts a handler list once, then finds handlers in it by binary search, which relies
 * on that order.
 */
#include "sound/SoundMessageHandlerTable.h"

#include <algorithm>

bool SoundMessageHandlerTable::Fill(void* context, const Entry* entries, int32_t count) {
  if (!mEntries.empty() || count < 0 || (count > 0 && entries == nullptr)) return false;
  std::vector<Entry> sorted(entries, entries + count);
  std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.mKind < b.mKind; });
  // Sorting puts equal kinds side by side, so comparing neighbours finds every duplicate. The
  // checks run on the copy, and mEntries is set only after they pass, so a refused list leaves the
  // table empty.
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i].mHandler == nullptr) return false;
    if (i > 0 && sorted[i].mKind == sorted[i - 1].mKind) return false;
  }
  mEntries = std::move(sorted);
  mpContext = context;
  return true;
}

SoundMessageHandlerTable::Handler SoundMessageHandlerTable::Find(Symbol kind) const {
  auto it = std::lower_bound(mEntries.begin(), mEntries.end(), kind,
                             [](const Entry& e, Symbol k) { return e.mKind < k; });
  return (it != mEntries.end() && it->mKind == kind) ? it->mHandler : nullptr;
}

bool SoundMessageHandlerTable::Call(Symbol kind, const uint8_t* payload) const {
  Handler handler = Find(kind);
  if (handler == nullptr) return false;
  handler(mpContext, payload);
  return true;
}
