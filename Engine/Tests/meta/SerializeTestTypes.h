// Described types shared by the serialiser and resource-operation tests: a
// widget with numbers, texts, a Symbol, a nested struct and a base class; a
// type whose serialisation can be made to fail on demand; helpers that write
// an object into a memory meta stream and read it back.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "MetaTestSupport.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStream.h"
#include "types/EngineTypeRegistration.h"

namespace sertest {

struct Base {
  int32_t mBaseValue = 0;
};

struct Inner {
  float mX = 0.0f;
  Symbol mTag;
};

struct Widget : Base {
  int32_t mCount = 0;
  float mScale = 0.0f;
  String mName;
  Symbol mId;
  Inner mInner;
  int16_t mSmall = 0;
  uint64_t mBig = 0;
  bool mFlag = false;
  double mRatio = 0.0;
  int32_t mTransient = 0;  // flagged not serialised
};

inline void ExpectSameWidget(const Widget& a, const Widget& b) {
  EXPECT_EQ(a.mBaseValue, b.mBaseValue);
  EXPECT_EQ(a.mCount, b.mCount);
  EXPECT_EQ(a.mScale, b.mScale);
  EXPECT_STREQ(a.mName.c_str(), b.mName.c_str());
  EXPECT_EQ(a.mId, b.mId);
  EXPECT_EQ(a.mInner.mX, b.mInner.mX);
  EXPECT_EQ(a.mInner.mTag, b.mInner.mTag);
  EXPECT_EQ(a.mSmall, b.mSmall);
  EXPECT_EQ(a.mBig, b.mBig);
  EXPECT_EQ(a.mFlag, b.mFlag);
  EXPECT_EQ(a.mRatio, b.mRatio);
}

inline Widget MakeWidget(int32_t seed) {
  Widget w;
  w.mBaseValue = -seed;
  w.mCount = seed * 3;
  w.mScale = 0.5f + static_cast<float>(seed);
  w.mName = String::Format("widget %d", seed);
  w.mId = Symbol(String::Format("id%d", seed));
  w.mInner.mX = -1.25f * static_cast<float>(seed);
  w.mInner.mTag = Symbol("inner");
  w.mSmall = static_cast<int16_t>(-300 - seed);
  w.mBig = 0x1122334455667788ull + static_cast<uint64_t>(seed);
  w.mFlag = (seed & 1) != 0;
  w.mRatio = 1.0 / (seed + 3);
  w.mTransient = 99;
  return w;
}

// What the failing member does when serialised.
inline std::atomic<int32_t> gFailResultOnWrite{1};
inline std::atomic<int32_t> gFailResultOnRead{1};
inline std::atomic<int32_t> gLiveFragile{0};

// A member type whose Serialize answers the chosen result (after writing or
// reading its int32 when the result is 1).
struct FailingValue {
  int32_t mValue = 0;
};

// Counts its live objects, so a test sees whether a failed load deleted it.
struct Fragile {
  Fragile() { ++gLiveFragile; }
  Fragile(const Fragile& other) : mValue(other.mValue), mPart(other.mPart) { ++gLiveFragile; }
  ~Fragile() { --gLiveFragile; }
  int32_t mValue = 0;
  FailingValue mPart;
};

struct Derived : Base {
  int32_t mExtra = 0;
};

// Holds objects of several types for the object walk.
struct Holder {
  Derived mFirst;
  int32_t mPlain = 0;
  Inner mInner;
  Derived mSecond;
};

}  // namespace sertest

template <> struct MetaTypeName<sertest::Base> { static constexpr MetaName kName{"SerTestBase"}; };
template <> struct MetaTypeName<sertest::Inner> { static constexpr MetaName kName{"SerTestInner"}; };
template <> struct MetaTypeName<sertest::Widget> { static constexpr MetaName kName{"SerTestWidget"}; };
template <> struct MetaTypeName<sertest::FailingValue> { static constexpr MetaName kName{"SerTestFailingValue"}; };
template <> struct MetaTypeName<sertest::Fragile> { static constexpr MetaName kName{"SerTestFragile"}; };
template <> struct MetaTypeName<sertest::Derived> { static constexpr MetaName kName{"SerTestDerived"}; };
template <> struct MetaTypeName<sertest::Holder> { static constexpr MetaName kName{"SerTestHolder"}; };

