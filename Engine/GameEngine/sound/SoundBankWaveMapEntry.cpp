/*
 * Describes the two fields of a wave map entry to the meta system, length first and then file
 * name.
 */
#include "sound/SoundBankWaveMapEntry.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<SoundBankWaveMapEntry>::BuildTypeDescription(MetaClassDescription& d) {
  // Static, so the member descriptions outlive the call; the size must match the number of Add
  // calls.
  static MetaMemberDescription sMembers[2];
  MetaMemberList<SoundBankWaveMapEntry> members(d, sMembers);
  members.Add("fLengthSeconds", &SoundBankWaveMapEntry::fLengthSeconds);
  members.Add("strFileName", &SoundBankWaveMapEntry::strFileName);
}
