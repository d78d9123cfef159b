// Feeds arbitrary bytes to the legacy dialog resource reader ("dlg"), as the
// main section of a binary meta stream whose header is valid and whose
// version table knows the resource's types: the members, the six counts,
// the keys and every element of every kind (rules, style guides, notes,
// handles, language references) come from the input. A read must stay
// inside the input (run under the address sanitizer), refuse counts the data
// cannot hold without allocating for them, and answer; whatever was read,
// whole or not, then answers every look-up by table id, unique id, position
// and name, walks every element's children, background chore, visibility
// and names, and is written again. Lists that name an element twice, ids
// that name nothing and branches whose items depend on themselves must end
// every walk. Then what was read runs for a few frames: every dialog and
// solo item is requested through the legacy dialog manager, which is
// updated frame by frame while the first choice on offer is picked, and
// everything is stopped and cleared again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "LegacyDescription.h"
#include "containers/Periodic.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogResource.h"
#include "dialog/legacy/DialogUI.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "gamelogic/Rule.h"
#include "resources/DataStreamBuffer.h"

namespace {

// Every kind, with settings on each, a rule, notes and a solo item.
const char* const kSample =
    "resource fuzz.dlg\n"
    "dialog inn\n"
    "branch start\n"
    "set mDependentVisBranch start\n"
    "enter welcome\n"
    "set mPlaybackMode shuffle_die_off\n"
    "exchange\nline 1\nnote aside\nline 2\n"
    "exchange\nset mBranchLink other\nline 3\n"
    "item ask\n"
    "set mDependentVisBranch start\n"
    "set mDispTextProxy.mLangID 10\n"
    "exchange\nline 4\n"
    "exit leave\nexchange\nline 5\n"
    "branch other\nitem back\nset mBranchLink start\nexchange\nline 6\n"
    "solo bell\nset mbFallbackModeOn true\nexchange\nline 7\n"
    "text sign 20\n";

bool Start() {
  static const bool sStarted = [] {
    FuzzStartServices();
    return true;
  }();
  return sStarted;
}

FuzzWrittenObject Written(const char* text, bool withRules) {
  DialogResource res;
  std::string fileName, error;
  if (!LegacyDescription::Make(text, res, fileName, error)) {
    std::fprintf(stderr, "fuzz_LegacyDialogReader: %s\n", error.c_str());
    __builtin_trap();
  }
  if (withRules) {
    for (auto& entry : res.mResItems) entry.second->GetRule()->mConditions.mItems[String("c")].mName = "Game Logic";
  }
  return FuzzWriteObject(&res, GetTypeDescription<DialogResource>(), fileName.c_str());
}

const FuzzWrittenObject& Sample() {
  static const FuzzWrittenObject sWritten = [] {
    Start();
    return Written(kSample, true);
  }();
  return sWritten;
}

// Everything one element answers.
void AskElement(DialogResource& res, DialogBase* element) {
  if (!element) return;
  if (res.FindElementByUID(element->mUID) == nullptr) __builtin_trap();  // the element itself at least
  element->GetName(false);
  element->GetBackgroundChore(true);
  element->GetDefaultProps();
  element->IsVisible();
  element->IsDependentVisBranchOpen();
  element->HasUIDs();
  element->GetID();
  DCArray<int32_t> ids;
  element->CollectLangResIDs(ids);
  Map<int32_t, int32_t> counts;
  element->CountLangResIDs(counts);
}

// The cache entry the runs name; between inputs it holds an empty resource.
HandleBase& RunEntry() {
  static HandleBase sEntry = ObjectCacheManager::Get()->AddObject(
      ResourceAddress(Symbol("fuzz_run.dlg")), new DialogResource(), GetTypeDescription<DialogResource>());
  return sEntry;
}

// Requests every dialog and solo item of the resource and runs the manager
// for a few frames, answering offered choices with the first one; then
// stops and forgets everything, so nothing refers to the resource after.
void RunForAFewFrames(DialogResource& res) {
  HandleObjectInfo* entry = RunEntry().GetHandleObjectInfo();
  if (!entry) return;
  void* placeholder = entry->mpObject;
  entry->SetObject(&res);
  const Handle<DialogResource> handle(RunEntry());
  DCArray<String> names;
  for (int32_t i = 0; i < res.mDialogs.GetSize(); ++i)
    if (Ptr<DialogDialog> dialog = res.GetDialogAt(i)) names.Add(dialog->mName);
  for (int32_t i = 0; i < res.mSoloItems.GetSize(); ++i)
    if (Ptr<DialogItem> item = res.GetSoloItemAt(i)) names.Add(item->mName);
  for (int32_t i = 0; i < names.GetSize() && i < 4; ++i) DialogManager::RunDialog(handle, names[i], String());
  for (int32_t frame = 0; frame < 6; ++frame) {
    DialogManager::Update();
    Periodic::UpdateAll();
    for (const auto& running : DialogManager::mInstances) {
      if (running.second && running.second->GetNumChoices() > 0) running.second->SelectChoice(0);
    }
  }
  DialogManager::StopAll();
  DialogManager::Update();
  DialogUI::Reset();
  DialogManager::Clear();
  DialogManager::ClearRuntimeState();
  entry->SetObject(placeholder);
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  Start();
  return FuzzSeedList{Sample().mMain, Written(kSample, false).mMain};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Start();
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Sample().mVersions);
  DialogResource res;
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.dlg"), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0)) {
      Meta::SerializeObject(&res, GetTypeDescription<DialogResource>(), nullptr, &reader);
    }
    reader.Close();
  }
  for (int32_t i = 0; i <= res.mDialogs.GetSize(); ++i) {
    Ptr<DialogDialog> dialog = res.GetDialogAt(i);
    if (!dialog) continue;
    res.FindDialogByName(dialog->mName);
    dialog->FindStartBranch();
    for (int32_t b = 0; b < dialog->mBranches.GetSize(); ++b) {
      Ptr<DialogBranch> branch = dialog->GetBranch(b);
      if (!branch) continue;
      for (int32_t n = 0; n < branch->mItems.GetSize(); ++n) branch->GetItem(n);
      for (int32_t n = 0; n < branch->mEnterItems.GetSize(); ++n) branch->GetEnterItem(n);
      for (int32_t n = 0; n < branch->mExitItems.GetSize(); ++n) branch->GetExitItem(n);
    }
  }
  for (int32_t i = 0; i <= res.mSoloItems.GetSize(); ++i) {
    if (Ptr<DialogItem> item = res.GetSoloItemAt(i)) {
      res.FindSoloItemByName(item->mName, true);
    }
  }
  for (int32_t i = 0; i <= res.mTexts.GetSize(); ++i) {
    if (Ptr<DialogText> text = res.GetTextAt(i)) res.FindTextByName(text->mName);
  }
  for (const auto& entry : res.mResDialogs) AskElement(res, entry.second.get());
  for (const auto& entry : res.mResBranches) AskElement(res, entry.second.get());
  for (const auto& entry : res.mResItems) {
    AskElement(res, entry.second.get());
    for (int32_t e = 0; e < entry.second->mExchanges.GetSize(); ++e) entry.second->GetExchange(e);
  }
  for (const auto& entry : res.mResExchanges) {
    AskElement(res, entry.second.get());
    for (int32_t n = -1; n <= entry.second->GetNumLines(); ++n) entry.second->GetLine(n);
  }
  for (const auto& entry : res.mResLines) AskElement(res, entry.second.get());
  for (const auto& entry : res.mResTexts) AskElement(res, entry.second.get());
  RunForAFewFrames(res);
  {
    MetaStream writer;
    if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.output")), 0)) {
      Meta::SerializeObject(&res, GetTypeDescription<DialogResource>(), nullptr, &writer);
      writer.CloseToDataStream();
    }
  }
  return 0;
}
