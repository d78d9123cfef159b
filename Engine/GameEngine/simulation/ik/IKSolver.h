// The inverse-kinematics solver's model of a skeleton and its problem.
//
// IKSolverBone: one joint (hinge, slider or ball) with its parameters,
// limits and relative / absolute rigid transforms. IKSolverSkeleton: the
// bones in creation order (every parent before its children; the parameter
// vector follows that order), a name map and the root. IKSolverChain: the
// bones from a root bone to an end bone and the goal of the end bone's
// origin. IKSolver: the problem over the skeleton's parameters: objective
// (sum of squared goal errors), its gradient through a sparse Jacobian
// compressed by rows, and the projection onto the joint limits.
//
// Ownership: the skeleton owns its bones, the solver its chain copies; the
// solver refers to a skeleton it does not own. Work vectors keep their
// storage between calls while their sizes stay. When memory runs out,
// Objective answers 0, Gradient an empty vector and Project leaves its output
// as it was; callers compare sizes. Threads: main thread only; no locks, no
// throws.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "containers/DCArray.h"
#include "core/StdAllocator.h"
#include "core/Symbol.h"
#include "simulation/ik/IKMath.h"
#include "simulation/ik/IKAlgebra.h"

enum IKJointType : int32_t {
  eIKJointType_Hinge = 0,                            // one rotation about the axis
  eIKJointType_Slider = 1,                           // one translation along the axis
  eIKJointType_Ball = 2,                             // three angles, Z-Y-Z
};

int32_t IKJointDof(IKJointType type);                // hinge 1, slider 1, ball 3, any other 0

class IKSolverSkeleton;

class IKSolverBone {
 public:
  static constexpr int kMaxParameters = 6;

  IKSolverBone();
  IKSolverBone(const IKSolverBone&) = delete;
  IKSolverBone& operator=(const IKSolverBone&) = delete;

  int32_t GetDof() const { return IKJointDof(mJointType); }
  void SetFrameFromParameters();                      // relative rotation (or slider translation)
  void SetParametersFromFrame(const IKRigid& source); // parameters (hinge, slider: and axis)

  IKJointType mJointType = eIKJointType_Ball;
  float mParameters[kMaxParameters] = {};
  IKVec3 mAxis = IKVec3(0.0f, 0.0f, 1.0f);            // in the parent bone's frame
  float mLowerLimits[kMaxParameters];                 // -pi
  float mUpperLimits[kMaxParameters];                 // +pi
  bool mbUnlimited = false;                           // the projection leaves it alone
  Symbol mName;                                       // "bone"
  int32_t mIndex = 0;                                 // place in creation order
  IKSolverSkeleton* mpOwner = nullptr;
  IKSolverBone* mpParent = nullptr;
  DCArray<IKSolverBone*> mChildren;                   // not owned
  IKRigid mBindPose;
  IKRigid mAbsolute;                                  // in the skeleton's space
  IKRigid mRelative;                                  // in the parent bone's frame
  int32_t mOffset = 0;                                // first parameter's place in x (set by SetParameters)
};

class IKSolverSkeleton {
 public:
  IKSolverSkeleton() = default;
  ~IKSolverSkeleton();
  IKSolverSkeleton(const IKSolverSkeleton&) = delete;
  IKSolverSkeleton& operator=(const IKSolverSkeleton&) = delete;

  void Clear();                                       // no bones, no names, no root
  IKSolverBone* CreateBone();                         // null when memory runs out
  IKSolverBone* CreateChildBone(IKSolverBone* parent);
  IKSolverBone* FindBone(const Symbol& name) const;   // null when unnamed
  bool RenameBone(IKSolverBone* bone, const Symbol& name);  // a later bone of the name takes the map entry
  void UpdateAbsolute();                              // forward kinematics in creation order
  void SetParameters(const IKVector& x);              // every bone's parameters, then UpdateAbsolute
  int32_t GetDof() const;                             // sum over the bones
  int32_t GetBoneCount() const { return mBones.GetSize(); }
  IKSolverBone* GetBone(int32_t index) const { return mBones[index]; }
  IKSolverBone* GetRoot() const { return mpRoot; }
  void SetRoot(IKSolverBone* bone) { mpRoot = bone; }

 private:
  DCArray<IKSolverBone*> mBones;                      // owned, creation order = index
  std::map<Symbol, int32_t> mNames;
  IKSolverBone* mpRoot = nullptr;
};

class IKSolverChain {
 public:
  // root must be end or one of its ancestors; otherwise the chain runs from
  // end up to the top of the tree.
  void Setup(IKSolverBone* root, IKSolverBone* end);
  IKSolverBone* GetEnd() const { return mBones.GetSize() > 0 ? mBones[mBones.GetSize() - 1] : nullptr; }

  DCArray<IKSolverBone*> mBones;                      // root first, end last
  IKVec3 mEndEffector;                                // in the end bone's frame
  IKVec3 mGoal;                                       // in the skeleton's space
};

class IKSolver {
 public:
  IKSolver() = default;
  ~IKSolver();
  IKSolver(const IKSolver&) = delete;
  IKSolver& operator=(const IKSolver&) = delete;

  void Init(IKSolverSkeleton* skeleton);              // binds; x = 6 x bones zeros; no chains
  IKSolverChain* AddChain(const IKSolverChain& chain);  // the solver's own copy; null without memory
  int32_t GetChainCount() const { return mChains.GetSize(); }
  IKSolverChain* GetChain(int32_t i) const { return mChains[i]; }
  IKSolverSkeleton* GetSkeleton() const { return mpSkeleton; }

  float Objective(const IKVector& x);                 // writes x into the bones
  const IKVector& Gradient(const IKVector& x);        // writes x into the bones; exact gradient
  void Project(const IKVector& x, IKVector* out) const;  // clamps into the limits

  IKVector mX;                                        // the parameter vector

 private:
  bool Residual(IKVector* e) const;                   // false: no memory for e
  void JacobianBlock(const IKSolverChain& chain, const IKSolverBone& bone);  // into mBlockColumns
  void AppendChainRows(const IKSolverChain& chain, int32_t firstRow);

  IKVector mGradientResidual;
  IKSparseMatrix mJacobian;
  std::vector<IKVec3, StdAllocator<IKVec3>> mBlockColumns;  // one chain's columns, at their columns of J
  IKVector mG;
  IKVector mObjectiveResidual;
  DCArray<IKSolverChain*> mChains;                    // owned
  IKSolverSkeleton* mpSkeleton = nullptr;
};
