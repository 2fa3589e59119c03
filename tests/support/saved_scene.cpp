/*
 * Builds sample scene models for the writer and packing tests, and runs the save sequence through
 * SceneFile. BuildSavedScene fills every kind of record with distinct values, BuildExportedScene
 * gives a scene before save preparation, and AddCountingMesh adds meshes whose indices are easy to
 * follow. WriteSceneFile opens the path, runs one of the two writers and closes it. SaveScene then
 * packs the result into the target. UnpackedSceneFile reads the outer header and inflates the
 * inner file with zlib, and SceneFileWithoutSaveTime uses it to drop the trailing save time so two
 * saves can be compared byte for byte.
 */
#include "tests/support/saved_scene.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace {

// A placement whose 38 floats are base, base + 1, ...
NodeTransform Counting(float base) {
  // Fills the 38 floats from xAxis.x onward with base + i; for example Counting(100) gives 100,
  // 101, ..., 137, so a float written in the wrong place shows up.
  NodeTransform t;
  float* f = &t.xAxis.x;
  for (int i = 0; i < 38; ++i) f[i] = base + float(i);
  return t;
}

void SetLayerName(NameString& name, const char* text) { name.SetNarrow(text); }

void BuildMaterials(SceneModel& model) {
  ModelMaterial* wood = model.AddMaterial(u"Wood");
  wood->reserved0 = 3;
  wood->diffuse = {0.5f, 0.25f, 0.125f, 1};
  for (int i = 0; i < 4; ++i) wood->extraColors[i] = {float(i), 0.5f, 0.75f, 1};
  wood->reserved1 = 64;
  wood->reserved2 = 0.5f;
  // Slots: kinds 1 to 7, an empty slot, kind 0, kind 9.
  wood->AllocLayers(10);
  // The -1 entry at slot 7 is skipped below, so AllocLayers(10) leaves that slot without a layer;
  // slot 8 holds kind 0 and slot 9 holds kind 9.
  const int32_t kinds[] = {1, 2, 3, 4, 5, 6, 7, -1, 0, 9};
  for (int32_t slot = 0; slot < 10; ++slot) {
    if (kinds[slot] < 0) continue;
    MaterialLayer* layer = wood->CreateLayer(slot, 10 + slot, kinds[slot]);
    // For example, slot 3 gets flags 0x103.
    layer->flags = 0x100 + uint32_t(slot);
    for (int v = 0; v < 3; ++v) layer->layerTransform[v] = {float(slot), float(v), 0.5f};
    MaterialLayer::Body& b = layer->body;
    // Switches on the kind stored by CreateLayer; kinds 0 and 9 fall to default and keep the body
    // CreateLayer gave them.
    switch (layer->kind) {
      case 1:
        SetLayerName(b.file.fileName, "C:\\tex\\wood.png");
        b.file.reserved0 = 11;
        b.file.reserved1 = 1.5f;
        b.file.reserved2 = 2.5f;
        break;
      case 2:
        SetLayerName(b.kind2.fileName, "D:/maps/bump.tga");
        b.kind2.reserved0 = 21;
        b.kind2.reserved1 = 2.25f;
        b.kind2.reserved6 = 26;
        break;
      case 3:
        SetLayerName(b.kind3.fileName, "spec.jpg");
        b.kind3.reserved3 = 33;
        break;
      case 4: {
        // The entries must be allocated before entries[0] and entries[1] are named below.
        layer->AllocTextureEntries(2);
        SetLayerName(b.kind4.entries[0].name, "x\\entry0.png");
        b.kind4.entries[0].reserved0 = 40;
        b.kind4.entries[0].reserved1 = 41;
        b.kind4.entries[0].reserved2 = 4.5f;
        SetLayerName(b.kind4.entries[1].name, "entry1.png");
        b.kind4.entries[1].reserved0 = 42;
        break;
      }
      case 5:
        // Only file names 0, 3 and 5 are set; the others stay as CreateLayer left them.
        SetLayerName(b.kind5.fileNames[0], "C:\\sky\\front.bmp");
        SetLayerName(b.kind5.fileNames[3], "up.bmp");
        SetLayerName(b.kind5.fileNames[5], "down.bmp");
        break;
      case 6:
      case 7:
        // Kinds 6 and 7 share the named body, and reserved0 becomes 66 or 67.
        SetLayerName(b.named.fileName, layer->kind == 6 ? "\\\\server\\six.png" : "seven.png");
        b.named.reserved0 = 60 + layer->kind;
        break;
      default:
        break;
    }
  }
  // This material gets no AllocLayers call, so it has no layers.
  ModelMaterial* metal = model.AddMaterial(u"Metal");
  metal->reserved0 = 4;
}

}  // namespace

