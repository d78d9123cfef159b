// The description of the walk-box resource (navigation/WalkBoxes.h declares
// the builder).
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "navigation/WalkBoxes.h"

// Provisional: the members mTris, mVerts, mNormals and mQuads and the stored
// form's own serialiser (74) come with the walk-box data.
void MetaBuilder<WalkBoxes>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "wbox";
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_SetObjectName, &WalkBoxes::OnSetObjectName);

  static MetaMemberDescription sMembers[1];
  MetaMemberList<WalkBoxes> members(d, sMembers);
  members.Add("mName", &WalkBoxes::mName);
}
