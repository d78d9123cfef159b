#include "simulation/ik/IKOptimizer.h"

#include <cmath>

#include "simulation/ik/IKSolver.h"

namespace {

// Work vectors of the run, kept between runs (main thread only).
struct RunVectors {
  IKVector xOld;
  IKVector d;
  IKVector trial;
};
RunVectors gRun;

// out = P(base + alpha d)
void Step(IKSolver& solver, const IKVector& base, float alpha, const IKVector& d, IKVector* out) {
  IKVector& t = gRun.trial;
  t.Resize(base.GetSize());
  for (int32_t i = 0; i < t.GetSize(); ++i) t[i] = base[i] + alpha * d[i];
  solver.Project(t, out);
}

// (a - b) . g
float DotDifference(const IKVector& a, const IKVector& b, const IKVector& g) {
  float sum = 0.0f;
  for (int32_t i = 0; i < a.GetSize() && i < b.GetSize() && i < g.GetSize(); ++i) sum += (a[i] - b[i]) * g[i];
  return sum;
}

}  // namespace

IKSolverResult RunIKSolver(IKSolver& solver, const IKSolverSettings& settings) {
  IKSolverResult result;
  IKSolverSkeleton* skeleton = solver.GetSkeleton();
  if (!skeleton) return result;
  IKVector& x = solver.mX;
  const int32_t n = skeleton->GetDof();
  x.Resize(n);
  if (x.GetSize() != n) return result;
  int32_t offset = 0;
  for (int32_t b = 0; b < skeleton->GetBoneCount(); ++b) {
    IKSolverBone* bone = skeleton->GetBone(b);
    if (settings.mbUseCurrentPose) bone->SetParametersFromFrame(bone->mRelative);
    const int32_t dof = bone->GetDof();
    for (int32_t k = 0; k < dof; ++k) x[offset + k] = bone->mParameters[k];
    offset += dof;
  }
  uint32_t& iterations = result.mIterations;
  IKSolverStatus& status = result.mStatus;
  if (n > 0) {
    const float beta = settings.mSufficientDecrease;
    IKVector& xOld = gRun.xOld;
    IKVector& d = gRun.d;
    status = eIKSolverStatus_Iterating;
    xOld = x;
    solver.Project(xOld, &x);
    float f = solver.Objective(x);
    const IKVector* g = &solver.Gradient(x);
    while (iterations < settings.mMaxIterations) {
      if (settings.mAbsoluteTolerance >= Norm2(*g)) {
        status = eIKSolverStatus_AbsoluteConvergence;
        break;
      }
      d.Resize(g->GetSize());
      for (int32_t i = 0; i < d.GetSize(); ++i) d[i] = -(*g)[i];
      xOld = x;
      status = eIKSolverStatus_OK;
      if (beta * Dot(d, *g) >= 0.0f) {
        status = eIKSolverStatus_NonDescentDirection;
        x = xOld;
        break;
      }
      float alpha = 1.0f;
      Step(solver, xOld, alpha, d, &x);
      float fNew = solver.Objective(x);
      if (MaxAbsDifference(x, xOld) <= 0.0f) {
        status = eIKSolverStatus_DescentInNormalCone;
        x = xOld;
        break;
      }
      float c = beta * DotDifference(x, xOld, *g);
      uint32_t shrinks = 0;
      while (fNew > f + alpha * c && alpha > kIKMinimumStep) {
        const float shorter = alpha * settings.mStepShrink;
        if (!(shorter < alpha) || !(shorter >= 0.0f)) break;  // a factor outside [0, 1) would never end
        alpha = shorter;
        Step(solver, xOld, alpha, d, &x);
        c = beta * DotDifference(x, xOld, *g);
        fNew = solver.Objective(x);
        ++shrinks;
      }
      if (shrinks > result.mShrinks) result.mShrinks = shrinks;
      if (alpha < kIKMinimumStep && f < fNew) status = eIKSolverStatus_BacktrackingFailure;
      if (MaxAbsDifference(x, xOld) <= settings.mStagnationTolerance) status = eIKSolverStatus_Stagnation;
      const bool relative = f != 0.0f ? settings.mRelativeTolerance >= std::fabs(fNew - f) / std::fabs(f) : fNew == 0.0f;
      if (relative) {
        status = eIKSolverStatus_RelativeConvergence;
        break;
      }
      if (status != eIKSolverStatus_OK) break;
      f = fNew;
      g = &solver.Gradient(x);
      ++iterations;
    }
  }
  skeleton->SetParameters(x);
  return result;
}