void BuildSavedScene(SceneModel& model) {
  ModelLight* key = model.AddLight();
  key->name.SetWide(u"Key");
  key->tag = 7;
  key->kind = 2;
  key->transform = Counting(1);
  key->innerConeAngle = 10;
  key->outerConeAngle = 20;
  key->reserved0 = 5;
  key->reserved1 = 6;
  key->intensity = 0.75f;
  key->color = {1, 0.5f, 0.25f, 1};
  key->reserved2 = 3;
  key->reserved3 = 4;
  // The fill light sets only name, transform and intensity; its other fields keep what AddLight
  // gave them.
  ModelLight* fill = model.AddLight();
  fill->name.SetWide(u"Fill");
  fill->transform = Counting(100);
  fill->intensity = 0.5f;

  ModelCamera* camera = model.AddCamera();
  camera->name.SetWide(u"Cam");
  camera->tag = 9;
  camera->kind = 1;
  camera->transform = Counting(200);
  camera->fieldOfView = 45;
  camera->nearClip = 0.125f;
  camera->farClip = 1000;

  BuildMaterials(model);

  // Both groups get the same reserved value, parent and Counting(300) transform; only their names
  // differ.
  for (const char16_t* name : {u"Body", u"Head"}) {
    ModelGroup* group = model.AddGroup(name);
    group->reserved = 77;
    group->parent = 5;
    group->transform = Counting(300);
  }

  model.AllocVertices(7);
  for (int32_t i = 0; i < 7; ++i) {
    ModelVertex& v = model.vertices[i];
    // For example, vertex 2 sits at (2, 2.5, -2) with red 0.25.
    v.position = {float(i), float(i) + 0.5f, -float(i)};
    v.normal = {0, 1, 0};
    v.color = {0.125f * float(i), 0.5f, 1, 0.75f};
    // Vertices 0 to 2 get one weight of 1 on bone i % 2; from vertex 3 on there are two weights
    // summing to 1, so vertex 4 has bone 0 at 0.25 and bone 1 at 0.75.
    VertexWeight* w = v.AddWeight();
    w->bone = i % 2;
    w->weight = i < 3 ? 1.0f : 0.25f;
    if (i >= 3) {
      w = v.AddWeight();
      w->bone = 1 - i % 2;
      w->weight = 0.75f;
    }
  }

  ModelMesh* mesh = model.AddMesh();
  mesh->AllocUvSets(2);
  for (int32_t k = 0; k < 2; ++k) {
    mesh->uvSets[k].AllocCoords(8);
    for (int32_t c = 0; c < 8; ++c) {
      // For example, set 1, coordinate 4 gives {0, 1.5, 0.5}.
      mesh->uvSets[k].coords[c] = {0, float(c) / 8 + float(k), 1 - float(c) / 8};
    }
  }
  mesh->AllocPolygons(3);
  struct Shape {
    int32_t group, material;
    std::initializer_list<int32_t> vertices, uv0, uv1;
  };
  // Channel 1 of the quad names a missing and an out-of-range coordinate.
  const Shape shapes[] = {
      {0, 0, {0, 1, 2}, {0, 1, 2}, {2, 1, 0}},
      {1, 1, {3, 4, 5, 6}, {3, 4, 5, 6}, {6, -1, 8, 3}},
      {0, -1, {0, 2, 4}, {7, 2, 4}, {4, 2, 7}},
  };
  for (int32_t p = 0; p < 3; ++p) {
    ModelPolygon& polygon = mesh->polygons[p];
    const Shape& s = shapes[p];
    // The corner count comes from the vertex list; in every shape both UV lists have the same
    // length, so the index writes below stay in range.
    polygon.AllocCorners(int32_t(s.vertices.size()));
    polygon.group = s.group;
    polygon.material = s.material;
    // The polygons get reserved values 500, 501 and 502.
    polygon.reserved = 500 + uint32_t(p);
    int32_t c = 0;
    for (int32_t v : s.vertices) polygon.cornerVertices[c++] = v;
    c = 0;
    for (int32_t uv : s.uv0) polygon.uvChannels[0].uvIndices[c++] = uv;
    c = 0;
    for (int32_t uv : s.uv1) polygon.uvChannels[1].uvIndices[c++] = uv;
  }

  ModelBone* root = model.AddBone(-1);
  root->name.SetWide(u"Root");
  // Counting(400) fills the floats first, then origin, scale and rotation are overwritten; the
  // rotation 0.6, 0.8 is a unit quaternion (0.36 + 0.64 = 1).
  root->transform = Counting(400);
  root->transform.origin = {1, 2, 3};
  root->transform.scale = {1, 1, 1};
  root->transform.rotation = {0, 0, 0.6f, 0.8f};
  root->color = {0.25f, 0.5f, 0.75f, 1};
  ModelBone* child = model.AddBone(0);
  child->name.SetWide(u"Child");
  child->transform.origin = {0, 4, 0};
  child->transform.scale = {2, 2, 2};
  child->transform.rotation = {0, 0, 0, 1};
  child->color = {1, 0, 0, 1};

  ModelAnimation* walk = model.AddAnimation();
  walk->name.SetWide(u"Walk");
  walk->reserved = 12;
  walk->startFrame = 0;
  walk->endFrame = 48;
  walk->frameRate = 24;
  walk->AllocTracks(2);
  // Track 0 has two position keys and two rotation keys and no scale key; track 1 has only a scale
  // key at time 0.5.
  walk->tracks[0].AddPositionKey(0, {1, 2, 3});
  walk->tracks[0].AddPositionKey(2, {1, 2, 5});
  walk->tracks[0].AddRotationKey(0, {0, 0, 0, 1});
  walk->tracks[0].AddRotationKey(1, {0, 0.6f, 0, 0.8f});
  walk->tracks[1].AddScaleKey(0.5f, {1, 2, 1});
}

