// The sound and footstep types that the engine registers at start-up and holds
// in containers: sound data and audio data resources, event bank stand-ins and
// their file names, sound event names, the footstep material and the two kinds
// of footstep bank, bank wave maps and their entries, bus descriptions and bus
// holders, asset collections, reverb definitions and presets, bus snapshots
// and snapshot suites, the reverb and listener attachments, ambience
// definitions and sound event bank maps.
//
// Each type declares its MetaTypeName and MetaBuilder next to its class, so
// one include of the class header is enough to describe it; this header
// gathers them with the handle and container descriptions, for code that
// registers or stores several of them (Handle<SoundData>, DCArray<...>,
// Map<SoundFootsteps::EnumMaterial, ...>, Set<FileName<SoundEventBankDummy>>).
#pragma once

#include "chore/FootSteps.h"
#include "chore/Footsteps2.h"
#include "chore/SoundFootsteps.h"
#include "containers/DCArray.h"
#include "containers/List.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "handles/HandleDescriptions.h"
#include "sound/AssetCollection.h"
#include "sound/AudioData.h"
#include "sound/FileName.h"
#include "sound/SoundAgentInterfaces.h"
#include "sound/SoundBankWaveMap.h"
#include "sound/SoundBankWaveMapEntry.h"
#include "sound/SoundBusSnapshot.h"
#include "sound/SoundBusSystem.h"
#include "sound/SoundData.h"
#include "sound/SoundEventBankDummy.h"
#include "sound/SoundEventBankMap.h"
#include "sound/SoundEventData.h"
#include "sound/SoundEventName.h"
#include "sound/SoundReverbDefinition.h"
#include "sound/VoiceData.h"