template <> struct MetaBuilder<sertest::Base> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    MetaMemberList<sertest::Base>(d, sMembers).Add("mBaseValue", &sertest::Base::mBaseValue);
  }
};
template <> struct MetaBuilder<sertest::Inner> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<sertest::Inner> list(d, sMembers);
    list.Add("mX", &sertest::Inner::mX);
    list.Add("mTag", &sertest::Inner::mTag);
  }
};
template <> struct MetaBuilder<sertest::Widget> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    using W = sertest::Widget;
    d.mpExt = "widget";
    static MetaMemberDescription sMembers[11];
    MetaMemberList<W> list(d, sMembers);
    list.AddBase<sertest::Base>("Baseclass_SerTestBase");
    list.Add("mCount", &W::mCount);
    list.Add("mScale", &W::mScale);
    list.Add("mName", &W::mName);
    list.Add("mId", &W::mId);
    list.Add("mInner", &W::mInner);
    list.Add("mSmall", &W::mSmall);
    list.Add("mBig", &W::mBig);
    list.Add("mFlag", &W::mFlag);
    list.Add("mRatio", &W::mRatio);
    list.Add("mTransient", &W::mTransient, eMetaMemberFlag_NotSerialized);
  }
};
template <> struct MetaBuilder<sertest::FailingValue> {
  static int32_t Serialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
    MetaStream* s = static_cast<MetaStream*>(pUserData);
    const int32_t result = s->GetMode() == MetaStream::eMode_Write ? sertest::gFailResultOnWrite.load()
                                                                   : sertest::gFailResultOnRead.load();
    if (result == eMetaOpResult_Succeeded) s->SerializeInt32(&static_cast<sertest::FailingValue*>(pObj)->mValue);
    return result;
  }
  static void BuildTypeDescription(MetaClassDescription& d) {
    d.AddFlags(eMetaClassFlag_NoBlock);
    static MetaOperationDescription sOps[1];
    MetaOperationList(d, sOps).Add(eMetaOp_Serialize, &Serialize);
  }
};
template <> struct MetaBuilder<sertest::Fragile> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    d.mpExt = "fragile";
    static MetaMemberDescription sMembers[2];
    MetaMemberList<sertest::Fragile> list(d, sMembers);
    list.Add("mValue", &sertest::Fragile::mValue);
    list.Add("mPart", &sertest::Fragile::mPart);
  }
};
template <> struct MetaBuilder<sertest::Derived> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<sertest::Derived> list(d, sMembers);
    list.AddBase<sertest::Base>("Baseclass_SerTestBase");
    list.Add("mExtra", &sertest::Derived::mExtra);
  }
};
template <> struct MetaBuilder<sertest::Holder> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    using H = sertest::Holder;
    static MetaMemberDescription sMembers[4];
    MetaMemberList<H> list(d, sMembers);
    list.Add("mFirst", &H::mFirst);
    list.Add("mPlain", &H::mPlain);
    list.Add("mInner", &H::mInner);
    list.Add("mSecond", &H::mSecond);
  }
};

namespace sertest {

// Every serialiser test starts from the start-up registrations (again after
// any test that shut the registry down).
class SerializeTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineTypes();
    gFailResultOnWrite = eMetaOpResult_Succeeded;
    gFailResultOnRead = eMetaOpResult_Succeeded;
  }
};

// Writes obj (of description d) as a whole meta stream into memory.
inline Ptr<DataStream> WriteToMemory(void* obj, MetaClassDescription* d, int32_t* result = nullptr) {
  MetaStream stream;
  if (!stream.BeginWriteToMemory(ResourceAddress(Symbol("memory-test")), 0)) return nullptr;
  const int32_t r = Meta::SerializeObject(obj, d, nullptr, &stream);
  if (result) *result = r;
  return stream.CloseToDataStream();
}

template <class T>
Ptr<DataStream> WriteToMemory(T& obj, int32_t* result = nullptr) {
  return WriteToMemory(&obj, GetTypeDescription<T>(), result);
}

// Reads obj (of description d) back from a whole meta stream; the stream's
// flags after the read go to *flags.
inline int32_t ReadFromMemory(const Ptr<DataStream>& bytes, void* obj, MetaClassDescription* d,
                              uint32_t* flags = nullptr) {
  MetaStream stream;
  if (!stream.Open(bytes, MetaStream::eMode_Read, 0)) return -1;
  const int32_t r = Meta::SerializeObject(obj, d, nullptr, &stream);
  if (flags) *flags = stream.GetFlags();
  stream.Close();
  return r;
}

template <class T>
int32_t ReadFromMemory(const Ptr<DataStream>& bytes, T& obj, uint32_t* flags = nullptr) {
  return ReadFromMemory(bytes, &obj, GetTypeDescription<T>(), flags);
}

inline std::string AllBytes(const Ptr<DataStream>& stream) {
  std::string bytes;
  if (!stream) return bytes;
  bytes.resize(stream->GetSize());
  DataStreamOp op;
  op.mpBuffer = bytes.data();
  op.mSize = static_cast<uint32_t>(bytes.size());
  if (!stream->Read(op)) return std::string();
  bytes.resize(op.mProcessed);
  return bytes;
}

// The main section of a whole "MSV5" stream (uncompressed).
inline std::string MainSection(const Ptr<DataStream>& stream) {
  const std::string bytes = AllBytes(stream);
  if (bytes.size() < 20) return std::string();
  uint32_t mainSize = 0;
  uint32_t entries = 0;
  std::memcpy(&mainSize, bytes.data() + 4, 4);
  std::memcpy(&entries, bytes.data() + 16, 4);
  const size_t start = 20 + 12 * static_cast<size_t>(entries);
  if (start + mainSize > bytes.size()) return std::string();
  return bytes.substr(start, mainSize);
}

}  // namespace sertest
