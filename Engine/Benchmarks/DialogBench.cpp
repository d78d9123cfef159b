// Loading a node dialog of N nodes from memory, and one frame of N dialog
// runs (at the end of the file).
//
// Loading: the bytes of a "dlog" read through the meta stream into a
// dialog, which builds its id, name and child indexes as it reads. Beside it
// the same bytes walked by a direct loop into plain structs with one hash map
// from node id to node: the cost of the stream's per-member calls, the
// registered types and the dialog's objects over the bare walk of the same
// blocks.
//
// The dialog is made by the dialog writer from a generated description: one
// folder of N / 10 chains, each a Start, two Exchange nodes with lines, a
// Script, a Text, a Jump back to the chain's start, a Wait, a Marker, a
// Notes node and an Exit.
//
// The same for a legacy dialog resource ("dlg") of N elements: the bytes
// read into a DialogResource (its six tables, the clean-up of unreferenced
// elements, the parent links and the rule names) against a direct walk of
// the same bytes into plain structs whose parents are linked through one
// hash map from kind and id to element. The resource is made by the dialog
// writer from a generated description of N / 20 dialogs, each with two
// branches of an enter item and a choice, one exchange per item, and nine
// lines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchServices.h"
#include "DlgDescriptionBuild.h"
#include "LegacyDescription.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgConditionTime.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgFolder.h"
#include "dialog/dlg/DlgLineCollection.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeScript.h"
#include "dialog/dlg/DlgNodeWait.h"
#include "dialog/legacy/DialogResource.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/Flags.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamBuffer.h"

namespace {

std::string Description(int64_t nodes) {
  std::string text = "dialog bench.dlog\nfolder Main\n";
  for (int64_t c = 0; c < nodes / 10; ++c) {
    const std::string n = std::to_string(c);
    text += "chain c" + n + "\nnode Start s" + n + "\nnode Exchange xa" + n + "\nline " + std::to_string(100 + c) +
            "\nline " + std::to_string(5000 + c) + "\nnode Script k" + n + "\nnode Text t" + n +
            "\nnode Exchange xb" + n + "\nline " + std::to_string(9000 + c) + "\nnode Jump j" + n +
            "\nset mJumpToLink @s" + n + "\nnode Wait w" + n + "\nnode Marker m" + n + "\nnode Notes n" + n +
            "\nnode Exit e" + n + "\n";
  }
  return text;
}

// --- The direct walk ----------------------------------------------------------------------------

// How an object of one type lies in a stream: per stored member, a block
// (size-prefixed, the size counting its own four bytes) or a bare value of
// a fixed size. Worked out once from the type descriptions, outside the
// timed loop.
struct Layout {
  std::vector<int32_t> mItems;                     // 0: a block; otherwise the bare size in bytes
  int32_t mBaseItem = -1;                          // the item holding the node part (node kinds)
};

bool LayoutOf(MetaClassDescription* type, Layout& out) {
  for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember) {
    MetaClassDescription* t = m->mpMemberDesc;
    if (!t || (m->mFlags & eMetaMemberFlag_NotSerialized) || t->HasFlags(eMetaClassFlag_NotSerialized)) continue;
    if (std::strcmp(m->mpName, "Baseclass_DlgNode") == 0) out.mBaseItem = static_cast<int32_t>(out.mItems.size());
    if (!t->HasFlags(eMetaClassFlag_NoBlock) && !(m->mFlags & eMetaMemberFlag_NoBlock)) {
      out.mItems.push_back(0);
    } else if (t == GetTypeDescription<Symbol>() || t == GetTypeDescription<int64_t>() ||
               t == GetTypeDescription<uint64_t>() || t == GetTypeDescription<double>()) {
      out.mItems.push_back(8);
    } else if (t == GetTypeDescription<Flags>() || t == GetTypeDescription<int32_t>() ||
               t == GetTypeDescription<uint32_t>() || t == GetTypeDescription<float>()) {
      out.mItems.push_back(4);
    } else if (t == GetTypeDescription<int16_t>() || t == GetTypeDescription<uint16_t>()) {
      out.mItems.push_back(2);
    } else if (t == GetTypeDescription<bool>() || t == GetTypeDescription<int8_t>() ||
               t == GetTypeDescription<uint8_t>()) {
      out.mItems.push_back(1);
    } else {
      return false;  // a bare type the walk does not know
    }
  }
  return true;
}

