/*
 * Gives the meta system a description of R7VertexDeclaration with a single member, the word of
 * stream flags.
 */
#include "render/device/R7VertexDeclaration.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<R7VertexDeclaration>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<R7VertexDeclaration> members(d, sMembers);
  members.Add("mStreamFlags", &R7VertexDeclaration::mStreamFlags);
}
