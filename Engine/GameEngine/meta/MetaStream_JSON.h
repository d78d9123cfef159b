// MetaStream_JSON: the meta stream that reads and writes objects as JSON text,
// through the same virtual operations as the binary MetaStream, so every
// serialiser works with it unchanged.
//
// Writing builds a tree of keyed nodes holding typed values and renders it
// into one growable text buffer when the stream is closed; reading parses the
// whole text (yajl) into the same tree and hands the values out, in document
// order, as the serialisers ask for them. Keys are the decimal texts of the
// Symbols of member names; anonymous objects (container elements) are keyed
// by the Symbol of their 1-based number. In the full document mode the text
// carries the version table ("_metaVersionInfo") and the values of nodes that
// also have children ("Stream Data" arrays); the plain mode writes only keyed
// single values and nested objects.
//
// Everything read is untrusted: malformed text, values of the wrong kind,
// numbers that do not fit their target and missing values leave the target
// unchanged and add an error entry, reported under "Errors/Warnings while
// reading ..." (by ReportErrors, or at the latest when the stream closes).
// Nesting deeper than kMaxParseDepth ends the parse.
//
// Ownership: the stream owns its document (nodes and values) and, through
// ObjOwner, the byte buffers handed out by ReadSubStream, which live until the
// stream is destroyed. It holds one reference on the target stream while
// writing.
// Threads: one thread at a time; nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/String.h"
#include "core/Symbol.h"
#include "handles/ObjOwner.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaStream.h"

// The bytes of one ReadSubStream answer; owned by the stream as attached data.
struct JSONBuffer {
  std::vector<uint8_t> mBytes;
};

template <>
struct MetaBuilder<JSONBuffer> {
  static constexpr const char* kRegisteredName = "JSONBuffer";
  static void BuildTypeDescription(MetaClassDescription& d);
};

class MetaStream_JSON : public MetaStream, public ObjOwner {
 public:
  enum DocumentMode : int32_t { eDocument_Full = 1, eDocument_Plain = 2 };
  static constexpr int32_t kMaxParseDepth = 1000;  // containers open at once while parsing

  explicit MetaStream_JSON(int32_t documentMode);  // 1 full, anything else plain; sets versions-match
  ~MetaStream_JSON() override;                     // closes; frees the document and the buffers

  int32_t GetStreamType() override;                                              // 1
  bool OpenByAddress(const ResourceAddress& address, int32_t mode, uint8_t flags) override;  // as the binary stream
  bool Open(const Ptr<DataStream>& stream, int32_t mode, uint8_t flags) override;           // reading parses it all
  uint64_t Close() override;                                                     // writing: text length, 0 on failure
  Symbol GetName() override;                                                     // the document name
  const MetaVersionInfo* GetVersionInfo(MetaClassDescription* type) override;    // table entry / running CRC
  const MetaVersionInfo* FindVersionInfo(uint64_t typeSymbol) override;          // the same by Symbol
  uint32_t ReadData(void* buffer, uint32_t count) override;                      // one base64 value
  uint32_t WriteData(const void* buffer, uint32_t count) override;               // one base64 value
  Ptr<DataStream> ReadSubStream(uint64_t count) override;                        // buffer filled from values
  bool BeginDataSection() override { return false; }
  void EndDataSection() override {}
  bool HasDataSection() override { return false; }
  bool BeginDebugSection() override { return false; }
  void EndDebugSection() override {}
  bool HasDebugSection() override { return false; }
  uint64_t GetSize() override { return 0; }
  uint64_t GetPos() override;                                                    // the value position
  uint64_t SetPos(uint64_t pos) override;                                        // sets the value position
  void Advance(int32_t) override {}
  void BeginBlock() override {}
  void EndBlock() override {}
  void SkipToEndOfBlock() override {}
  uint64_t GetBytesLeftInBlock() override;                                       // values and nodes left, not bytes
  int32_t BeginObject(void*, MetaClassDescription*, MetaMemberDescription*) override { return 0; }
  void BeginKey(const char* name, int32_t index) override;                      // by the name's Symbol
  void BeginKeySymbol(const Symbol& name, int32_t index) override;              // opens (or finds) the key's node
  void EndObject(void*, MetaClassDescription*, MetaMemberDescription*) override {}
  void EndKey(const char* name) override;                                        // EndKeySymbol
  void EndKeySymbol(const Symbol& name) override;                                // closes the innermost key
  int32_t BeginAnonObject(void* pObj) override;                                  // token for EndAnonObject, or 0
  void EndAnonObject(int32_t token) override;                                    // closes the anonymous key
  void MarkAsArray() override;                                                   // the current node renders as an array
  const MetaVersionInfo* AddVersionInfo(const SerializedVersionInfo& info) override;  // found or appended
  void SerializeFloat(float* value) override;
  void SerializeDouble(double* value) override;
  void SerializeInt32(int32_t* value) override;
  void SerializeUInt32(uint32_t* value) override;
  void SerializeInt8(int8_t* value) override;
  void SerializeUInt8(uint8_t* value) override;
  void SerializeInt16(int16_t* value) override;
  void SerializeUInt16(uint16_t* value) override;
  void SerializeLong(int32_t* value) override;
  void SerializeULong(uint32_t* value) override;
  void SerializeInt64(int64_t* value) override;                                  // base64 of the big-endian bytes
  void SerializeUInt64(uint64_t* value) override;                                // base64 of the big-endian bytes
  void SerializeString(String* value) override;                                  // a JSON string
  void SerializeSymbol(Symbol* value) override;                                  // as uint64 of the CRC
  void SerializeBool(bool* value) override;                                      // true / false
  void Serialize(void* buffer, uint32_t count) override;                         // ReadData / WriteData

  // A float or double as the stream writes it: the shortest text that reads
  // back as the same value, with ".0" after a whole number so that it stays
  // a number with a fraction. Writes the text and an end mark into buffer
  // (at least 4 bytes); answers the text's length, or -1 when it does not fit.
  static int32_t FormatNumber(double value, bool single, char* buffer, size_t size);

  int32_t GetDocumentMode() const { return mDocumentMode; }
  // Reading: bytes of the JSON text. Every stored element or byte takes at
  // least one character, so no stored count above it can be true.
  uint64_t GetTextSize() const { return mTextSize; }
  const MetaVersionTable& GetDocumentVersionTable() const { return mVersionTable; }

  struct Value;
  struct Node;

 private:
  template <class T>
  void SerializeScalar(T* value);
  Value* WriteSlot();                         // the value at the position (appended or reused), or null
  Value* TakeValue(bool reportMissing);       // reading: the current node's first value, detached, or null
  void ResetDocument();                       // a fresh, empty root
  bool ParseText(const uint8_t* text, uint64_t size);
  void ReadVersionTable();
  void WriteVersionTable();
  bool Render(String& text);                  // the whole document; false when the generator refused
  void ReportConsole(const char* format, ...) __attribute__((format(printf, 2, 3)));

  friend struct JsonParseState;

  Node* mpRoot = nullptr;
  Node* mpCurrentNode = nullptr;
  Symbol mDocumentName;
  int32_t mPos = 0;                            // the value position
  int32_t mLastIndex = -1;                     // index of the last value appended
  int32_t mDocumentMode = eDocument_Plain;
  uint64_t mTextSize = 0;                      // reading: bytes of the parsed text
  MetaVersionTable mVersionTable;
  std::vector<Value*, StdAllocator<Value*>> mWritten;  // writing: every value by its index
  MetaVersionInfo mRunningInfo;                // the answer of the version lookups in the plain mode
};
