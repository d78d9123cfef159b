// The solver's linear algebra: dense float vectors (parameters, residuals,
// gradients, the optimiser's work vectors) and the Jacobian, a sparse matrix
// compressed by rows, all uBLAS types over IKAllocator.
//
// uBLAS reports failures by throwing: a failed allocation throws
// std::bad_alloc, and its debug-build checks throw as well. The checks are
// switched off here, so that every build behaves alike; the solver keeps
// its indices in range itself. The helpers below are the only places where
// the solver's storage grows: each catches std::bad_alloc and returns false
// with the object as it was, so no exception leaves the solver. Once a
// vector has its size (or the matrix its shape), element access, equal-size
// assignments and appends within the reserved room allocate nothing.
//
// Plain values; the owner's thread.
#pragma once

#ifndef BOOST_UBLAS_NDEBUG
#define BOOST_UBLAS_NDEBUG 1
#endif
#include <boost/numeric/ublas/matrix_sparse.hpp>
#include <boost/numeric/ublas/operation.hpp>
#include <boost/numeric/ublas/vector.hpp>
#if BOOST_UBLAS_CHECK_ENABLE
#error "uBLAS was configured with its throwing checks before the solver's header"
#endif

#include <cstddef>

#include "simulation/ik/IKAllocator.h"

using IKVector = boost::numeric::ublas::vector<float, boost::numeric::ublas::unbounded_array<float, IKAllocator<float>>>;
using IKSparseMatrix =
    boost::numeric::ublas::compressed_matrix<float, boost::numeric::ublas::row_major, 0,
                                             boost::numeric::ublas::unbounded_array<std::size_t, IKAllocator<std::size_t>>,
                                             boost::numeric::ublas::unbounded_array<float, IKAllocator<float>>>;

// v to n entries: old entries kept, new ones 0. False (v unchanged) when
// memory runs out.
bool IKResize(IKVector& v, std::size_t n) noexcept;
// to = from. False (to unchanged) when memory runs out.
bool IKAssign(IKVector& to, const IKVector& from) noexcept;
// m to rows x columns, empty, with room for rows x columns entries. False
// (m unchanged) when memory runs out.
bool IKReshape(IKSparseMatrix& m, std::size_t rows, std::size_t columns) noexcept;

// The largest |a_i - b_i| over the common length; NaN when any difference
// is NaN, so that a step that produced a NaN never counts as no step.
float IKMaxAbsDifference(const IKVector& a, const IKVector& b);
bool IKAllFinite(const IKVector& v);
