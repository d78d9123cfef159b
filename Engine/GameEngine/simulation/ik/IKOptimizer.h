// RunIKSolver: projected steepest descent with a backtracking line search
// over an IKSolver's joint parameters, keeping every parameter within its
// limits by projection. The run ends with one of the IKSolverStatus reasons.
//
// A step-shrink factor outside [0, 1) ends the line search where it stands
// instead of looping for ever.
// Threads: main thread only; uses the solver's vectors and work vectors of
// its own that keep their storage between runs. Never fails: every stop is
// a reason (a run without memory for its vectors stops before its first
// iteration).
#pragma once

#include <cstdint>
#include <limits>

class IKSolver;

enum IKSolverStatus : uint32_t {
  eIKSolverStatus_OK = 0,                             // no test passed; the iteration goes on
  eIKSolverStatus_NonDescentDirection = 1,
  eIKSolverStatus_BacktrackingFailure = 2,
  eIKSolverStatus_Stagnation = 3,
  eIKSolverStatus_RelativeConvergence = 4,
  eIKSolverStatus_AbsoluteConvergence = 5,
  eIKSolverStatus_Iterating = 6,                      // no iteration ran
  eIKSolverStatus_DescentInNormalCone = 7,            // the limits cancel the whole step
};

struct IKSolverSettings {
  uint32_t mMaxIterations = 10;
  float mAbsoluteTolerance = 0.001f;                  // against the gradient's norm
  float mRelativeTolerance = 0.00001f;                // against the objective's relative change
  float mStagnationTolerance = 0.00001f;              // against the largest parameter change
  float mSufficientDecrease = 0.0001f;                // beta
  float mStepShrink = 0.5f;
  bool mbUseCurrentPose = true;                       // start from the bones' relative transforms
};

// What a run did, for callers that want to know.
struct IKSolverResult {
  IKSolverStatus mStatus = eIKSolverStatus_OK;
  uint32_t mIterations = 0;
  uint32_t mShrinks = 0;                              // the most of one line search
};

// tau of the line search: a double, narrowed to float by each run through
// the checked conversion; that it lies within the float range is checked here.
inline constexpr double kIKMinimumStep = 0.00001;
static_assert(kIKMinimumStep > 0.0 && kIKMinimumStep <= std::numeric_limits<float>::max());

IKSolverResult RunIKSolver(IKSolver& solver, const IKSolverSettings& settings);
