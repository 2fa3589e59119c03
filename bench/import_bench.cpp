// The whole import as the host runs it: the plug-in's scene loader (reader,
// clean-up and importer) loading a packed version-31 file into a new
// document of a stand-in host in this process, no JSON. Each run is measured
// against inflating the same file's body, timed right after it.
//
// The files are made by the project's own save sequence (save preparation,
// writer of version 31, packing) from models shaped as the exporter leaves
// them, once per program run.
//
//   import_bench [Google Benchmark options]
//   import_bench --write <kind> <size> <file>   writes one benchmark's scene
//       file (kinds: triangles, fan, nan-fan, groups, materials, bones), for
//       timing `qbhost import` on it
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/standin_session.h"
#include "bench/synthetic_model.h"
#include "common/path_utils.h"
#include "platform/platform.h"
#include "scenefile/scene_file.h"
#include "tests/support/saved_scene.h"
#include "tests/support/scratch_dir.h"

namespace {

// Sets a wide name from ASCII text and a number.
void SetName(char16_t (&name)[kNameCapacity], const char* text, int64_t number) {
  const std::string s = text + std::to_string(number);
  std::u16string wide(s.begin(), s.end());
  CopyWideName(name, wide.c_str());
}
void SetName(NameString& name, const char* text, int64_t number) {
  char16_t wide[kNameCapacity];
  SetName(wide, text, number);
  name.SetWide(wide);
}

// A mesh of the host object `key` with `triangles` triangles over a grid of
// its own vertices (two triangles a square, about sqrt(triangles / 2)
// squares a row), both UV sets with a coordinate per vertex; triangle t gets
// material materialOf(t).
template <typename MaterialOf>
void FillGridMesh(ModelMesh& mesh, uint64_t key, int32_t triangles, MaterialOf materialOf) {
  mesh.key = key;
  const int32_t squares = (triangles + 1) / 2;
  const int32_t row = std::max<int32_t>(1, int32_t(std::ceil(std::sqrt(double(squares)))));
  const int32_t rows = (squares + row - 1) / row;
  const int32_t stride = row + 1;
  mesh.AllocVertices(stride * (rows + 1));
  for (int32_t v = 0; v < mesh.vertexCount; ++v)
    mesh.vertices[v].position = {float(v % stride), float(v / stride), 0.001f * float(v % 7)};
  mesh.AllocUvSets(2);
  for (int32_t k = 0; k < 2; ++k) {
    mesh.uvSets[k].AllocCoords(mesh.vertexCount);
    for (int32_t v = 0; v < mesh.vertexCount; ++v)
      mesh.uvSets[k].coords[v] = {uint32_t(k), float(v % stride) / float(row), float(v / stride) / float(rows)};
  }
  mesh.AllocPolygons(triangles);
  for (int32_t t = 0; t < triangles; ++t) {
    const int32_t square = t / 2;
    const int32_t a = (square / row) * stride + square % row;
    const int32_t corners[2][3] = {{a, a + 1, a + stride + 1}, {a, a + stride + 1, a + stride}};
    ModelPolygon& polygon = mesh.polygons[t];
    polygon.AllocCorners(3);
    polygon.material = materialOf(t);
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t v = corners[t % 2][c];
      polygon.cornerVertices[c] = v;
      polygon.uvChannels[0].uvIndices[c] = v;
      polygon.uvChannels[1].uvIndices[c] = v;
    }
  }
}

// A root bone for the host object of key 1, which the meshes below belong
// to.
void AddRootBone(SceneModel& model) {
  ModelBone* root = model.AddBone(-1);
  root->name.SetWide(u"Root");
  root->key = 1;
}

void TrianglesScene(SceneModel& model, int64_t triangles) {
  AddRootBone(model);
  model.AddMaterial(u"Surface");
  model.AllocMeshes(1);
  FillGridMesh(model.meshes[0], 1, int32_t(triangles), [](int32_t) { return 0; });
}

