// The registry names and description builders of the localised-line types:
// the line records LanguageRes ("lang") and LanguageResource ("langres"), one
// language's text LanguageResLocal, its LocalizeInfo, and the recording-state
// enumeration RecordingUtils::EnumRecordingStatus.
//
// The class headers (text/language/) include this header, so every file that
// sees one of these types also sees that it is described: containers of them
// (DCArray<LanguageResLocal>, Map<unsignedlong,LanguageRes,less<unsignedlong>>)
// then find their element's description wherever they are used. The builders
// live in LanguageTypeDescriptions.cpp; the operations they install belong to
// the classes.
//
// Threads: as every description (built once under its getter lock).
#pragma once

#include "meta/MetaClassDescription.h"

class LanguageRes;
class LanguageResource;
struct LanguageResLocal;
struct LocalizeInfo;
namespace RecordingUtils {
struct EnumRecordingStatus;
}  // namespace RecordingUtils

template <> struct MetaTypeName<LanguageRes> { static constexpr MetaName kName{"LanguageRes"}; };
template <> struct MetaTypeName<LanguageResource> { static constexpr MetaName kName{"LanguageResource"}; };
template <> struct MetaTypeName<LanguageResLocal> { static constexpr MetaName kName{"LanguageResLocal"}; };
template <> struct MetaTypeName<LocalizeInfo> { static constexpr MetaName kName{"LocalizeInfo"}; };
template <> struct MetaTypeName<RecordingUtils::EnumRecordingStatus> {
  static constexpr MetaName kName{"RecordingUtils::EnumRecordingStatus"};
};

// Extension "lang", flags 0x2000008. New answers null and Delete does nothing
// (lines belong to their databases); Construct, CopyConstruct and Destroy are
// the line's own. Ids 18, 19, 11, 2, 3, 13, 25, 72, 73, 15. Members mResName,
// mID, mIDAlias, mhAnimation, mhVoiceData, mLocalData, mLengthOverride,
// mResolvedLocalData, mRecordingStatus, mFlags (six named bits).
template <> struct MetaBuilder<LanguageRes> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// Extension "langres", flag 0x2000000; object operations as LanguageRes. Ids
// 18, 19, 11, 2, 3, 25, 74. Members mId, mPrefix, mText, mhAnimation,
// mhVoiceData, mShared, mAllowSharing, mbNoAnim, mpLipsyncAnimation (never
// serialised), mFlags (five named bits).
template <> struct MetaBuilder<LanguageResource> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// Flag 0x8; members mPrefix, mText, mLocalInfo (0x20); no operations.
template <> struct MetaBuilder<LanguageResLocal> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// No flags; member mFlags (Flags, no named bits); no operations.
template <> struct MetaBuilder<LocalizeInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// An enumeration wrapper: "Not Recorded" 0, "Sent To Studio" 1, "Recorded" 2,
// "Delivered" 3.
template <> struct MetaBuilder<RecordingUtils::EnumRecordingStatus> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
