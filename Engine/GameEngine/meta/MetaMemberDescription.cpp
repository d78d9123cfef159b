/*
 * Links caller-supplied records into the member list of a type and into the lists of named values
 * that hang from a member, then searches or releases those value lists. Members are appended,
 * while enumeration values and flag names are put in front, so the latter are walked newest first.
 * The lists take no copy of a name, so its text must outlive the record.
 */
#include "meta/MetaMemberDescription.h"

#include <cassert>
#include <cstring>

#include "core/MainHeap.h"

MetaMemberListBase::MetaMemberListBase(MetaClassDescription& host, MetaMemberDescription* records,
                                       size_t capacity)
    : mHost(host), mpRecords(records), mCapacity(capacity) {
  mHost.mpFirstMember = nullptr;
}

MetaMemberDescription& MetaMemberListBase::AddAt(const char* name, int32_t offset, MetaClassDescription* type,
                                                 uint32_t flags) {
  // More members than records is a fault of the builder: the extra member is
  // filled into a spare record that is never linked.
  assert(mUsed < mCapacity && "more members than records");
  static MetaMemberDescription sSpare;
  // With assertions compiled out, a third member for a capacity of 2 lands in the spare, and the
  // host keeps its two linked members.
  MetaMemberDescription& m = mUsed < mCapacity ? mpRecords[mUsed++] : sSpare;
  // Clearing the record also nulls its next pointer and value lists, so it ends the member list
  // and later value additions start from empty.
  m = MetaMemberDescription{};
  m.mpName = name;
  m.mOffset = offset;
  m.mFlags = flags;
  m.mpHostClass = &mHost;
  m.mpMemberDesc = type;
  if (&m == &sSpare) return m;
  // Appending keeps declaration order, which order-dependent walks such as the checksum rely on.
  if (mpLast) {
    mpLast->mpNextMember = &m;
  } else {
    mHost.mpFirstMember = &m;
  }
  mpLast = &m;
  return m;
}

// The member's flags choose which list is released, enumeration bits first; a member with none of
// these bits is left untouched.
void MetaMemberDescription::ReleaseValueLists() {
  if (mFlags & (eMetaMemberFlag_EnumInt | eMetaMemberFlag_EnumString)) {
    MetaEnumDescription* value = mpEnumDescriptions;
    while (value) {
      // The link is read first because the record is freed or blanked below.
      MetaEnumDescription* next = value->mpNext;
      if (value->mFlags & MetaEnumDescription::kHeapBuilt) {
        // A heap-built record owns its name text, which must go first while the record can still
        // be read.
        MainHeap::Free(const_cast<char*>(value->mpEnumName));
        MainHeap::Free(value);
      } else {
        *value = MetaEnumDescription{};
      }
      value = next;
    }
    // With the head cleared, a second call finds nothing to free.
    mpEnumDescriptions = nullptr;
  } else if (mFlags & eMetaMemberFlag_FlagBits) {
    MetaFlagDescription* bit = mpFlagDescriptions;
    while (bit) {
      MetaFlagDescription* next = bit->mpNext;
      *bit = MetaFlagDescription{};
      bit = next;
    }
    mpFlagDescriptions = nullptr;
  }
}

// When two names share a value, the one added last is found: after A = 1 and B = 1, looking up 1
// gives B.
const MetaEnumDescription* MetaMemberDescription::FindEnumByValue(int32_t value) const {
  for (const MetaEnumDescription* e = mpEnumDescriptions; e; e = e->mpNext) {
    if (e->mEnumIntValue == value) return e;
  }
  return nullptr;
}

// The match is exact, including case, and records without a name are passed over.
const MetaEnumDescription* MetaMemberDescription::FindEnumByName(const char* name) const {
  if (!name) return nullptr;
  for (const MetaEnumDescription* e = mpEnumDescriptions; e; e = e->mpNext) {
    if (e->mpEnumName && std::strcmp(e->mpEnumName, name) == 0) return e;
  }
  return nullptr;
}

MetaEnumList& MetaEnumList::Add(const char* name, int32_t value) {
  assert(mUsed < mCapacity && "more enumeration values than records");
  if (mUsed >= mCapacity) return *this;
  MetaEnumDescription& record = mpRecords[mUsed++];
  record.mpEnumName = name;
  // Without the heap-built bit, ReleaseValueLists blanks this record instead of freeing it.
  record.mFlags = 0;
  record.mEnumIntValue = value;
  record.mpNext = mMember.mpEnumDescriptions;
  mMember.mpEnumDescriptions = &record;
  return *this;
}

// Returning the list itself allows chained calls; once the records run out, further names are
// dropped and the list stays as it was.
MetaFlagList& MetaFlagList::Add(const char* name, int32_t mask) {
  assert(mUsed < mCapacity && "more flag names than records");
  if (mUsed >= mCapacity) return *this;
  MetaFlagDescription& record = mpRecords[mUsed++];
  record.mpFlagName = name;
  record.mFlagValue = mask;
  record.mpNext = mMember.mpFlagDescriptions;
  mMember.mpFlagDescriptions = &record;
  return *this;
}