// A mesh of the host object 1 with `triangles` triangles around one hub
// vertex at `hub` (vertex 0), triangle t being (hub, t + 1, t + 2) on a rim
// of unit radius, the last closing the rim; every corner has a coordinate of
// its own in both UV sets, so the hub takes part in as many points of the
// imported object as there are triangles.
void FanScene(SceneModel& model, int64_t triangles, Vec3f hub) {
  AddRootBone(model);
  model.AddMaterial(u"Surface");
  model.AllocMeshes(1);
  ModelMesh& mesh = model.meshes[0];
  mesh.key = 1;
  const int32_t n = int32_t(triangles);
  mesh.AllocVertices(n + 1);
  mesh.vertices[0].position = hub;
  for (int32_t i = 0; i < n; ++i) {
    const double angle = 6.283185307179586 * i / n;
    mesh.vertices[i + 1].position = {float(std::cos(angle)), float(std::sin(angle)), 0};
  }
  mesh.AllocUvSets(2);
  for (int32_t k = 0; k < 2; ++k) {
    mesh.uvSets[k].AllocCoords(3 * n);
    for (int32_t j = 0; j < 3 * n; ++j)
      mesh.uvSets[k].coords[j] = {uint32_t(k), float(j % 4096) / 4096, float(j / 4096) / 4096 + float(k)};
  }
  mesh.AllocPolygons(n);
  for (int32_t t = 0; t < n; ++t) {
    ModelPolygon& polygon = mesh.polygons[t];
    polygon.AllocCorners(3);
    polygon.material = 0;
    const int32_t corners[3] = {0, t + 1, (t + 1) % n + 1};
    for (int32_t c = 0; c < 3; ++c) {
      polygon.cornerVertices[c] = corners[c];
      polygon.uvChannels[0].uvIndices[c] = 3 * t + c;
      polygon.uvChannels[1].uvIndices[c] = 3 * t + c;
    }
  }
}
void FanScene(SceneModel& model, int64_t triangles) { FanScene(model, triangles, {0, 0, 0}); }
// The hub at a NaN position, which is equal to no other: imported with both
// UV options off, every corner of the hub is still a point of its own.
void NanFanScene(SceneModel& model, int64_t triangles) {
  FanScene(model, triangles, {std::numeric_limits<float>::quiet_NaN(), 0, 0});
}

// `groups` meshes of two triangles each: the save preparation makes a group
// of each.
void GroupsScene(SceneModel& model, int64_t groups) {
  AddRootBone(model);
  model.AddMaterial(u"Surface");
  model.AllocMeshes(int32_t(groups));
  for (int32_t m = 0; m < model.meshCount; ++m) {
    SetName(model.meshes[m].name, "Part", m);
    FillGridMesh(model.meshes[m], 1, 2, [](int32_t) { return 0; });
  }
}

// `materials` materials, each on one triangle of one mesh.
void MaterialsScene(SceneModel& model, int64_t materials) {
  AddRootBone(model);
  model.AllocMaterials(int32_t(materials));
  for (int32_t m = 0; m < model.materialCount; ++m) {
    SetName(model.materials[m].name, "Material", m);
    model.materials[m].diffuse = {float(m % 3) / 2, float(m % 5) / 4, float(m % 7) / 6, 1};
  }
  model.AllocMeshes(1);
  FillGridMesh(model.meshes[0], 1, int32_t(materials), [](int32_t t) { return t; });
}

// A chain of `bones` bones, each the child of the one before, a mesh on the
// first, and an animation of one second at 30 frames per second with a
// track per bone: two keys of each kind, at 0 and 1 s.
void BoneChainScene(SceneModel& model, int64_t bones) {
  model.AllocBones(int32_t(bones));
  for (int32_t b = 0; b < model.boneCount; ++b) {
    ModelBone& bone = model.bones[b];
    SetName(bone.name, "Bone", b);
    bone.key = uint64_t(b) + 1;
    bone.parent = b - 1;
    bone.transform.origin = {0, 1, 0};
  }
  model.AllocMeshes(1);
  FillGridMesh(model.meshes[0], 1, 2, [](int32_t) { return -1; });
  ModelAnimation& animation = *model.AddAnimation();
  animation.startFrame = 0;
  animation.endFrame = 30;
  animation.frameRate = 30;
  animation.AllocTracks(model.boneCount);
  for (int32_t b = 0; b < animation.trackCount; ++b) {
    AnimTrack& track = animation.tracks[b];
    track.AllocPositionKeys(2);
    track.AllocRotationKeys(2);
    track.AllocScaleKeys(2);
    for (int32_t k = 0; k < 2; ++k) {
      track.positionKeys[k] = {float(k), {0, 1, float(k)}};
      track.rotationKeys[k] = {float(k), {0, k ? 0.6f : 0.0f, 0, k ? 0.8f : 1.0f}};
      track.scaleKeys[k] = {float(k), {1, 1, 1}};
    }
  }
}

using SceneBuilder = void (*)(SceneModel&, int64_t);

