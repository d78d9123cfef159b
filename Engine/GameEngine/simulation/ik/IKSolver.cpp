/*
 * Evaluates the inverse-kinematics problem: joint parameters go in, squared goal errors and their
 * gradient come out. Objective and Gradient both begin with SetParameters, which spreads the
 * vector over the bones, gives each bone its mOffset and runs the forward kinematics. Residual and
 * JacobianBlock then read the absolute transforms left in the bones, and AppendChainRows places
 * the derivatives by mOffset, so neither step may come before SetParameters. Chains hold plain
 * pointers to bones, so they have to be set up after the bones exist and dropped before those are
 * deleted.
 */
#include "simulation/ik/IKSolver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "simulation/ik/IKConvert.h"

namespace {
constexpr float kPiFloat = 3.14159265358979323846f;
const Symbol kDefaultBoneName("bone");

// atan2 in double precision, stored as a float. Its result lies within
// [-pi, pi], so the checked conversion cannot refuse it; a refusal would
// leave the parameter as it was.
void StoreAtan2(double y, double x, float* out) { IKToFloat(std::atan2(y, x), out); }
}  // namespace

// --- Math helpers -------------------------------------------------------------------------------

IKMat3 RotationAxisAngle(const IKVec3& axis, float angle) {
  // Rodrigues' formula for column vectors: c times the identity, plus t times k k^T, plus s times
  // the cross-product matrix of k. For the z axis and a quarter turn c = 0, s = 1 and t = 1, so
  // m[1][0] = 1, m[0][1] = -1 and x turns onto y.
  const IKVec3 k = Normalize(axis);
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  IKMat3 r;
  r.m[0][0] = c + t * k.x * k.x;
  r.m[0][1] = t * k.x * k.y - s * k.z;
  r.m[0][2] = t * k.x * k.z + s * k.y;
  r.m[1][0] = t * k.x * k.y + s * k.z;
  r.m[1][1] = c + t * k.y * k.y;
  r.m[1][2] = t * k.y * k.z - s * k.x;
  r.m[2][0] = t * k.x * k.z - s * k.y;
  r.m[2][1] = t * k.y * k.z + s * k.x;
  r.m[2][2] = c + t * k.z * k.z;
  return r;
}

// Takes the square root for a component known to be large and divides the others by it. With trace
// >= 0 the root is at least 1, so 0.5 / s stays small.
IKQuat QuatFromMatrix(const IKMat3& a) {
  const auto& m = a.m;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  IKQuat q;
  if (trace >= 0.0f) {
    float s = std::sqrt(trace + 1.0f);
    q.s = 0.5f * s;
    s = 0.5f / s;
    q.v = IKVec3((m[2][1] - m[1][2]) * s, (m[0][2] - m[2][0]) * s, (m[1][0] - m[0][1]) * s);
    return q;
  }
  // Below zero trace q.s may be near 0, so the largest diagonal entry picks the divisor. A half
  // turn about z has the diagonal (-1, -1, 1): i = 2, s = 2, and the result is v = (0, 0, 1) with
  // q.s = 0.
  int i = m[1][1] > m[0][0] ? 1 : 0;
  if (m[2][2] > m[i][i]) i = 2;
  if (i == 0) {
    float s = std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1.0f);
    q.v.x = 0.5f * s;
    s = 0.5f / s;
    q.v.y = (m[0][1] + m[1][0]) * s;
    q.v.z = (m[0][2] + m[2][0]) * s;
    q.s = (m[2][1] - m[1][2]) * s;
  } else if (i == 1) {
    float s = std::sqrt(m[1][1] - m[2][2] - m[0][0] + 1.0f);
    q.v.y = 0.5f * s;
    s = 0.5f / s;
    q.v.z = (m[1][2] + m[2][1]) * s;
    q.v.x = (m[1][0] + m[0][1]) * s;
    q.s = (m[0][2] - m[2][0]) * s;
  } else {
    float s = std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1.0f);
    q.v.z = 0.5f * s;
    s = 0.5f / s;
    q.v.x = (m[2][0] + m[0][2]) * s;
    q.v.y = (m[2][1] + m[1][2]) * s;
    q.s = (m[1][0] - m[0][1]) * s;
  }
  return q;
}

