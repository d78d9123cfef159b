// dlgbuild: makes a node dialog (the "dlog") or a legacy dialog resource
// (the "dlg") from a small text description (DlgDescription.h,
// LegacyDescription.h: a description that starts with "resource" is a
// legacy one) and writes it with the engine's own serialiser, so that a
// game's dialogs are made by the engine's code.
//
// Usage:
//   dlgbuild <description> <output folder>   writes the dialog the description names
//   dlgbuild --dump <file.dlog>               reads a dialog through the engine's loader and
//                                             prints its chains: each folder's chain heads, then
//                                             every node of each chain (nested under the child
//                                             that heads it) with its id and type, and the line
//                                             ids of an Exchange node's entries
//   dlgbuild --dump <file.dlg>                reads a legacy resource through the engine's loader
//                                             and prints its tree: each dialog's branches, their
//                                             items, enter and exit items, each item's exchanges
//                                             with their line ids, then the solo items and texts
// The dialog is read back through the engine's reader before it is written,
// so a file the engine would refuse is not written. Ids print as numbers.
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "DlgDescriptionBuild.h"
#include "LegacyDescription.h"
#include "ToolObjectFiles.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgFolder.h"
#include "dialog/dlg/DlgLineCollection.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/legacy/DialogResource.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "dlgbuild: %s\n", message.c_str());
  return 1;
}

uint64_t Number(const DlgObjID& id) { return id.mID.GetCRC(); }

// Writes the dialog to a memory stream and reads it back as the engine will;
// true when the copy read back has the same folders and nodes.
bool ReadsBack(Dlg& dlg, const std::string& fileName) {
  Dlg check;
  if (!ToolObjectFiles::ReadBack(dlg, check, fileName)) return false;
  if (check.GetNumFolders() != dlg.GetNumFolders() || check.GetNumNodes() != dlg.GetNumNodes()) return false;
  for (int32_t i = 0; i < dlg.GetNumNodes(); ++i) {
    if (check.GetNode(i)->GetTypeDescription() != dlg.GetNode(i)->GetTypeDescription()) return false;
  }
  return true;
}

// Writes a legacy resource and reads it back as the engine will; true when
// the copy read back holds the same elements.
bool LegacyReadsBack(DialogResource& res, const std::string& fileName) {
  DialogResource check;
  return ToolObjectFiles::ReadBack(res, check, fileName) && check.mResDialogs.size() == res.mResDialogs.size() &&
         check.mResBranches.size() == res.mResBranches.size() && check.mResItems.size() == res.mResItems.size() &&
         check.mResExchanges.size() == res.mResExchanges.size() && check.mResLines.size() == res.mResLines.size() &&
         check.mResTexts.size() == res.mResTexts.size();
}

int BuildLegacy(const std::string& path, const std::string& text, const std::string& folder) {
  std::string fileName, error;
  DialogResource res;
  if (!LegacyDescription::Make(text, res, fileName, error)) return Fail(path + ": " + error);
  if (!LegacyReadsBack(res, fileName)) return Fail(path + ": the written " + fileName + " does not read back");
  const std::string outPath = folder + "/" + fileName;
  if (!ToolObjectFiles::Write(res, outPath)) return Fail("cannot write " + outPath);
  return 0;
}

int Build(const std::string& path, const std::string& folder) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  if (LegacyDescription::IsLegacy(text.str())) return BuildLegacy(path, text.str(), folder);
  std::string fileName, error;
  Dlg dlg;
  if (!DlgDescription::Make(text.str(), dlg, fileName, error)) return Fail(path + ": " + error);
  if (!ReadsBack(dlg, fileName)) return Fail(path + ": the written " + fileName + " does not read back");
  const std::string outPath = folder + "/" + fileName;
  if (!ToolObjectFiles::Write(dlg, outPath)) return Fail("cannot write " + outPath);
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

