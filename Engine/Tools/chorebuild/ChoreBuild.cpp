// chorebuild: makes a chore (the "chore" resource) from a small text
// description (ChoreDescription.h) and writes it with the engine's own
// serialiser, so that a game's chores are made by the engine's code.
//
// Usage:
//   chorebuild <description> <output folder>     writes the chore file
// The description is read back through the engine's reader before it is
// written, so a chore the engine would refuse is not written.
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ChoreDescription.h"
#include "chore/Chore.h"
#include "handles/HandleTable.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamFile.h"
#include "types/EngineTypeRegistration.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "chorebuild: %s\n", message.c_str());
  return 1;
}

int Build(const std::string& path, const std::string& folder) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  Chore chore;
  std::string fileName, error;
  if (!ChoreDescription::Parse(text.str(), chore, fileName, error)) return Fail(path + ": " + error);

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

  const std::string outPath = folder + "/" + fileName;
  Ptr<DataStream> target = DataStreamFile_Posix::Open(String(outPath.c_str()), DataStreamFile_Posix::eAccess_Write,
                                                     DataStreamFile_Posix::eDisposition_CreateAlways);
  MetaStream writer;
  if (!target || !writer.Open(target, MetaStream::eMode_Write, 0)) return Fail("cannot write " + outPath);
  if (Meta::SerializeObject(&chore, GetTypeDescription<Chore>(), nullptr, &writer) != eMetaOpResult_Succeeded) {
    return Fail(path + ": the chore does not write");
  }
  if (writer.Close() == 0) return Fail("cannot write " + outPath);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterEngineTypes();
  HandleTable::CreateHandleTable();
  int result = 1;
  if (argc == 3) {
    result = Build(argv[1], argv[2]);
  } else {
    std::fprintf(stderr, "usage: chorebuild <description> <output folder>\n");
  }
  HandleTable::DestroyHandleTable();
  return result;
}
