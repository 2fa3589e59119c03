// Host materials with their colour and texture channels, lights and cameras.
#include <cstdint>

#include "host/import/import_context.h"
#include "host/transform/transform_conversion.h"

namespace {

// The single-precision degree-to-radian factor.
constexpr float kDegreesToRadians = 0.017453292f;

// Light types of the host for the model's light kinds.
constexpr Int32 kLightTypeOmni = 0;
constexpr Int32 kLightTypeSpot = 1;
constexpr Int32 kLightTypeKind4 = 8;

enum : Int32 {
  LIGHT_COLOR = 90000,
  LIGHT_BRIGHTNESS = 90001,
  LIGHT_TYPE = 90002,
  LIGHT_INNER_ANGLE = 90010,
  LIGHT_OUTER_ANGLE = 90011,
  CAMERA_FIELD_OF_VIEW = 1008,
};

// The channel a texture layer of key 0 to 3 goes to.
Int32 ChannelOfLayer(const MaterialLayer& layer) {
  // Keys 0 and 1 give colour and alpha; key 2 gives normal when bit 2u of the flags is set,
  // otherwise bump; any other key, which is key 3 from ImportMaterials, gives specular colour.
  switch (layer.key) {
    case 0:
      return CHANNEL_COLOR;
    case 1:
      return CHANNEL_ALPHA;
    case 2:
      return (layer.flags & 2u) != 0 ? CHANNEL_NORMAL : CHANNEL_BUMP;
    default:
      return CHANNEL_SPECULARCOLOR;
  }
}

// True when the path has a file-name part: text after its last separator.
bool NamesAFile(const char16_t* path) {
  // Only the last character is checked: "maps/" or "C:" names no file, while "maps/wood.png" does;
  // a null or empty path names none.
  if (!path || path[0] == 0) return false;
  char16_t last = 0;
  for (const char16_t* p = path; *p; ++p) last = *p;
  return last != u'/' && last != u'\\' && last != u':';
}

String WideString(const char16_t* text) {
  String s;
  s.SetUtf16(text);
  return s;
}

void SetObjectName(BaseList2D* node, const char16_t* name) { node->SetName(WideString(name)); }

// The setter fills a fresh GeData, which is then written under the given ID, so each call site
// needs only a one-line lambda.
template <typename Setter>
void SetParameterValue(BaseList2D* node, Int32 id, Setter set) {
  GeData value;
  set(value);
  node->SetParameter(DescID(id), value);
}

// A new light or camera named and placed by its transform; null when the
// host gives none.
BaseObject* NewPlacedObject(Int32 type, const NameString& name, const NodeTransform& transform, Matrix& m) {
  BaseObject* op = BaseObject::Alloc(type);
  if (!op) return nullptr;
  SetObjectName(op, name.wide);
  TransformToMatrixNormalized(transform, m);
  op->SetMl(m);
  return op;
}

// Finishes a light or camera and puts it at the top level of the document.
void InsertPlacedObject(BaseDocument* doc, BaseObject* op) {
  op->Message(MSG_UPDATE);
  doc->InsertObject(op, nullptr, nullptr);
}

// Alpha is dropped; each component is widened to double.
Vector ColorVector(const Rgba& c) { return Vector{double(c.r), double(c.g), double(c.b)}; }

}  // namespace

void SetChannelTexture(BaseMaterial* material, Int32 channel, const char16_t* path) {
  // Only a standard material with a path that names a file is changed; anything else returns with
  // the material as it was.
  if (!material || !NamesAFile(path) || material->GetType() != MATERIAL_STANDARD) return;
  material->SetChannelState(channel, true);
  BaseChannel* ch = material->GetChannel(channel);
  if (!ch) return;
  // The container is edited, handed back with SetData, and then freed here.
  BaseContainer* bc = ch->GetData();
  if (!bc) return;
  bc->SetString(CHANNEL_DATA_TEXTURE, WideString(path));
  ch->SetData(bc);
  material->Update(true, true);
  BaseContainer::Free(bc);
}

