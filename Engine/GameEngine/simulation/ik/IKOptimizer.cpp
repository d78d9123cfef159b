/*
 * Minimises the solver's objective over the joint parameters, starting from the bones and ending
 * in them. The bones' values are packed into one vector, projected into the limits, then moved
 * against the gradient in steps that shrink until the objective falls enough. Every trial point
 * passes through Project, so the limits hold throughout. The work vectors are shared by all runs,
 * so one run must finish before another starts.
 */
#include "simulation/ik/IKOptimizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "simulation/ik/IKConvert.h"
#include "simulation/ik/IKSolver.h"

namespace {

// Work vectors of the run, kept between runs (main thread only).
struct RunVectors {
  IKVector xOld;
  IKVector d;
  IKVector trial;
};
RunVectors gRun;

// out = P(base + alpha d); base, d and the trial vector have one size.
void Step(IKSolver& solver, const IKVector& base, float alpha, const IKVector& d, IKVector* out) {
  // The unprojected point needs its own vector, since out is the solver's parameter vector and
  // base must survive for the next, shorter trial. noalias is valid because neither base nor d is
  // the trial vector.
  IKVector& t = gRun.trial;
  boost::numeric::ublas::noalias(t) = base + alpha * d;
  solver.Project(t, out);
}

// (a - b) . g over the common length
float DotDifference(const IKVector& a, const IKVector& b, const IKVector& g) {
  const std::size_t n = std::min({a.size(), b.size(), g.size()});
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) sum += (a[i] - b[i]) * g[i];
  return sum;
}

}  // namespace

IKSolverResult RunIKSolver(IKSolver& solver, const IKSolverSettings& settings) {
  IKSolverResult result;
  IKSolverSkeleton* skeleton = solver.GetSkeleton();
  if (!skeleton) return result;
  IKVector& x = solver.mX;
  const std::size_t n = static_cast<std::size_t>(skeleton->GetDof());
  if (!IKResize(x, n)) return result;
  std::size_t offset = 0;
  for (int32_t b = 0; b < skeleton->GetBoneCount(); ++b) {
    IKSolverBone* bone = skeleton->GetBone(b);
    if (settings.mbUseCurrentPose) bone->SetParametersFromFrame(bone->mRelative);
    const int32_t dof = bone->GetDof();
    // Parameters lie bone after bone in index order: with 1 and 3 degrees of freedom, the second
    // bone fills x[1] to x[3]. SetParameters at the end takes the same vector back.
    for (int32_t k = 0; k < dof; ++k) x[offset + static_cast<std::size_t>(k)] = bone->mParameters[k];
    offset += static_cast<std::size_t>(dof);
  }
  uint32_t& iterations = result.mIterations;
  IKSolverStatus& status = result.mStatus;
  // Without memory for the work vectors the run ends before its first
  // iteration, the bones at their starting parameters.
  IKVector& xOld = gRun.xOld;
  IKVector& d = gRun.d;
  if (n > 0 && IKResize(xOld, n) && IKResize(d, n) && IKResize(gRun.trial, n)) {
    float tau = 0.0f;
    IKToFloat(kIKMinimumStep, &tau);  // fits: checked where the constant is defined
    const float beta = settings.mSufficientDecrease;
    status = eIKSolverStatus_Iterating;
    xOld = x;
    solver.Project(xOld, &x);
    float f = solver.Objective(x);
    // g points at the solver's own gradient, which the line search keeps reading after further
    // Objective calls; it must stay unchanged until Gradient is called again below.
    const IKVector* g = &solver.Gradient(x);
    while (iterations < settings.mMaxIterations) {
      if (settings.mAbsoluteTolerance >= boost::numeric::ublas::norm_2(*g)) {
        status = eIKSolverStatus_AbsoluteConvergence;
        break;
      }
      if (g->size() != n) break;  // no memory for the gradient: stop where the run stands
      boost::numeric::ublas::noalias(d) = -*g;
      xOld = x;
      status = eIKSolverStatus_OK;
      // As d is -g, the product is minus the squared norm of g, scaled by beta. It reaches zero or
      // more only when the gradient vanishes or beta is not positive.
      if (beta * boost::numeric::ublas::inner_prod(d, *g) >= 0.0f) {
        status = eIKSolverStatus_NonDescentDirection;
        x = xOld;
        break;
      }
      float alpha = 1.0f;
      Step(solver, xOld, alpha, d, &x);
      float fNew = solver.Objective(x);
      if (IKMaxAbsDifference(x, xOld) <= 0.0f) {
        status = eIKSolverStatus_DescentInNormalCone;
        x = xOld;
        break;
      }
      // The decrease is measured along the step really taken after projection, so c is recomputed
      // for each trial. With beta 0.0001 and a dot product of -2, c is -0.0002; at alpha 0.5 the
      // new objective must be at most f - 0.0001.
      float c = beta * DotDifference(x, xOld, *g);
      uint32_t shrinks = 0;
      // With a shrink factor of 0.5, alpha drops below tau (0.00001) after 17 halvings, which
      // bounds the search.
      while (fNew > f + alpha * c && alpha > tau) {
        const float shorter = alpha * settings.mStepShrink;
        if (!(shorter < alpha) || !(shorter >= 0.0f)) break;  // a factor outside [0, 1) would never end
        alpha = shorter;
        Step(solver, xOld, alpha, d, &x);
        c = beta * DotDifference(x, xOld, *g);
        fNew = solver.Objective(x);
        ++shrinks;
      }
      if (shrinks > result.mShrinks) result.mShrinks = shrinks;
      if (alpha < tau && f < fNew) status = eIKSolverStatus_BacktrackingFailure;
      // Later tests overwrite earlier reasons: stagnation replaces a backtracking failure, and
      // relative convergence replaces both. The last trial stays in x in all three cases.
      if (IKMaxAbsDifference(x, xOld) <= settings.mStagnationTolerance) status = eIKSolverStatus_Stagnation;
      // Going from 2.0 to 1.99999 is a relative change of about 0.000005, within the default
      // 0.00001. An objective of exactly 0 cannot be divided by, so only staying at 0 counts.
      const bool relative = f != 0.0f ? settings.mRelativeTolerance >= std::fabs(fNew - f) / std::fabs(f) : fNew == 0.0f;
      if (relative) {
        status = eIKSolverStatus_RelativeConvergence;
        break;
      }
      if (status != eIKSolverStatus_OK) break;
      f = fNew;
      g = &solver.Gradient(x);
      // Counts only iterations that lead to another, so a run that stops during its first pass
      // reports 0.
      ++iterations;
    }
  }
  skeleton->SetParameters(x);
  return result;
}
