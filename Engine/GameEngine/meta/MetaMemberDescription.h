// MetaMemberDescription: one reflected member of a described type, and the
// named values an integer member may carry.
//
// A type's description lists its members in declaration order: every field
// that is serialised, compared, converted or walked by the meta-operations,
// and every base class (flag eMetaMemberFlag_BaseClass, named "Baseclass_"
// and the base's name, typed as the base, at the base's offset). An enumeration
// member (eMetaMemberFlag_EnumInt) lists its values as MetaEnumDescription
// records, a flag-set member (eMetaMemberFlag_FlagBits) its bits as
// MetaFlagDescription records; both lists run from the value registered last
// to the one registered first, and lookups take the first match.
//
// Building members inside a MetaBuilder<T>::BuildTypeDescription:
//   static MetaMemberDescription sMembers[2];
//   static MetaEnumDescription sModes[3];
//   MetaMemberList<Widget> members(d, sMembers);
//   MetaMemberDescription& mode = members.Add("mMode", &Widget::mMode, eMetaMemberFlag_EnumInt);
//   MetaEnumList(mode, sModes).Add("Off", 0).Add("On", 1).Add("Auto", 2);
//   members.AddBase<Base>("Baseclass_Base");
// The builder fills every field of every record each time it runs, so a
// description rebuilt after ShutdownRegistry is the same as the first.
//
// Ownership: records are static objects of their builders, or main-heap
// blocks (flag 0x400) of heap-built types. Threads: written only while the
// type is built under its getter lock; read without locks afterwards.
#pragma once

#include <bit>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "meta/MetaClassDescription.h"

// Member flags.
enum MetaMemberFlag : uint32_t {
  eMetaMemberFlag_NotSerialized = 0x1,       // skipped by the member-wise serialiser and version records
  eMetaMemberFlag_NoBlock = 0x2,             // serialised without a size-prefixed block
  eMetaMemberFlag_BaseClass = 0x10,          // the base-class sub-object
  eMetaMemberFlag_Mark20 = 0x20,             // tool and bookkeeping members; nothing here tests it
  eMetaMemberFlag_EnumInt = 0x40,            // an int32 with a MetaEnumDescription list
  eMetaMemberFlag_EnumString = 0x80,         // a String with a MetaEnumDescription list (script enumerations)
  eMetaMemberFlag_HeapBuilt = 0x400,         // allocated at run time; freed at registry shutdown
  eMetaMemberFlag_Mark1000 = 0x1000,         // nothing tests it
  eMetaMemberFlag_NoCRC = 0x2000,            // left out of the content checksum
  eMetaMemberFlag_FlagBits = 0x40000,        // a MetaFlagDescription list of named bits
  eMetaMemberFlag_EmbeddedResource = 0x800000,  // attached to the object cache with its owner
};

// One named value of an enumeration member.
struct MetaEnumDescription {
  static constexpr uint32_t kHeapBuilt = 0x400;    // name text and record are main-heap blocks

  const char* mpEnumName = nullptr;
  uint32_t mFlags = 0;
  int32_t mEnumIntValue = 0;
  MetaEnumDescription* mpNext = nullptr;
};

// One named bit (or group of bits) of a flag-set member.
struct MetaFlagDescription {
  const char* mpFlagName = nullptr;
  int32_t mFlagValue = 0;                          // the mask the name stands for
  MetaFlagDescription* mpNext = nullptr;
};

class MetaMemberDescription {
 public:
  constexpr MetaMemberDescription() = default;     // every field zero

  void ReleaseValueLists();                        // frees heap-built values, zeroes static ones
  const MetaEnumDescription* FindEnumByValue(int32_t value) const;   // first match, or null
  const MetaEnumDescription* FindEnumByName(const char* name) const;  // exact bytes, or null

  const char* mpName = nullptr;                    // as stored in version records ("mName", "Baseclass_EnumBase")
  int32_t mOffset = 0;                             // byte offset inside the host object
  uint32_t mFlags = 0;                             // MetaMemberFlag bits
  MetaClassDescription* mpHostClass = nullptr;     // the description whose list holds it
  MetaMemberDescription* mpNextMember = nullptr;   // next member of the host, or null
  // Two typed heads where one list field would do: each member has one kind
  // of list, and a typed head needs no cast where the lists are read.
  MetaEnumDescription* mpEnumDescriptions = nullptr;  // values (flags 0x40 or 0x80), newest first
  MetaFlagDescription* mpFlagDescriptions = nullptr;  // bits (flag 0x40000), newest first
  MetaClassDescription* mpMemberDesc = nullptr;    // the member's type
};

