// MetaStream: the binary serialisation stream through which every object is
// read from and written to a resource.
//
// One class carries both directions. Opened for reading it parses a stream in
// the binary format (MetaStreamHeader.h: magic, section sizes, version table,
// then the header, main, debug and data sections); opened for writing it
// collects each section in its own paged memory stream and produces that
// format when closed. Serialisers call the operations below member by member;
// the JSON stream derives from this class and overrides the same virtual
// operations (the 52 of the format and GetBytesLeftInBlock). Complete
// streams can be embedded in one another (BeginNestedStream /
// EndNestedStream).
//
// Reading is buffered per section (512 bytes), so the many 1- to 8-byte reads
// of a serialiser do not each reach the data stream; writing gathers small
// values in the same buffer before they reach the section's memory stream.
// Reads of 512 bytes or more go straight into the caller's memory, so a run
// of fixed-width values read with Serialize (buffer, count) costs a copy.
// Everything read from the stream is untrusted: counts and sizes are checked
// against the bytes left, reads never pass the end of their section, and a
// truncated or corrupt stream records one error (HasReadFault; reported at
// close under "Errors/Warnings while reading ...") instead of failing harder.
//
// Serialisers: every scalar operation reads into its argument in mode 1,
// writes it in mode 2 and does nothing while closed; a short read leaves the
// value unchanged. A member stands in a block (BeginBlock / EndBlock) unless
// it or its type carries flag 2; EndBlock when reading moves to the block's
// end whatever was read. Check HasReadFault after reading an object.
//
// Ownership: the stream owns its section contexts, section streams, error
// list and handler stack; it holds one reference on the target data stream
// and one on the shared cipher object (Blowfish), released when destroyed.
// Threads: one thread at a time; nothing here locks. Only the cipher's
// reference count changes atomically, because every stream shares it.
// Failures are answers (false, 0, null) and error-list entries; nothing
// throws except the standard containers on exhausted memory.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Blowfish.h"
#include "core/StdAllocator.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "resources/DataStream.h"
#include "resources/ResourceAddress.h"

class MetaClassDescription;
class MetaMemberDescription;
class SerializedVersionInfo;
struct AsyncLoadInfo;

// One entry of a stream's version table: a type and its version CRC when the
// stream was written.
struct MetaVersionInfo {
  uint64_t mTypeSymbolCrc = 0;  // Symbol of the type's name
  uint32_t mVersionCrc = 0;     // the type's version CRC (SerializedVersionInfo)
};

using MetaVersionTable = std::vector<MetaVersionInfo, StdAllocator<MetaVersionInfo>>;

// One section of a stream: a byte range of a data stream, with its read
// buffer (reading) or pending-write buffer (writing) and its block stack.
struct MetaStreamSection {
  static constexpr uint32_t kBufferSize = 512;

  Ptr<DataStream> mpStream;      // null: the section is absent
  uint64_t mOffset = 0;          // where the section begins in mpStream
  uint64_t mSize = 0;            // bytes in the section
  uint64_t mStreamPos = 0;       // section offset of the next byte to fetch from / store to mpStream
  uint64_t mStoredSize = 0;      // size in the header (for a compressed section: the container's)
  std::vector<uint64_t, StdAllocator<uint64_t>> mBlocks;  // open blocks: start (writing) or end (reading)
  bool mbMayCreate = true;       // a writing stream may create the section's memory stream
  bool mbCompressed = false;     // stored as a "KVCZ" container
  uint32_t mBufferCursor = 0;    // reading: next unread byte of mBuffer
  uint32_t mBufferEnd = 0;       // reading: end of the buffered bytes; writing: pending bytes
  uint8_t mBuffer[kBufferSize];
};

class MetaStream {
 public:
  enum Mode : int32_t { eMode_Closed = 0, eMode_Read = 1, eMode_Write = 2 };
  enum Section : int32_t { eSection_Header = 0, eSection_Main = 1, eSection_Debug = 2, eSection_Data = 3, eSection_Count = 4 };
  enum StreamFlag : uint32_t {
    eStreamFlag_MembersConverted = 1,  // a member was read through a type conversion
    eStreamFlag_VersionsMatch = 2,     // every version-table type is registered with the same CRC
  };
  // A member handler is offered members that a reader must remap; it answers
  // whether it took the member.
  using MemberHandler = bool (*)(MetaStream* stream, MetaMemberDescription* member, void* pUserData);

  static constexpr int32_t kCurrentVersion = 5;            // the version the writer produces
  static constexpr uint64_t kSectionPageSize = 262144;     // page size of the section memory streams
  static constexpr uint64_t kCompressThreshold = 32768;    // larger sections are compressed when asked

  MetaStream();                                            // closed; takes a reference on the shared cipher
  explicit MetaStream(Blowfish* cipher);                   // closed; takes a reference on `cipher` (may be null)
  MetaStream(const MetaStream&) = delete;
  MetaStream& operator=(const MetaStream&) = delete;

