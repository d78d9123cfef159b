// The builders of the localised-line types' descriptions: the line records
// LanguageRes ("lang") and LanguageResource ("langres"), the single-language
// database LanguageDatabase ("langdb") and the reference to one of its lines
// LanguageResourceProxy, one language's text
// LanguageResLocal, its LocalizeInfo, and the recording-state enumeration
// RecordingUtils::EnumRecordingStatus. The class headers (text/language/)
// declare each type's name and builder, so every file that sees one of these
// types also sees that it is described; the builders live here, beside the
// descriptions of the types the lines hold (animations, sound data). The
// operations they install belong to the classes.
#include "containers/DCArray.h"
#include "handles/HandleDescriptions.h"
#include "meta/EnumBase.h"
#include "meta/Flags.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/PtrDescription.h"
#include "text/language/LanguageDatabase.h"
#include "text/language/LanguageRes.h"
#include "text/language/LanguageResLocal.h"
#include "text/language/LanguageResource.h"
#include "text/language/LanguageResourceProxy.h"
#include "text/language/LocalizeInfo.h"
#include "text/language/RecordingUtils.h"

namespace {

// Lines belong to their databases: the description makes none on the heap and
// frees none; it constructs, copies and destroys lines in place.
template <class T>
constexpr MetaObjectOperations LineOperations() {
  // Shared by both line types below. MetaObjectOps<T> needs the complete class, while the header
  // that declares the builders only forward-declares it, so the tables are made in this source
  // file.
  MetaObjectOperations table;
  // A real function that answers null, not a null entry: a caller can call through the table
  // without testing the pointer, but must be ready to get no object back.
  table.mpNew = []() -> void* { return nullptr; };
  // Does not run the destructor either. A line handed to this entry stays constructed and its
  // memory stays allocated, so whoever holds the storage ends the line through mpDestroy.
  table.mpDelete = [](void*) {};
  table.mpConstruct = &MetaObjectOps<T>::Construct;
  table.mpCopyConstruct = &MetaObjectOps<T>::CopyConstruct;
  table.mpDestroy = &MetaObjectOps<T>::Destroy;
  return table;
}

}  // namespace

// --- LanguageRes --------------------------------------------------------------------------

const MetaObjectOperations MetaBuilder<LanguageRes>::kOperations = LineOperations<LanguageRes>();