int32_t IKJointDof(IKJointType type) {
  switch (type) {
    case eIKJointType_Hinge:
    case eIKJointType_Slider: return 1;
    case eIKJointType_Ball: return 3;
  }
  return 0;
}

// --- IKSolverBone ---------------------------------------------------------------------------------

IKSolverBone::IKSolverBone() : mName(kDefaultBoneName) {
  for (int i = 0; i < kMaxParameters; ++i) {
    mLowerLimits[i] = -kPiFloat;
    mUpperLimits[i] = kPiFloat;
  }
}

// Hinge and ball replace just the rotation, so the bone keeps its offset from the parent in
// mRelative.T; a slider replaces just the translation.
void IKSolverBone::SetFrameFromParameters() {
  switch (mJointType) {
    case eIKJointType_Hinge:
      mRelative.Q = QuatFromMatrix(RotationAxisAngle(mAxis, mParameters[0]));
      break;
    case eIKJointType_Slider:
      mRelative.T = mParameters[0] * mAxis;
      break;
    case eIKJointType_Ball:
      mRelative.Q = QuatFromMatrix(RotationZ(mParameters[0]) * RotationY(mParameters[1]) * RotationZ(mParameters[2]));
      break;
  }
}

void IKSolverBone::SetParametersFromFrame(const IKRigid& source) {
  const IKQuat& q = source.Q;
  switch (mJointType) {
    case eIKJointType_Hinge:
      mAxis = Normalize(q.v);
      // The length is never negative, so the angle lies between 0 and 2 pi and the axis carries
      // the direction. With q.s and |v| both 0.7071 it is 2 * pi/4, a quarter turn.
      IKToFloat(2.0 * std::atan2(static_cast<double>(Length(q.v)), static_cast<double>(q.s)), &mParameters[0]);
      break;
    case eIKJointType_Slider:
      mAxis = Normalize(source.T);
      mParameters[0] = Length(source.T);
      break;
    case eIKJointType_Ball: {
      // The last Z turn leaves the z axis in place, so its image depends on the first two angles
      // alone: its z component is cos(psi), and x and y point along phi.
      const IKVec3 z = Rotate(q, IKVec3(0.0f, 0.0f, 1.0f));
      // Rounding can push z.z slightly past 1, where acos would give NaN.
      const float psi = std::acos(std::clamp(z.z, -1.0f, 1.0f));
      // Near psi = 0 both Z turns share one axis and z.x, z.y are too small to give phi. The whole
      // turn goes into the first angle: 30 degrees about z sends x to (0.866, 0.5, 0), which gives
      // 0.524 and a third angle of 0.
      if (psi < 0.0001f) {
        const IKVec3 x = Rotate(q, IKVec3(1.0f, 0.0f, 0.0f));
        StoreAtan2(x.y, x.x, &mParameters[0]);
        mParameters[1] = psi;
        mParameters[2] = 0.0f;
        break;
      }
      float phi = 0.0f;
      StoreAtan2(z.y, z.x, &phi);
      const IKQuat qz(std::cos(phi / 2.0f), IKVec3(0.0f, 0.0f, std::sin(phi / 2.0f)));
      const IKQuat qy(std::cos(psi / 2.0f), IKVec3(0.0f, std::sin(psi / 2.0f), 0.0f));
      // Undoing the first two turns leaves a plain turn about z, whose angle is read from where
      // the x axis lands.
      const IKQuat rest = Conj(qz * qy) * q;
      const IKVec3 x = Rotate(rest, IKVec3(1.0f, 0.0f, 0.0f));
      mParameters[0] = phi;
      mParameters[1] = psi;
      StoreAtan2(x.y, x.x, &mParameters[2]);
      break;
    }
  }
}

// --- IKSolverSkeleton -------------------------------------------------------------------------------

IKSolverSkeleton::~IKSolverSkeleton() { Clear(); }

// The names go with the bones because the map stores indices into mBones. Solver chains still
// pointing at these bones must not be used afterwards.
void IKSolverSkeleton::Clear() {
  for (IKSolverBone* bone : mBones) delete bone;
  mBones.ClearElements();
  mNames.clear();
  mpRoot = nullptr;
}

