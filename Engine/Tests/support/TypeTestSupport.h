// Helpers for tests of described types: expected little-endian bytes, whole
// binary and JSON meta streams in memory, and the check that a container
// type is registered under its name with the element type it promises.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "containers/ContainerInterface.h"
#include "core/Symbol.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/MetaStream_JSON.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamMemory.h"
#include "types/EngineTypeRegistration.h"

namespace typetest {

using Bytes = std::vector<uint8_t>;

// Little-endian byte building for expected stored forms.
struct Expect {
  Bytes b;
  Expect& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Expect& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Expect& U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Expect& F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  Expect& Text(const char* text) {  // u32 length, then the bytes
    U32(static_cast<uint32_t>(std::strlen(text)));
    b.insert(b.end(), text, text + std::strlen(text));
    return *this;
  }
};

// Runs the type's operation of `id` (or the id's default) on the object.
template <class T>
int32_t RunOp(T& object, int32_t id, void* userData) {
  return Meta::PerformOperation(&object, GetTypeDescription<T>(), nullptr, id, userData);
}

// The same for an object known only by its description.
inline int32_t RunOpOn(void* object, MetaClassDescription* d, int32_t id, void* userData) {
  return Meta::PerformOperation(object, d, nullptr, id, userData);
}

// The members of a description as "name:type:flags", in list order.
inline std::vector<std::string> MemberSummary(const MetaClassDescription* d) {
  std::vector<std::string> out;
  for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) {
    out.push_back(std::string(m->mpName) + ":" + m->mpMemberDesc->GetTypeName().c_str() + ":" +
                  std::to_string(m->mFlags));
  }
  return out;
}

// The member names of a description, in list order.
inline std::vector<std::string> MemberNames(const MetaClassDescription* d) {
  std::vector<std::string> out;
  for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) out.push_back(m->mpName);
  return out;
}

// The operation ids of a description in the order they were installed (the
// list itself runs newest first). Every description test states ids this way.
inline std::vector<int32_t> OperationIds(const MetaClassDescription* d) {
  std::vector<int32_t> ids;
  for (const MetaOperationDescription* op = d->mpFirstOperation; op; op = op->mpNext) ids.insert(ids.begin(), op->id);
  return ids;
}

// One described type as a row: registered name, extension, class flags,
// members in list order and operation ids in installation order.
struct MemberRow {
  const char* mpName;
  uint32_t mFlags;
  const char* mpType = nullptr;  // registered name of the member's type; null: not checked
};
struct DescriptionRow {
  MetaClassDescription* mpType;
  const char* mpName;
  const char* mpExtension;           // null: not a resource
  uint32_t mFlags;                   // class flags without eMetaClassFlag_Initialized
  std::vector<MemberRow> mMembers;
  std::vector<int32_t> mOperations;  // installation order
};

// The one row check of the description tests: the type is registered under
// its name (found by the name's Symbol, and by its extension when it has one)
// with exactly the row's flags, members and operations.
inline void ExpectDescriptionRow(const DescriptionRow& row) {
  SCOPED_TRACE(row.mpName);
  MetaClassDescription* d = row.mpType;
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->GetTypeName().c_str(), row.mpName);
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(row.mpName)), d);
  EXPECT_EQ(d->mFlags & ~uint32_t(eMetaClassFlag_Initialized), row.mFlags);
  if (row.mpExtension) {
    EXPECT_STREQ(d->mpExt, row.mpExtension);
    EXPECT_EQ(MetaClassDescription::FindByExtension(row.mpExtension), d);
  } else {
    EXPECT_EQ(d->mpExt, nullptr);
  }
  const MetaMemberDescription* m = d->mpFirstMember;
  for (const MemberRow& expected : row.mMembers) {
    ASSERT_NE(m, nullptr) << "missing member " << expected.mpName;
    EXPECT_STREQ(m->mpName, expected.mpName);
    EXPECT_EQ(m->mFlags, expected.mFlags) << expected.mpName;
    if (expected.mpType) {
      ASSERT_NE(m->mpMemberDesc, nullptr) << expected.mpName;
      EXPECT_STREQ(m->mpMemberDesc->GetTypeName().c_str(), expected.mpType) << expected.mpName;
    }
    m = m->mpNextMember;
  }
  EXPECT_EQ(m, nullptr) << "more members than the row lists";
  EXPECT_EQ(OperationIds(d), row.mOperations);
}

// Every byte of a stream (empty for a null stream).
inline Bytes StreamBytes(const Ptr<DataStream>& data) {
  Bytes bytes(data ? data->GetSize() : 0);
  if (bytes.empty()) return bytes;
  DataStreamOp op;
  op.mpBuffer = bytes.data();
  op.mSize = static_cast<uint32_t>(bytes.size());
  data->Read(op);
  bytes.resize(op.mProcessed);
  return bytes;
}

