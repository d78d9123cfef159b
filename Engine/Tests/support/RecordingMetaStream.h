// A binary meta stream over a byte vector for serialisation tests: the scalar
// operations write little-endian bytes to (or read them from) `bytes`, blocks
// work as in the binary format (a u32 size that counts itself), and every
// naming call is recorded as text in `calls`, so a test can check both the
// bytes and the naming sequence an operation produces. A read past the end
// reads zeros and marks the stream's read fault, as the real stream does.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaStream.h"

class RecordingMetaStream : public MetaStream {
 public:
  std::vector<uint8_t> bytes;        // written bytes, or the bytes to read
  size_t pos = 0;                    // read position
  std::vector<std::string> calls;    // naming calls, in order

  // Writing.
  RecordingMetaStream() : MetaStream(nullptr) { mMode = eMode_Write; }
  // Reading the given bytes.
  explicit RecordingMetaStream(std::vector<uint8_t> input) : MetaStream(nullptr), bytes(std::move(input)) {
    mMode = eMode_Read;
  }
  ~RecordingMetaStream() override { mMode = eMode_Closed; }

  bool ReadFault() const { return mbReadFaultReported; }

  uint64_t GetSize() override { return bytes.size(); }
  uint64_t GetPos() override { return mMode == eMode_Write ? bytes.size() : pos; }
  void Advance(int32_t count) override { pos += static_cast<size_t>(count); }
  void Serialize(void* buffer, uint32_t count) override { Raw(buffer, count); }

  void SerializeFloat(float* v) override { Raw(v, 4); }
  void SerializeDouble(double* v) override { Raw(v, 8); }
  void SerializeInt32(int32_t* v) override { Raw(v, 4); }
  void SerializeUInt32(uint32_t* v) override { Raw(v, 4); }
  void SerializeInt8(int8_t* v) override { Raw(v, 1); }
  void SerializeUInt8(uint8_t* v) override { Raw(v, 1); }
  void SerializeInt16(int16_t* v) override { Raw(v, 2); }
  void SerializeUInt16(uint16_t* v) override { Raw(v, 2); }
  void SerializeLong(int32_t* v) override { Raw(v, 4); }
  void SerializeULong(uint32_t* v) override { Raw(v, 4); }
  void SerializeInt64(int64_t* v) override { Raw(v, 8); }
  void SerializeUInt64(uint64_t* v) override { Raw(v, 8); }
  void SerializeSymbol(Symbol* v) override { Raw(&v->mCrc64, 8); }
  void SerializeBool(bool* v) override {
    char c = *v ? '1' : '0';
    Raw(&c, 1);
    if (mMode == eMode_Read) *v = c == '1';
  }
  void SerializeString(String* v) override {
    uint32_t length = v->length();
    Raw(&length, 4);
    if (mMode == eMode_Write) {
      Raw(const_cast<char*>(v->c_str()), length);
      return;
    }
    if (length > bytes.size() - pos) {
      Fault();
      return;
    }
    const char* text = reinterpret_cast<const char*>(bytes.data() + pos);
    *v = String(text, text + length);
    pos += length;
  }

  void BeginBlock() override {
    if (mMode == eMode_Write) {
      mBlocks.push_back(bytes.size());
      uint32_t size = 0;
      Raw(&size, 4);
    } else {
      const size_t start = pos;
      uint32_t size = 0;
      Raw(&size, 4);
      mBlocks.push_back(start + size);
    }
  }
  void EndBlock() override {
    if (mBlocks.empty()) return;
    const size_t mark = mBlocks.back();
    mBlocks.pop_back();
    if (mMode == eMode_Write) {
      const uint32_t size = static_cast<uint32_t>(bytes.size() - mark);
      std::memcpy(bytes.data() + mark, &size, 4);
    } else {
      pos = mark;
    }
  }

  void BeginKey(const char* name, int32_t index) override {
    calls.push_back("BeginKey(" + std::string(name) + "," + std::to_string(index) + ")");
  }
  void BeginKeySymbol(const Symbol& name, int32_t index) override {
    calls.push_back("BeginKeySymbol(" + std::to_string(name.GetCRC()) + "," + std::to_string(index) + ")");
  }
  void EndKey(const char* name) override { calls.push_back("EndKey(" + std::string(name) + ")"); }
  void EndKeySymbol(const Symbol& name) override { calls.push_back("EndKeySymbol(" + std::to_string(name.GetCRC()) + ")"); }
  int32_t BeginAnonObject(void*) override {
    calls.push_back("BeginAnon");
    return 0;
  }
  void EndAnonObject(int32_t) override { calls.push_back("EndAnon"); }
  void MarkAsArray() override { calls.push_back("MarkAsArray"); }
  const MetaVersionInfo* AddVersionInfo(const SerializedVersionInfo&) override { return nullptr; }

 private:
  void Fault() {
    mbReadFaultReported = true;
    pos = bytes.size();
  }
  void Raw(void* value, uint32_t count) {
    if (mMode == eMode_Write) {
      const uint8_t* p = static_cast<const uint8_t*>(value);
      bytes.insert(bytes.end(), p, p + count);
      return;
    }
    if (count > bytes.size() - pos) {
      std::memset(value, 0, count);
      Fault();
      return;
    }
    std::memcpy(value, bytes.data() + pos, count);
    pos += count;
  }

  std::vector<size_t> mBlocks;
};

// Stored bytes read as a version-5 stream whose stored types all match the
// running ones, as the engine writes them.
struct MatchingRecordingMetaStream : RecordingMetaStream {
  explicit MatchingRecordingMetaStream(std::vector<uint8_t> input) : RecordingMetaStream(std::move(input)) {
    mFlags |= eStreamFlag_VersionsMatch;
    mStreamVersion = 5;
  }
};
