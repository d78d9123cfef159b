// MetaClassDescription: the run-time description of one engine type, and the
// type registry.
//
// Every type that takes part in reflection (loading, saving, comparing,
// converting, scripting, property sets) has exactly one description: its
// registry name and name Symbol, size, flags, members (MetaMemberDescription),
// registered meta-operations (MetaOperation.h), object operations (create,
// delete, construct, copy, destroy) and, for resource types, its file
// extension. Descriptions are static objects that fill themselves in on first
// use (GetTypeDescription<T>) and then enter one global registry, through
// which the engine finds a type by the Symbol of its name or by extension. A
// type is found only after its getter ran once.
//
// How a type is described: specialise MetaBuilder<T> (below) in a header that
// is seen wherever the type is described, with
//   static void BuildTypeDescription(MetaClassDescription& d);
// which sets flags, extension and object operations, installs operations and
// links members (MetaMemberDescription.h). The getter sets the name, the size
// and a default object-operation table before it calls the builder. Optional
// members of the trait:
//   static constexpr const char* kRegisteredName = "int32";  // registers under this text
//   using DescriptionOf = uint32_t;   // T shares that type's description
//   static constexpr const MetaObjectOperations* kObjectOperations = &kTable;  // replaces
//       the default table (MetaObjectOps<T>); null for a type that cannot be made
// The name comes from MetaTypeName<T> (MetaTypeName.h) unless kRegisteredName
// is given. A builder may ask for other types' descriptions (its members'),
// never for its own: the getter lock is not re-entrant, and a builder that
// reaches its own type again waits for itself.
//
// The builder specialisation must be visible wherever the type is used by
// reflection (containers answer null for element types they cannot see
// described), so declare it next to the type or in one meta header for a
// group of types (CoreTypeDescriptions.h, IntrinsicTypes.h).
//
// Ownership: static descriptions live for the program; their records are
// static objects of their builders. Heap-built descriptions (flag
// eMetaClassFlag_HeapBuilt; script-defined enumerations) come from the
// "MetaClassDescription" pool, with every record and text from the main heap,
// and are freed by ShutdownRegistry.
// Threads: getters may run on any thread; the first call builds the
// description under the getter's spin lock, later calls cost one acquire load.
// The registry (insert, both finds with their move-to-front) is guarded by one
// re-entrant lock. Descriptions are not changed after they are registered,
// except for their lazily filled caches.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "core/MainHeap.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaOperation.h"
#include "meta/MetaTypeName.h"

class MetaMemberDescription;
class SerializedVersionInfo;

// Type flags.
enum MetaClassFlag : uint32_t {
  eMetaClassFlag_NotSerialized = 0x1,        // the member-wise serialiser answers 2; members of this type are skipped
  eMetaClassFlag_NoBlock = 0x2,              // values are written without a size-prefixed block
  eMetaClassFlag_Mark4 = 0x4,                // set on scalar, colour, vector and handle types; nothing here tests it
  eMetaClassFlag_Mark8 = 0x8,                // set on enumeration wrappers and some records; nothing here tests it
  eMetaClassFlag_Mark20 = 0x20,              // set with 0x1 on EnumBase; nothing tests it
  eMetaClassFlag_Container = 0x100,          // an engine container behind ContainerInterface
  eMetaClassFlag_ScriptEnum = 0x200,         // the script enumeration type
  eMetaClassFlag_HeapBuilt = 0x400,          // allocated at run time; freed at registry shutdown
  eMetaClassFlag_ScriptTransient = 0x800,    // scripts own the value alone once pushed
  eMetaClassFlag_NoCRC = 0x2000,             // left out of the content checksum
  eMetaClassFlag_EnumWrapper = 0x8000,       // an enumeration wrapper: scripts see the value as a number
  eMetaClassFlag_Handle = 0x20000,           // a Handle<T> or relative
  eMetaClassFlag_Mark100000 = 0x100000,      // nothing tests it
  eMetaClassFlag_VideoMemory = 0x200000,     // objects hold video memory (object cache)
  eMetaClassFlag_Mark400000 = 0x400000,      // set with 0x2 on Symbol; nothing tests it
  eMetaClassFlag_NoLocationLookup = 0x1000000,  // handle records do not look the name up
  eMetaClassFlag_NoAsyncLoad = 0x2000000,    // the asynchronous loader does not queue the type
  eMetaClassFlag_Mark4000000 = 0x4000000,    // nothing tests it
  eMetaClassFlag_Initialized = 0x20000000,   // built and registered (set by Insert); every getter tests it
};