// One legacy item with its exchanges and their line ids.
void DumpItem(const char* role, int32_t id, DialogItem* item, int depth) {
  if (!item) {
    std::printf("%*s%s %d missing\n", depth * 2, "", role, id);
    return;
  }
  std::printf("%*s%s %d \"%s\" uid %u parent %u\n", depth * 2, "", role, id, item->mName.c_str(), item->mUID,
              item->mParentUID);
  for (int32_t e = 0; e < item->mExchanges.GetSize(); ++e) {
    std::printf("%*sexchange %d", (depth + 1) * 2, "", item->mExchanges[e]);
    if (Ptr<DialogExchange> exchange = item->GetExchange(e)) {
      std::printf(" lines");
      for (int32_t n = 0; n < exchange->GetNumLines(); ++n) {
        if (Ptr<DialogLine> line = exchange->GetLine(n)) std::printf(" %d", line->mLangResProxy.mLangID);
      }
    }
    std::printf("\n");
  }
}

int DumpLegacy(const std::string& path) {
  DialogResource res;
  if (!ToolObjectFiles::Read(res, path, false)) return Fail("cannot read " + path);
  std::printf("resource: %zu dialogs, %zu branches, %zu items, %zu exchanges, %zu lines, %zu texts\n",
              res.mResDialogs.size(), res.mResBranches.size(), res.mResItems.size(), res.mResExchanges.size(),
              res.mResLines.size(), res.mResTexts.size());
  for (int32_t d = 0; d < res.mDialogs.GetSize(); ++d) {
    Ptr<DialogDialog> dialog = res.GetDialogAt(d);
    if (!dialog) continue;
    std::printf("dialog %d \"%s\" uid %u\n", res.mDialogs[d], dialog->mName.c_str(), dialog->mUID);
    for (int32_t b = 0; b < dialog->mBranches.GetSize(); ++b) {
      Ptr<DialogBranch> branch = dialog->GetBranch(b);
      if (!branch) continue;
      std::printf("  branch %d \"%s\" uid %u%s\n", dialog->mBranches[b], branch->mName.c_str(), branch->mUID,
                  branch == dialog->FindStartBranch() ? " start" : "");
      for (int32_t i = 0; i < branch->mEnterItems.GetSize(); ++i) {
        DumpItem("enter", branch->mEnterItems[i], branch->GetEnterItem(i).get(), 2);
      }
      for (int32_t i = 0; i < branch->mItems.GetSize(); ++i) DumpItem("item", branch->mItems[i], branch->GetItem(i).get(), 2);
      for (int32_t i = 0; i < branch->mExitItems.GetSize(); ++i) {
        DumpItem("exit", branch->mExitItems[i], branch->GetExitItem(i).get(), 2);
      }
    }
  }
  for (int32_t i = 0; i < res.mSoloItems.GetSize(); ++i) DumpItem("solo", res.mSoloItems[i], res.GetSoloItemAt(i).get(), 0);
  for (int32_t t = 0; t < res.mTexts.GetSize(); ++t) {
    if (Ptr<DialogText> text = res.GetTextAt(t)) {
      std::printf("text %d \"%s\" line %d\n", res.mTexts[t], text->mName.c_str(), text->mLangResProxy.mLangID);
    }
  }
  return 0;
}

int Dump(const std::string& path) {
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".dlg") == 0) return DumpLegacy(path);
  Dlg dlg;
  if (!ToolObjectFiles::Read(dlg, path, false)) return Fail("cannot read " + path);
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
  int result = 1;
  {
    // Exchange nodes name their chores through handles, which the object
    // cache makes.
    ToolServices services(ToolServices::eWithObjectCache);
    RegisterDlgClasses();
    if (argc == 3 && std::string(argv[1]) == "--dump") {
      result = Dump(argv[2]);
    } else if (argc == 3) {
      result = Build(argv[1], argv[2]);
    } else {
      std::fprintf(stderr, "usage: dlgbuild <description> <output folder>\n       dlgbuild --dump <file.dlog | file.dlg>\n");
    }
  }
  ClearDlgClasses();
  return result;
}
