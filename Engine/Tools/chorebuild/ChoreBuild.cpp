// chorebuild: makes a chore (the "chore" resource) from a small text
// description (ChoreDescription.h) and writes it with the engine's own
// serialiser, so that a game's chores are made by the engine's code.
//
// Usage:
//   chorebuild <description> <output folder>     writes the chore file
// The description is read back through the engine's reader before it is
// written, so a chore the engine would refuse is not written. Each look-at
// track's "look" file is written beside the chore: a plain look-at, since
// the track's own keys say what turns towards what.
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChoreDescription.h"
#include "chore/Chore.h"
#include "chore/Procedural_LookAt.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamFile.h"
#include "types/EngineTypeRegistration.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "chorebuild: %s\n", message.c_str());
  return 1;
}

// Writes one object with the engine's serialiser; false when it cannot.
bool WriteObject(void* object, MetaClassDescription* type, const std::string& outPath) {
  Ptr<DataStream> target = DataStreamFile_Posix::Open(String(outPath.c_str()), DataStreamFile_Posix::eAccess_Write,
                                                     DataStreamFile_Posix::eDisposition_CreateAlways);
  MetaStream writer;
  if (!target || !writer.Open(target, MetaStream::eMode_Write, 0)) return false;
  if (Meta::SerializeObject(object, type, nullptr, &writer) != eMetaOpResult_Succeeded) return false;
  return writer.Close() != 0;
}

int Build(const std::string& path, const std::string& folder) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  Chore chore;
  std::string fileName, error;
  std::vector<std::string> lookFiles;
  if (!ChoreDescription::Parse(text.str(), chore, fileName, error, &lookFiles)) return Fail(path + ": " + error);

  // Through the stored form once, as the engine will read it.
  MetaStream memory;
  if (!memory.BeginWriteToMemory(ResourceAddress(Symbol(fileName.c_str())), 0) ||
      Meta::SerializeObject(&chore, GetTypeDescription<Chore>(), nullptr, &memory) != eMetaOpResult_Succeeded) {
    return Fail(path + ": the chore does not write");
  }
  Ptr<DataStream> written = memory.CloseToDataStream();
  Chore check;
  MetaStream reader;
  if (!written || !reader.Open(written, MetaStream::eMode_Read, 0) ||
      Meta::SerializeObject(&check, GetTypeDescription<Chore>(), nullptr, &reader) != eMetaOpResult_Succeeded ||
      reader.GetErrorCount() != 0) {
    reader.ReportErrors();
    return Fail(path + ": the written chore does not read back");
  }
  // A track's object is stored as a handle by name: one that comes back
  // without its name would play nothing.
  for (int32_t i = 0; i < chore.GetNumResources(); ++i) {
    if (check.GetResource(i)->mhObject.GetObjectName() != chore.GetResource(i)->mhObject.GetObjectName()) {
      return Fail(path + ": a track's object does not read back");
    }
  }

  const std::string outPath = folder + "/" + fileName;
  if (!WriteObject(&chore, GetTypeDescription<Chore>(), outPath)) return Fail("cannot write " + outPath);
  for (const std::string& lookFile : lookFiles) {
    Procedural_LookAt look;
    const std::string lookPath = folder + "/" + lookFile;
    if (!WriteObject(&look, GetTypeDescription<Procedural_LookAt>(), lookPath)) return Fail("cannot write " + lookPath);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterEngineTypes();
  HandleTable::CreateHandleTable();
  // Object tracks name their objects through handles, which the object
  // cache makes.
  ObjectCacheManager::Create();
  int result = 1;
  if (argc == 3) {
    result = Build(argv[1], argv[2]);
  } else {
    std::fprintf(stderr, "usage: chorebuild <description> <output folder>\n");
  }
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
  HandleTable::DestroyHandleTable();
  return result;
}
