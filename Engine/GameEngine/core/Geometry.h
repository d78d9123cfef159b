// Geometry: geometric queries and small numeric routines.
//
// Pure functions of their arguments (results through return values or output
// pointers); no state, any thread, no allocation, no locks, no exceptions.
// Points and vectors are Vector3 unless said otherwise; 2D points are Vector2.
// A Transform places a shape by rotation then translation.
#pragma once

#include <cstdint>

#include "core/BoundingBox.h"
#include "core/Sphere.h"
#include "core/Transform.h"
#include "core/Vector.h"

struct Color;
struct Quaternion;

// --- Scalar routines -------------------------------------------------------------------------
bool IsFiniteFloat(float x);                       // finite and |x| < 1e30
bool IsFiniteFloat4(float a, float b, float c, float d);
bool IsFiniteFloat4(const Quaternion& q);
bool IsFiniteFloat4(const Color& c);
bool IsNearZero(float x);                          // |x| < 1e-6
float CubeRootPow(float x);                        // x^0.333333343 in double (x >= 0)
// Code of x in [lo, hi] on bits bits (1 to 32; more count as 32); 0 for a value
// that is not finite.
uint32_t QuantizeFloat(float x, int bits, float lo, float hi);
float DequantizeFloat(uint32_t code, int bits, float lo, float hi);
// 16-bit fixed point with the sign in bit 15 (two's complement magnitude).
float FixedToFloat(uint16_t v, int fractionBits);

// --- Areas and distances ------------------------------------------------------------------------
float TriangleArea2D(const Vector2& a, const Vector2& b, const Vector2& c);  // > 0 counter-clockwise
float CrossArea2D(const Vector2& a, const Vector2& b);  // signed area of (0, a, b)
float TriangleArea3D(const Vector3& a, const Vector3& b, const Vector3& c);
// v through the symmetric 2x2 matrix [[m.x, m.y], [m.y, m.z]].
Vector2 MetricTransform2D(const Vector2& v, const Vector3& m);
float TriangleArea2DMetric(const Vector2& a, const Vector2& b, const Vector2& c, const Vector3& m);
// Distance from p to the infinite line through a and b; the distance to a when
// a equals b.
float PointLineDistance(const Vector3& a, const Vector3& b, const Vector3& p);

// --- Closest points ---------------------------------------------------------------------------------
Vector3 ClosestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p);
Vector3 ClosestPointOnRay(const Vector3& o, const Vector3& d, const Vector3& p);
// Closest points of the segments p1->q1 (returned) and p2->q2 (into c2 when given).
Vector3 ClosestPointsOnSegments(const Vector3& p1, const Vector3& q1, const Vector3& p2,
                                const Vector3& q2, Vector3* c2);
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b,
                               const Vector3& c);

// --- Plane, triangle and segment tests --------------------------------------------------------------
// p inside the prism over the triangle (edges included); a degenerate triangle
// accepts every point.
bool PointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);
// Ray from start towards end (not cut at end) against the plane
// n·x + D = 0 given as (n.x, n.y, n.z, D).
bool RayPlaneIntersect(const Vector3& start, const Vector3& end, const float plane[4],
                       Vector3* point);
// Overlap of the collinear segments p0->p1 (endpoints 0, 1) and p2->p3 (2, 3);
// i and j receive the endpoints that bound the shared part.
bool CollinearSegmentsOverlap(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                              const Vector3& p3, int* i, int* j);

// --- Volumes placed by transforms ---------------------------------------------------------------------
bool SpheresIntersect(const Sphere& s1, const Transform& t1, const Sphere& s2, const Transform& t2);
bool SphereContainsSphere(const Sphere& s1, const Transform& t1, const Sphere& s2,
                          const Transform& t2);
bool SphereIntersectsBox(const BoundingBox& box, const Transform& tb, const Sphere& s,
                         const Transform& ts);
bool SphereInsideBox(const BoundingBox& box, const Transform& tb, const Sphere& s,
                     const Transform& ts);
bool SphereContainsBox(const Sphere& s, const Transform& ts, const BoundingBox& box,
                       const Transform& tb);
// Only the two stored corners of the inner box are carried and tested.
bool BoxContainsBox(const BoundingBox& outer, const Transform& to, const BoundingBox& inner,
                    const Transform& ti);
// Separating-axis test of two oriented boxes; touching boxes overlap.
bool OrientedBoxesOverlap(const BoundingBox& box1, const Transform& t1, const BoundingBox& box2,
                          const Transform& t2);

// --- Equations and directions --------------------------------------------------------------------------
// Roots of a·x² + b·x + c = 0; false (outputs untouched) when there are not
// two distinct roots. With a = 0 the one root of the linear equation is
// written to both outputs.
bool SolveQuadratic(float a, float b, float c, float* x1, float* x2);
// Real roots of c0 + c1·x + c2·x² + c3·x³ = 0 into s0..s2 (unused outputs 0);
// answers the count. A zero c3 solves the equation of lower degree.
int SolveCubic(float c0, float c1, float c2, float c3, float* s0, float* s1, float* s2);
// Tangent frame of a triangle from its positions and texture coordinates (s, t);
// zero vectors when the texture mapping is degenerate.
Vector3 TangentFromUV(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0,
                      const Vector2& uv1, const Vector2& uv2);
Vector3 BitangentFromUV(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                        const Vector2& uv0, const Vector2& uv1, const Vector2& uv2);
void TangentFrameFromUV(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                        const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                        Vector3* tangent, Vector3* bitangent);
// Azimuth atan2(y, x) and polar angle acos(z); (0, 0) for NaN components.
void DirectionToSpherical(const Vector3& v, float* azimuth, float* polar);
Vector3 SphericalToDirection(float azimuth, float polar);