int32_t ImportMaterials(ImportContext& context) {
  BaseDocument* doc = context.doc;
  // No document is a failure (0); a model without materials is a success (1).
  if (!doc) return 0;
  const SceneModel& model = context.file->model;
  if (!model.materials) return 1;
  BaseMaterial* previous = nullptr;
  // Stops at the first material after the import has failed; materials already inserted stay in
  // the document.
  for (int32_t i = 0; i < model.materialCount && !ImportFailed(context); ++i) {
    ModelMaterial& m = model.materials[i];
    BaseMaterial* mat = BaseMaterial::Alloc(MATERIAL_STANDARD);
    // A failed allocation skips this material, and its hostMaterial is not set.
    if (!mat) continue;
    SetObjectName(mat, m.name.wide[0] == 0 ? u"Blank" : m.name.wide);
    mat->SetChannelState(CHANNEL_COLOR, true);
    // Every channel index from 1 up is switched off, and colour is switched on again below, so
    // colour ends up on whatever its index.
    for (Int32 c = 1; c < MATERIAL_CHANNEL_COUNT; ++c) mat->SetChannelState(c, false);
    if (mat->GetType() == MATERIAL_STANDARD) {
      mat->SetChannelState(CHANNEL_COLOR, true);
      if (BaseChannel* ch = mat->GetChannel(CHANNEL_COLOR)) {
        if (BaseContainer* bc = ch->GetData()) {
          bc->SetVector(CHANNEL_DATA_COLOR, ColorVector(m.diffuse));
          ch->SetData(bc);
          mat->Update(true, true);
          BaseContainer::Free(bc);
        }
      }
    }
    for (int32_t key = 0; key <= 3; ++key) {
      const MaterialLayer* layer = m.FindLayer(key);
      // Only layers of kind 1 that carry a non-empty file name become channel textures.
      if (layer && layer->kind == 1 && layer->body.file.fileName.wide[0] != 0) {
        SetChannelTexture(mat, ChannelOfLayer(*layer), layer->body.file.fileName.wide);
      }
    }
    // Inserting after the previous material keeps the document's materials in model order.
    doc->InsertMaterial(mat, previous);
    previous = mat;
    // The host pointer is kept as an integer so that later steps can find the host material by its
    // model index.
    m.hostMaterial = uint64_t(reinterpret_cast<uintptr_t>(mat));
  }
  return 1;
}

int32_t ImportLights(ImportContext& context) {
  BaseDocument* doc = context.doc;
  if (!doc) return 0;
  const SceneModel& model = context.file->model;
  // A null light array means no lights, which is still a success.
  for (int32_t i = 0; model.lights && i < model.lightCount && !ImportFailed(context); ++i) {
    const ModelLight& light = model.lights[i];
    Matrix m{};
    BaseObject* op = NewPlacedObject(OBJECT_LIGHT, light.name, light.transform, m);
    if (!op) continue;
    // Kind 2 becomes a spot light, kind 4 gets its own type, and every other kind is omni.
    const Int32 type = light.kind == 2 ? kLightTypeSpot : light.kind == 4 ? kLightTypeKind4 : kLightTypeOmni;
    SetParameterValue(op, LIGHT_TYPE, [&](GeData& v) { v.SetInt32(type); });
    SetParameterValue(op, LIGHT_BRIGHTNESS, [&](GeData& v) { v.SetFloat(double(light.intensity)); });
    SetParameterValue(op, LIGHT_COLOR, [&](GeData& v) { v.SetVector(ColorVector(light.color)); });
    if (light.kind == 2) {
      // Cone angles are stored in degrees: 45 becomes about 0.7854 radians. Only spot lights get
      // them.
      const float inner = light.innerConeAngle * kDegreesToRadians;
      const float outer = light.outerConeAngle * kDegreesToRadians;
      SetParameterValue(op, LIGHT_INNER_ANGLE, [&](GeData& v) { v.SetFloat(double(inner)); });
      SetParameterValue(op, LIGHT_OUTER_ANGLE, [&](GeData& v) { v.SetFloat(double(outer)); });
    }
    InsertPlacedObject(doc, op);
  }
  return 1;
}

int32_t ImportCameras(SceneFile& file, BaseDocument* doc) {
  if (!doc) return 0;
  const SceneModel& model = file.model;
  // Unlike lights, cameras do not stop when the import has failed.
  for (int32_t i = 0; model.cameras && i < model.cameraCount; ++i) {
    const ModelCamera& camera = model.cameras[i];
    Matrix m{};
    BaseObject* op = NewPlacedObject(OBJECT_CAMERA, camera.name, camera.transform, m);
    if (!op) continue;
    // The position is set once more from the matrix offset after SetMl.
    op->SetRelPos(m.off);
    // A 60 degree field of view becomes about 1.0472 radians.
    const float fov = camera.fieldOfView * kDegreesToRadians;
    SetParameterValue(op, CAMERA_FIELD_OF_VIEW, [&](GeData& v) { v.SetFloat(double(fov)); });
    InsertPlacedObject(doc, op);
  }
  return 1;
}
