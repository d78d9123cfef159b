// DialogBankRegistry: which dialog sound banks each owner (an agent whose
// voice uses them) has loaded, with each bank's wave map (wave name to
// length and file name). The main thread asks it for a line's length before
// the line plays; the audio thread reads it to find a line's wave in a
// loaded bank.
//
// A wave map is shared by every owner that loaded its bank (counted through
// Ptr; deleted with its last entry).
//
// Ownership: the main-thread sound system owns the registry.
// Threads: both threads read it; the main thread changes it only while the
// audio thread is held inside a "Synchronize" rendezvous.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "sound/DialogSoundNames.h"
#include "sound/SoundBankWaveMap.h"

class DialogBankRegistry : public DialogSoundNames {
 public:
  struct Entry {
    Ptr<SoundBankWaveMap> mpWaveMap;
    Symbol mBank;
  };
  using Entries = std::vector<Entry>;           // ascending bank Symbols

  // The first entry of the bank under any owner (owners in order), or null.
  const Entry* FindBank(const Symbol& bank) const;
  // The owner's entry of the bank, or null.
  const Entry* FindBank(const Symbol& owner, const Symbol& bank) const;
  // The wave's entry: the owner's banks first (when the owner is not empty),
  // then every owner in order; null when no wave map lists it.
  // FindWaveBank answers the bank entry whose wave map lists it, in the same order.
  const Entry* FindWaveBank(const Symbol& owner, const Symbol& wave) const;
  const SoundBankWaveMapEntry* FindDialogWaveEntry(const Symbol& owner, const Symbol& wave) const;
  // The wave's entry in the bank, under any owner; null when not listed.
  const SoundBankWaveMapEntry* FindWaveInBank(const Symbol& bank, const Symbol& wave) const;
  // How many owners hold the bank.
  int32_t CountOwners(const Symbol& bank) const;
  // The audio thread's question: the wave's file name in the bank's wave map,
  // else in any registered bank; null when none lists it.
  const String* FindDialogSoundName(Symbol bank, Symbol wave) const override;

  Entries& GetOrAddOwner(const Symbol& owner);  // an empty set when new
  void Insert(const Symbol& owner, Entry entry);  // keeps bank order; replaces nothing
  bool Remove(const Symbol& owner, const Symbol& bank);  // drops the owner when it empties
  const std::map<Symbol, Entries>& GetOwners() const { return mOwners; }
  void Clear() { mOwners.clear(); }

 private:
  std::map<Symbol, Entries> mOwners;
};
