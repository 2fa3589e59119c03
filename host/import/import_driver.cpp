// The importer's road: unassigned entries, the document time, materials,
// meshes (with joints, skin and tracks) and lights, as the options allow.
#include <cmath>
#include <limits>

#include "host/import/import_context.h"

namespace {

// x truncated toward zero into int32; NaN gives 0, values beyond the range
// its nearest end.
int32_t SaturatedInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  return int32_t(x);
}

}  // namespace

void SetDocumentTime(const ModelAnimation& animation, BaseDocument* doc) {
  const int32_t start = SaturatedInt32(animation.startFrame);
  const int32_t length = SaturatedInt32(animation.endFrame);
  const float frameRate = animation.frameRate;
  const int32_t rate = std::isfinite(frameRate) && frameRate > 0.0f ? SaturatedInt32(std::ceil(double(frameRate))) : 30;
  const int32_t end = SaturatedInt32(double(start) + double(length));

  doc->SetFps(rate);
  const Int32 r = doc->GetFps();
  doc->SetTime(MakeDocumentTime(0.0, r));
  doc->SetMinTime(MakeDocumentTime(start, r));
  doc->SetMaxTime(MakeDocumentTime(end, r));
  EventAdd(0);
}

ImportContext::~ImportContext() {
  FreeMeshBuildRecords(*this);
  FreeBoneBuildRecords(*this);
}

int32_t ImportScene(SceneFile& file, const char16_t* path, BaseDocument* doc) {
  if (!path || !doc) return 0;
  SceneModel& model = file.model;
  model.EnsureGroupAssigned();
  model.EnsureMaterialAssigned();

  if (file.importAnimation == 1 && model.bones && model.animations && model.animationCount > 0) {
    SetDocumentTime(model.animations[0], doc);
  }
  if (file.importMaterials == 1) ImportMaterials(file, doc);
  {
    ImportContext context;
    context.file = &file;
    context.doc = doc;
    ImportMeshes(context);
  }
  if (file.importLights == 1) ImportLights(file, doc);
  return 1;
}
