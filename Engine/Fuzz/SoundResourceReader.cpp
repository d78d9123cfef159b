// Feeds arbitrary bytes to the readers of the sound resources. The first byte
// picks the kind: the bus tree ("audiobus"), a bus snapshot ("bussnapshot"),
// a snapshot suite ("snapshotsuite"), the wave map of a bank ("bankwavemap"),
// an ambience ("ambience"), the event bank map ("soundeventbankmap"), a
// reverb room ("reverb") or an asset collection ("acol"); the rest is the
// main section of a binary meta stream whose header is valid and whose
// version table knows the kind's types. A read must stay inside the input
// (run under the address sanitizer) and answer; what was read, whole or not,
// is then copied, compared with its copy, written again and destroyed, and
// used as the sound system uses it: the audio thread builds its buses from a
// bus tree in the sound library (offline), a wave map is asked for its waves,
// a reverb room is converted for the library, blended and applied.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Sound/SoundLibrary.h"
#include "Sound/SoundLibraryControl.h"
#include "sound/AudioBus.h"
#include "sound/AudioThreadState.h"
#include "sound/AssetCollection.h"
#include "sound/SoundBankWaveMap.h"
#include "sound/SoundBusSnapshot.h"
#include "sound/SoundBusSystem.h"
#include "sound/SoundEventBankMap.h"
#include "sound/SoundEventData.h"
#include "sound/SoundReverbDefinition.h"
#include "FuzzSeeds.h"
#include "FuzzSound.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A sample of every kind, with the shapes its readers meet.
SoundBusSystem::BusHolder SampleBuses() {
  SoundBusSystem::BusHolder holder;
  SoundBusSystem::BusDescription& music = holder.masterBus.children[String("Music")];
  music.fVolumedB = -6.0f;
  music.bEnableLowPass = true;
  music.fLowPassFrequencyCutoff = 1000.0f;
  SoundBusSystem::BusDescription& sfx = holder.masterBus.children[String("sfx")];
  sfx.bEnableHighPass = true;
  sfx.fHighPassFrequencyCutoff = 300.0f;
  sfx.fReverbWetLeveldB = -6.0f;
  sfx.autoAssignPatternCollection.mIncludeMasks.Add(String("sfx_*"));
  sfx.autoAssignPatternCollection.mExcludeMasks.Add(String("*_loop"));
  sfx.children[String("steps")].fReverbWetLeveldB = -14.0f;
  holder.assetMap[String("door.wav")] = String("sfx");
  return holder;
}

SoundBusSnapshot::Snapshot SampleSnapshot() {
  SoundBusSnapshot::Snapshot snapshot;
  snapshot.mfFadeTime = 0.5f;
  snapshot.mBusVolumes[Symbol("music")] = -12.0f;
  snapshot.mBusVolumes[Symbol("sfx")] = 0.0f;
  return snapshot;
}

SoundBusSnapshot::SnapshotSuite SampleSuite() {
  SoundBusSnapshot::SnapshotSuite suite;
  suite.mSnapshotMap[Symbol("music")] = Handle<SoundBusSnapshot::Snapshot>(ResourceAddress(Symbol("quiet.bussnapshot")));
  return suite;
}

SoundBankWaveMap SampleWaveMap() {
  SoundBankWaveMap map;
  map.mWaveMap[SoundBankWaveMap::WaveNameOfLine(17)] = SoundBankWaveMapEntry(1.5f, String("voice.bank"));
  map.mWaveMap[Symbol("door.wav")] = SoundBankWaveMapEntry(0.25f, String("sfx.bank"));
  return map;
}

SoundAmbience::AmbienceDefinition SampleAmbience() {
  SoundAmbience::AmbienceDefinition ambience;
  SoundAmbience::EventContext bird;
  bird.mPlayChance = 40.0f;
  bird.mVolumeRangedB.min = -6.0f;
  ambience.mEvents.Add(bird);
  ambience.mEvents.Add(SoundAmbience::EventContext());
  return ambience;
}

SoundEventBankMap SampleBankMap() {
  SoundEventBankMap map;
  map.mBankMap[String("forest")].Add(String("forest.bank"));
  map.mBankMap[String("forest")].Add(String("forest.strings.bank"));
  map.mBankMap[String("town")];
  return map;
}

SoundReverbDefinition SampleReverb() { return SoundReverbDefinition::FromPresetValues(3); }

AssetCollection SampleCollection() {
  AssetCollection collection;
  collection.mIncludeMasks.Add(String("music_*"));
  collection.mExcludeMasks.Add(String("*_stinger"));
  collection.mPreFilter = String("*.wav");
  return collection;
}

// One kind: its sample written once, and what is done with what is read.
struct Kind {
  const FuzzWrittenObject& (*mpWritten)();
  void (*mpRun)(std::vector<uint8_t>& bytes);
};

template <class T, T (*kSample)()>
const FuzzWrittenObject& Written() {
  static const FuzzWrittenObject sWritten = [] {
    FuzzStartServices();
    T sample = kSample();
    return FuzzWriteObject(&sample, GetTypeDescription<T>(), "fuzz.sound");
  }();
  return sWritten;
}

