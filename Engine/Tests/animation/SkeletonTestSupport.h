// Test support for skeletons: a skeleton made from a list of joints, each a
// name, its parent's index (-1 for a root) and its position in the parent.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "animation/skeleton/Skeleton.h"
#include "core/Geometry.h"

namespace skeltest {

struct JointSpec {
  const char* mName;
  int32_t mParent;
  Vector3 mLocalPos;
};

inline Skeleton MakeSkeleton(std::initializer_list<JointSpec> joints) {
  Skeleton s;
  for (const JointSpec& j : joints) {
    Skeleton::Entry e;
    e.mJointName = Symbol(j.mName);
    e.mParentIndex = j.mParent;
    e.mLocalPos = j.mLocalPos;
    s.mEntries.Add(e);
  }
  return s;
}

}  // namespace skeltest
