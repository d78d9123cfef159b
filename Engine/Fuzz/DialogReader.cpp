// Feeds arbitrary bytes to the node-dialog reader, as the main section of a
// binary meta stream whose header is valid and whose version table knows the
// dialog's types: the members, the folders with their chains and every node
// of every kind (children, conditions, lines, notes, properties) come from
// the input. A read must stay inside the input (run under the address
// sanitizer) and answer; whatever was read, whole or not, then answers every
// look-up of every node, child and folder it holds, has each chain walked
// from its head, and is written again. Links that loop (a node that follows
// itself, jumps and chains that come back round) must end every walk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DlgDescriptionBuild.h"
#include "FuzzSeeds.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgFolder.h"
#include "dialog/dlg/DlgNode.h"
#include "handles/Callbacks.h"
#include "resources/DataStreamBuffer.h"

namespace {

// Every node kind with a member or two set, children of every kind, each
// condition type, lines, notes and properties.
const char* const kSample =
    "dialog fuzz.dlog\n"
    "set mVersion 2\n"
    "folder Main\n"
    "prop Mood string calm\n"
    "chain First\n"
    "node Start begin\n"
    "node Exchange talk\n"
    "set mPriority 12.5\n"
    "line 7\nnote aside\nline 8\n"
    "node Choices ask\n"
    "child Pre-Choice before\nnode Script think\n"
    "child Choice yes\ncond DlgConditionTime\ncond DlgConditionInput\nnode Text say\n"
    "child Choice no\ncond DlgConditionRule\nnode Jump back\nset mJumpToLink @talk\n"
    "child Post-Choice after\nnode Notes aside_note\n"
    "end\n"
    "node Conditional pick\nchild Case one\nnode Wait pause\ncond DlgConditionTime\nend\n"
    "node Sequence steps\nchild Element e\nnode Chore act\nend\n"
    "node Parallel both\nchild PElement p\nnode Idle rest\nend\n"
    "node Logic decide\nnode Marker mark\nnode StoryBoard board\nnode \"Cancel Choices\" stop\n"
    "node Exit done\n"
    "chain Second\nprop Count int 3\nnode Exit quick\n";

// A node that follows itself, and a jump whose target jumps back.
const char* const kLoops =
    "dialog loops.dlog\n"
    "folder Main\n"
    "chain Self\nnode Script again\nset mNext @again\n"
    "chain Round\nnode Jump there\nset mJumpToLink @here\nset mNext @here\nnode Jump here\nset mJumpToLink @there\n"
    "set mNext @there\n";

bool Start() {
  static const bool sStarted = [] {
    FuzzStartServices();
    RegisterDlgClasses();
    return true;
  }();
  return sStarted;
}

FuzzWrittenObject Written(const char* text) {
  Dlg dlg;
  std::string fileName, error;
  if (!DlgDescription::Make(text, dlg, fileName, error)) {
    std::fprintf(stderr, "fuzz_DialogReader: %s\n", error.c_str());
    __builtin_trap();
  }
  return FuzzWriteObject(&dlg, GetTypeDescription<Dlg>(), fileName.c_str());
}

const FuzzWrittenObject& Sample() {
  static const FuzzWrittenObject sWritten = [] {
    Start();
    return Written(kSample);
  }();
  return sWritten;
}

// Every look-up about one child id.
void AskAboutChild(Dlg& dlg, const DlgObjID& id) {
  DlgNode* node = nullptr;
  DlgFolder* folder = nullptr;
  dlg.FindChildOwner(id, &node, &folder);
  dlg.GetOwnerNodeID(id);
  dlg.FindChainFirstNode(id);
  if (DlgChild* child = dlg.FindChild(id)) {
    dlg.FindChildByName(child->mName);
    dlg.FindNode(child->mLink.GetID());
  }
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  Start();
  return FuzzSeedList{Sample().mMain, Written(kLoops).mMain};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Start();
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Sample().mVersions);
  Dlg dlg;
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.dlog"), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0)) {
      Meta::SerializeObject(&dlg, GetTypeDescription<Dlg>(), nullptr, &reader);
    }
    reader.Close();
  }
  // Whatever loaded answers every look-up.
  for (int32_t i = 0; i < dlg.GetNumNodes(); ++i) {
    DlgNode* node = dlg.GetNode(i);
    if (!node) __builtin_trap();
    const DlgObjID id = node->GetID();
    if (!dlg.FindNode(id)) __builtin_trap();  // every node is in the id index
    dlg.FirstNodeNamed(node->mName);
    dlg.GetPrevNodeID(id);
    dlg.FindChainFirstNode(id);
    dlg.GetChainContextType(id);
    // The chain from this node on, a step per node at most.
    DlgNode* at = node;
    for (int32_t steps = 0; at && steps <= dlg.GetNumNodes(); ++steps) at = dlg.FindNode(at->mNext.GetID());
    DCArray<DlgObjID> ids;
    node->CollectIDs(&ids, false);
    for (const DlgObjID& childID : ids) AskAboutChild(dlg, childID);
    DCArray<DlgObjID> following;
    node->CollectFollowingIDs(&following);
  }
  for (int32_t f = 0; f <= dlg.GetNumFolders(); ++f) {
    DlgFolder* folder = dlg.GetFolder(f);
    if (!folder) continue;
    int32_t index = -1;
    dlg.FindFolder(folder->GetID(), &index);
    for (const Ptr<DlgChild>& chain : folder->mChildren) {
      if (chain) AskAboutChild(dlg, chain->GetID());
    }
  }
  dlg.GetLangDB();
  {
    MetaStream writer;
    if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.output")), 0)) {
      Meta::SerializeObject(&dlg, GetTypeDescription<Dlg>(), nullptr, &writer);
      writer.CloseToDataStream();
    }
  }
  return 0;
}
