// One resource file held in memory, addressed as the folder "/<folder>/", for
// tests that load resources through handles and the object cache.
#pragma once

#include <utility>
#include <vector>

#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "resources/DataStreamBuffer.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"

namespace rendertest {

class MemoryLocation : public ResourceConcreteLocation {
 public:
  // The folder name is used twice: bare as the base class's symbol, and as a normalised path in
  // mAddress, so the default "textures" is addressed as "/textures/".
  MemoryLocation(const char* name, std::vector<uint8_t> bytes, const char* folder = "textures")
      : ResourceConcreteLocation(Symbol(folder)),
        mAddress(Symbol(ResourceAddress::NormalizeFolderPath(FolderPath(folder))), eResourceAddressScheme_File),
        mName(name),
        mBytes(std::move(bytes)) {}
  // Adds to whatever the set already holds, and ignores the second argument, so the name is
  // reported for every query.
  bool GetResourceNames(Set<Symbol>& out, const String*) override {
    out.insert(Symbol(mName));
    return true;
  }
  ResourceAddress GetAddress() override { return mAddress; }
  bool HasResource(const Symbol& name) override { return name == Symbol(mName); }
  // Read is the one right granted; any other name gets 0, in line with the refusals of the writing
  // calls below.
  uint32_t GetResourceAccess(const Symbol& name) override { return HasResource(name) ? uint32_t(eResourceAccess_Read) : 0u; }
  bool SetResourceAccess(const Symbol&, uint32_t) override { return false; }
  bool MakeResourceWritable(const Symbol&) override { return false; }
  bool GetResourceInfo(const Symbol&, ResourceInfo&) override { return false; }
  String GetResourceNameString(const Symbol& name) override { return HasResource(name) ? mName : String(); }
  // The stream gets a pointer into mBytes rather than bytes of its own, so keep this location
  // alive while a stream is in use.
  Ptr<DataStream> OpenStream(const Symbol& name, uint32_t, uint32_t) override {
    return HasResource(name) ? CreateBufferStream(Symbol(mName), mBytes.data(), mBytes.size()) : nullptr;
  }
  bool DeleteResource(const Symbol&) override { return false; }
  Ptr<DataStream> CreateStream(const String&, uint32_t) override { return nullptr; }

 private:
  // Static because the constructor's initialiser list calls it before the members exist.
  static String FolderPath(const char* folder) {
    String path("/");
    path += folder;
    path += "/";
    return path;
  }
  ResourceAddress mAddress;
  String mName;
  std::vector<uint8_t> mBytes;
};

}  // namespace rendertest