struct RawNode {
  uint64_t mType = 0;
  uint64_t mID = 0;
  uint64_t mPrev = 0;
  uint64_t mNext = 0;
  uint64_t mName = 0;
  uint32_t mFlags = 0;
};

struct RawDialog {
  std::vector<uint64_t> mFolders;
  std::vector<RawNode> mNodes;
  std::unordered_map<uint64_t, uint32_t> mByID;    // node id -> index in mNodes
};

struct RawKind {
  uint64_t mType = 0;
  Layout mLayout;
  bool mbExchange = false;
};

// Everything the walk knows, worked out once.
struct RawFormat {
  Layout mDialog, mFolder, mNode, mLines;
  std::vector<RawKind> mKinds;
};

struct Cursor {
  const uint8_t* mp;
  const uint8_t* mpEnd;

  bool Has(size_t n) const { return static_cast<size_t>(mpEnd - mp) >= n; }
  uint32_t U32() {
    uint32_t v;
    std::memcpy(&v, mp, 4);
    mp += 4;
    return v;
  }
  uint64_t U64() {
    uint64_t v;
    std::memcpy(&v, mp, 8);
    mp += 8;
    return v;
  }
  // Past one item; its start in *pStart. False when it runs past the end.
  bool Item(int32_t item, const uint8_t** pStart = nullptr) {
    if (pStart) *pStart = mp;
    if (item != 0) {
      if (!Has(static_cast<size_t>(item))) return false;
      mp += item;
      return true;
    }
    if (!Has(4)) return false;
    const uint8_t* start = mp;
    const uint32_t size = U32();
    if (size < 4 || static_cast<size_t>(mpEnd - start) < size) return false;
    mp = start + size;
    return true;
  }
  bool Items(const Layout& layout) {
    for (int32_t item : layout.mItems) {
      if (!Item(item)) return false;
    }
    return true;
  }
};

uint64_t Read64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The node part's block: [owner [id [symbol]]], conditions, properties, task
// word, mPrev [[owner [id [symbol]]] type], mNext likewise, mName, mFlags,
// the chain-context type.
bool ReadNodePart(const uint8_t* block, const Layout& layout, RawNode& node) {
  uint32_t size;
  std::memcpy(&size, block, 4);
  Cursor c{block + 4, block + size};
  const uint8_t* items[16] = {};
  if (layout.mItems.size() > 16) return false;
  for (size_t i = 0; i < layout.mItems.size(); ++i) {
    if (!c.Item(layout.mItems[i], &items[i])) return false;
  }
  node.mID = Read64(items[0] + 8);
  node.mPrev = Read64(items[4] + 12);
  node.mNext = Read64(items[5] + 12);
  node.mName = Read64(items[6]);
  std::memcpy(&node.mFlags, items[7], 4);
  return true;
}

