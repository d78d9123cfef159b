// Helpers of the language-database tests: databases and lines, a fixture
// with the engine types and the preferences, stored bytes, and a stored
// count raised beyond the bytes left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgManager.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySetTestSupport.h"
#include "resources/DataStreamBuffer.h"
#include "support/TypeTestSupport.h"
#include "text/language/LanguageDB.h"

namespace landbtest {

using Bytes = typetest::Bytes;

// The whole written stream of one object.
template <class T>
Bytes WrittenBytes(T& object) {
  return typetest::StreamBytes(typetest::WriteBinary(object));
}

// A read stream over bytes that outlive it.
inline Ptr<DataStream> StreamOver(Bytes& bytes) {
  return CreateBufferStream(Symbol("landb-test"), bytes.data(), bytes.size());
}

// Writes the object, reads it into a fresh one and writes that again: both
// streams must be the same bytes.
template <class T>
void ExpectByteExact(T& written, T& read) {
  Bytes first = WrittenBytes(written);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(typetest::ReadBinary(StreamOver(first), read), 1);
  EXPECT_EQ(WrittenBytes(read), first);
}

// The bytes with the first stored count `count` that is followed by the
// 4-byte word `next` raised to 0x7FFFFFF0; false when the pair is absent.
inline bool RaiseCount(Bytes& bytes, uint32_t count, uint32_t next) {
  for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
    uint32_t a = 0, b = 0;
    std::memcpy(&a, &bytes[i], 4);
    std::memcpy(&b, &bytes[i + 4], 4);
    if (a != count || b != next) continue;
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(&bytes[i], &huge, 4);
    return true;
  }
  return false;
}

// Writes the object, raises one count and reads: the read must not succeed.
template <class T>
void ExpectRaisedCountRefused(T& written, uint32_t count, uint32_t next) {
  Bytes bytes = WrittenBytes(written);
  ASSERT_TRUE(RaiseCount(bytes, count, next)) << "count " << count << " not found";
  T read;
  EXPECT_NE(typetest::ReadBinary(StreamOver(bytes), read), 1);
}

inline LanguageRes& AddLine(LanguageDB& db, uint32_t id, const char* resName = nullptr, uint32_t alias = 0) {
  LanguageRes& res = db.mLanguageResources[id];
  res.mID = id;
  res.mIDAlias = alias;
  if (resName) res.mResName = Symbol(resName);
  return res;
}

// A database of project 1 with the given id, holding the given lines.
inline std::unique_ptr<LanguageDB> MakeDB(int32_t dbId, std::initializer_list<uint32_t> ids, bool link = true) {
  auto db = std::make_unique<LanguageDB>();
  db->miUniqueID = dbId;
  db->mProjectID = 1;
  for (uint32_t id : ids) AddLine(*db, id);
  if (link) db->Link();
  return db;
}

inline std::vector<LanguageDB*> ListOrder() {
  std::vector<LanguageDB*> order;
  std::lock_guard<std::recursive_mutex> lock(LanguageDB::GetListLock());
  for (LanguageDB* db = LanguageDB::GetLinkedHead(); db; db = LinkedList<LanguageDB, 0>::Next(db)) order.push_back(db);
  return order;
}

// Engine types, preferences on demand, the language lists emptied.
class LanguageDBTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    PropertySetFixture::SetUp();
    LanguageDB::ForgetLanguageDatabaseNames();
    ASSERT_EQ(LanguageDB::GetLinkedCount(), 0) << "a database of an earlier test is still linked";
  }
  void TearDown() override {
    DlgManager::Destroy();
    Dlg::ResetSystemVersionCache();
    LanguageDB::ForgetLanguageDatabaseNames();
    PropertySetFixture::TearDown();
  }
  // An object put into the cache under a name (the cache owns it).
  template <class T>
  static T* Cached(const char* name) {
    auto* object = static_cast<T*>(GetTypeDescription<T>()->New());
    Cache().AddObject(ResourceAddress(Symbol(name)), object, GetTypeDescription<T>());
    return object;
  }
  PropertySet& Preferences() {
    if (!mpPreferences) mpPreferences = &MakeNamed("prefs.prop");
    return *mpPreferences;
  }
  PropertySet* mpPreferences = nullptr;
};

}  // namespace landbtest
