// ResourceBundle: many resources packed into one file. Each entry's object is
// serialised as a complete meta stream into the bundle's data section and
// listed by name, type, offset and size in the bundle's header. Save games and
// other small per-player files are written this way.
//
// A bundle is a resource type of its own (extension "bundle") with its own
// meta-operations: serialise (74), attach (72), save (68), copy (70), delete
// (71), touch handles (54) and set object name (22). Once attached to its
// handle record it serves its entries as the concrete location
// ResourceConcreteLocation_Bundle, so that entries are ordinary resources with
// "bundle" addresses that handles load (and that the bundle writes back when
// it is saved). A save answers 1 once its write is queued; the file is
// replaced only when the whole write has succeeded.
//
// Entry states: 0 fresh (never left in a bundle), 1 stored (the bytes at
// offset/size in the data stream are current), 2 linked (the object of the
// handle it was given is written at the next save), 3 created (a new object not
// yet saved), 4 carried over (the bytes are taken at the next save from the
// entry of the same name in the save system's source bundle).
//
// Bundle files are outside input: the entry count is checked against the
// bytes of the header before anything is allocated, and every entry's offset
// and size against the data section before it is used; a damaged bundle
// fails to load instead of reading past its bytes.
//
// Ownership: bundles are objects of their handle records (made by loading, by
// the copy operation, or empty by the save system). Each links itself into the
// global bundle list for its whole life. A bundle holds its entries, its data
// stream and one reference on its location; the location itself lives until
// the location tree is shut down. Entries hold handles to their objects.
// Threads: main thread; a bundle may also be made by a load on a loading
// thread (joining the bundle list is locked). Bundle writes and copy reads run
// on the asynchronous stream threads; their completions run on the main thread
// (or on the thread that waits for them). A bundle with a pending request is
// never read, opened or deleted before that request has been waited for.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "containers/DCArray.h"
#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "resources/DataStream.h"
#include "resources/ResourceConcreteLocation.h"

class MetaStream;

class ResourceBundle : public ListNode<ResourceBundle, 0> {
 public:
  enum EntryState : int32_t {
    eEntry_Fresh = 0,        // never left in a bundle
    eEntry_Stored = 1,       // bytes at offset/size are current
    eEntry_Linked = 2,       // written from the linked handle's object at the next save
    eEntry_Created = 3,      // a new object, not yet saved
    eEntry_CarriedOver = 4,  // bytes taken from the save system's source bundle at the next save
  };
  static constexpr uint32_t kNameTextSize = 16;       // stored name text: 15 characters and a zero
  static constexpr int32_t kMaxWriteAttempts = 4;     // a failing write or copy read is tried this often

  // One entry.
  struct ResourceInfo {
    int32_t mState = eEntry_Fresh;                    // EntryState
    char mNameText[kNameTextSize] = {};               // first 15 characters of the name, zero-ended
    Symbol mResNameSymbol;                            // the full name's Symbol
    uint32_t mStreamOffset = 0;                       // where the bytes start in the data section
    uint32_t mStreamSize = 0;                         // bytes in the data section
    HandleBase mHandle;                               // the entry's object; null until asked for
    MetaClassDescription* mpType = nullptr;           // the entry's type; null when unknown

    String GetNameText() const;                       // up to the first zero, never past 15 characters
    void SetNameText(const String& text);             // keeps the first 15 characters
  };

  ResourceBundle();                                   // version 0, no entries; linked at the tail of the list
  ~ResourceBundle();                                  // waits for its request, releases entries, unlinks
  ResourceBundle(const ResourceBundle&) = delete;
  ResourceBundle& operator=(const ResourceBundle&) = delete;

  // --- Entries ------------------------------------------------------------------------------
  HandleBase GetEntryHandle(ResourceInfo& entry);                     // made on first use (needs the location)
  HandleBase GetResourceHandle(const Symbol& name);                   // the entry's handle, or the empty handle
  HandleBase CreateResource(const String& name, MetaClassDescription* type);  // new object (state 3); empty without location
  void LinkResource(const HandleBase& handle);                        // entry of the handle's name in state 2
  void CarryOverResource(const HandleBase& handle);                   // entry of the handle's name in state 4
  bool RemoveResource(const Symbol& name);                            // the last entry takes its place
  void CollectNames(Set<Symbol>& out, MetaClassDescription* type);    // names of that type (null: all)
  Ptr<DataStream> OpenEntryData(const Symbol& name);                  // a stored entry's bytes, or null
  ResourceInfo* FindEntry(const Symbol& name);                        // or null

