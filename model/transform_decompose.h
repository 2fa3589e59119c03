// A node's placement and a bone's matrices decomposed into origin, scale and
// rotation, by the polar decomposition (maths/polar_decompose.h).
#pragma once

#include "maths/math_types.h"
#include "model/record_types.h"

struct ModelBone;

// Decomposes m (rows 0 to 2; its last row is taken as 0, 0, 0, 1) into out's
// origin, scale and rotation. A negative determinant gives negated scale
// factors; the stretch rotation is dropped. out's axes, matrix and extra are
// left as they were.
void DecomposeToTransform(const Mat4f& m, NodeTransform& out);

// DecomposeToTransform of one of a bone's three matrices: local, global and
// inverse global.
void DecomposeBoneLocalMatrix(const ModelBone& bone, NodeTransform& out);
void DecomposeBoneGlobalMatrix(const ModelBone& bone, NodeTransform& out);
void DecomposeBoneInverseMatrix(const ModelBone& bone, NodeTransform& out);
