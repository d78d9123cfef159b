/*
 * Turns the parsed description into the engine's bus tree, wave map and ambience objects,
 * resolving names that the parser stored without checking. Each maker function empties its
 * destination's containers first, then fills them in the description's order and stops at the
 * first name it cannot resolve. After a false result the object may therefore be partly filled and
 * should be dropped. Nothing here touches the disk; the caller writes the finished objects.
 */
#include "SoundDataFiles.h"

#include <cmath>

#include "Sound/BankFile.h"
#include "SoundBankBuild.h"

namespace SoundDataFiles {

namespace {

// "/SFX/UI" gives "UI". A path without a slash comes back whole, because npos + 1 wraps to 0.
std::string LastStep(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

bool MakeBusHolder(const SoundDescription::Description& d, SoundBusSystem::BusHolder& out, std::string& error) {
  out.masterBus = SoundBusSystem::BusDescription();
  out.assetMap.clear();
  for (const SoundDescription::BusSettings& settings : d.mBusSettings) {
    // Walk down from the master bus along the path's steps; parents come first.
    SoundBusSystem::BusDescription* bus = &out.masterBus;
    size_t start = 1;
    // For "/SFX/UI" the first pass takes "SFX" from position 1 and the second takes "UI" from
    // position 5. Then start is 8, past the size of 7, and bus points at the "UI" node.
    while (start <= settings.mPath.size()) {
      const size_t end = std::min(settings.mPath.find('/', start), settings.mPath.size());
      bus = &bus->children[String(settings.mPath.substr(start, end - start).c_str())];
      start = end + 1;
    }
    bus->fVolumedB = settings.mVolumedB;
    bus->fReverbWetLeveldB = settings.mReverbdB;
    bus->bEnableLowPass = settings.mLowPass;
    bus->fLowPassFrequencyCutoff = settings.mLowPassHz;
    bus->bEnableHighPass = settings.mHighPass;
    bus->fHighPassFrequencyCutoff = settings.mHighPassHz;
  }
  for (const SoundDescription::Asset& asset : d.mAssets) {
    // "/" is the master bus. The parser refuses it in a bus statement, so it has no entry in
    // mBusSettings and must be accepted before the search.
    bool known = asset.mBus == "/";
    for (const SoundDescription::BusSettings& settings : d.mBusSettings) known = known || settings.mPath == asset.mBus;
    if (!known) {
      error = "asset " + asset.mName + " names no bus " + asset.mBus;
      return false;
    }
    const std::string name = asset.mBus == "/" ? "master" : LastStep(asset.mBus);
    out.assetMap[Symbol(asset.mName.c_str())] = Symbol(name.c_str());
  }
  return true;
}

bool MakeWaveMap(const SoundDescription::Description& d, const SoundDescription::Bank& bank, SoundBankWaveMap& out,
                 std::string& error) {
  out.mWaveMap.clear();
  for (const SoundDescription::Line& line : bank.mLines) {
    const SoundDescription::Sound* sound = nullptr;
    for (const SoundDescription::Sound& s : d.mSounds) {
      // At most one sound can match, since the parser refuses a second sound of the same name.
      if (s.mName == line.mSound) sound = &s;
    }
    if (sound == nullptr) {
      error = "line " + line.mName + " names no sound " + line.mSound;
      return false;
    }
    // The frames the synthesiser makes (SoundSynth::Make), in seconds.
    const double frames = std::max<double>(1.0, static_cast<double>(std::llround(sound->mSeconds * sound->mRate)));
    SoundBankWaveMapEntry entry;
    // 0.001 s at 44100 Hz is 44.1, rounded to 44 frames, so the entry says 44 / 44100 s, slightly
    // less than the text asked for. The minimum of one frame keeps the length above zero.
    entry.fLengthSeconds = static_cast<float>(frames / sound->mRate);
    entry.strFileName = String(line.mName.c_str());
    out.mWaveMap[Symbol(line.mName.c_str())] = entry;
  }
  return true;
}

std::string WaveMapFileName(const SoundDescription::Bank& bank) { return bank.mName + ".bankwavemap"; }

bool MakeAmbience(const SoundDescription::Description& d, const SoundDescription::Ambience& ambience,
                  SoundAmbience::AmbienceDefinition& out, std::string& error) {
  out.mEvents.ClearElements();
  for (const SoundDescription::AmbienceEvent& event : ambience.mEvents) {
    // Snapshots are passed over: an event and a snapshot may share a path, and a context may name
    // only the event.
    bool known = false;
    for (const SoundDescription::Bank& bank : d.mBanks)
      for (const SoundDescription::Event& e : bank.mEvents) known = known || (!e.mSnapshot && e.mPath == event.mPath);
    if (!known) {
      error = "ambience " + ambience.mName + " names no event " + event.mPath;
      return false;
    }
    const std::string path = "event:" + event.mPath;
    SoundAmbience::EventContext context;
    // The "event:" prefix has to be in the text, because MakeGuid works from the full path.
    context.mEventname.mEventGuid = Symbol(SoundBank::FormatGuid(SoundBankBuild::MakeGuid(path)).c_str());
    context.mEventname.mEventName = Symbol(path.c_str());
    context.mPlayChance = event.mChance;
    context.mPlayTimeRange.min = event.mPlay[0];
    context.mPlayTimeRange.max = event.mPlay[1];
    context.mSilentTimeRange.min = event.mSilent[0];
    context.mSilentTimeRange.max = event.mSilent[1];
    context.mVolumeRangedB.min = event.mVolumedB[0];
    context.mVolumeRangedB.max = event.mVolumedB[1];
    context.mVolumeFadeTimeRange.min = event.mFade[0];
    context.mVolumeFadeTimeRange.max = event.mFade[1];
    out.mEvents.Add(context);
  }
  return true;
}

std::string AmbienceFileName(const SoundDescription::Ambience& ambience) { return ambience.mName + ".ambience"; }

}  // namespace SoundDataFiles
