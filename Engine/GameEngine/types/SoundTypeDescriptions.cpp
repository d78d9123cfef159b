// The descriptions of the sound resources, the event bank file names, the
// footstep material and the footstep banks (see the class headers).
#include "types/SoundTypeDescriptions.h"

#include "meta/CoreTypeDescriptions.h"
#include "meta/EnumBase.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

// --- Resources ---------------------------------------------------------------------------------

void MetaBuilder<SoundData>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[7];
  d.mpExt = "wav";
  d.AddFlags(eMetaClassFlag_NoAsyncLoad);
  MetaOperationList ops(d, sOperations);
  ops.Add(eMetaOp_Load, &SoundData::OnLoad);
  ops.Add(eMetaOp_GetLength, &SoundData::OnGetLength);
  ops.Add(eMetaOp_AddToCache, &SoundData::OnAddToCache);
  ops.Add(eMetaOp_AddToChore, &SoundData::OnAddToChore);
  ops.Add(30, &SoundData::OnOperation30);
  ops.Add(eMetaOp_LoadDependantResources, &SoundData::OnLoadDependantResources);
  ops.Add(69, &SoundData::OnOperation69);
}

void MetaBuilder<AudioData>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<AudioData> members(d, sMembers);
  members.Add("mFilename", &AudioData::mFilename);
  members.Add("mLength", &AudioData::mLength);
}

void MetaBuilder<SoundEventBankDummy>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[2];
  d.mpExt = "bank";
  d.AddFlags(eMetaClassFlag_NoAsyncLoad | eMetaClassFlag_Mark4000000);
  MetaOperationList ops(d, sOperations);
  ops.Add(eMetaOp_Load, &SoundEventBankDummy::OnLoad);
  ops.Add(69, &SoundEventBankDummy::OnOperation69);
}

// --- Reverb ------------------------------------------------------------------------------------

void MetaBuilder<SoundReverbDefinition>::BuildTypeDescription(MetaClassDescription& d) {
  using R = SoundReverbDefinition;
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

void MetaBuilder<SoundReverbPreset>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<SoundReverbPreset>(d, sMembers).Add("mPreset", &SoundReverbPreset::mPreset);
}

// --- File names --------------------------------------------------------------------------------

FileNameBase::FileNameBase() : mpFileType(GetTypeDescription<FileNameBase>()) {}

FileNameBase::FileNameBase(const Symbol& name) : mFileName(name), mpFileType(GetTypeDescription<FileNameBase>()) {}

FileNameBase::FileNameBase(const FileNameBase& other)
    : mFileName(other.mFileName), mpFileType(GetTypeDescription<FileNameBase>()) {}

void MetaBuilder<FileNameBase>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<FileNameBase>(d, sMembers).Add("mFileName", &FileNameBase::mFileName);
}

// --- Footsteps ---------------------------------------------------------------------------------

void MetaBuilder<SoundFootsteps::EnumMaterial>::BuildTypeDescription(MetaClassDescription& d) {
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

void MetaBuilder<FootSteps::FootstepBank>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<FootSteps::FootstepBank> members(d, sMembers);
  members.Add("mSounds", &FootSteps::FootstepBank::mSounds);
  members.Add("mMaterialFootsteps", &FootSteps::FootstepBank::mMaterialFootsteps);
}

void MetaBuilder<Footsteps2::FootstepBank>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<Footsteps2::FootstepBank> members(d, sMembers);
  members.Add("mEventName", &Footsteps2::FootstepBank::mEventName);
  members.Add("mMaterialMap", &Footsteps2::FootstepBank::mMaterialMap);
}