  // --- The virtual operations, in slot order ------------------------------------------------
  virtual ~MetaStream();                                                       // closes, then frees everything
  virtual int32_t GetStreamType();                                             // 0 (the JSON stream: 1)
  virtual bool OpenByAddress(const ResourceAddress& address, int32_t mode, uint8_t flags);  // via the concrete location
  virtual bool Open(const Ptr<DataStream>& stream, int32_t mode, uint8_t flags);           // flags: compress when writing
  virtual bool BeginWriteToMemory(const ResourceAddress& address, uint8_t flags);          // writing, no target stream
  virtual uint64_t Close();                                                    // writing: bytes written (0 on failure)
  virtual Ptr<DataStream> CloseToDataStream();                                 // ends a memory write: the whole stream
  virtual Symbol GetName();                                                    // resource name of the address
  virtual const MetaVersionInfo* GetVersionInfo(MetaClassDescription* type);   // entry of the type's name Symbol, or null
  virtual const MetaVersionInfo* FindVersionInfo(uint64_t typeSymbol);         // entry with that Symbol, or null
  virtual uint32_t ReadData(void* buffer, uint32_t count);                     // bytes read, within the section
  virtual uint32_t WriteData(const void* buffer, uint32_t count);              // bytes written
  virtual Ptr<DataStream> ReadSubStream(uint64_t count);                       // window over the next bytes, skipped
  virtual bool BeginDataSection();                                             // main -> data
  virtual void EndDataSection();                                               // data -> main
  virtual bool HasDataSection();                                               // the data section has a stream
  virtual bool BeginDebugSection();                                            // main -> debug
  virtual void EndDebugSection();                                              // debug -> main
  virtual bool HasDebugSection();                                              // the debug section has a stream
  virtual uint64_t GetSize();                                                  // size of the current section
  virtual uint64_t GetPos();                                                   // logical position in it
  virtual uint64_t SetPos(uint64_t pos);                                       // the new logical position
  virtual void Advance(int32_t count);                                         // moves by count (signed)
  virtual void BeginBlock();                                                   // opens a size-prefixed block
  virtual void EndBlock();                                                     // closes the innermost block
  virtual void SkipToEndOfBlock();                                             // to the innermost block's end
  // Reading: the bytes left before the innermost open block's end (the
  // current section's end when none is open); 0 when nothing can be read.
  // Added beside the block operations for readers that must tell an empty
  // block from a filled one (a record written before its members had one).
  virtual uint64_t GetBytesLeftInBlock();
  virtual int32_t BeginObject(void* pIgnored, MetaClassDescription* type, MetaMemberDescription* member);  // block unless flag 2; 0
  virtual void BeginKey(const char* name, int32_t index);                      // no effect
  virtual void BeginKeySymbol(const Symbol& name, int32_t index);              // no effect
  virtual void EndObject(void* pIgnored, MetaClassDescription* type, MetaMemberDescription* member);      // EndBlock as BeginObject
  virtual void EndKey(const char* name);                                       // no effect
  virtual void EndKeySymbol(const Symbol& name);                               // no effect
  virtual int32_t BeginAnonObject(void* pObj);                                 // 0
  virtual void EndAnonObject(int32_t token);                                   // no effect
  virtual void MarkAsArray();                                                  // no effect
  virtual const MetaVersionInfo* AddVersionInfo(const SerializedVersionInfo& info);  // found or appended entry
  virtual void SerializeFloat(float* value);                                   // 4 bytes
  virtual void SerializeDouble(double* value);                                 // 8 bytes
  virtual void SerializeInt32(int32_t* value);                                 // 4 bytes
  virtual void SerializeUInt32(uint32_t* value);                               // 4 bytes
  virtual void SerializeInt8(int8_t* value);                                   // 1 byte
  virtual void SerializeUInt8(uint8_t* value);                                 // 1 byte
  virtual void SerializeInt16(int16_t* value);                                 // 2 bytes
  virtual void SerializeUInt16(uint16_t* value);                               // 2 bytes
  virtual void SerializeLong(int32_t* value);                                  // the second 32-bit pair: 4 bytes
  virtual void SerializeULong(uint32_t* value);                                // 4 bytes
  virtual void SerializeInt64(int64_t* value);                                 // 8 bytes
  virtual void SerializeUInt64(uint64_t* value);                               // 8 bytes
  virtual void SerializeString(String* value);                                 // u32 length, then the bytes
  virtual void SerializeSymbol(Symbol* value);                                 // u64, then a text record
  virtual void SerializeBool(bool* value);                                     // "1" or "0"; reads the old 4-byte form
  virtual void Serialize(void* buffer, uint32_t count);                        // raw bytes

