// Host lights and cameras into scene lights and cameras, placed in world
// space with their direction held in the transform's matrix.
#include "host/export/exporter.h"
#include "host/transform/transform_conversion.h"

namespace {

constexpr Int32 kLightColor = 90000;
constexpr Int32 kLightType = 90002;
constexpr Int32 kLightInnerAngle = 90010;
constexpr Int32 kLightOuterAngle = 90011;
constexpr Int32 kCameraFieldOfView = 1008;

// 180 / pi in single precision.
constexpr float kDegreesPerRadian = 57.29578f;

enum : int32_t { kLightPoint = 0, kLightDirectional = 1, kLightSpot = 2 };

// Host types 1 and 2 map to spot, 3 to 6 to directional, and every other value, including 0 and
// negatives, to point.
int32_t LightKind(Int32 hostType) {
  switch (hostType) {
    case 1:
    case 2:
      return kLightSpot;
    case 3:
    case 4:
    case 5:
    case 6:
      return kLightDirectional;
    default:
      return kLightPoint;
  }
}

// The result of GetParameter is not checked, so the caller gets the value as GetParameter left it.
GeData Parameter(BaseObject* o, Int32 id) {
  GeData value;
  o->GetParameter(DescID(id), value);
  return value;
}

}  // namespace

// Answers 0 without touching the context for a null or non-light object, and 0 with contentLost
// set when the model cannot append a light.
int32_t ExportLight(ExportContext& ctx, BaseObject* o) {
  if (!o || o->GetType() != OBJECT_LIGHT) return 0;
  ModelLight* light = ctx.file.model.AddLight();
  if (!light) {
    ctx.contentLost = true;
    return 0;
  }
  SetModelName(light->name, o->GetName());
  MatrixToTransformWithAxes(o->GetMg(), light->transform);
  const Int32 type = Parameter(o, kLightType).GetInt32();
  light->kind = LightKind(type);
  light->intensity = 1.0f;
  const Vector color = Parameter(o, kLightColor).GetVector();
  light->color = Rgba{float(color.x), float(color.y), float(color.z), 1.0f};
  // Cone angles are read only for host type 1; a type 2 spot keeps the angles AddLight gave it.
  if (type == 1) {
    // Host angles are radians, so 0.5 becomes about 28.65 degrees.
    float inner = float(Parameter(o, kLightInnerAngle).GetFloat()) * kDegreesPerRadian;
    float outer = float(Parameter(o, kLightOuterAngle).GetFloat()) * kDegreesPerRadian;
    // A negative angle falls back to 10 degrees inner or 20 degrees outer.
    if (inner < 0.0f) inner = 10.0f;
    if (outer < 0.0f) outer = 20.0f;
    // Kept as files carry it: outer plus one, not inner plus one.
    if (inner > outer) outer = outer + 1.0f;
    light->innerConeAngle = inner;
    light->outerConeAngle = outer;
  }
  return 1;
}

int32_t ExportCamera(ExportContext& ctx, BaseObject* o) {
  if (!o || o->GetType() != OBJECT_CAMERA) return 0;
  ModelCamera* camera = ctx.file.model.AddCamera();
  if (!camera) {
    ctx.contentLost = true;
    return 0;
  }
  SetModelName(camera->name, o->GetName());
  MatrixToTransformWithAxes(o->GetMg(), camera->transform);
  // A host field of view of 1.0 radian is stored as 57.29578 degrees.
  camera->fieldOfView = float(Parameter(o, kCameraFieldOfView).GetFloat()) * kDegreesPerRadian;
  return 1;
}
