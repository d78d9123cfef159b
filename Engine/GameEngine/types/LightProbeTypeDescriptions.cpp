// The descriptions of the light-probe resource and of its two element types
// (scene/LightProbeData.h declares the builders). The two arrays of elements
// are ordinary DCArray instances: the cells' storage takes their 16-byte
// alignment, and an element appended while reading starts as its type's
// default (an identity matrix, or 27 zero coefficients).
#include "containers/ContainerDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "scene/LightProbeData.h"

void MetaBuilder<LightProbeData>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "probe";
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &LightProbeData::OnSerialize);
  ops.Add(eMetaOp_SetObjectName, &LightProbeData::OnSetObjectName);

  static MetaMemberDescription sMembers[5];
  MetaMemberList<LightProbeData> members(d, sMembers);
  members.Add("mName", &LightProbeData::mName);
  members.Add("mTetrahedra", &LightProbeData::mTetrahedra);
  members.Add("mVertices", &LightProbeData::mVertices);
  members.Add("mHullRays", &LightProbeData::mHullRays);
  members.Add("mProbeSH", &LightProbeData::mProbeSH);
}

void MetaBuilder<LightProbeData::Tetrahedra>::BuildTypeDescription(MetaClassDescription& d) {
  using T = LightProbeData::Tetrahedra;
  static MetaMemberDescription sMembers[3];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mPointIndex", &T::mPointIndex);
  members.Add("mNeighbourIndex", &T::mNeighbourIndex);
  members.Add("mMatrix", &T::mMatrix);
}

void MetaBuilder<LightProbeData::ProbeSH>::BuildTypeDescription(MetaClassDescription& d) {
  using T = LightProbeData::ProbeSH;
  static MetaMemberDescription sMembers[3];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mRed", &T::mRed);
  members.Add("mGreen", &T::mGreen);
  members.Add("mBlue", &T::mBlue);
}
