// Conversion between the host's double-precision matrices and the model's
// single-precision NodeTransform, in both directions.
//
// The handedness rule every conversion between host and model follows: the
// model's space is the host's mirrored in z.
//  - A position or point: z negated, x and y unchanged, both ways.
//  - A rotation: the quaternion of the 3x3 matrix whose rows are the host's
//    axes X, Y, Z, with its z component negated, both ways.
//  - A scale: the three factors keep their axes; they are negated together,
//    never one by one, when the host's axes form a mirrored frame.
//  - A mesh: every point's z negated and every polygon's corner order
//    reversed (done by the mesh export and import, not here).
// Every negation flips the sign bit, so a zero becomes a negative zero.
//
// All four functions are pure; none reads or writes NodeTransform::extra.
#pragma once

#include "hostsdk/host_types.h"
#include "model/record_types.h"

// Writes t.origin, t.scale and t.rotation from the host matrix m; t's axes
// and matrix keep what they held. Used for bones and sampled animation.
void MatrixToTransform(const Matrix& m, NodeTransform& t);

// As MatrixToTransform, then t.matrix becomes the rotation's matrix with its
// column 2 replaced by the negated unit z direction and columns 0 and 1
// rebuilt perpendicular to it; t's three axes and all four rotation
// components are set to 0. Used for lights and cameras, which keep their
// orientation in t.matrix.
void MatrixToTransformWithAxes(const Matrix& m, NodeTransform& t);

// All twelve doubles of m from t.origin, t.rotation and t.scale. The inverse
// of MatrixToTransform, up to float precision, for axes that are mutually
// perpendicular and of equal length, or perpendicular along the host's own
// X, Y and Z in that order (a stretch rotation is carried by neither
// direction). Used for joints.
void TransformToMatrix(const NodeTransform& t, Matrix& m);

// All twelve doubles of m from t.origin and the orientation held in
// t.matrix (as MatrixToTransformWithAxes leaves it); the axes come out of
// unit length and t.scale and t.rotation are not read. Used for lights.
void TransformToMatrixNormalized(const NodeTransform& t, Matrix& m);