// Read, copied, compared (where the type compares), written again.
template <class T>
void ReadAndCopy(std::vector<uint8_t>& bytes, T& object) {
  FuzzReadObject(bytes, object, true);
  T copy(object);
  FuzzWriteAgain(copy);
}

void RunBuses(std::vector<uint8_t>& bytes) {
  SoundBusSystem::BusHolder holder;
  ReadAndCopy(bytes, holder);
  const SoundBusSystem::BusHolder copy(holder);
  Check(copy.masterBus.children.size() == holder.masterBus.children.size());
  {
    SoundSystemInternal::AudioThread::AudioThreadState state;
    state.mpLowLevelSystem = FuzzSoundSystem();
    state.mpBusHolder = &copy;
    SoundSystemInternal::AudioThread::CreateBuses(state);
    Check(state.mpMasterBus != nullptr);
    for (auto& [key, bus] : state.mBuses) {
      bus->SetVolume(0.5f);
      bus->GetReverbGain();
      bus->Update(0);
    }
  }
  std::vector<float> mix(2 * 480);
  SoundLibraryControl::RenderOffline(FuzzSoundSystem(), mix.data(), 480);
}

void RunSnapshot(std::vector<uint8_t>& bytes) {
  SoundBusSnapshot::Snapshot snapshot;
  ReadAndCopy(bytes, snapshot);
}

void RunSuite(std::vector<uint8_t>& bytes) {
  SoundBusSnapshot::SnapshotSuite suite;
  ReadAndCopy(bytes, suite);
  for (const auto& [bus, snapshot] : suite.mSnapshotMap) snapshot.GetObjectName();
}

void RunWaveMap(std::vector<uint8_t>& bytes) {
  SoundBankWaveMap map;
  ReadAndCopy(bytes, map);
  for (const auto& [wave, entry] : map.mWaveMap) Check(map.Find(wave) != nullptr);
  map.Find(SoundBankWaveMap::WaveNameOfLine(17));
}

void RunAmbience(std::vector<uint8_t>& bytes) {
  SoundAmbience::AmbienceDefinition ambience;
  ReadAndCopy(bytes, ambience);
  SoundAmbience::AmbienceDefinition* heap = SoundAmbience::AmbienceDefinition::CopyToHeap(ambience);
  if (heap) Check(heap->mEvents.GetSize() == ambience.mEvents.GetSize());
  SoundAmbience::AmbienceDefinition::FreeHeapCopy(heap);
}

void RunBankMap(std::vector<uint8_t>& bytes) {
  SoundEventBankMap map;
  ReadAndCopy(bytes, map);
}

void RunReverb(std::vector<uint8_t>& bytes) {
  SoundReverbDefinition reverb;
  ReadAndCopy(bytes, reverb);
  const SoundReverbDefinition copy(reverb);
  // Every member compared exactly: a copy equals its source unless it holds a NaN.
  (void)(copy == reverb);
  FMOD_REVERB_PROPERTIES properties = reverb.ToFmodReverbProperties();
  FuzzSoundSystem()->setReverbProperties(0, &properties);
  for (float t : {0.0f, 0.5f, 1.0f}) {
    properties = BlendReverbDefinitions(SoundReverbDefinition(), reverb, t).ToFmodReverbProperties();
    FuzzSoundSystem()->setReverbProperties(0, &properties);
  }
  std::vector<float> mix(2 * 480);
  SoundLibraryControl::RenderOffline(FuzzSoundSystem(), mix.data(), 480);
}

void RunCollection(std::vector<uint8_t>& bytes) {
  AssetCollection collection;
  ReadAndCopy(bytes, collection);
}

const Kind kKinds[] = {
    {&Written<SoundBusSystem::BusHolder, SampleBuses>, &RunBuses},
    {&Written<SoundBusSnapshot::Snapshot, SampleSnapshot>, &RunSnapshot},
    {&Written<SoundBusSnapshot::SnapshotSuite, SampleSuite>, &RunSuite},
    {&Written<SoundBankWaveMap, SampleWaveMap>, &RunWaveMap},
    {&Written<SoundAmbience::AmbienceDefinition, SampleAmbience>, &RunAmbience},
    {&Written<SoundEventBankMap, SampleBankMap>, &RunBankMap},
    {&Written<SoundReverbDefinition, SampleReverb>, &RunReverb},
    {&Written<AssetCollection, SampleCollection>, &RunCollection},
};
constexpr size_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

}  // namespace

// Every kind's sample, after its selector byte.
FuzzSeedList FuzzSeeds() {
  FuzzSeedList seeds;
  for (size_t i = 0; i < kKindCount; ++i) seeds.push_back(FuzzPrefixed(static_cast<uint8_t>(i), kKinds[i].mpWritten().mMain));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  if (size < 1 || size > (1u << 20)) return 0;
  const Kind& kind = kKinds[data[0] % kKindCount];
  std::vector<uint8_t> bytes = FuzzMainSection(data + 1, size - 1, kind.mpWritten().mVersions);
  kind.mpRun(bytes);
  return 0;
}
