// SoundDataFiles: the engine objects that soundbuild writes beside the banks
// (SoundDescription.h): the bus tree "master.audiobus", the dialog banks'
// wave maps "<bank>.bankwavemap" and the ambiences "<name>.ambience". Built here as objects; the tool writes them
// with the engine's serialiser after they read back.
#pragma once

#include <string>

#include "SoundDescription.h"
#include "sound/SoundBankWaveMap.h"
#include "sound/SoundBusSystem.h"
#include "sound/SoundEventData.h"
#include "types/SoundTypeDescriptions.h"

namespace SoundDataFiles {

constexpr const char* kBusFileName = "master.audiobus";

// The master bus with the description's buses as its tree (each named by its
// last path step, with its settings) and the asset map (asset -> the name of
// its bus); false with a reason when an asset names no described bus.
bool MakeBusHolder(const SoundDescription::Description& description, SoundBusSystem::BusHolder& out,
                   std::string& error);

// The wave map of a bank's dialog lines: line name -> {length of its sound in
// seconds, the line name}; false with a reason when a line names no sound.
bool MakeWaveMap(const SoundDescription::Description& description, const SoundDescription::Bank& bank,
                 SoundBankWaveMap& out, std::string& error);

std::string WaveMapFileName(const SoundDescription::Bank& bank);  // "Dialog.bankwavemap"

// An ambience's event contexts, in order, each naming its event by the id
// the banks give it (the GUID text of "event:<path>") and by that path;
// false with a reason when a context names no event of the banks.
bool MakeAmbience(const SoundDescription::Description& description, const SoundDescription::Ambience& ambience,
                  SoundAmbience::AmbienceDefinition& out, std::string& error);

std::string AmbienceFileName(const SoundDescription::Ambience& ambience);  // "wind.ambience"

}  // namespace SoundDataFiles