void BuildExportedScene(SceneModel& model) {
  ModelBone* root = model.AddBone(-1);
  root->name.SetWide(u"Root");
  // The hull below uses the same key, 1001, while the fin's key of 2000 matches neither bone.
  root->key = 1001;
  root->transform.origin = {0, 1, 0};
  root->transform.rotation = {0, 0, 0.6f, 0.8f};
  root->transform.scale = {1, 1, 1};
  ModelBone* arm = model.AddBone(0);
  arm->name.SetWide(u"Arm");
  arm->key = 1002;
  arm->transform.origin = {1, 0, 0};
  arm->transform.rotation = {0, 0, 0, 1};
  arm->transform.scale = {2, 2, 2};

  ModelMaterial* paint = model.AddMaterial(u"Paint");
  paint->AllocLayers(1);
  paint->CreateLayer(0, 1, 1)->body.file.fileName.SetNarrow("C:\\tex\\paint.png");

  ModelMesh* hull = model.AddMesh();
  CopyWideName(hull->name, u"Hull");
  hull->key = 1001;
  hull->AllocVertices(4);
  for (int32_t v = 0; v < 4; ++v) {
    hull->vertices[v].position = {float(v), 0, float(v % 2)};
    hull->vertices[v].color = {0.25f * float(v), 0, 1, 1};
  }
  hull->AllocUvSets(2);
  for (int32_t k = 0; k < 2; ++k) {
    hull->uvSets[k].AllocCoords(4);
    for (int32_t c = 0; c < 4; ++c) hull->uvSets[k].coords[c] = {0, 0.25f * float(c), float(k) + 0.5f};
  }
  hull->AllocPolygons(2);
  // The -1 padding in the second row is never read, since that polygon gets only 3 corners.
  const int32_t hullCorners[2][4] = {{0, 1, 2, 3}, {2, 1, 0, -1}};
  for (int32_t p = 0; p < 2; ++p) {
    ModelPolygon& polygon = hull->polygons[p];
    polygon.AllocCorners(p == 0 ? 4 : 3);
    polygon.material = p == 0 ? 0 : -1;
    for (int32_t c = 0; c < polygon.cornerCount; ++c) {
      polygon.cornerVertices[c] = hullCorners[p][c];
      polygon.uvChannels[0].uvIndices[c] = hullCorners[p][c];
      // Channel 1 reverses the indices: corner vertex 1 gets UV 2, and vertex 3 gets UV 0.
      polygon.uvChannels[1].uvIndices[c] = 3 - hullCorners[p][c];
    }
  }

  ModelMesh* fin = model.AddMesh();
  CopyWideName(fin->name, u"Fin");
  fin->key = 2000;
  fin->skinned = 1;
  fin->AllocVertices(3);
  for (int32_t v = 0; v < 3; ++v) {
    fin->vertices[v].position = {0, float(v), 5};
    *fin->vertices[v].AddWeight() = {1, 0.5f};
    *fin->vertices[v].AddWeight() = {0, 1.5f};
  }
  fin->AllocUvSets(1);
  fin->uvSets[0].AllocCoords(3);
  for (int32_t c = 0; c < 3; ++c) fin->uvSets[0].coords[c] = {0, 0.5f, 0.125f * float(c)};
  fin->AllocPolygons(1);
  fin->polygons[0].AllocCorners(3);
  fin->polygons[0].material = 0;
  for (int32_t c = 0; c < 3; ++c) {
    fin->polygons[0].cornerVertices[c] = c;
    fin->polygons[0].uvChannels[0].uvIndices[c] = c;
    fin->polygons[0].uvChannels[1].uvIndices[c] = c;  // the mesh has no second set
  }

  ModelAnimation* take = model.AddAnimation();
  take->name.SetWide(u"Take");
  take->frameRate = 25;
  take->AllocTracks(2);
  take->tracks[0].AddPositionKey(-0.2f, {0, 1, 0});
  take->tracks[0].AddPositionKey(0.4f, {0, 2, 0});
  take->tracks[0].AddRotationKey(0, {0, 0, 0.6f, 0.8f});
  // The rotation with w = -1 is the identity written with the opposite sign.
  take->tracks[1].AddRotationKey(0.2f, {0, 0, 0, -1});
  take->tracks[1].AddScaleKey(0.4f, {4, 2, 2});
}