bool RawLoad(const std::vector<uint8_t>& bytes, const RawFormat& format, RawDialog& out) {
  Cursor c{bytes.data(), bytes.data() + bytes.size()};
  // Header: magic, the three section sizes, the version table.
  if (!c.Has(20)) return false;
  c.U32();
  const uint32_t mainSize = c.U32();
  c.U32();
  c.U32();
  const uint32_t entries = c.U32();
  if (!c.Has(static_cast<size_t>(entries) * 12)) return false;
  c.mp += static_cast<size_t>(entries) * 12;
  if (!c.Has(mainSize)) return false;
  c.mpEnd = c.mp + mainSize;
  if (!c.Items(format.mDialog) || !c.Has(4)) return false;
  const uint32_t folders = c.U32();
  if (folders > static_cast<size_t>(c.mpEnd - c.mp)) return false;
  out.mFolders.reserve(folders);
  for (uint32_t f = 0; f < folders; ++f) {
    const uint8_t* owner = nullptr;
    if (!c.Item(format.mFolder.mItems[0], &owner)) return false;
    for (size_t i = 1; i < format.mFolder.mItems.size(); ++i) {
      if (!c.Item(format.mFolder.mItems[i])) return false;
    }
    out.mFolders.push_back(Read64(owner + 8));
  }
  if (!c.Has(4)) return false;
  const uint32_t nodes = c.U32();
  if (nodes > static_cast<size_t>(c.mpEnd - c.mp)) return false;
  out.mNodes.reserve(nodes);
  out.mByID.reserve(nodes);
  for (uint32_t n = 0; n < nodes; ++n) {
    if (!c.Has(8)) return false;
    RawNode node;
    node.mType = c.U64();
    const RawKind* kind = nullptr;
    for (const RawKind& k : format.mKinds) {
      if (k.mType == node.mType) kind = &k;
    }
    if (!kind) return false;
    for (size_t i = 0; i < kind->mLayout.mItems.size(); ++i) {
      const uint8_t* start = nullptr;
      if (!c.Item(kind->mLayout.mItems[i], &start)) return false;
      if (static_cast<int32_t>(i) == kind->mLayout.mBaseItem && !ReadNodePart(start, format.mNode, node)) return false;
    }
    if (kind->mbExchange) {
      if (node.mFlags & 1) return false;  // notes: not in these dialogs
      if ((node.mFlags & 2) && !c.Items(format.mLines)) return false;
    }
    out.mByID[node.mID] = static_cast<uint32_t>(out.mNodes.size());
    out.mNodes.push_back(node);
  }
  return true;
}

// --- The fixture ----------------------------------------------------------------------------------

struct Fixture {
  std::vector<uint8_t> mBytes;
  RawFormat mFormat;
  std::string mError;
};

// The object as the engine writes it, in memory; empty on success, else
// what went wrong with the `noun`.
std::string WriteToBytes(void* object, MetaClassDescription* type, const std::string& fileName, const char* noun,
                         std::vector<uint8_t>& bytes) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol(fileName.c_str())), 0) ||
      Meta::SerializeObject(object, type, nullptr, &writer) != eMetaOpResult_Succeeded) {
    return std::string("the ") + noun + " does not write";
  }
  Ptr<DataStream> written = writer.CloseToDataStream();
  bytes.resize(written ? written->GetSize() : 0);
  DataStreamOp op;
  op.mpBuffer = bytes.data();
  op.mSize = static_cast<uint32_t>(bytes.size());
  if (bytes.empty() || !written->Read(op) || op.mProcessed != bytes.size()) {
    return std::string("the written ") + noun + " cannot be had";
  }
  return std::string();
}