// Fills the description in place, with its tables held in function-local statics. After
// MetaClassDescription::ShutdownRegistry this can run a second time in the same process and reuses
// those same arrays, so each run must write every entry again, as the Adds below do.
void MetaBuilder<LanguageRes>::BuildTypeDescription(MetaClassDescription& d) {
  // The three sizes match the Adds below exactly: ten operations, ten members, six named bits.
  // Adding an entry means raising its array's size in the same change.
  static MetaOperationDescription sOperations[10];
  static MetaMemberDescription sMembers[10];
  static MetaFlagDescription sFlags[6];
  // 0x2000000 | 0x8 gives the 0x2000008 stated in the header. LanguageResource takes only the
  // first bit.
  d.AddFlags(eMetaClassFlag_NoAsyncLoad | eMetaClassFlag_Mark8);
  // Written without a dot. The literal lives as long as the program, so the description can keep
  // the bare pointer.
  d.mpExt = "lang";
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_ScriptObjectCreated, &LanguageRes::OnScriptObjectCreated);
  operations.Add(eMetaOp_ScriptObjectReleased, &LanguageRes::OnScriptObjectReleased);
  operations.Add(eMetaOp_GetLength, &LanguageRes::OnGetLength);
  operations.Add(eMetaOp_SetupChoreResource, &LanguageRes::OnSetupChoreResource);
  operations.Add(eMetaOp_AddToChore, &LanguageRes::OnAddToChore);
  operations.Add(eMetaOp_LoadDependantResources, &LanguageRes::OnLoadDependantResources);
  operations.Add(eMetaOp_Load, &LanguageRes::OnLoad);
  operations.Add(eMetaOp_AddToCache, &LanguageRes::OnAddToCache);
  operations.Add(eMetaOp_RemoveFromCache, &LanguageRes::OnRemoveFromCache);
  // This line type installs a checksum operation but no eMetaOp_Serialize handler;
  // LanguageResource does the reverse.
  operations.Add(eMetaOp_AddToCRC32, &LanguageRes::OnAddToCRC32);
  // Each described name is text beside the member pointer, so renaming a C++ field leaves the
  // described name unchanged until the string is edited too.
  MetaMemberList<LanguageRes> members(d, sMembers);
  // The mark is set member by member: mIDAlias, mhAnimation and mhVoiceData go without it, and
  // mFlags carries eMetaMemberFlag_FlagBits instead. Keep the differences when reordering or
  // copying these lines.
  members.Add("mResName", &LanguageRes::mResName, eMetaMemberFlag_Mark20);
  members.Add("mID", &LanguageRes::mID, eMetaMemberFlag_Mark20);
  members.Add("mIDAlias", &LanguageRes::mIDAlias);
  members.Add("mhAnimation", &LanguageRes::mhAnimation);
  members.Add("mhVoiceData", &LanguageRes::mhVoiceData);
  members.Add("mLocalData", &LanguageRes::mLocalData, eMetaMemberFlag_Mark20);
  members.Add("mLengthOverride", &LanguageRes::mLengthOverride, eMetaMemberFlag_Mark20);
  members.Add("mResolvedLocalData", &LanguageRes::mResolvedLocalData, eMetaMemberFlag_Mark20);
  members.Add("mRecordingStatus", &LanguageRes::mRecordingStatus, eMetaMemberFlag_Mark20);
  // The returned entry is kept because the named bits hang on this one member, not on the type.
  MetaMemberDescription& flags = members.Add("mFlags", &LanguageRes::mFlags, eMetaMemberFlag_FlagBits);
  MetaFlagList(flags, sFlags)
      .Add("Synthesized", LanguageRes::eFlag_Synthesized)
      .Add("Lipsync ignore text", LanguageRes::eFlag_LipsyncIgnoreText)
      .Add("Hide Subtitles", LanguageRes::eFlag_HideSubtitles)
      .Add("Is Voiced", LanguageRes::eFlag_IsVoiced)
      .Add("Is Silent", LanguageRes::eFlag_IsSilent)
      .Add("No Anim", LanguageRes::eFlag_NoAnim);
}

// --- LanguageResource -----------------------------------------------------------------------

const MetaObjectOperations MetaBuilder<LanguageResource>::kOperations = LineOperations<LanguageResource>();

// Built on the same pattern as LanguageRes, but the text and prefix are direct members here, where
// LanguageRes describes mLocalData and mResolvedLocalData.
void MetaBuilder<LanguageResource>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[9];
  static MetaMemberDescription sMembers[10];
  // One fewer than for LanguageRes: there "No Anim" is a bit of mFlags, here the setting is a
  // member of its own, mbNoAnim.
  static MetaFlagDescription sFlags[5];
  d.AddFlags(eMetaClassFlag_NoAsyncLoad);
  d.mpExt = "langres";
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_ScriptObjectCreated, &LanguageResource::OnScriptObjectCreated);
  operations.Add(eMetaOp_ScriptObjectReleased, &LanguageResource::OnScriptObjectReleased);
  operations.Add(eMetaOp_GetLength, &LanguageResource::OnGetLength);
  operations.Add(eMetaOp_SetupChoreResource, &LanguageResource::OnSetupChoreResource);
  operations.Add(eMetaOp_AddToChore, &LanguageResource::OnAddToChore);
  operations.Add(eMetaOp_Load, &LanguageResource::OnLoad);
  operations.Add(eMetaOp_AddToCache, &LanguageResource::OnAddToCache);
  operations.Add(eMetaOp_RemoveFromCache, &LanguageResource::OnRemoveFromCache);
  // The class's own handler, where LanguageDatabase and LanguageResourceProxy install the general
  // Meta::SerializeMembers.
  operations.Add(eMetaOp_Serialize, &LanguageResource::OnSerialize);
  MetaMemberList<LanguageResource> members(d, sMembers);
  // Spelled "mId" here but "mID" in LanguageRes; the two described names differ in case and are
  // not interchangeable.
  members.Add("mId", &LanguageResource::mId);
  members.Add("mPrefix", &LanguageResource::mPrefix);
  members.Add("mText", &LanguageResource::mText);
  members.Add("mhAnimation", &LanguageResource::mhAnimation);
  members.Add("mhVoiceData", &LanguageResource::mhVoiceData);
  members.Add("mShared", &LanguageResource::mShared);
  members.Add("mAllowSharing", &LanguageResource::mAllowSharing);
  members.Add("mbNoAnim", &LanguageResource::mbNoAnim);
  // An owned pointer described as the shared pointer type, which is never
  // serialised.
  members.AddAs<Ptr<PtrBase>>("mpLipsyncAnimation", &LanguageResource::mpLipsyncAnimation);
  MetaMemberDescription& flags = members.Add("mFlags", &LanguageResource::mFlags, eMetaMemberFlag_FlagBits);
  MetaFlagList(flags, sFlags)
      .Add("Synthesized", LanguageResource::eFlag_Synthesized)
      .Add("Lipsync ignore text", LanguageResource::eFlag_LipsyncIgnoreText)
      .Add("Hide Subtitles", LanguageResource::eFlag_HideSubtitles)
      .Add("Is Voiced", LanguageResource::eFlag_IsVoiced)
      .Add("Is Silent", LanguageResource::eFlag_IsSilent);
}

