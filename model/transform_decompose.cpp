// Placements from matrices.
#include "model/transform_decompose.h"

#include "maths/polar_decompose.h"
#include "model/scene_model.h"

void DecomposeToTransform(const Mat4f& m, NodeTransform& out) {
  Mat4f affine = m;
  // The copy's elements 12 to 15 are set to 0, 0, 0, 1 before decomposing; m itself stays
  // unchanged.
  affine.m[12] = 0.0f;
  affine.m[13] = 0.0f;
  affine.m[14] = 0.0f;
  affine.m[15] = 1.0f;
  MatrixParts parts;
  DecomposeAffine(affine, parts);
  out.origin = {parts.t.x, parts.t.y, parts.t.z};
  out.scale = {parts.k.x, parts.k.y, parts.k.z};
  // When parts.f is negative, every scale factor is multiplied by it; otherwise parts.k is used as
  // it stands.
  if (parts.f < 0.0f) out.scale = {parts.k.x * parts.f, parts.k.y * parts.f, parts.k.z * parts.f};
  out.rotation = parts.q;
}

void DecomposeBoneLocalMatrix(const ModelBone& bone, NodeTransform& out) {
  DecomposeToTransform(bone.localMatrix, out);
}
void DecomposeBoneGlobalMatrix(const ModelBone& bone, NodeTransform& out) {
  DecomposeToTransform(bone.globalMatrix, out);
}
void DecomposeBoneInverseMatrix(const ModelBone& bone, NodeTransform& out) {
  DecomposeToTransform(bone.inverseGlobalMatrix, out);
}