// The object operations of a type; any entry may be null.
struct MetaObjectOperations {
  void* (*mpNew)() = nullptr;                                      // a new default object, or null
  void (*mpDelete)(void* pObj) = nullptr;                          // destroys and frees
  void (*mpConstruct)(void* pMemory) = nullptr;                    // a default object in place
  void (*mpCopyConstruct)(void* pMemory, const void* pSource) = nullptr;  // a copy in place
  void (*mpDestroy)(void* pObj) = nullptr;                         // destroys in place, no free
  // Replaces *ppObj by the complete object of a polymorphic value and stores
  // that object's description in *ppObjDescription.
  void (*mpCastToConcrete)(void** ppObj, MetaClassDescription** ppObjDescription) = nullptr;
};

// One serialisable member with its two cached operations; the member-wise
// serialiser builds an array of these per type (a main-heap block, freed by
// ShutdownRegistry), ended by an all-null entry. The member's type, offset
// and block flag are copied beside them, so a walk over a type's members
// reads one array instead of every member's and member type's description.
struct MetaSerializeAccel {
  MetaOperation mpSerialize = nullptr;
  MetaOperation mpPostSerialize = nullptr;
  MetaMemberDescription* mpMember = nullptr;
  MetaClassDescription* mpType = nullptr;           // mpMember->mpMemberDesc
  int32_t mOffset = 0;                              // mpMember->mOffset
  bool mbBlock = false;                             // the member stands in a block of its own
};

class MetaClassDescription {
 public:
  constexpr MetaClassDescription() = default;       // every field zero

  // --- Identity ---------------------------------------------------------------------------
  void Initialize(const char* typeInfoName);        // stores the name text; name Symbol of its cleaned form
  String GetTypeName() const;                       // the cleaned name (empty without a name)
  Symbol GetDescriptionSymbol() const;              // Symbol of GetTypeName()
  bool MatchesSymbol(uint64_t symbol) const { return mHash.GetCRC() == symbol; }
  bool IsInitialized() const;                       // flag 0x20000000, read with acquire order

  // --- Registry ---------------------------------------------------------------------------
  void Insert();                                    // registers; sets eMetaClassFlag_Initialized last
  static MetaClassDescription* FindBySymbol(uint64_t symbol);      // moved to the front, or null
  static MetaClassDescription* FindBySymbol(const Symbol& symbol);
  static MetaClassDescription* FindByExtension(const char* extension);  // ignoring case; sound fallback
  static void ShutdownRegistry();                   // releases and forgets every description
  // The most recently found or registered description; walk on with mpNext.
  // For tools and tests: the list changes while other threads register types.
  static MetaClassDescription* GetFirstRegistered();
  void Release();                                   // releases what this description owns

  // --- Flags (writes during the build; readers may spin on the flags word) ---------------
  void AddFlags(uint32_t flags);                    // ors into mFlags
  bool HasFlags(uint32_t flags) const { return (mFlags & flags) != 0; }  // any of the bits

  // --- Members ----------------------------------------------------------------------------
  MetaMemberDescription* GetMemberDescription(const char* name) const;   // exact name, or null
  MetaMemberDescription* GetMemberDescription(const String& name) const;
  void* CastToBaseClass(void* pObj, const MetaClassDescription* pBase);        // sub-object address, or null
  bool IsDerivedFrom(const MetaClassDescription* pBase) const;