const Fixture& MakeFixture(int64_t nodes) {
  static std::unordered_map<int64_t, Fixture> sFixtures;
  Fixture& f = sFixtures[nodes];
  if (!f.mBytes.empty() || !f.mError.empty()) return f;
  RegisterDlgClasses();
  Dlg dlg;
  std::string fileName;
  if (!DlgDescription::Make(Description(nodes), dlg, fileName, f.mError)) return f;
  f.mError = WriteToBytes(&dlg, GetTypeDescription<Dlg>(), fileName, "dialog", f.mBytes);
  if (!f.mError.empty()) return f;
  RawFormat& format = f.mFormat;
  bool known = LayoutOf(GetTypeDescription<Dlg>(), format.mDialog) &&
               LayoutOf(GetTypeDescription<DlgFolder>(), format.mFolder) && !format.mFolder.mItems.empty() &&
               LayoutOf(GetTypeDescription<DlgNode>(), format.mNode) &&
               LayoutOf(GetTypeDescription<DlgLineCollection>(), format.mLines);
  for (int32_t i = 0; known && i < dlg.GetNumNodes(); ++i) {
    MetaClassDescription* type = dlg.GetNode(i)->GetTypeDescription();
    const uint64_t symbol = Symbol(type->mpTypeInfoName).GetCRC();
    bool seen = false;
    for (const RawKind& k : format.mKinds) seen = seen || k.mType == symbol;
    if (seen) continue;
    RawKind kind;
    kind.mType = symbol;
    kind.mbExchange = type == GetTypeDescription<DlgNodeExchange>();
    known = LayoutOf(type, kind.mLayout) && kind.mLayout.mBaseItem >= 0;
    format.mKinds.push_back(kind);
  }
  if (!known || format.mNode.mItems.size() < 8) {
    f.mError = "the stored form has a part the direct walk does not know";
    return f;
  }
  // The walk must find what the dialog holds.
  RawDialog raw;
  bool same = RawLoad(f.mBytes, format, raw) && raw.mNodes.size() == static_cast<size_t>(dlg.GetNumNodes()) &&
              raw.mFolders.size() == static_cast<size_t>(dlg.GetNumFolders());
  for (int32_t i = 0; same && i < dlg.GetNumNodes(); ++i) {
    DlgNode* node = dlg.GetNode(i);
    const RawNode& r = raw.mNodes[static_cast<size_t>(i)];
    same = r.mID == node->GetID().mID.GetCRC() && r.mPrev == node->mPrev.GetID().mID.GetCRC() &&
           r.mNext == node->mNext.GetID().mID.GetCRC() && r.mName == node->mName.GetCRC() &&
           r.mFlags == node->mFlags.mFlags;
  }
  if (!same) f.mError = "the direct walk does not read the dialog's nodes";
  return f;
}

void BM_DialogLoad(benchmark::State& state) {
  benchsupport::EnsureProcessServices();
  const Fixture& f = MakeFixture(state.range(0));
  if (!f.mError.empty()) {
    state.SkipWithError(f.mError.c_str());
    return;
  }
  for (auto _ : state) {
    MetaStream stream;
    stream.Open(CreateBufferStream(Symbol("bench.dlog"), const_cast<uint8_t*>(f.mBytes.data()), f.mBytes.size()),
                MetaStream::eMode_Read, 0);
    Dlg dlg;
    if (Meta::SerializeObject(&dlg, GetTypeDescription<Dlg>(), nullptr, &stream) != eMetaOpResult_Succeeded ||
        dlg.GetNumNodes() != state.range(0)) {
      state.SkipWithError("short read");
    }
    if (dlg.GetNumNodes() > 0) benchmark::DoNotOptimize(dlg.FindNode(dlg.GetNode(0)->GetID()));
    stream.Close();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.mBytes.size()));
}
BENCHMARK(BM_DialogLoad)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_DialogLoadRaw(benchmark::State& state) {
  benchsupport::EnsureProcessServices();
  const Fixture& f = MakeFixture(state.range(0));
  if (!f.mError.empty()) {
    state.SkipWithError(f.mError.c_str());
    return;
  }
  for (auto _ : state) {
    RawDialog raw;
    if (!RawLoad(f.mBytes, f.mFormat, raw) || raw.mNodes.size() != static_cast<size_t>(state.range(0))) {
      state.SkipWithError("short walk");
    }
    if (!raw.mNodes.empty()) benchmark::DoNotOptimize(raw.mByID.find(raw.mNodes[0].mID));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.mBytes.size()));
}
BENCHMARK(BM_DialogLoadRaw)->Arg(200)->Unit(benchmark::kMicrosecond);

// --- One frame of running dialogs -------------------------------------------------------------

// Each run loops through Script, Wait, Script, Wait (the last node's link
// leads back to the first), made of the engine's own node kinds. The Script
// nodes have no text and are done at once; a Wait holds until its time
// condition of a short time has elapsed, so a run passes about one Wait a
// frame and a Script with it.
constexpr double kRunWaitSeconds = 1.0e-5;