// --- LanguageDatabase ----------------------------------------------------------------------

void MetaBuilder<LanguageDatabase>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[2];
  static MetaMemberDescription sMembers[2];
  d.mpExt = "langdb";
  MetaOperationList operations(d, sOperations);
  // The general routine works from the description, so the member list below decides what a
  // database stores; adding or removing a member there changes its serialised form.
  operations.Add(eMetaOp_Serialize, &Meta::SerializeMembers);
  // The operation is installed by its bare number, so 16 itself is the key under which it is found
  // and must stay as it is.
  operations.Add(16, &LanguageDatabase::OnUnnamed16);
  MetaMemberList<LanguageDatabase> members(d, sMembers);
  members.Add("mLanguageResources", &LanguageDatabase::mLanguageResources);
  members.Add("mName", &LanguageDatabase::mName);
}

// --- LanguageResourceProxy -----------------------------------------------------------------

void MetaBuilder<LanguageResourceProxy>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[2];
  static MetaMemberDescription sMembers[1];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &Meta::SerializeMembers);
  // Installed beside the member serialiser, which has only mLangID to carry; any other state of
  // the proxy is left to the class.
  operations.Add(eMetaOp_PostSerialize, &LanguageResourceProxy::OnPostSerialize);
  // The temporary list lasts until the end of this statement, which is enough for one Add; the
  // entry itself stays in the static array.
  MetaMemberList<LanguageResourceProxy>(d, sMembers).Add("mLangID", &LanguageResourceProxy::mLangID);
}

// --- LanguageResLocal, LocalizeInfo -------------------------------------------------------------

void MetaBuilder<LanguageResLocal>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<LanguageResLocal> members(d, sMembers);
  members.Add("mPrefix", &LanguageResLocal::mPrefix);
  members.Add("mText", &LanguageResLocal::mText);
  // Only this member carries the 0x20 mark; prefix and text are described plainly.
  members.Add("mLocalInfo", &LanguageResLocal::mLocalInfo, eMetaMemberFlag_Mark20);
}

void MetaBuilder<LocalizeInfo>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  // Added without eMetaMemberFlag_FlagBits and without a MetaFlagList, so these bits have no names
  // in the description, unlike the mFlags of the two line types.
  MetaMemberList<LocalizeInfo>(d, sMembers).Add("mFlags", &LocalizeInfo::mFlags);
}

// --- RecordingUtils::EnumRecordingStatus ---------------------------------------------------------

void MetaBuilder<RecordingUtils::EnumRecordingStatus>::BuildTypeDescription(MetaClassDescription& d) {
  using Status = RecordingUtils::EnumRecordingStatus;
  // Pairs each display text with its value: eRecorded, value 2, goes by "Recorded". The texts
  // contain spaces and differ from the C++ enumerator names, so the two must be kept in step by
  // hand.
  DescribeEnumWrapper<Status>(d, {
      {"Not Recorded", Status::eNotRecorded},
      {"Sent To Studio", Status::eSentToStudio},
      {"Recorded", Status::eRecorded},
      {"Delivered", Status::eDelivered},
  });
}
