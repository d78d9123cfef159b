// Feeds arbitrary bytes to the reader of save bundles: a bundle (its entry
// table and data checked against the bytes present, as the bundle reader's
// target has it) whose "default.save" entry is read as a save record (the
// script name, the agents' poses and attachments, the run-time set names and
// the patch-set names) and whose other entries are read as run-time property
// sets. Reading must stay inside the input (run under the address
// sanitizer); what reads is written again.
//
// The first byte chooses the input's form: even, the rest is the bundle file
// itself; odd, the rest is a list of (2-byte position, 1-byte value) changes
// to a valid save bundle made at start-up, so that the save record and the
// sets are reached at once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamelogic/SaveGame.h"
#include "handles/PropertySet.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamMemory.h"
#include "resources/ResourceBundle.h"
#include "FuzzSeeds.h"

namespace {

constexpr int32_t kMaxEntries = 64;  // entries read per bundle

std::vector<uint8_t> WriteObject(void* object, MetaClassDescription* type, const char* name) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol(name)), 0)) return {};
  if (Meta::SerializeObject(object, type, nullptr, &writer) != 1) {
    writer.Close();
    return {};
  }
  return FuzzBytesOf(writer.CloseToDataStream());
}

// A save of two agents (one attached to the other's node) and one run-time set.
std::vector<uint8_t> WriteSeedBundle() {
  SaveGame record;
  record.mLuaDoFile = "_boot.lua";
  SaveGame::AgentInfo guard;
  guard.mAgentName = Symbol("guard");
  guard.mPosition = Vector3(1.5f, 0.0f, 11.0f);
  SaveGame::AgentInfo cat;
  cat.mAgentName = Symbol("cat");
  cat.mbAttached = true;
  cat.mAttachedToAgent = Symbol("guard");
  cat.mAttachedToNode = Symbol("head");
  record.mAgentInfo.Add(guard);
  record.mAgentInfo.Add(cat);
  record.mRuntimePropNames.insert(Symbol("gate_rule.prop"));
  record.mEnabledDynamicSets.insert(Symbol("patch"));
  PropertySet set;
  const bool inactive = true;
  set.SetKeyValue<bool>(Symbol("Inactive"), &inactive, true);
  const std::vector<uint8_t> saved = WriteObject(&record, GetTypeDescription<SaveGame>(), "default.save");
  const std::vector<uint8_t> props = WriteObject(&set, GetTypeDescription<PropertySet>(), "gate_rule.prop");

  ResourceBundle bundle;
  std::vector<uint8_t> data;
  const char* names[2] = {SaveGame::kEntryName, "gate_rule.prop"};
  MetaClassDescription* types[2] = {GetTypeDescription<SaveGame>(), GetTypeDescription<PropertySet>()};
  const std::vector<uint8_t>* contents[2] = {&saved, &props};
  for (int i = 0; i < 2; ++i) {
    ResourceBundle::ResourceInfo entry;
    entry.mState = ResourceBundle::eEntry_Stored;
    entry.SetNameText(String(names[i]));
    entry.mResNameSymbol = Symbol(names[i]);
    entry.mpType = types[i];
    entry.mStreamOffset = static_cast<uint32_t>(data.size());
    entry.mStreamSize = static_cast<uint32_t>(contents[i]->size());
    data.insert(data.end(), contents[i]->begin(), contents[i]->end());
    bundle.mResourceInfo.Add(entry);
  }
  bundle.mpDataStream = CreateBufferStream(Symbol("seed.data"), data.data(), data.size());
  return WriteObject(&bundle, GetTypeDescription<ResourceBundle>(), "seed.bundle");
}

template <class T>
void ReadEntry(const Ptr<DataStream>& bytes, T& object) {
  MetaStream reader;
  if (!bytes || !reader.Open(bytes, MetaStream::eMode_Read, 0)) return;
  const int32_t read = Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &reader);
  reader.Close();
  if (read != 1) return;
  MetaStream writer;
  if (writer.BeginWriteToMemory(ResourceAddress(Symbol("again.entry")), 0)) {
    Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &writer);
    writer.CloseToDataStream();
  }
}

// True when the bundle read.
bool ReadSaveBundle(const Ptr<DataStream>& stream) {
  MetaStream reader;
  if (!stream || !reader.Open(stream, MetaStream::eMode_Read, 0)) return false;
  ResourceBundle bundle;
  const int32_t result = Meta::SerializeObject(&bundle, GetTypeDescription<ResourceBundle>(), nullptr, &reader);
  reader.Close();
  if (result != 1) return false;
  const int32_t count = bundle.mResourceInfo.GetSize() < kMaxEntries ? bundle.mResourceInfo.GetSize() : kMaxEntries;
  for (int32_t i = 0; i < count; ++i) {
    ResourceBundle::ResourceInfo& entry = bundle.mResourceInfo[i];
    entry.mState = ResourceBundle::eEntry_Stored;
    Ptr<DataStream> data = bundle.OpenEntryData(entry.mResNameSymbol);
    if (!data) continue;
    if (entry.mResNameSymbol == Symbol(SaveGame::kEntryName)) {
      SaveGame record;
      ReadEntry(data, record);
    } else {
      PropertySet set;
      ReadEntry(data, set);
    }
  }
  return true;
}

std::vector<uint8_t> gTemplate;

bool SetUp() {
  FuzzStartServices();
  gTemplate = WriteSeedBundle();
  // Without a template that reads, the changed-template form would test nothing.
  if (gTemplate.empty() || !ReadSaveBundle(CreateBufferStream(Symbol("seed.bundle"), gTemplate.data(), gTemplate.size())))
    __builtin_trap();
  return true;
}

}  // namespace

// The template as a file, and the template with a few bytes changed.
FuzzSeedList FuzzSeeds() {
  SetUp();
  return {FuzzPrefixed(0, gTemplate), {1, 4, 0, 0x7F, 40, 0, 0x30, 0x80, 0, 0xFF}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size < 1 || size > (1 << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzFileOrChangedModel(data, size, gTemplate);
  ReadSaveBundle(CreateBufferStream(Symbol("fuzz.bundle"), bytes.data(), bytes.size()));
  return 0;
}