  // Entry positions by name, for a caller that finds and links many names in
  // a row while nothing else changes the entries: made once, kept up to date
  // by the calls it is given (each plain call searches the whole array).
  using EntryIndex = std::unordered_map<uint64_t, int32_t>;
  void MakeEntryIndex(EntryIndex& out) const;                         // the first entry of each name
  ResourceInfo* FindEntry(const Symbol& name, const EntryIndex& index);  // or null
  void LinkResource(const HandleBase& handle, EntryIndex& index);
  void CarryOverResource(const HandleBase& handle, EntryIndex& index);

  // --- Lookups by name: the first entry of that name in array order wins --------------------
  ResourceInfo* FindResourceInfo(const Symbol& name);                 // or null
  uint32_t GetResourceStoredSize(const Symbol& name);                 // stored bytes behind the entry; 0 for none
  uint32_t GetEntryStoredSize(const ResourceInfo& entry);             // the same for an entry found already
  MetaClassDescription* GetResourceDescription(const Symbol& name);   // the entry's type, or null

  // --- Streams and requests -----------------------------------------------------------------
  void WaitForPendingRequest();                       // until no write or copy read of this bundle is pending
  uint32_t GetPendingRequest() const { return mPendingRequest; }
  void ReleaseDataStreams();                          // drops this one's and the nested bundles' data streams
  void ReleaseEntry(ResourceInfo& entry);             // unloads its object where allowed; the entry becomes fresh
  bool IsDestroying() const { return mbDestroying; }  // the destructor runs: completions only clear
  uint64_t GetIdentity() const { return mIdentity; }  // unique per process; names unlocated bundles

  static bool IsLockedName(const Symbol& name);       // the six names whose records are never evicted

  // What a bundle write asks of the save system, which stands above this
  // layer: the bundle that carried-over entries take their bytes from and,
  // once a bundle has been written to memory, the promotion of its second
  // bundle to source. The save system installs them once it holds a bundle;
  // without them there is no source bundle and nothing to promote.
  struct SaveBundleHooks {
    Handle<ResourceBundle> (*mpGetSourceBundle)() = nullptr;  // may be null
    bool (*mpPromoteSecondBundle)() = nullptr;                 // true when a loaded second bundle became the source
  };
  static void SetSaveBundleHooks(const SaveBundleHooks* hooks);  // a table with static storage; null: none
  static const SaveBundleHooks& GetSaveBundleHooks();            // never null
  static int32_t GetPendingWriteCount();              // bundle writes queued and not yet completed
  static ResourceBundle* GetFirst();                  // head of the bundle list (main thread)
  static ResourceBundle* GetNext(ResourceBundle* bundle) { return LinkedList<ResourceBundle, 0>::Next(bundle); }

  // --- Meta-operations (installed on the type description) ----------------------------------
  static int32_t SetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);  // 22
  static int32_t TouchHandles(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);   // 54
  static int32_t Save(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);           // 68
  static int32_t Copy(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);           // 70
  static int32_t Delete(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);         // 71
  static int32_t Attach(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);         // 72
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);      // 74

  // Fields (the description lists mVersion, mName and mResourceInfo).
  int32_t mVersion = 0;                               // 0: old form without header; 1 once written
  String mName;                                       // the bundle's own resource name text
  Ptr<ResourceConcreteLocation> mpLocation;           // its bundle location, once attached
  DCArray<ResourceInfo> mResourceInfo;                // the entries
  Ptr<DataStream> mpDataStream;                       // window over the data section it was read from
  uint32_t mPendingRequest = 0;                       // asynchronous write or copy read in progress
  Ptr<HandleObjectInfo> mpInfo;                       // its own record, once attached (not counted)

 private:
  ResourceInfo* AddEntry(const HandleBase& handle);   // entry of the handle's name, appended when missing
  ResourceInfo* AppendEntry(const HandleBase& handle);  // a new entry of the handle's name, or null
  void LinkEntry(ResourceInfo* entry, const HandleBase& handle, EntryIndex* index);  // entry: the name's, or null

  uint64_t mIdentity;
  bool mbDestroying = false;
};

template <> struct MetaTypeName<ResourceBundle> { static constexpr MetaName kName{"ResourceBundle"}; };
template <> struct MetaTypeName<ResourceBundle::ResourceInfo> {
  static constexpr MetaName kName{"ResourceBundle::ResourceInfo"};
};
template <> struct MetaBuilder<ResourceBundle::ResourceInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<ResourceBundle> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
