// chorebuild: makes a chore (the "chore" resource) from a small text
// description (ChoreDescription.h), or a style guide ("style") from one whose
// first statement is "style" (StyleDescription.h), and writes it with the
// engine's own serialiser, so that a game's chores and guides are made by the
// engine's code.
//
// Usage:
//   chorebuild <description> <output folder>     writes the chore or guide file
// The result is read back through the engine's reader before it is written,
// so a file the engine would refuse or repair is not written.
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ChoreDescription.h"
#include "StyleDescription.h"
#include "chore/Chore.h"
#include "chore/StyleGuide.h"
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

// Writes the object to a memory stream and reads it back as the engine will,
// then writes it into the folder; 0, or 1 with a message.
template <class T>
int WriteChecked(T& object, const std::string& path, const std::string& fileName, const std::string& folder) {
  MetaStream memory;
  if (!memory.BeginWriteToMemory(ResourceAddress(Symbol(fileName.c_str())), 0) ||
      Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &memory) != eMetaOpResult_Succeeded) {
    return Fail(path + ": " + fileName + " does not write");
  }
  Ptr<DataStream> written = memory.CloseToDataStream();
  T check;
  MetaStream reader;
  if (!written || !reader.Open(written, MetaStream::eMode_Read, 0) ||
      Meta::SerializeObject(&check, GetTypeDescription<T>(), nullptr, &reader) != eMetaOpResult_Succeeded ||
      reader.GetErrorCount() != 0) {
    reader.ReportErrors();
    return Fail(path + ": the written " + fileName + " does not read back");
  }

  const std::string outPath = folder + "/" + fileName;
  Ptr<DataStream> target = DataStreamFile_Posix::Open(String(outPath.c_str()), DataStreamFile_Posix::eAccess_Write,
                                                     DataStreamFile_Posix::eDisposition_CreateAlways);
  MetaStream writer;
  if (!target || !writer.Open(target, MetaStream::eMode_Write, 0)) return Fail("cannot write " + outPath);
  if (Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &writer) != eMetaOpResult_Succeeded) {
    return Fail(path + ": " + fileName + " does not write");
  }
  if (writer.Close() == 0) return Fail("cannot write " + outPath);
  return 0;
}

int Build(const std::string& path, const std::string& folder) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  std::string fileName, error;
  if (StyleDescription::IsStyle(text.str())) {
    StyleGuide guide;
    if (!StyleDescription::Parse(text.str(), guide, fileName, error)) return Fail(path + ": " + error);
    return WriteChecked(guide, path, fileName, folder);
  }
  Chore chore;
  if (!ChoreDescription::Parse(text.str(), chore, fileName, error)) return Fail(path + ": " + error);
  return WriteChecked(chore, path, fileName, folder);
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
