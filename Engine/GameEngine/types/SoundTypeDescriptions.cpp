// The descriptions of the sound resources, the event bank file names, the
// footstep material and the footstep banks (see the class headers).
#include "types/SoundTypeDescriptions.h"

#include "meta/CoreTypeDescriptions.h"
#include "meta/EnumBase.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

// --- Resources ---------------------------------------------------------------------------------

void MetaBuilder<SoundData>::BuildTypeDescription(MetaClassDescription& d) {
  // Seven slots for the seven Adds below; a further operation needs a larger array. Being static,
  // the array outlives this call, as a plain local would not. No member list is built, so the type
  // is described here through its handlers alone.
  static MetaOperationDescription sOperations[7];
  d.mpExt = "wav";
  d.AddFlags(eMetaClassFlag_NoAsyncLoad);
  MetaOperationList ops(d, sOperations);
  ops.Add(eMetaOp_Load, &SoundData::OnLoad);
  ops.Add(eMetaOp_GetLength, &SoundData::OnGetLength);
  ops.Add(eMetaOp_AddToCache, &SoundData::OnAddToCache);
  ops.Add(eMetaOp_AddToChore, &SoundData::OnAddToChore);
  // 30 and 69 are passed as plain numbers, and their handlers carry the same numbers in their
  // names; the other five ids come from named constants.
  ops.Add(30, &SoundData::OnOperation30);
  ops.Add(eMetaOp_LoadDependantResources, &SoundData::OnLoadDependantResources);
  ops.Add(69, &SoundData::OnOperation69);
}

// Ids 74, 72 and 29; the members in stored order (the decoded buffer, the
// cache entry and the packet stream are not stored).
void MetaBuilder<VoiceData>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[3];
  MetaOperationList ops(d, sOperations);
  ops.Add(eMetaOp_Serialize, &VoiceData::OnSerialize);
  ops.Add(eMetaOp_AddToCache, &VoiceData::OnAddToCache);
  ops.Add(29, &VoiceData::OnOperation29);
  // Sized apart from the operation array: a new stored field means one more slot here and leaves
  // the three operation slots alone.
  static MetaMemberDescription sMembers[7];
  MetaMemberList<VoiceData> members(d, sMembers);
  members.Add("mbEncrypted", &VoiceData::mbEncrypted);
  members.Add("mLength", &VoiceData::mLength);
  members.Add("mAllPacketsSize", &VoiceData::mAllPacketsSize);
  members.Add("mPacketSamples", &VoiceData::mPacketSamples);
  members.Add("mSampleRate", &VoiceData::mSampleRate);
  members.Add("mMode", &VoiceData::mMode);
  members.Add("mPacketPositions", &VoiceData::mPacketPositions);
}

// Registers two fields and nothing else. No extension and no operations are set here, the reverse
// of SoundData, which sets both but lists no fields.
void MetaBuilder<AudioData>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<AudioData> members(d, sMembers);
  members.Add("mFilename", &AudioData::mFilename);
  members.Add("mLength", &AudioData::mLength);
}

// An extension, two flags and two handlers, but no member list: no field of this type is described
// here.
void MetaBuilder<SoundEventBankDummy>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[2];
  d.mpExt = "bank";
  // Both flags go in as one OR-ed value; SoundData passes only the first of them.
  d.AddFlags(eMetaClassFlag_NoAsyncLoad | eMetaClassFlag_Mark4000000);
  MetaOperationList ops(d, sOperations);
  ops.Add(eMetaOp_Load, &SoundEventBankDummy::OnLoad);
  ops.Add(69, &SoundEventBankDummy::OnOperation69);
}

void MetaBuilder<SoundAmbience::AmbienceDefinition>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  d.mpExt = "ambience";
  // With a single field the list object can be a temporary that ends with this statement; the
  // static array handed to it stays. The longer builders name their list because they call Add
  // several times.
  MetaMemberList<SoundAmbience::AmbienceDefinition>(d, sMembers).Add("mEvents", &SoundAmbience::AmbienceDefinition::mEvents);
}

void MetaBuilder<SoundEventBankMap>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  d.mpExt = "soundeventbankmap";
  MetaMemberList<SoundEventBankMap>(d, sMembers).Add("mBankMap", &SoundEventBankMap::mBankMap);
  // Routes the set-name operation to the function defined just below.
  MetaOperationList(d, sOperations).Add(eMetaOp_SetObjectName, &SoundEventBankMap::SetObjectName);
}

// Accepts the request and keeps nothing: none of the four arguments is read, and success is the
// only result. The result therefore does not tell a caller whether a name was stored, and the map
// is left unchanged.
int32_t SoundEventBankMap::SetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// --- Buses, wave maps and asset collections ---------------------------------------------------

