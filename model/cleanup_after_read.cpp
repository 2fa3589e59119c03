// The clean-up that every successful read ends with: the model as the file
// describes it becomes the model the importer expects.
#include "model/op_support.h"
#include "model/scene_model.h"

// The steps in their order; none of them can make the read fail, and their
// results are not needed here.
void SceneModel::CleanUpAfterRead() {
  RemoveOrphanGeometry();
  TriangulateAndCountPolygons();
  CountWeightedVertices(*this);
  if (meshes) CountPolygonsPerMaterial(*this);
  for (int32_t v = 0; vertices && v < vertexCount; ++v) vertices[v].NormalizeWeights();
  ComputeBoneMatrices();
  MakeRotationsContinuous();
  SanitizeNames();
  MakeLightNamesUnique();
  MakeCameraNamesUnique();
  MakeBoneNamesUnique();
  MakeGroupNamesUnique();
  MakeMaterialNamesUnique();
  BuildGroupMaterialLists();
}