IKSolverBone* IKSolverSkeleton::CreateBone() {
  IKSolverBone* bone = new (std::nothrow) IKSolverBone;
  if (!bone) return nullptr;
  if (!mBones.Add(bone)) {
    delete bone;
    return nullptr;
  }
  bone->mIndex = mBones.GetSize() - 1;
  bone->mpOwner = this;
  // Each new bone starts with the same default name, so that map entry refers to the newest bone
  // until RenameBone gives it its own.
  mNames[bone->mName] = bone->mIndex;
  return bone;
}

// A null parent yields a bone at the top of a tree; it does not become the root until SetRoot is
// called.
IKSolverBone* IKSolverSkeleton::CreateChildBone(IKSolverBone* parent) {
  IKSolverBone* bone = CreateBone();
  if (!bone) return nullptr;
  if (parent) parent->mChildren.Add(bone);
  bone->mpParent = parent;
  return bone;
}

IKSolverBone* IKSolverSkeleton::FindBone(const Symbol& name) const {
  const auto it = mNames.find(name);
  if (it == mNames.end() || it->second < 0 || it->second >= mBones.GetSize()) return nullptr;
  return mBones[it->second];
}

bool IKSolverSkeleton::RenameBone(IKSolverBone* bone, const Symbol& name) {
  const auto it = mNames.find(bone->mName);
  // The old name may by now belong to a later bone, whose entry has to stay. With bones 0 and 1
  // both under the default name the entry holds 1, so renaming bone 0 does not erase it.
  if (it != mNames.end() && it->second == bone->mIndex) mNames.erase(it);
  bone->mName = name;
  mNames[name] = bone->mIndex;
  return true;
}

// One pass is enough only while parents precede their children; a child listed earlier would be
// composed with its parent's previous transform.
void IKSolverSkeleton::UpdateAbsolute() {
  for (IKSolverBone* bone : mBones) {
    bone->mAbsolute = bone->mpParent ? Compose(bone->mpParent->mAbsolute, bone->mRelative) : bone->mRelative;
  }
}

void IKSolverSkeleton::SetParameters(const IKVector& x) {
  const std::size_t size = x.size();
  int32_t offset = 0;
  for (IKSolverBone* bone : mBones) {
    const int32_t dof = bone->GetDof();
    // Offsets are running sums of the degrees of freedom: ball, hinge, ball get 0, 3 and 4, seven
    // in all. If x is too short, the remaining parameters keep their values, but the offsets are
    // still set.
    bone->mOffset = offset;
    for (int32_t k = 0; k < dof && static_cast<std::size_t>(offset + k) < size; ++k) bone->mParameters[k] = x[offset + k];
    offset += dof;
    bone->SetFrameFromParameters();
  }
  UpdateAbsolute();
}

int32_t IKSolverSkeleton::GetDof() const {
  int32_t n = 0;
  for (const IKSolverBone* bone : mBones) n += bone->GetDof();
  return n;
}

// --- IKSolverChain ----------------------------------------------------------------------------------

void IKSolverChain::Setup(IKSolverBone* root, IKSolverBone* end) {
  mBones.ClearElements();
  int32_t count = 0;
  for (IKSolverBone* b = end; b; b = b->mpParent) {
    ++count;
    if (b == root) break;
  }
  // The path is counted first so that it can be filled from the back: for end C under B under root
  // A, C goes to slot 2, B to 1 and A to 0.
  mBones.Reserve(count);
  for (int32_t i = 0; i < count; ++i) mBones.Add(nullptr);
  IKSolverBone* b = end;
  for (int32_t i = mBones.GetSize() - 1; i >= 0 && b; --i, b = b->mpParent) mBones[i] = b;
  mEndEffector = IKVec3();
  // The goal starts at the end bone's present position, so the absolute transforms should be up to
  // date before this call.
  mGoal = end ? end->mAbsolute.T : IKVec3();
}

// --- IKSolver ---------------------------------------------------------------------------------------