void MetaBuilder<SoundBusSystem::BusDescription>::BuildTypeDescription(MetaClassDescription& d) {
  using Bus = SoundBusSystem::BusDescription;
  // Eight slots for eight fields. No extension is set for a single bus; BusHolder, which has the
  // masterBus field, sets one.
  static MetaMemberDescription sMembers[8];
  static MetaOperationDescription sOperations[1];
  MetaMemberList<Bus> members(d, sMembers);
  members.Add("fVolumedB", &Bus::fVolumedB);
  members.Add("fReverbWetLeveldB", &Bus::fReverbWetLeveldB);
  members.Add("fLowPassFrequencyCutoff", &Bus::fLowPassFrequencyCutoff);
  members.Add("fHighPassFrequencyCutoff", &Bus::fHighPassFrequencyCutoff);
  members.Add("bEnableLowPass", &Bus::bEnableLowPass);
  members.Add("bEnableHighPass", &Bus::bEnableHighPass);
  members.Add("children", &Bus::children);
  members.Add("autoAssignPatternCollection", &Bus::autoAssignPatternCollection);
  // The type has its own serialize handler beside the member list, so check a change to the fields
  // above against that function too.
  MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &Bus::Serialize);
}

void MetaBuilder<SoundBusSystem::BusHolder>::BuildTypeDescription(MetaClassDescription& d) {
  using Holder = SoundBusSystem::BusHolder;
  static MetaMemberDescription sMembers[2];
  static MetaOperationDescription sOperations[2];
  d.mpExt = "audiobus";
  MetaMemberList<Holder> members(d, sMembers);
  members.Add("masterBus", &Holder::masterBus);
  // Only assetMap carries the flag; masterBus is added without a flag argument.
  members.Add("assetMap", &Holder::assetMap, eMetaMemberFlag_Mark20);
  // Two handlers, so this list is named: besides the object name, the holder also answers the
  // version-info operation.
  MetaOperationList ops(d, sOperations);
  ops.Add(eMetaOp_SetObjectName, &Holder::SetObjectName);
  ops.Add(eMetaOp_GetVersionInfo, &Holder::GetVersionInfo);
}

// Same shape as the SoundEventBankMap builder: an extension, one field and one set-name handler,
// here the one belonging to SoundBankWaveMap.
void MetaBuilder<SoundBankWaveMap>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  d.mpExt = "bankwavemap";
  MetaMemberList<SoundBankWaveMap>(d, sMembers).Add("mWaveMap", &SoundBankWaveMap::mWaveMap);
  MetaOperationList(d, sOperations).Add(eMetaOp_SetObjectName, &SoundBankWaveMap::SetObjectName);
}

void MetaBuilder<AssetCollection>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  d.mpExt = "acol";
  MetaMemberList<AssetCollection> members(d, sMembers);
  members.Add("mIncludeMasks", &AssetCollection::mIncludeMasks);
  members.Add("mExcludeMasks", &AssetCollection::mExcludeMasks);
  // The one flagged field of the three; the include and exclude masks are added without a flag
  // argument. No operations are installed for this type.
  members.Add("mPreFilter", &AssetCollection::mPreFilter, eMetaMemberFlag_Mark20);
}

// --- Reverb ------------------------------------------------------------------------------------

void MetaBuilder<SoundReverbDefinition>::BuildTypeDescription(MetaClassDescription& d) {
  using R = SoundReverbDefinition;
  // Fourteen slots, from mbEnabled to mfDensity. Each field is bound twice: the pointer to member
  // is checked by the compiler, so renaming the field in the class stops the build here, while the
  // quoted name is plain text and does not follow the rename.
  static MetaMemberDescription sMembers[14];
  static MetaOperationDescription sOperations[1];
  d.mpExt = "reverb";
  MetaMemberList<R> members(d, sMembers);
  members.Add("mbEnabled", &R::mbEnabled);
  members.Add("mfRoomEffectLevel", &R::mfRoomEffectLevel);
  members.Add("mfRoomEffectLevelHighFrequency", &R::mfRoomEffectLevelHighFrequency);
  members.Add("mfRoomEffectLevelLowFrequency", &R::mfRoomEffectLevelLowFrequency);
  members.Add("mfDecayTime", &R::mfDecayTime);
  members.Add("mfDecayHighFrequencyRatio", &R::mfDecayHighFrequencyRatio);
  members.Add("mfReflections", &R::mfReflections);
  members.Add("mfReflectionsDelay", &R::mfReflectionsDelay);
  members.Add("mfReverb", &R::mfReverb);
  members.Add("mfReverbDelay", &R::mfReverbDelay);
  members.Add("mfHighFrequencyReference", &R::mfHighFrequencyReference);
  members.Add("mfLowFrequencyReference", &R::mfLowFrequencyReference);
  members.Add("mfDiffusion", &R::mfDiffusion);
  members.Add("mfDensity", &R::mfDensity);
  MetaOperationList(d, sOperations).Add(eMetaOp_SetObjectName, &R::SetObjectName);
}