  // --- Meta-operations --------------------------------------------------------------------
  void InstallSpecializedMetaOperation(MetaOperationDescription* pRecord);  // first registration of an id wins
  MetaOperation GetOperationSpecialization(int32_t id) const;          // the registered function, or null

  // --- Object operations (each does nothing without its table entry) ----------------------
  void* New() const;                                // null without a New entry
  void Delete(void* pObj) const;                    // null objects are ignored
  inline void Construct(void* pMemory) const;
  inline void CopyConstruct(void* pMemory, const void* pSource) const;
  inline void Destroy(void* pObj) const;            // null objects are ignored
  void CastToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) const;

  void SetVersionInfo(SerializedVersionInfo* pInfo) { mpVersionInfo = pInfo; }  // the version-record cache

  // Heap-built descriptions come from the "MetaClassDescription" pool.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pMemory) noexcept;

  // Fields, in the order of the record.
  const char* mpExt = nullptr;                      // file extension of a resource type, no dot; or null
  const char* mpTypeInfoName = nullptr;             // the name text given to Initialize
  Symbol mHash;                                     // Symbol of the cleaned name: the type's identity
  uint32_t mFlags = 0;                              // MetaClassFlag bits
  uint32_t mClassSize = 0;                          // bytes of one object
  SerializedVersionInfo* mpVersionInfo = nullptr;   // cached version record (meta streams)
  MetaMemberDescription* mpFirstMember = nullptr;   // members in declaration order
  MetaOperationDescription* mpFirstOperation = nullptr;  // registered operations, newest first
  MetaClassDescription* mpNext = nullptr;           // next description of the registry
  const MetaObjectOperations* mpObjectOperations = nullptr;
  MetaSerializeAccel* mpSerializeAccel = nullptr;   // cached serialise accelerator (meta streams)
};

// The object operations are called for every property value stored and
// copied; inline, they cost the table's tests and one call.
inline void MetaClassDescription::Construct(void* pMemory) const {
  if (mpObjectOperations && mpObjectOperations->mpConstruct) mpObjectOperations->mpConstruct(pMemory);
}

inline void MetaClassDescription::CopyConstruct(void* pMemory, const void* pSource) const {
  if (mpObjectOperations && mpObjectOperations->mpCopyConstruct) mpObjectOperations->mpCopyConstruct(pMemory, pSource);
}

inline void MetaClassDescription::Destroy(void* pObj) const {
  if (pObj && mpObjectOperations && mpObjectOperations->mpDestroy) mpObjectOperations->mpDestroy(pObj);
}

// Name cleaning: every "class ", then "struct ", then "enum ", then "std::"
// removed, then every blank. A name already clean is unchanged.
void StripTypeNamePrefixes(String& name);
// Old type names of stored data mapped to the current ones (first occurrence
// of each of six old names), and the reverse.
String MapLegacyTypeName(const String& name);
String MapToLegacyTypeName(const String& name);

namespace Meta {
void Initialize();                                  // start-up hook of the reflection system; does nothing
}  // namespace Meta

// --- Per-type description traits ---------------------------------------------------------

// Specialise per described type (see the header block). The primary template
// marks a type without a description.
template <class T>
struct MetaBuilder {
  static constexpr bool kUndescribed = true;
};

template <class T>
concept MetaDescribed = !requires { MetaBuilder<T>::kUndescribed; };

// Shared object-operation entries. A type with nothing to destroy is deleted
// by freeing its block to the main heap, and destroyed by doing nothing; a
// type with a virtual destructor is deleted and destroyed through it, so one
// entry serves the base and every class derived from it. All ignore null.
void ObjectOpDeletePlain(void* pObj);                 // main-heap free
void ObjectOpDestroyNoOp(void* pObj);                 // nothing to destroy
template <class T>
void ObjectOpDeleteVirtual(void* pObj) {              // the virtual deleting destructor
  delete static_cast<T*>(pObj);
}
template <class T>
void ObjectOpDestroyVirtual(void* pObj) {             // the virtual destructor, memory kept
  if (pObj) static_cast<T*>(pObj)->~T();
}