IKSolver::~IKSolver() {
  for (IKSolverChain* chain : mChains) delete chain;
}

void IKSolver::Init(IKSolverSkeleton* skeleton) {
  mpSkeleton = skeleton;
  IKResize(mX, skeleton ? 6 * static_cast<std::size_t>(skeleton->GetBoneCount()) : 0);
  // In uBLAS clear zeroes the entries and keeps the size. The vector has six places per bone, but
  // the joints use at most three each, packed at the front.
  mX.clear();
  for (IKSolverChain* chain : mChains) delete chain;
  mChains.ClearElements();
}

// Later changes to the caller's chain do not reach the copy; a new goal has to be set through the
// returned pointer, which is valid until Init or the solver's destruction.
IKSolverChain* IKSolver::AddChain(const IKSolverChain& chain) {
  IKSolverChain* copy = new (std::nothrow) IKSolverChain;
  if (!copy) return nullptr;
  copy->mBones = chain.mBones;
  copy->mEndEffector = chain.mEndEffector;
  copy->mGoal = chain.mGoal;
  // A bone array that was not copied in full shows by its size, and such a chain is given up.
  if (copy->mBones.GetSize() != chain.mBones.GetSize() || !mChains.Add(copy)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

bool IKSolver::Residual(IKVector* e) const {
  const std::size_t rows = 3 * static_cast<std::size_t>(mChains.GetSize());
  if (!IKResize(*e, rows)) return false;
  for (int32_t c = 0; c < mChains.GetSize(); ++c) {
    const IKSolverChain& chain = *mChains[c];
    const IKSolverBone* end = chain.GetEnd();
    // A chain without bones counts as standing at the origin; its error is constant, and Gradient
    // leaves its rows empty.
    const IKVec3 p = end ? MapPoint(end->mAbsolute, chain.mEndEffector) : IKVec3();
    const IKVec3 d = chain.mGoal - p;
    (*e)[3 * c] = d.x;
    (*e)[3 * c + 1] = d.y;
    (*e)[3 * c + 2] = d.z;
  }
  return true;
}

float IKSolver::Objective(const IKVector& x) {
  if (!mpSkeleton) return 0.0f;
  mpSkeleton->SetParameters(x);
  if (!Residual(&mObjectiveResidual)) return 0.0f;
  return boost::numeric::ublas::inner_prod(mObjectiveResidual, mObjectiveResidual);
}

// Writes how the end point moves per unit of each of the bone's parameters. A turn about axis a
// gives a x r, with r running from the joint to the end point, and a slide gives a itself. A hinge
// about z at the origin with the end at (2, 0, 0) gives (0, 2, 0).
void IKSolver::JacobianBlock(const IKSolverChain& chain, const IKSolverBone& bone) {
  const IKSolverBone* end = chain.GetEnd();
  const IKVec3 p = MapPoint(end->mAbsolute, chain.mEndEffector);
  const IKVec3 r = p - bone.mAbsolute.T;
  const IKSolverBone* parent = bone.mpParent;
  IKVec3* columns = mBlockColumns.data() + bone.mOffset;
  switch (bone.mJointType) {
    case eIKJointType_Hinge:
    case eIKJointType_Slider: {
      // mAxis is in the parent's frame, so the parent's rotation takes it to the skeleton's space,
      // where r is measured.
      const IKVec3 a = parent ? Rotate(parent->mAbsolute.Q, bone.mAxis) : bone.mAxis;
      columns[0] = bone.mJointType == eIKJointType_Hinge ? Cross(a, r) : a;
      break;
    }
    case eIKJointType_Ball: {
      const IKMat3 rz = RotationZ(bone.mParameters[0]);
      // Each axis is carried along by the turns before it: z for the first angle, y after the
      // first turn, z after the first two.
      IKVec3 axes[3] = {IKVec3(0.0f, 0.0f, 1.0f), rz * IKVec3(0.0f, 1.0f, 0.0f),
                        (rz * RotationY(bone.mParameters[1])) * IKVec3(0.0f, 0.0f, 1.0f)};
      if (parent) {
        for (IKVec3& a : axes) a = Normalize(Rotate(parent->mAbsolute.Q, a));
      }
      for (int j = 0; j < 3; ++j) columns[j] = Cross(axes[j], r);
      break;
    }
  }
}

void IKSolver::AppendChainRows(const IKSolverChain& chain, int32_t firstRow) {
  // The chain's three rows, each in its bones' list order. A parent is made
  // before its children, so that order is the order of their columns and the
  // entries are appended; a bone out of that order (a hand-made tree) is
  // inserted in its place instead.
  for (int k = 0; k < 3; ++k) {
    const std::size_t row = static_cast<std::size_t>(firstRow + k);
    std::size_t next = 0;                              // the first column that may still be appended
    // Bones off this chain get no entry and count as zero, so columns may be skipped.
    for (const IKSolverBone* bone : chain.mBones) {
      const int32_t dof = bone->GetDof();
      for (int32_t j = 0; j < dof; ++j) {
        const std::size_t column = static_cast<std::size_t>(bone->mOffset + j);
        const float value = mBlockColumns[column][k];
        if (column >= next) {
          mJacobian.push_back(row, column, value);
          next = column + 1;
        } else {
          mJacobian(row, column) += value;
        }
      }
    }
  }
}

const IKVector& IKSolver::Gradient(const IKVector& x) {
  // Without a skeleton or memory the gradient is empty (shrinking to 0
  // allocates nothing).
  const auto none = [this]() -> const IKVector& {
    IKResize(mG, 0);
    return mG;
  };
  if (!mpSkeleton) return none();
  mpSkeleton->SetParameters(x);
  const std::size_t rows = 3 * static_cast<std::size_t>(mChains.GetSize());
  const std::size_t n = static_cast<std::size_t>(mpSkeleton->GetDof());
  const bool shaped = mJacobian.size1() == rows && mJacobian.size2() == n;
  if (shaped) {
    // The shape is kept and the old entries are dropped, as push_back needs rows that are still
    // empty.
    mJacobian.clear();
  } else if (!IKReshape(mJacobian, rows, n)) {
    return none();
  }
  if (mBlockColumns.size() != n) {
    try {
      mBlockColumns.resize(n);
    } catch (const std::bad_alloc&) {
      return none();
    }
  }
  if (!Residual(&mGradientResidual) || !IKResize(mG, n)) return none();
  for (int32_t c = 0; c < mChains.GetSize(); ++c) {
    const IKSolverChain& chain = *mChains[c];
    if (!chain.GetEnd()) continue;
    // Chains may share bones and so the same block columns; the rows must be stored before the
    // next chain overwrites them.
    for (const IKSolverBone* bone : chain.mBones) JacobianBlock(chain, *bone);
    AppendChainRows(chain, 3 * c);
  }
  // g = J^T e, accumulated row by row over the stored entries.
  boost::numeric::ublas::axpy_prod(mGradientResidual, mJacobian, mG, true);
  // The error is goal minus position, hence the minus sign. With J = (0, 2, 0) and e = (0, 1, 0),
  // J^T e = 2 and g = -4: raising the angle lowers the objective.
  mG *= -2.0f;
  return mG;
}

void IKSolver::Project(const IKVector& x, IKVector* out) const {
  if (!IKAssign(*out, x) || !mpSkeleton) return;
  const std::size_t size = out->size();
  int32_t offset = 0;
  for (int32_t b = 0; b < mpSkeleton->GetBoneCount(); ++b) {
    const IKSolverBone* bone = mpSkeleton->GetBone(b);
    const int32_t dof = bone->GetDof();
    if (!bone->mbUnlimited) {
      for (int32_t k = 0; k < dof && static_cast<std::size_t>(offset + k) < size; ++k) {
        float& v = (*out)[static_cast<std::size_t>(offset + k)];
        // The lower limit is applied last and wins if the two cross. With the default limits 4.0
        // becomes 3.14159; a NaN passes through, as comparisons with it are false.
        v = std::max(std::min(v, bone->mUpperLimits[k]), bone->mLowerLimits[k]);
      }
    }
    // Unlimited bones still use up their places; otherwise later bones would clamp the wrong
    // entries.
    offset += dof;
  }
}