// The UV sets hold one coordinate per corner in all; for example, corners {3, 4} give total 7,
// polygon 0 uses vertices firstVertex..firstVertex+2 with UV 0..2, polygon 1 uses the next four
// with UV 3..6, and coordinate 2 of set 1 is {0, 202, 302}.
void AddCountingMesh(SceneModel& model, int32_t firstVertex, std::initializer_list<int32_t> corners) {
  ModelMesh* mesh = model.AddMesh();
  int32_t total = 0;
  for (int32_t n : corners) total += n;
  mesh->AllocUvSets(2);
  for (int32_t k = 0; k < 2; ++k) {
    mesh->uvSets[k].AllocCoords(total);
    for (int32_t c = 0; c < total; ++c) {
      mesh->uvSets[k].coords[c] = {0, float(200 * k + c), float(200 * k + 100 + c)};
    }
  }
  mesh->AllocPolygons(int32_t(corners.size()));
  int32_t p = 0, next = 0;
  for (int32_t n : corners) {
    ModelPolygon& polygon = mesh->polygons[p];
    polygon.AllocCorners(n);
    // Sets the group to the polygon's index and advances p in one step.
    polygon.group = p++;
    for (int32_t c = 0; c < n; ++c, ++next) {
      polygon.cornerVertices[c] = firstVertex + next;
      polygon.uvChannels[0].uvIndices[c] = next;
      polygon.uvChannels[1].uvIndices[c] = next;
    }
  }
}

int WriteSceneFile(SceneFile& file, const std::u16string& path, bool old, SceneFileHeader& header) {
  // The header is reset before the open, so it is zeroed even when the open fails.
  header = {};
  plat::File* out = plat::OpenFile(path.c_str(), plat::OpenMode::Write);
  // When the file cannot be opened, no writer runs and -1 is returned.
  if (!out) return -1;
  const int result = old ? file.WriteOldVersion(out, header) : file.WriteCurrentVersion(out, header);
  // The file is closed before returning, which the packing step in SaveScene needs, since it reads
  // the temporary file.
  plat::CloseFile(out);
  return result;
}

int SaveScene(SceneFile& file, const std::u16string& temporaryPath, const std::u16string& targetPath, bool old,
              SceneFileHeader& header, int* written) {
  // The packing runs even when the writer failed; the writer's result reaches the caller only
  // through written.
  const int w = WriteSceneFile(file, temporaryPath, old, header);
  if (written) *written = w;
  return old ? SceneFile::CompressOldVersion(header, temporaryPath.c_str(), targetPath.c_str())
             : SceneFile::CompressCurrentVersion(header, temporaryPath.c_str(), targetPath.c_str());
}

std::string UnpackedSceneFile(const std::string& file) {
  // Shorter than the 96-byte outer header gives empty. Slot 3 is the inner size and slot 5 is the
  // offset of the packed bytes, the same slots PackSectionFile fills. They are read in host byte
  // order.
  if (file.size() < 96) return {};
  uint32_t slot[6];
  std::memcpy(slot, file.data(), sizeof slot);
  // The buffer is sized from slot 3; if the data inflates to more than that, uncompress does not
  // return Z_OK and the result is empty.
  std::string inner(slot[3], '\0');
  uLongf length = uLongf(inner.size());
  if (slot[5] > file.size() ||
      uncompress(reinterpret_cast<Bytef*>(inner.data()), &length, reinterpret_cast<const Bytef*>(file.data() + slot[5]),
                 uLong(file.size() - slot[5])) != Z_OK)
    return {};
  // Trims the string to the length actually inflated.
  inner.resize(length);
  return inner;
}

std::string SceneFileWithoutSaveTime(const std::string& file) {
  std::string inner = UnpackedSceneFile(file);
  // The string is accepted when byte 27 from the end is 25 and the byte after it is 0; for a
  // 1000-byte inner file, bytes 973 and 974 are checked and the string is cut to 975.
  if (inner.size() < 27 || inner[inner.size() - 27] != 25 || inner[inner.size() - 26] != 0) return "(no save time)";
  inner.resize(inner.size() - 25);
  // Joins the outer header (at most 96 bytes) to the trimmed, unpacked inner file; the packed
  // bytes themselves are not part of the result.
  return file.substr(0, std::min<size_t>(file.size(), 96)) + inner;
}
