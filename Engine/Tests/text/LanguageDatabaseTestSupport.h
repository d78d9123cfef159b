// Shared pieces of the single-language database tests: lines and databases
// made in a few words, and a folder of resource files held in memory so that
// databases load (and unload) through handles like real ones.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/PropertySetTestSupport.h"
#include "resources/DataStreamBuffer.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/TypeTestSupport.h"
#include "text/language/LanguageDatabase.h"

namespace langdbtest {

// Files by name, addressed as the folder "/<folder>/"; read only.
class MemoryFolder : public ResourceConcreteLocation {
 public:
  explicit MemoryFolder(const char* folder)
      : ResourceConcreteLocation(Symbol(folder)),
        mAddress(Symbol(ResourceAddress::NormalizeFolderPath(String("/") + folder + "/")),
                 eResourceAddressScheme_File) {}
  void Put(const char* name, std::vector<uint8_t> bytes) { mFiles[Symbol(name)] = {String(name), std::move(bytes)}; }

  bool GetResourceNames(Set<Symbol>& out, const String*) override {
    for (const auto& file : mFiles) out.insert(file.first);
    return true;
  }
  ResourceAddress GetAddress() override { return mAddress; }
  bool HasResource(const Symbol& name) override { return mFiles.count(name) != 0; }
  uint32_t GetResourceAccess(const Symbol& name) override {
    return HasResource(name) ? uint32_t(eResourceAccess_Read) : 0u;
  }
  bool SetResourceAccess(const Symbol&, uint32_t) override { return false; }
  bool MakeResourceWritable(const Symbol&) override { return false; }
  bool GetResourceInfo(const Symbol&, ResourceInfo&) override { return false; }
  String GetResourceNameString(const Symbol& name) override {
    return HasResource(name) ? mFiles[name].first : String();
  }
  Ptr<DataStream> OpenStream(const Symbol& name, uint32_t, uint32_t) override {
    if (!HasResource(name)) return nullptr;
    std::vector<uint8_t>& bytes = mFiles[name].second;
    return CreateBufferStream(name, bytes.data(), bytes.size());
  }
  bool DeleteResource(const Symbol&) override { return false; }
  Ptr<DataStream> CreateStream(const String&, uint32_t) override { return nullptr; }

 private:
  ResourceAddress mAddress;
  std::map<Symbol, std::pair<String, std::vector<uint8_t>>> mFiles;
};

inline LanguageResource Line(int32_t id, const char* prefix, const char* text, uint32_t flags = 0) {
  LanguageResource line;
  line.SetId(id);
  line.mPrefix = prefix;
  line.mText = text;
  line.mFlags = Flags(flags);
  return line;
}

inline void AddLine(LanguageDatabase& database, const LanguageResource& line) {
  database.mLanguageResources[line.mId] = line;
}

// The whole "langdb" file of a database.
inline typetest::Bytes DatabaseFile(LanguageDatabase& database) {
  return typetest::StreamBytes(typetest::WriteBinary(database));
}

// A fixture whose folder "/langdb/" serves the files put into it.
class LanguageDatabaseFixture : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    mpFolder = new MemoryFolder("langdb");
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("langdb"), 0, Ptr<ResourceLogicalLocation>(mpFolder));
  }
  void TearDown() override {
    LanguageDatabase::ReleaseGameLangDB();
    proptest::PropertySetFixture::TearDown();
  }
  // Puts a database holding `lines` into the folder as `name`.
  void PutDatabase(const char* name, std::initializer_list<LanguageResource> lines) {
    LanguageDatabase database;
    database.mName = name;
    for (const LanguageResource& line : lines) AddLine(database, line);
    mpFolder->Put(name, DatabaseFile(database));
  }

  MemoryFolder* mpFolder = nullptr;  // owned by the master location
};

}  // namespace langdbtest