double BenchSeconds() {
  static const auto sOrigin = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - sOrigin).count();
}

// The node manager with N runs of the loop, all past their first frame.
struct RunFrameFixture {
  benchsupport::EngineServices mServices;
  Handle<Dlg> mDialog;
  std::string mError;

  explicit RunFrameFixture(int32_t runs) {
    Dlg::Enable20System(true);
    DlgManager::Create();
    DlgManager* manager = DlgManager::Get();
    if (!manager) {
      mError = "no node-dialog manager";
      return;
    }
    auto* dlg = new Dlg;
    for (uint64_t id = 1; id <= 4; ++id) {
      DlgNode* node = nullptr;
      if (id % 2) {
        node = new DlgNodeScript;
      } else {
        auto* wait = new DlgNodeWait;
        auto* elapsed = new DlgConditionTime;
        elapsed->mDlgObjID = DlgObjID(Symbol(id + 10));
        elapsed->mSeconds = static_cast<float>(kRunWaitSeconds);
        wait->mConditions.Add(Ptr<DlgCondition>(elapsed));
        node = wait;
      }
      node->mDlgObjID = DlgObjID(Symbol(id));
      node->mNext.mDlgObjID = DlgObjID(Symbol(id % 4 + 1));
      dlg->AddNode(node);
    }
    mDialog = Handle<Dlg>(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("bench run.dlog")), dlg,
                                                               GetTypeDescription<Dlg>()));
    for (int32_t i = 0; i < runs; ++i) {
      const Ptr<DlgContext> context(new DlgContext(mDialog, DlgContext::eModeRun, manager, Ptr<PropertySet>()));
      manager->RunDialog(context, DlgObjID(Symbol(uint64_t{1})), false);
    }
    manager->PeriodicUpdate();
    if (manager->GetInstanceCount() != runs) mError = "the runs did not start";
  }
  ~RunFrameFixture() {
    DlgManager::Destroy();
    Dlg::Enable20System(false);
  }
};

void BM_DialogRunFrame(benchmark::State& state) {
  const int32_t runs = static_cast<int32_t>(state.range(0));
  RunFrameFixture f(runs);
  if (!f.mError.empty()) {
    state.SkipWithError(f.mError.c_str());
    return;
  }
  DlgManager* manager = DlgManager::Get();
  for (auto _ : state) {
    manager->PeriodicUpdate();
    if (manager->GetInstanceCount() != runs) state.SkipWithError("a run ended");
  }
  state.SetItemsProcessed(state.iterations() * runs);
}
BENCHMARK(BM_DialogRunFrame)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same loop as plain structs and a switch: the cost of the manager, the
// contexts and the node instances over the bare sequence.
enum class RunKind { eScript, eWait };
struct RunNode {
  RunKind mKind;
  int32_t mNext;
  int32_t mCount = 0;                              // executions, as the instances count them
};
struct RunState {
  int32_t mNode = 0;
  bool mbWaiting = false;
  double mWaitStart = 0.0;
};

// One frame of a raw run: a Script passes at once, a Wait holds until its
// time has elapsed; at most as many nodes as the loop has plus one.
void StepRawRun(std::vector<RunNode>& nodes, RunState& run, double now) {
  for (size_t steps = 0; steps <= nodes.size(); ++steps) {
    RunNode& node = nodes[static_cast<size_t>(run.mNode)];
    if (node.mKind == RunKind::eWait) {
      if (!run.mbWaiting) {
        ++node.mCount;
        run.mbWaiting = true;
        run.mWaitStart = now;
      }
      if (now - run.mWaitStart < kRunWaitSeconds) return;
      run.mbWaiting = false;
    } else {
      ++node.mCount;
    }
    run.mNode = node.mNext;
  }
}

