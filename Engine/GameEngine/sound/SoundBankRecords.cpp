// The sound data loader's bank records: which Studio banks are loaded for
// which users (see SoundDataLoader.h).
#include "Sound/StudioLibrary.h"
#include "sound/AudioThreadState.h"
#include "sound/FmodFileSystem.h"
#include "sound/SoundDataLoader.h"

namespace SoundSystemInternal::AudioThread {

namespace SoundBankRecordsDetail {

// One user name shared by all dialog loads. No other user may take it, since the last
// RemoveDialogBankLoad erases it from the bank.
constexpr const char* kDialogUser = "__INTERNAL__DIALOG__";

// A bank pointer can be non-null and yet no longer valid in FMOD, so both are tested.
bool IsLoaded(FMOD::Studio::Bank* bank) { return bank != nullptr && bank->isValid(); }

// Takes the pointer by reference so that the record's own pointer becomes null, even when the bank
// was already invalid. ReloadBanks relies on that null.
void Unload(FMOD::Studio::Bank*& bank) {
  if (IsLoaded(bank)) bank->unload();
  bank = nullptr;
}

}  // namespace SoundBankRecordsDetail

using namespace SoundBankRecordsDetail;

Symbol SoundDataLoader::DialogBankUser() { return Symbol(kDialogUser); }

void SoundDataLoader::AddBankUser(const SoundDataKey& bank, Symbol user) {
  // Makes the record if there is none, under a key whose third field is 0. No bank is loaded here;
  // the flag leaves that to the next UpdateBanks.
  mBanks[SoundDataKey{bank.mName, bank.mLocation, 0}].mUsers.insert(user);
  mbBankSetDirty = true;
}

void SoundDataLoader::RemoveBankUser(const SoundDataKey& bank, Symbol user) {
  auto it = mBanks.find(bank);
  if (it == mBanks.end()) return;
  it->second.mUsers.erase(user);
  mbBankSetDirty = true;
}

// Looks at the name alone and stops at the first record that has it. If none matches, the flag is
// not raised.
void SoundDataLoader::RemoveBankUserByName(Symbol bankName, Symbol user) {
  for (auto& [key, record] : mBanks) {
    if (key.mName != bankName) continue;
    record.mUsers.erase(user);
    mbBankSetDirty = true;
    return;
  }
}

void SoundDataLoader::RemoveBankUserEverywhere(Symbol user) {
  for (auto& [key, record] : mBanks) record.mUsers.erase(user);
  mbBankSetDirty = true;
}

// The bank's user list has one entry for dialog, so the number of loads is counted apart. A first
// load starts from 0 and makes the count 1.
void SoundDataLoader::AddDialogBankLoad(const SoundDataKey& bank) {
  ++mDialogBankLoads[bank];
  AddBankUser(bank, DialogBankUser());
}

void SoundDataLoader::RemoveDialogBankLoad(const SoundDataKey& bank) {
  auto it = mDialogBankLoads.find(bank);
  if (it == mDialogBankLoads.end()) return;
  // Each owner that registered the bank loaded it once: the bank stays for
  // the others until the last of them lets it go.
  if (--it->second > 0) return;
  // Example: after two adds, the first remove takes the count from 2 to 1 and returns; the second
  // reaches 0, drops the entry and takes the dialog user off the bank.
  mDialogBankLoads.erase(it);
  RemoveBankUser(bank, DialogBankUser());
}

bool SoundDataLoader::LoadBank(const SoundDataKey& key, BankRecord& record) {
  FMOD::Studio::System* studio = mpOwner->mpStudioSystem;
  if (studio == nullptr) return false;
  char name[40];
  FmodFileSystem::FmodFileName(name, sizeof(name), key.mLocation, key.mName);
  FMOD::Studio::Bank* bank = nullptr;
  const FMOD_RESULT result = studio->loadBankFile(name, FMOD_STUDIO_LOAD_BANK_NORMAL, &bank);
  // A failed load leaves the pointer null, so the record stays and can be tried again.
  record.mpBank = result == FMOD_OK ? bank : nullptr;
  return record.mpBank != nullptr;
}

void SoundDataLoader::UpdateBanks() {
  if (!mbBankSetDirty) return;
  // Cleared before the work, so a bank that fails to load is not tried again here until some user
  // change raises the flag.
  mbBankSetDirty = false;
  const size_t before = mBanks.size();
  // Banks without users are unloaded before new ones are loaded. The erase hands back the next
  // position, so the loop must not step on by itself there.
  for (auto it = mBanks.begin(); it != mBanks.end();) {
    if (!it->second.mUsers.empty()) {
      ++it;
      continue;
    }
    Unload(it->second.mpBank);
    it = mBanks.erase(it);
  }
  // Only the loop above can change the size: with three records and one unused, 2 differs from 3
  // and the change is noted.
  if (mBanks.size() != before) mbBanksChanged = true;
  for (auto& [key, record] : mBanks) {
    if (IsLoaded(record.mpBank)) continue;
    if (LoadBank(key, record)) mbBanksChanged = true;
  }
}

// The records and their users stay, which lets ReloadBanks bring the same banks back.
void SoundDataLoader::UnloadAllBanks() {
  for (auto& [key, record] : mBanks) Unload(record.mpBank);
}

void SoundDataLoader::ReloadBanks() {
  // Loads only records whose pointer is null. It does not touch the flags that UpdateBanks works
  // with.
  for (auto& [key, record] : mBanks)
    if (record.mpBank == nullptr) LoadBank(key, record);
}

}  // namespace SoundSystemInternal::AudioThread