// Byte offset of the Base sub-object inside a Derived object (non-virtual
// bases). Computed on a fake address: nothing is read or written there.
template <class Derived, class Base>
__attribute__((no_sanitize("vptr"))) int32_t MetaBaseClassOffset() {
  static_assert(std::derived_from<Derived, Base>, "not a base class");
  alignas(Derived) static unsigned char probe[sizeof(Derived)];
  Derived* derived = reinterpret_cast<Derived*>(probe);
  return static_cast<int32_t>(reinterpret_cast<unsigned char*>(static_cast<Base*>(derived)) - probe);
}

// Links member records into a description in the order they are added. The
// linking does not depend on the host type, so it is compiled once here
// rather than once per described type.
class MetaMemberListBase {
 public:
  // The general form: any offset and type.
  MetaMemberDescription& AddAt(const char* name, int32_t offset, MetaClassDescription* type,
                               uint32_t flags);

 protected:
  MetaMemberListBase(MetaClassDescription& host, MetaMemberDescription* records, size_t capacity);

 private:
  MetaClassDescription& mHost;
  MetaMemberDescription* mpRecords;
  size_t mCapacity;
  size_t mUsed = 0;
  MetaMemberDescription* mpLast = nullptr;
};

// The member list of a Host's description: members named by pointers to
// members of Host (or of its bases) and base classes of Host.
template <class Host>
class MetaMemberList : public MetaMemberListBase {
 public:
  template <size_t N>
  MetaMemberList(MetaClassDescription& host, MetaMemberDescription (&records)[N])
      : MetaMemberListBase(host, records, N) {}

  // A data member given by its pointer to member, described as its own type.
  template <class M, class C>
    requires std::derived_from<Host, C>
  MetaMemberDescription& Add(const char* name, M C::*member, uint32_t flags = 0) {
    return AddAt(name, OffsetOf<M>(member), GetTypeDescription<M>(), flags);
  }

  // The same member described as another type of the same size (a uint32
  // word described as "int32", a key stored as uint32 but named "long").
  template <class Described, class M, class C>
    requires std::derived_from<Host, C>
  MetaMemberDescription& AddAs(const char* name, M C::*member, uint32_t flags = 0) {
    static_assert(sizeof(Described) == sizeof(M), "the described type must have the member's size");
    return AddAt(name, OffsetOf<M>(member), GetTypeDescription<Described>(), flags);
  }

  // A base class; the name is "Baseclass_" and the base's name.
  template <class Base>
  MetaMemberDescription& AddBase(const char* name, uint32_t flags = 0) {
    return AddAt(name, MetaBaseClassOffset<Host, Base>(), GetTypeDescription<Base>(),
                 flags | eMetaMemberFlag_BaseClass);
  }

 private:
  // On this ABI a pointer to data member holds the member's byte offset.
  template <class M>
  static int32_t OffsetOf(M Host::*member) {
    static_assert(sizeof(member) == sizeof(ptrdiff_t), "data member pointers are offsets");
    return static_cast<int32_t>(std::bit_cast<ptrdiff_t>(member));
  }
};

// Pushes named values on the front of an enumeration member's list.
class MetaEnumList {
 public:
  template <size_t N>
  MetaEnumList(MetaMemberDescription& member, MetaEnumDescription (&records)[N])
      : mMember(member), mpRecords(records), mCapacity(N) {
    mMember.mpEnumDescriptions = nullptr;
  }
  MetaEnumList& Add(const char* name, int32_t value);

 private:
  MetaMemberDescription& mMember;
  MetaEnumDescription* mpRecords;
  size_t mCapacity;
  size_t mUsed = 0;
};

// Pushes named bits on the front of a flag-set member's list.
class MetaFlagList {
 public:
  template <size_t N>
  MetaFlagList(MetaMemberDescription& member, MetaFlagDescription (&records)[N])
      : mMember(member), mpRecords(records), mCapacity(N) {
    mMember.mpFlagDescriptions = nullptr;
  }
  MetaFlagList& Add(const char* name, int32_t mask);

 private:
  MetaMemberDescription& mMember;
  MetaFlagDescription* mpRecords;
  size_t mCapacity;
  size_t mUsed = 0;
};