// Describes one field, with neither extension nor handler, unlike SoundReverbDefinition above.
void MetaBuilder<SoundReverbPreset>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<SoundReverbPreset>(d, sMembers).Add("mPreset", &SoundReverbPreset::mPreset);
}

// --- Bus snapshots -----------------------------------------------------------------------------

void MetaBuilder<SoundBusSnapshot::Snapshot>::BuildTypeDescription(MetaClassDescription& d) {
  using S = SoundBusSnapshot::Snapshot;
  // Fields and operations are counted separately: two fields, then one handler for the object
  // name.
  static MetaMemberDescription sMembers[2];
  static MetaOperationDescription sOperations[1];
  d.mpExt = "bussnapshot";
  MetaMemberList<S> members(d, sMembers);
  members.Add("mfFadeTime", &S::mfFadeTime);
  members.Add("mBusVolumes", &S::mBusVolumes);
  MetaOperationList(d, sOperations).Add(eMetaOp_SetObjectName, &S::SetObjectName);
}

void MetaBuilder<SoundBusSnapshot::SnapshotSuite>::BuildTypeDescription(MetaClassDescription& d) {
  using S = SoundBusSnapshot::SnapshotSuite;
  // S is the suite in this function and the single snapshot in the builder above; each alias, like
  // each static array, is local to its own function.
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  d.mpExt = "snapshotsuite";
  MetaMemberList<S>(d, sMembers).Add("mSnapshotMap", &S::mSnapshotMap);
  MetaOperationList(d, sOperations).Add(eMetaOp_SetObjectName, &S::SetObjectName);
}

// --- File names --------------------------------------------------------------------------------

FileNameBase::FileNameBase() : mpFileType(GetTypeDescription<FileNameBase>()) {}

// Takes the name as given and sets the type pointer to the description of FileNameBase, just as
// the default constructor does with an empty argument list.
FileNameBase::FileNameBase(const Symbol& name) : mFileName(name), mpFileType(GetTypeDescription<FileNameBase>()) {}

// Copies only the name. The type pointer is fetched afresh instead of taken from the source, so a
// copy made from an object whose mpFileType points to some other description still ends up with
// the one of FileNameBase.
FileNameBase::FileNameBase(const FileNameBase& other)
    : mFileName(other.mFileName), mpFileType(GetTypeDescription<FileNameBase>()) {}

// Only the name is described. mpFileType is left out of the list, so code that walks the members
// does not see it; the constructors are what give it a value.
void MetaBuilder<FileNameBase>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<FileNameBase>(d, sMembers).Add("mFileName", &FileNameBase::mFileName);
}

// --- Footsteps ---------------------------------------------------------------------------------

void MetaBuilder<SoundFootsteps::EnumMaterial>::BuildTypeDescription(MetaClassDescription& d) {
  // Each text is paired with an explicit number, from 1 to 18 without gaps, so moving a line does
  // not renumber anything: "Puddle" is 14 wherever it stands. No entry has the value 0, so a zero
  // material has no name in this table. The texts include their spaces and brackets, as in "Metal
  // (Thin)".
  DescribeEnumWrapper<SoundFootsteps::EnumMaterial>(d, {
      {"Default", 1},
      {"Carpet", 2},
      {"Concrete", 3},
      {"Concrete (Wet)", 4},
      {"Dirt", 5},
      {"Grass", 6},
      {"Grass (Tall)", 7},
      {"Gravel", 8},
      {"Leaves", 9},
      {"Linoleum", 10},
      {"Metal (Thick)", 11},
      {"Metal (Thin)", 12},
      {"Mud", 13},
      {"Puddle", 14},
      {"Sand", 15},
      {"Snow", 16},
      {"Tile (Hard)", 17},
      {"Wood", 18},
  });
}

// One of two unrelated types called FootstepBank. This one, from FootSteps, pairs mSounds with
// mMaterialFootsteps.
void MetaBuilder<FootSteps::FootstepBank>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<FootSteps::FootstepBank> members(d, sMembers);
  members.Add("mSounds", &FootSteps::FootstepBank::mSounds);
  members.Add("mMaterialFootsteps", &FootSteps::FootstepBank::mMaterialFootsteps);
}

// The Footsteps2 bank has an event name and a material map instead. It shares no field name with
// the bank above, so the two descriptions are not interchangeable.
void MetaBuilder<Footsteps2::FootstepBank>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<Footsteps2::FootstepBank> members(d, sMembers);
  members.Add("mEventName", &Footsteps2::FootstepBank::mEventName);
  members.Add("mMaterialMap", &Footsteps2::FootstepBank::mMaterialMap);
}

// The resource and its handle are different types to GetTypeDescription, so each is named on its
// own line.
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<SoundData>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Handle<SoundData>>())