void BM_DialogRunRaw(benchmark::State& state) {
  std::vector<RunNode> nodes = {{RunKind::eScript, 1}, {RunKind::eWait, 2}, {RunKind::eScript, 3}, {RunKind::eWait, 0}};
  std::vector<RunState> runs(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    const double now = BenchSeconds();
    for (RunState& run : runs) StepRawRun(nodes, run, now);
    benchmark::DoNotOptimize(runs.data());
    benchmark::DoNotOptimize(nodes.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DialogRunRaw)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

// --- The legacy resource ------------------------------------------------------------------------

namespace {

std::string LegacyDescriptionText(int64_t elements) {
  std::string text = "resource bench.dlg\n";
  int32_t line = 100;
  for (int64_t d = 0; d < elements / 20; ++d) {
    const std::string n = std::to_string(d);
    text += "dialog talk" + n + "\n";
    for (int b = 0; b < 2; ++b) {
      text += b == 0 ? "branch start\n" : "branch more\n";
      for (const char* kind : {"enter hello", "item ask"}) {
        text += std::string(kind) + "\nexchange\n";
        const int lines = b == 1 && kind[0] == 'i' ? 3 : 2;
        for (int l = 0; l < lines; ++l) text += "line " + std::to_string(line++) + "\n";
      }
    }
  }
  return text;
}

// Kinds in stored order; their children are of the next kind.
enum RawLegacyKind { eRawDialog, eRawBranch, eRawItem, eRawExchange, eRawLine, eRawText, eRawKinds };

struct RawElement {
  int32_t mKey = 0;
  uint32_t mUID = 0;
  uint32_t mParentUID = 0;
  std::vector<int32_t> mChildren;                  // table ids of the next kind
};

struct RawResource {
  std::vector<int32_t> mDialogs, mSoloItems, mTexts;
  std::vector<RawElement> mElements[eRawKinds];
  std::unordered_map<uint64_t, RawElement*> mByKindAndID;  // kind << 32 | id
};

// Where the child lists lie among each kind's stored items (after the base
// block at item 0).
struct RawLegacyFormat {
  Layout mResource;
  Layout mKinds[eRawKinds];
  std::vector<int32_t> mChildLists[eRawKinds];     // item indexes of DArray<int> lists
  int32_t mElemsItem = -1;                         // the exchange's play list
};

bool ReadIntList(const uint8_t* block, std::vector<int32_t>& out) {
  uint32_t size, count;
  std::memcpy(&size, block, 4);
  std::memcpy(&count, block + 4, 4);
  if (size < 8 || (size - 8) / 4 < count) return false;
  const size_t at = out.size();
  out.resize(at + count);
  std::memcpy(out.data() + at, block + 8, static_cast<size_t>(count) * 4);
  return true;
}

bool RawLegacyLoad(const std::vector<uint8_t>& bytes, const RawLegacyFormat& format, RawResource& out) {
  Cursor c{bytes.data(), bytes.data() + bytes.size()};
  if (!c.Has(20)) return false;
  c.U32();
  const uint32_t mainSize = c.U32();
  c.U32();
  c.U32();
  const uint32_t entries = c.U32();
  if (!c.Has(static_cast<size_t>(entries) * 12)) return false;
  c.mp += static_cast<size_t>(entries) * 12;
  if (!c.Has(mainSize)) return false;
  c.mpEnd = c.mp + mainSize;
  const uint8_t* items[16] = {};
  if (format.mResource.mItems.size() < 10) return false;
  for (size_t i = 0; i < format.mResource.mItems.size(); ++i) {
    if (!c.Item(format.mResource.mItems[i], &items[i])) return false;
  }
  if (!ReadIntList(items[7], out.mDialogs) || !ReadIntList(items[8], out.mSoloItems) ||
      !ReadIntList(items[9], out.mTexts) || !c.Has(24)) {
    return false;
  }
  uint32_t counts[eRawKinds];
  for (uint32_t& count : counts) count = c.U32();
  size_t total = 0;
  for (uint32_t count : counts) total += count;
  out.mByKindAndID.reserve(total);
  for (int kind = 0; kind < eRawKinds; ++kind) {
    const uint32_t n = counts[kind];
    if (n > static_cast<size_t>(c.mpEnd - c.mp) / 4) return false;
    std::vector<RawElement>& elements = out.mElements[kind];
    elements.resize(n);
    for (RawElement& e : elements) e.mKey = static_cast<int32_t>(c.U32());
    const Layout& layout = format.mKinds[kind];
    for (RawElement& e : elements) {
      // An item stores 17 members (its base part and 16 of its own).
      const uint8_t* at[24] = {};
      if (layout.mItems.size() > 24) return false;
      for (size_t i = 0; i < layout.mItems.size(); ++i) {
        if (!c.Item(layout.mItems[i], &at[i])) return false;
      }
      std::memcpy(&e.mUID, at[0] + 8, 4);  // base block: size, type, uid
      for (int32_t list : format.mChildLists[kind]) {
        if (!ReadIntList(at[list], e.mChildren)) return false;
      }
      if (kind == eRawExchange) {
        uint32_t size, count;
        std::memcpy(&size, at[format.mElemsItem], 4);
        std::memcpy(&count, at[format.mElemsItem] + 4, 4);
        if (size < 8 || (size - 8) / 8 < count) return false;
        for (uint32_t i = 0; i < count; ++i) {
          int32_t pair[2];
          std::memcpy(pair, at[format.mElemsItem] + 8 + 8 * i, 8);
          if (pair[1] == 1) e.mChildren.push_back(pair[0]);
        }
      }
    }
    for (RawElement& e : elements) {
      out.mByKindAndID[static_cast<uint64_t>(kind) << 32 | static_cast<uint32_t>(e.mKey)] = &e;
    }
  }
  // Parents, from the listed dialogs and solo items down.
  struct Step {
    int kind;
    RawElement* element;
  };
  std::vector<Step> stack;
  auto find = [&](int kind, int32_t id) -> RawElement* {
    auto it = out.mByKindAndID.find(static_cast<uint64_t>(kind) << 32 | static_cast<uint32_t>(id));
    return it == out.mByKindAndID.end() ? nullptr : it->second;
  };
  for (int32_t id : out.mDialogs) {
    if (RawElement* e = find(eRawDialog, id)) stack.push_back({eRawDialog, e});
  }
  for (int32_t id : out.mSoloItems) {
    if (RawElement* e = find(eRawItem, id)) stack.push_back({eRawItem, e});
  }
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (step.kind >= eRawLine) continue;
    for (int32_t id : step.element->mChildren) {
      if (RawElement* child = find(step.kind + 1, id)) {
        child->mParentUID = step.element->mUID;
        stack.push_back({step.kind + 1, child});
      }
    }
  }
  return true;
}

struct LegacyFixture {
  std::vector<uint8_t> mBytes;
  RawLegacyFormat mFormat;
  size_t mElements = 0;
  std::string mError;
};

size_t ElementCount(const DialogResource& res) {
  return res.mResDialogs.size() + res.mResBranches.size() + res.mResItems.size() + res.mResExchanges.size() +
         res.mResLines.size() + res.mResTexts.size();
}

int32_t ItemIndex(MetaClassDescription* type, const char* name) {
  int32_t index = 0;
  for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember) {
    if ((m->mFlags & eMetaMemberFlag_NotSerialized) || m->mpMemberDesc->HasFlags(eMetaClassFlag_NotSerialized)) continue;
    if (std::strcmp(m->mpName, name) == 0) return index;
    ++index;
  }
  return -1;
}

const LegacyFixture& MakeLegacyFixture(int64_t elements) {
  static std::unordered_map<int64_t, LegacyFixture> sFixtures;
  LegacyFixture& f = sFixtures[elements];
  if (!f.mBytes.empty() || !f.mError.empty()) return f;
  DialogResource res;
  std::string fileName;
  if (!LegacyDescription::Make(LegacyDescriptionText(elements), res, fileName, f.mError)) return f;
  f.mElements = ElementCount(res);
  f.mError = WriteToBytes(&res, GetTypeDescription<DialogResource>(), fileName, "resource", f.mBytes);
  if (!f.mError.empty()) return f;
  RawLegacyFormat& format = f.mFormat;
  MetaClassDescription* types[eRawKinds] = {GetTypeDescription<DialogDialog>(),   GetTypeDescription<DialogBranch>(),
                                            GetTypeDescription<DialogItem>(),     GetTypeDescription<DialogExchange>(),
                                            GetTypeDescription<DialogLine>(),     GetTypeDescription<DialogText>()};
  bool known = LayoutOf(GetTypeDescription<DialogResource>(), format.mResource);
  for (int kind = 0; kind < eRawKinds; ++kind) known = known && LayoutOf(types[kind], format.mKinds[kind]);
  format.mChildLists[eRawDialog] = {ItemIndex(types[eRawDialog], "mBranches")};
  format.mChildLists[eRawBranch] = {ItemIndex(types[eRawBranch], "mItems"), ItemIndex(types[eRawBranch], "mEnterItems"),
                                    ItemIndex(types[eRawBranch], "mExitItems")};
  format.mChildLists[eRawItem] = {ItemIndex(types[eRawItem], "mExchanges")};
  format.mElemsItem = ItemIndex(types[eRawExchange], "mElems");
  if (!known) {
    f.mError = "the stored form has a part the direct walk does not know";
    return f;
  }
  RawResource raw;
  size_t rawCount = 0;
  bool same = RawLegacyLoad(f.mBytes, format, raw);
  for (const std::vector<RawElement>& elements : raw.mElements) rawCount += elements.size();
  same = same && rawCount == f.mElements;
  for (const RawElement& line : raw.mElements[eRawLine]) {
    same = same && res.GetResLine(line.mKey) && line.mParentUID != 0;
  }
  if (!same) f.mError = "the direct walk does not read the resource's elements";
  return f;
}

}  // namespace