// One object as a whole binary meta stream (header, version table, main
// section). *result receives the serialise answer; without `result` the
// answer must be 1.
template <class T>
Ptr<DataStream> WriteBinary(T& object, int32_t* result = nullptr) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("type-test")), 0)) return nullptr;
  const int32_t r = Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &writer);
  if (result)
    *result = r;
  else
    EXPECT_EQ(r, 1);
  return writer.CloseToDataStream();
}

// Reads one object back: the serialise answer, -1 when the stream does not
// open, -2 when the stream reported a read fault.
template <class T>
int32_t ReadBinary(const Ptr<DataStream>& data, T& object) {
  MetaStream reader;
  if (!data || !reader.Open(data, MetaStream::eMode_Read, 0)) return -1;
  const int32_t r = Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &reader);
  const bool fault = reader.HasReadFault();
  reader.Close();
  return fault ? -2 : r;
}

// Several values through one binary stream: each written value must answer 1;
// the read answers in order, and whether reading marked members converted.
struct Value {
  void* mpObject;
  MetaClassDescription* mpType;
};
template <class T>
Value V(T& object) {
  return {&object, GetTypeDescription<T>()};
}
struct RoundTripResult {
  std::vector<int32_t> mAnswers;
  bool mbChanged = false;
};
inline RoundTripResult RoundTrip(std::initializer_list<Value> written, std::initializer_list<Value> read) {
  RoundTripResult result;
  MetaStream writer;
  EXPECT_TRUE(writer.BeginWriteToMemory(ResourceAddress(Symbol("type-test")), 0));
  for (const Value& v : written) EXPECT_EQ(Meta::SerializeObject(v.mpObject, v.mpType, nullptr, &writer), 1);
  Ptr<DataStream> data = writer.CloseToDataStream();
  EXPECT_TRUE(data);
  if (!data) return result;
  MetaStream reader;
  EXPECT_TRUE(reader.Open(data, MetaStream::eMode_Read, 0));
  for (const Value& v : read) result.mAnswers.push_back(Meta::SerializeObject(v.mpObject, v.mpType, nullptr, &reader));
  result.mbChanged = (reader.GetFlags() & MetaStream::eStreamFlag_MembersConverted) != 0;
  EXPECT_FALSE(reader.HasReadFault());
  reader.Close();
  return result;
}
// The same, every read answering 1.
inline void ExpectRoundTrip(std::initializer_list<Value> written, std::initializer_list<Value> read) {
  const RoundTripResult result = RoundTrip(written, read);
  EXPECT_EQ(result.mAnswers, std::vector<int32_t>(read.size(), 1));
}

// One object as a full JSON document; empty when the stream does not open.
template <class T>
std::string WriteJson(T& object) {
  Ptr<DataStream> target = CreateMemoryStream(Symbol("type-test.json"), 4096, eMemoryStreamAlloc_MainHeap);
  MetaStream_JSON stream(MetaStream_JSON::eDocument_Full);
  if (!stream.Open(target, MetaStream::eMode_Write, 0)) return std::string();
  EXPECT_EQ(Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &stream), 1);
  stream.Close();
  std::string text(target->GetSize(), '\0');
  DataStreamOp op;
  op.mpBuffer = text.data();
  op.mSize = static_cast<uint32_t>(text.size());
  target->Read(op);
  text.resize(op.mProcessed);
  return text;
}

// Reads one object from a JSON document: the serialise answer, -1 when the
// stream does not open. The stream must report no errors.
template <class T>
int32_t ReadJson(std::string text, T& object) {
  Ptr<DataStream> source = CreateBufferStream(Symbol("type-test-in.json"), text.data(), text.size());
  MetaStream_JSON stream(MetaStream_JSON::eDocument_Full);
  if (!stream.Open(source, MetaStream::eMode_Read, 0)) return -1;
  const int32_t r = Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &stream);
  EXPECT_FALSE(stream.ReportErrors());
  stream.Close();
  return r;
}

// A container type registered under `name`: found by the name's Symbol, and a
// new object of it holds elements (and, for maps, keys) of the given types.
inline void ExpectContainerRow(MetaClassDescription* d, const char* name, MetaClassDescription* element,
                               MetaClassDescription* key = nullptr) {
  SCOPED_TRACE(name);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->GetTypeName().c_str(), name);
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(name)), d);
  EXPECT_TRUE(d->HasFlags(eMetaClassFlag_Container));
  void* object = d->New();
  ASSERT_NE(object, nullptr);
  auto* container = static_cast<ContainerInterface*>(d->CastToBaseClass(object, GetTypeDescription<ContainerInterface>()));
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetElementDescription(), element);
  if (key) {
    EXPECT_EQ(container->GetKeyDescription(), key);
  }
  d->Delete(object);
}

}  // namespace typetest
