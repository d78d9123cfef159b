/*
 * Keeps, for each owner, a list of dialog banks and answers which bank or wave entry matches a
 * name. Insert holds each list sorted by bank with no bank twice, while the same bank may stand
 * under several owners. Lookups go from owner to bank to wave map and give null on a miss; those
 * without an owner take the first match over all owners.
 */
#include "sound/DialogBankRegistry.h"

#include <algorithm>

const DialogBankRegistry::Entry* DialogBankRegistry::FindBank(const Symbol& bank) const {
  for (const auto& [owner, entries] : mOwners) {
    for (const Entry& e : entries) {
      if (e.mBank == bank) return &e;
    }
  }
  return nullptr;
}

const DialogBankRegistry::Entry* DialogBankRegistry::FindBank(const Symbol& owner, const Symbol& bank) const {
  auto it = mOwners.find(owner);
  if (it == mOwners.end()) return nullptr;
  for (const Entry& e : it->second) {
    if (e.mBank == bank) return &e;
  }
  return nullptr;
}

namespace {
const DialogBankRegistry::Entry* FindIn(const DialogBankRegistry::Entries& entries, const Symbol& wave) {
  for (const DialogBankRegistry::Entry& e : entries) {
    if (e.mpWaveMap && e.mpWaveMap->Find(wave)) return &e;
  }
  return nullptr;
}
}  // namespace

// The owner's banks come first, so its own version of a wave wins over another owner's. An empty
// or unknown owner, or a miss, leads to the search over all owners.
const DialogBankRegistry::Entry* DialogBankRegistry::FindWaveBank(const Symbol& owner, const Symbol& wave) const {
  if (owner != Symbol()) {
    auto it = mOwners.find(owner);
    if (it != mOwners.end()) {
      if (const Entry* found = FindIn(it->second, wave)) return found;
    }
  }
  for (const auto& [name, entries] : mOwners) {
    if (const Entry* found = FindIn(entries, wave)) return found;
  }
  return nullptr;
}

const SoundBankWaveMapEntry* DialogBankRegistry::FindDialogWaveEntry(const Symbol& owner, const Symbol& wave) const {
  const Entry* bank = FindWaveBank(owner, wave);
  // The wave map needs no null test here, because FindIn returns only entries that have one.
  return bank ? bank->mpWaveMap->Find(wave) : nullptr;
}

const SoundBankWaveMapEntry* DialogBankRegistry::FindWaveInBank(const Symbol& bank, const Symbol& wave) const {
  const Entry* entry = FindBank(bank);
  return entry && entry->mpWaveMap ? entry->mpWaveMap->Find(wave) : nullptr;
}

const String* DialogBankRegistry::FindDialogSoundName(Symbol bank, Symbol wave) const {
  // The named bank is a preference: if it is empty or lacks the wave, any bank with the wave will
  // do.
  const SoundBankWaveMapEntry* entry = bank != Symbol() ? FindWaveInBank(bank, wave) : nullptr;
  if (!entry) entry = FindDialogWaveEntry(Symbol(), wave);
  return entry ? &entry->strFileName : nullptr;
}

int32_t DialogBankRegistry::CountOwners(const Symbol& bank) const {
  int32_t count = 0;
  for (const auto& [owner, entries] : mOwners) {
    for (const Entry& e : entries) {
      // Counting entries counts owners, as Insert allows a bank once per owner.
      if (e.mBank == bank) ++count;
    }
  }
  return count;
}

// Whoever adds through this reference must keep the list sorted by bank, since Insert searches it
// by halves.
DialogBankRegistry::Entries& DialogBankRegistry::GetOrAddOwner(const Symbol& owner) { return mOwners[owner]; }

void DialogBankRegistry::Insert(const Symbol& owner, Entry entry) {
  Entries& entries = mOwners[owner];
  auto at = std::lower_bound(entries.begin(), entries.end(), entry.mBank,
                             [](const Entry& e, const Symbol& bank) { return e.mBank < bank; });
  // The entry already there stays and the new one is dropped.
  if (at != entries.end() && at->mBank == entry.mBank) return;
  entries.insert(at, std::move(entry));
}

bool DialogBankRegistry::Remove(const Symbol& owner, const Symbol& bank) {
  auto it = mOwners.find(owner);
  if (it == mOwners.end()) return false;
  Entries& entries = it->second;
  auto at = std::find_if(entries.begin(), entries.end(), [&bank](const Entry& e) { return e.mBank == bank; });
  if (at == entries.end()) return false;
  entries.erase(at);
  // Erasing the owner ends the life of `entries`, so this comes last.
  if (entries.empty()) mOwners.erase(it);
  return true;
}