// T brings its own operator new or delete (a pool): its objects are made and
// freed through them, so that Delete returns a block to where New took it.
template <class T>
concept MetaClassAllocated = requires(size_t n) { T::operator new(n); } ||
                             requires(void* p) { T::operator delete(p); } ||
                             requires(void* p, size_t n) { T::operator delete(p, n); };

// The default object operations of T, made from its constructors:
// - New takes sizeof(T) bytes from the main heap, aligned to 4 or to T's own
//   alignment when that is larger (x86-64 types with pointers or 64-bit
//   fields need 8 or more), and value-initialises T there (T's default
//   constructor; numbers without one become 0). A refused allocation answers
//   null without constructing; a constructor that does not complete returns
//   the block to the heap and New answers null. Types with their own
//   allocator use it instead.
// - Construct and CopyConstruct build in place and do nothing for a null
//   address; a null source default-constructs.
// - Delete and Destroy run the destructor (virtually when it is virtual) and
//   ignore null; Delete also frees the block.
// Entries that T cannot support (abstract, no default or copy constructor)
// are null.
template <class T>
struct MetaObjectOps {
  static constexpr size_t kAlignment = alignof(T) > 4 ? alignof(T) : 4;

  static void* New() {
    if constexpr (MetaClassAllocated<T>) {
      // The new-expression gives the block back to the class when the constructor throws.
      try {
        if constexpr (requires { new (std::nothrow) T(); }) {
          return new (std::nothrow) T();
        } else {
          return new T();
        }
      } catch (...) {
        return nullptr;
      }
    } else {
      void* block = MainHeap::Alloc(sizeof(T), kAlignment);
      if (!block) return nullptr;
      try {
        return ::new (block) T();
      } catch (...) {
        MainHeap::Free(block);
        return nullptr;
      }
    }
  }
  static void Delete(void* pObj) { delete static_cast<T*>(pObj); }
  static void Construct(void* pMemory) {
    if (pMemory) ::new (pMemory) T();
  }
  static void CopyConstruct(void* pMemory, const void* pSource) {
    if (!pMemory) return;
    if (pSource) {
      ::new (pMemory) T(*static_cast<const T*>(pSource));
    } else {
      ::new (pMemory) T();
    }
  }
  static void Destroy(void* pObj) {
    if (pObj) static_cast<T*>(pObj)->~T();
  }

  static constexpr bool kCanCreate = !std::is_abstract_v<T> && std::is_default_constructible_v<T>;
  static constexpr bool kCanCopy = !std::is_abstract_v<T> && std::is_copy_constructible_v<T> &&
                                   std::is_default_constructible_v<T>;
  static constexpr bool kCanDestroy = std::is_destructible_v<T>;

  // Only the entries T supports are instantiated.
  static constexpr MetaObjectOperations MakeTable() {
    MetaObjectOperations table;
    if constexpr (kCanCreate) {
      table.mpNew = &New;
      table.mpConstruct = &Construct;
    }
    if constexpr (kCanCopy) table.mpCopyConstruct = &CopyConstruct;
    if constexpr (kCanDestroy) {
      if constexpr (std::has_virtual_destructor_v<T>) {
        table.mpDelete = &ObjectOpDeleteVirtual<T>;
        table.mpDestroy = &ObjectOpDestroyVirtual<T>;
      } else if constexpr (std::is_trivially_destructible_v<T> && !MetaClassAllocated<T>) {
        table.mpDelete = &ObjectOpDeletePlain;
        table.mpDestroy = &ObjectOpDestroyNoOp;
      } else {
        table.mpDelete = &Delete;
        table.mpDestroy = &Destroy;
      }
    }
    return table;
  }
  static constexpr MetaObjectOperations kTable = MakeTable();
};