// The packed file of a scene, written on first use.
std::u16string SceneFilePath(const char* kind, SceneBuilder build, int64_t size) {
  static std::map<std::string, std::u16string> written;
  const std::string key = std::string(kind) + std::to_string(size);
  auto it = written.find(key);
  if (it != written.end()) return it->second;
  SceneFile file;
  build(file.model, size);
  file.model.PrepareForSave();
  const std::u16string path = BenchFilePath(std::u16string(key.begin(), key.end()) + u".tvx");
  SceneFileHeader header{};
  const int saved = SaveScene(file, BenchFilePath(u"inner.tmp"), path, false, header);
  file.model.Clear();
  if (saved != 1) {
    std::fprintf(stderr, "import_bench: the %s scene cannot be saved\n", key.c_str());
    std::abort();
  }
  return written.emplace(key, path).first->second;
}

// Imports with every option at its default, or with both UV options off.
enum class UvOptions { kDefault, kOff };

void TimeImport(benchmark::State& state, const char* kind, SceneBuilder build, const char* label,
                UvOptions uv = UvOptions::kDefault) {
  const int64_t size = state.range(0);
  const std::u16string path = SceneFilePath(kind, build, size);
  PackedBody body;
  if (!ReadPackedBody(path, body)) {
    state.SkipWithError("the scene file is not packed");
    return;
  }
  std::vector<uint8_t> inflated;
  TimeAgainstFloor(
      state, label, size, "inflate",
      [&] {
        StandinSession session;
        if (uv == UvOptions::kOff) {
          standin::Value off;
          off.type = DTYPE_BOOL;
          off.integer = 0;
          for (Int32 id : {2005, 2006}) session.loader->node->data->values[id] = off;
        }
        return TimedLoad(session, path, session.host.NewDocument());
      },
      [&] { return TimedInflate(body, inflated); });
  state.counters["file_bytes"] = double(body.stream.size());
}

void BM_ImportTriangles(benchmark::State& state) { TimeImport(state, "triangles", TrianglesScene, "per_triangle"); }
void BM_ImportFan(benchmark::State& state) { TimeImport(state, "fan", FanScene, "per_triangle"); }
void BM_ImportNanFan(benchmark::State& state) {
  TimeImport(state, "nan-fan", NanFanScene, "per_triangle", UvOptions::kOff);
}
void BM_ImportGroups(benchmark::State& state) { TimeImport(state, "groups", GroupsScene, "per_group"); }
void BM_ImportMaterials(benchmark::State& state) { TimeImport(state, "materials", MaterialsScene, "per_material"); }
// The chain is a scene the default load budget refuses on purpose: 452 KB on
// disk (about 4.5 bytes a bone), 350 to 375 MiB of model with one key per
// frame for every bone, and 27 million keys in the host. It is imported under
// a budget raised through the setting, as a user with such a scene would.
void BM_ImportBoneChain(benchmark::State& state) {
  constexpr char kSetting[] = "QUILLBRIDGE_LOAD_BUDGET_MIB";
  char16_t before[32] = {};
  const bool wasSet = plat::GetEnvironment(kSetting, before, 32) > 0;
  if (!wasSet) plat::SetEnvironment(kSetting, u"1024");
  TimeImport(state, "bones", BoneChainScene, "per_bone");
  if (!wasSet) plat::SetEnvironment(kSetting, nullptr);
}

BENCHMARK(BM_ImportTriangles)->Apply(AtBenchSizes)->UseManualTime();
BENCHMARK(BM_ImportFan)->Apply(AtBenchSizes)->UseManualTime();
BENCHMARK(BM_ImportNanFan)->Apply(AtBenchSizes)->UseManualTime();
BENCHMARK(BM_ImportGroups)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ImportMaterials)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ImportBoneChain)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

namespace {

// The scene builders by the names --write takes.
struct NamedScene {
  const char* kind;
  SceneBuilder build;
} const kScenes[] = {{"triangles", TrianglesScene}, {"fan", FanScene},
                     {"nan-fan", NanFanScene},      {"groups", GroupsScene},
                     {"materials", MaterialsScene}, {"bones", BoneChainScene}};

// Writes the scene file of one kind and size to path, as the benchmarks
// write theirs; 0 on success.
int WriteScene(const char* kind, const char* size, const char* path) {
  for (const NamedScene& scene : kScenes) {
    if (std::strcmp(scene.kind, kind) != 0) continue;
    const int64_t n = std::strtoll(size, nullptr, 10);
    if (n <= 0 || n > std::numeric_limits<int32_t>::max()) break;
    const std::u16string written = SceneFilePath(kind, scene.build, n);
    const std::string target = path;
    if (WriteBytes(std::u16string(target.begin(), target.end()), ReadBytes(written))) return 0;
    std::fprintf(stderr, "import_bench: cannot write %s\n", path);
    return 1;
  }
  std::fprintf(stderr, "usage: import_bench --write <kind> <size> <file>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--write") == 0) {
    return argc == 5 ? WriteScene(argv[2], argv[3], argv[4]) : WriteScene("", "", "");
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
