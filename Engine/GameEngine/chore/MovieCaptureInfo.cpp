/*
 * Builds the type descriptions of the capture settings and of their compressor enumeration, the
 * first naming the two fields and the second tying each compressor name to its value.
 */
#include "chore/MovieCaptureInfo.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

void MetaBuilder<MovieCaptureInfo>::BuildTypeDescription(MetaClassDescription& d) {
  // One slot per Add below; a further operation needs a larger array.
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(4, &Meta::Handled);  // answers 1 and does nothing
  static MetaMemberDescription sMembers[2];
  MetaMemberList<MovieCaptureInfo> members(d, sMembers);
  members.Add("mFPS", &MovieCaptureInfo::mFPS);
  members.Add("mCType", &MovieCaptureInfo::mCType);
}

void MetaBuilder<MovieCaptureInfo::EnumCompressorType>::BuildTypeDescription(MetaClassDescription& d) {
  using Type = MovieCaptureInfo::EnumCompressorType;
  DescribeEnumWrapper<Type>(d, {
      {"Uncompressed", Type::eUncompressed},
      {"CVID", Type::eCVID},
      {"IV32", Type::eIV32},
      {"MSVC", Type::eMSVC},
      {"IV50", Type::eIV50},
  });
}
