// dlgbuild: makes a node dialog (the "dlog") from a small text description
// (DlgDescription.h) and writes it with the engine's own serialiser, so that
// a game's dialogs are made by the engine's code.
//
// Usage:
//   dlgbuild <description> <output folder>   writes the dialog the description names
//   dlgbuild --dump <file.dlog>               reads a dialog through the engine's loader and
//                                             prints its chains: each folder's chain heads, then
//                                             every node of each chain (nested under the child
//                                             that heads it) with its id and type, and the line
//                                             ids of an Exchange node's entries
// The dialog is read back through the engine's reader before it is written,
// so a file the engine would refuse is not written. Ids print as numbers.
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "DlgDescriptionBuild.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgFolder.h"
#include "dialog/dlg/DlgLineCollection.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamFile.h"
#include "types/EngineTypeRegistration.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "dlgbuild: %s\n", message.c_str());
  return 1;
}

uint64_t Number(const DlgObjID& id) { return id.mID.GetCRC(); }

// Writes the dialog to a memory stream and reads it back as the engine will;
// true when the copy read back has the same folders and nodes.
bool ReadsBack(Dlg& dlg, const std::string& fileName) {
  MetaStream memory;
  if (!memory.BeginWriteToMemory(ResourceAddress(Symbol(fileName.c_str())), 0) ||
      Meta::SerializeObject(&dlg, GetTypeDescription<Dlg>(), nullptr, &memory) != eMetaOpResult_Succeeded) {
    return false;
  }
  Ptr<DataStream> written = memory.CloseToDataStream();
  MetaStream reader;
  Dlg check;
  if (!written || !reader.Open(written, MetaStream::eMode_Read, 0) ||
      Meta::SerializeObject(&check, GetTypeDescription<Dlg>(), nullptr, &reader) != eMetaOpResult_Succeeded ||
      reader.GetErrorCount() != 0) {
    reader.ReportErrors();
    return false;
  }
  if (check.GetNumFolders() != dlg.GetNumFolders() || check.GetNumNodes() != dlg.GetNumNodes()) return false;
  for (int32_t i = 0; i < dlg.GetNumNodes(); ++i) {
    if (check.GetNode(i)->GetTypeDescription() != dlg.GetNode(i)->GetTypeDescription()) return false;
  }
  return true;
}

int Build(const std::string& path, const std::string& folder) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  std::string fileName, error;
  Dlg dlg;
  if (!DlgDescription::Make(text.str(), dlg, fileName, error)) return Fail(path + ": " + error);
  if (!ReadsBack(dlg, fileName)) return Fail(path + ": the written " + fileName + " does not read back");
  const std::string outPath = folder + "/" + fileName;
  Ptr<DataStream> target = DataStreamFile_Posix::Open(String(outPath.c_str()), DataStreamFile_Posix::eAccess_Write,
                                                     DataStreamFile_Posix::eDisposition_CreateAlways);
  MetaStream writer;
  if (!target || !writer.Open(target, MetaStream::eMode_Write, 0) ||
      Meta::SerializeObject(&dlg, GetTypeDescription<Dlg>(), nullptr, &writer) != eMetaOpResult_Succeeded ||
      writer.Close() == 0) {
    return Fail("cannot write " + outPath);
  }
  return 0;
}

void DumpChain(Dlg& dlg, const DlgObjID& first, int depth);

// A child heading a chain, and the chain.
void DumpChild(Dlg& dlg, DlgChild& child, int depth) {
  std::printf("%*schild %" PRIu64 " %s -> %" PRIu64 "\n", depth * 2, "", Number(child.GetID()),
              child.GetTypeDescription()->mpTypeInfoName, Number(child.mLink.GetID()));
  DumpChain(dlg, child.mLink.GetID(), depth + 1);
}

// The nodes of a chain through the dialog's id index, each once.
void DumpChain(Dlg& dlg, const DlgObjID& first, int depth) {
  int32_t steps = 0;
  for (DlgNode* node = dlg.FindNode(first); node && steps < dlg.GetNumNodes(); ++steps) {
    std::printf("%*snode %" PRIu64 " %s", depth * 2, "", Number(node->GetID()),
                node->GetTypeDescription()->mpTypeInfoName);
    if (auto* exchange = dynamic_cast<DlgNodeExchange*>(node)) {
      std::printf(" lines");
      for (const DlgNodeExchange::Entry& entry : exchange->mEntries) {
        DlgLine* line = entry.mType == DlgNodeExchange::Entry::eLine ? exchange->FindLine(entry.mID) : nullptr;
        if (line) std::printf(" %u", line->mLangResProxy.mID);
      }
    }
    std::printf("\n");
    DCArray<Ptr<DlgChildSet>> sets;
    node->GetChildSets(&sets);
    for (const Ptr<DlgChildSet>& set : sets) {
      for (const Ptr<DlgChild>& child : set->mChildren) DumpChild(dlg, *child, depth + 1);
    }
    node = dlg.FindNode(node->mNext.GetID());
  }
}

int Dump(const std::string& path) {
  Ptr<DataStream> source = DataStreamFile_Posix::Open(String(path.c_str()), DataStreamFile_Posix::eAccess_Read,
                                                     DataStreamFile_Posix::eDisposition_OpenExisting);
  MetaStream reader;
  Dlg dlg;
  if (!source || !reader.Open(source, MetaStream::eMode_Read, 0) ||
      Meta::SerializeObject(&dlg, GetTypeDescription<Dlg>(), nullptr, &reader) != eMetaOpResult_Succeeded) {
    return Fail("cannot read " + path);
  }
  std::printf("dialog %s: %d folders, %d nodes\n", dlg.mName.c_str(), dlg.GetNumFolders(), dlg.GetNumNodes());
  for (int32_t f = 0; f < dlg.GetNumFolders(); ++f) {
    DlgFolder* folder = dlg.GetFolder(f);
    std::printf("folder %" PRIu64 "\n", Number(folder->GetID()));
    for (const Ptr<DlgChild>& chain : folder->mChildren) DumpChild(dlg, *chain, 1);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterEngineTypes();
  RegisterDlgClasses();
  HandleTable::CreateHandleTable();
  // Exchange nodes name their chores through handles, which the object
  // cache makes.
  ObjectCacheManager::Create();
  int result = 1;
  if (argc == 3 && std::string(argv[1]) == "--dump") {
    result = Dump(argv[2]);
  } else if (argc == 3) {
    result = Build(argv[1], argv[2]);
  } else {
    std::fprintf(stderr, "usage: dlgbuild <description> <output folder>\n       dlgbuild --dump <file.dlog>\n");
  }
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
  HandleTable::DestroyHandleTable();
  ClearDlgClasses();
  return result;
}