// The getter's spin lock: the type's lock word holds the number of the
// thread that builds the description (0: free); after 1,000 failed tries
// each further try first sleeps 1 ms. The builder's own thread meeting the
// lock again (a member-type cycle) is reported and not held, since it
// would wait for itself forever.
class MetaGetterLock {
 public:
  MetaGetterLock(uint32_t& word, const char* typeName);  // waits until held, unless this thread holds it
  ~MetaGetterLock();                                // releases when held
  MetaGetterLock(const MetaGetterLock&) = delete;
  MetaGetterLock& operator=(const MetaGetterLock&) = delete;
  bool IsHeld() const { return mbHeld; }            // false: this thread is building the type

 private:
  uint32_t& mWord;
  bool mbHeld = false;
};

namespace MetaDetail {
// One zero-initialised description and lock word per type, valid before any
// code runs (constant initialisation).
template <class T>
struct DescriptionStorage {
  static constinit inline MetaClassDescription sDescription{};
  static constinit inline uint32_t sLock = 0;
};

// The first-use path of GetTypeDescription, the same for every type: under
// the type's getter lock (unless this thread is the one building it), when
// the description is still blank, names it, records the size and object
// operations, runs the builder and enters the description in the registry.
void BuildDescription(MetaClassDescription& d, uint32_t& lock, const char* name, uint32_t size,
                      const MetaObjectOperations* operations, void (*build)(MetaClassDescription&));

template <class T>
constexpr const char* RegisteredName() {
  if constexpr (requires { MetaBuilder<T>::kRegisteredName; }) {
    return MetaBuilder<T>::kRegisteredName;
  } else {
    return GetMetaTypeName<T>();
  }
}
}  // namespace MetaDetail

// The description of T, built and registered on the first call; never null.
template <class T>
MetaClassDescription* GetTypeDescription() {
  using Type = std::remove_cv_t<T>;
  if constexpr (requires { typename MetaBuilder<Type>::DescriptionOf; }) {
    return GetTypeDescription<typename MetaBuilder<Type>::DescriptionOf>();
  } else {
    static_assert(MetaDescribed<Type>, "the type has no MetaBuilder: declare its description");
    MetaClassDescription* d = &MetaDetail::DescriptionStorage<Type>::sDescription;
    if (d->IsInitialized()) return d;
    const MetaObjectOperations* operations;
    if constexpr (requires { MetaBuilder<Type>::kObjectOperations; }) {
      operations = MetaBuilder<Type>::kObjectOperations;
    } else {
      operations = &MetaObjectOps<Type>::kTable;
    }
    MetaDetail::BuildDescription(*d, MetaDetail::DescriptionStorage<Type>::sLock, MetaDetail::RegisteredName<Type>(),
                                 static_cast<uint32_t>(sizeof(Type)), operations,
                                 [](MetaClassDescription& built) { MetaBuilder<Type>::BuildTypeDescription(built); });
    return d;
  }
}

// The address of T's description without building it: a description compares
// equal to it exactly when it is T's. Used to recognise a type that may not
// have been asked for yet.
template <class T>
const MetaClassDescription* GetTypeDescriptionAddress() {
  using Type = std::remove_cv_t<T>;
  if constexpr (requires { typename MetaBuilder<Type>::DescriptionOf; }) {
    return GetTypeDescriptionAddress<typename MetaBuilder<Type>::DescriptionOf>();
  } else {
    return &MetaDetail::DescriptionStorage<Type>::sDescription;
  }
}

// Installs f as T's operation id from start-up registration code (outside T's
// builder), with one static record per (T, id). The first registration of an
// id on a type wins; later ones change nothing.
template <class T, int32_t kId>
void InstallMetaOperation(MetaOperation f) {
  static MetaOperationDescription sRecord[1];
  MetaOperationList(*GetTypeDescription<T>(), sRecord).Add(kId, f);
}

// The builder of a pointer type described only so that containers of it can
// name their element type: no members and no object operations.
struct PointerTypeBuilder {
  static constexpr MetaObjectOperations kNoOperations{};
  static constexpr const MetaObjectOperations* kObjectOperations = &kNoOperations;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