  // --- Non-virtual operations ---------------------------------------------------------------
  bool ReportErrors();                                     // prints and empties the error list; true when it held an error
  void AddError(int32_t warning, const String& text);      // warning != 0: a warning
  void AddError(int32_t warning, const char* text);        // the same; never throws, even out of memory
  void PushMemberHandler(MemberHandler handler, void* pUserData);
  void PopMemberHandler();
  bool CallMemberHandler(MetaMemberDescription* member);   // the innermost handler's answer; false without one
  bool BeginNestedStream();                                // reading: a stream embedded at the position
  void EndNestedStream();                                  // writing: copies the nested stream in

  int32_t GetMode() const { return mMode; }
  int32_t GetVersion() const { return mStreamVersion; }    // header version when reading, 5 when writing, 0 closed
  uint32_t GetFlags() const { return mFlags; }
  void SetFlags(uint32_t flags) { mFlags |= flags; }
  void ClearFlags(uint32_t flags) { mFlags &= ~flags; }
  const ResourceAddress& GetAddress() const { return mName; }
  int32_t GetCurrentSection() const;                       // eSection_*, or -1 without a context
  const MetaVersionTable* GetVersionTable() const;         // the current context's table, or null
  int32_t GetErrorCount() const { return static_cast<int32_t>(mErrors.size()); }
  int32_t GetContextDepth() const { return static_cast<int32_t>(mContexts.size()); }
  AsyncLoadInfo* GetLoadRecord() const { return mpLoadRecord; }
  void SetLoadRecord(AsyncLoadInfo* record) { mpLoadRecord = record; }
  Blowfish* GetCipher() const { return mpCipher.get(); }
  bool HasReadFault() const { return mbReadFaultReported; }  // a read ran short or met corrupt data

 protected:
  struct Context {
    MetaStreamSection mSections[eSection_Count];
    MetaVersionTable mVersionTable;
    bool mbCompress = false;                  // compress large sections at close (outermost only)
    int32_t mCurrentSection = eSection_Header;
    int32_t mVersion = 0;                     // the header version of this (possibly nested) stream
    uint64_t mStreamBytes = 0;                // reading: bytes the stream occupies (header and sections)
    uint32_t mSavedFlags = 0;                 // reading nested: the enclosing stream's flags
  };
  struct ErrorEntry {
    int32_t mWarning = 0;
    String mText;
  };
  struct HandlerEntry {
    MemberHandler mpHandler = nullptr;
    void* mpUserData = nullptr;
  };

  Context* CurrentContext() const { return mContexts.empty() ? nullptr : mContexts.back(); }
  Context* PushContext(bool compress);                     // null when no memory is left
  void PopContext();
  void UpdateCurrentSection();                             // re-points mpCurrent after a change
  bool SelectSection(int32_t section);                     // makes the section current (creating its stream when writing)
  uint64_t LogicalPos(const MetaStreamSection& s) const;
  bool Settle(MetaStreamSection& s);                       // buffer emptied into/out of the position; false on a failed write
  bool ReadExact(void* value, uint32_t count);             // all count bytes or a recorded fault
  void WriteScalar(const void* value, uint32_t count);
  template <uint32_t N> void SerializeScalar(void* value);
  void RecordReadFault(const char* what);                  // one error entry per stream
  bool OpenForReading(Context& context, const Ptr<DataStream>& stream, uint64_t total, bool dropDebug);
  bool FinishWriting(Context& context, bool compress);     // flushes, compresses, writes the header
  uint64_t CopySectionsTo(Context& context, const Ptr<DataStream>& target, uint64_t targetOffset);
  void FreeContexts();
  // A new stream for a writing section of the current context; `offset` gets
  // where the section starts in it.
  Ptr<DataStream> MakeSectionStream(int32_t section, uint64_t& offset);

  int32_t mStreamVersion = 0;
  ResourceAddress mName;
  std::vector<Context*, StdAllocator<Context*>> mContexts;
  // Writing: the section streams that nested streams share, by depth and
  // section (index (depth - 2) * eSection_Count + section).
  std::vector<Ptr<DataStream>, StdAllocator<Ptr<DataStream>>> mNestedSectionStreams;
  Ptr<DataStream> mpTargetStream;
  int32_t mMode = eMode_Closed;
  Ptr<Blowfish> mpCipher;
  uint32_t mFlags = 0;
  std::vector<HandlerEntry, StdAllocator<HandlerEntry>> mHandlers;
  std::vector<ErrorEntry, StdAllocator<ErrorEntry>> mErrors;
  AsyncLoadInfo* mpLoadRecord = nullptr;

  MetaStreamSection* mpCurrent = nullptr;  // the current context's current section (cache)
  bool mbReadFaultReported = false;        // the one read-fault entry was added
  bool mbWriteFailed = false;              // a section write failed: the result is unusable
};