void BM_LegacyDialogLoad(benchmark::State& state) {
  benchsupport::EnsureProcessServices();
  const LegacyFixture& f = MakeLegacyFixture(state.range(0));
  if (!f.mError.empty()) {
    state.SkipWithError(f.mError.c_str());
    return;
  }
  for (auto _ : state) {
    MetaStream stream;
    stream.Open(CreateBufferStream(Symbol("bench.dlg"), const_cast<uint8_t*>(f.mBytes.data()), f.mBytes.size()),
                MetaStream::eMode_Read, 0);
    DialogResource res;
    if (Meta::SerializeObject(&res, GetTypeDescription<DialogResource>(), nullptr, &stream) != eMetaOpResult_Succeeded ||
        ElementCount(res) != f.mElements) {
      state.SkipWithError("short read");
    }
    benchmark::DoNotOptimize(res.GetResLine(1));
    stream.Close();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.mBytes.size()));
}
BENCHMARK(BM_LegacyDialogLoad)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_LegacyDialogLoadRaw(benchmark::State& state) {
  benchsupport::EnsureProcessServices();
  const LegacyFixture& f = MakeLegacyFixture(state.range(0));
  if (!f.mError.empty()) {
    state.SkipWithError(f.mError.c_str());
    return;
  }
  for (auto _ : state) {
    RawResource raw;
    if (!RawLegacyLoad(f.mBytes, f.mFormat, raw) || raw.mElements[eRawLine].empty()) state.SkipWithError("short walk");
    benchmark::DoNotOptimize(raw.mByKindAndID.find(uint64_t{eRawLine} << 32 | 1u));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.mBytes.size()));
}
BENCHMARK(BM_LegacyDialogLoadRaw)->Arg(500)->Unit(benchmark::kMicrosecond);
