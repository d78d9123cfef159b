/*
 * Tests a ray against any piece by treating the piece as the straight line between its ends, and
 * fills the type description whose operations destroy a piece through its virtual destructor.
 */
#include "navigation/paths/PathBase.h"

#include "core/Geometry.h"

bool PathBase::IntersectRay(const Vector3& origin, const Vector3& direction, float* distance, Vector3* point) {
  Vector3 onPiece;
  const Vector3 onRay = ClosestPointsOnSegments(origin, origin + direction * 1000.0f, GetStart(), GetEnd(), &onPiece);
  const float gap = (onRay - onPiece).Length();
  // Written as a negated less-than so that a gap that is not a number also counts as a miss.
  if (!(gap < 0.1f)) return false;
  if (distance) *distance = gap;
  if (point) *point = onPiece;
  return true;
}

MetaClassDescription* PathBase::GetTypeDescription() const { return ::GetTypeDescription<PathBase>(); }

namespace {

void DeletePiece(void* pObj) { delete static_cast<PathBase*>(pObj); }
void DestroyPiece(void* pObj) {
  // Unlike delete, an explicit destructor call needs its own null check.
  if (pObj) static_cast<PathBase*>(pObj)->~PathBase();
}
void ConstructNothing(void*) {}
void CopyNothing(void*, const void*) {}

}  // namespace

const MetaObjectOperations MetaBuilder<PathBase>::kOperations = {
    nullptr, &DeletePiece, &ConstructNothing, &CopyNothing, &DestroyPiece, &CastPathToConcrete<PathBase>,
};

void MetaBuilder<PathBase>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_Mark100000);
  d.mpFirstMember = nullptr;
}
