// The whole export as the host runs it: the plug-in's scene saver (exporter,
// save preparation, writer of version 31 and packing) saving a document of
// a stand-in host in this process. Each run is measured against compressing
// the file's unpacked bytes as the packing does, timed right after it.
//
// The documents are built through the stand-in host's own records, afresh
// for every run outside the timing.
#include <cmath>
#include <string>
#include <vector>

#include "bench/standin_session.h"
#include "bench/synthetic_model.h"
#include "standin/scene.h"

namespace {

using standin::Arena;
using standin::ListKind;
using standin::Node;

// Appends nodes to one list of an owner in order.
struct ListAppender {
  Node* owner;
  ListKind list;
  Node* last = nullptr;
  Node* Add(Node* node) {
    standin::Link(node, owner, list, last);
    last = node;
    return node;
  }
};

std::u16string Name(const char* text, int64_t number) {
  const std::string s = text + std::to_string(number);
  return std::u16string(s.begin(), s.end());
}

Node* AddMaterial(Arena& arena, ListAppender& materials, const std::u16string& name) {
  Node* mat = standin::NewMaterial(arena, MATERIAL_STANDARD);
  mat->name = name;
  return materials.Add(mat);
}

// A texture tag of a material with a projection and a restriction.
Node* TextureTag(Arena& arena, Node* material, Int32 projection, const std::u16string& restriction) {
  Node* tag = standin::NewTag(arena, TAG_TEXTURE);
  tag->material = material;
  standin::Value v;
  v.type = DTYPE_LONG;
  v.integer = projection;
  tag->data->values[1004] = v;
  v = standin::Value{};
  v.type = DTYPE_STRING;
  v.string = restriction;
  tag->data->values[1006] = v;
  return tag;
}

// A polygon object of `triangles` triangles over a grid of points (two a
// square), with a phong tag and a UVW tag of the grid's coordinates.
Node* GridObject(Arena& arena, const std::u16string& name, int32_t triangles) {
  const int32_t squares = (triangles + 1) / 2;
  const int32_t row = std::max<int32_t>(1, int32_t(std::ceil(std::sqrt(double(squares)))));
  const int32_t rows = (squares + row - 1) / row;
  const int32_t stride = row + 1;
  Node* op = standin::NewObject(arena, OBJECT_POLYGON, stride * (rows + 1), triangles);
  op->name = name;
  Node* pointTag = op->firstTag;
  Node* polygonTag = pointTag->next;
  for (size_t v = 0; v < pointTag->points.size(); ++v)
    pointTag->points[v] = {double(int32_t(v) % stride), double(int32_t(v) / stride), 0.001 * double(v % 7)};
  Node* uvw = standin::NewTag(arena, TAG_UVW, triangles);
  for (int32_t t = 0; t < triangles; ++t) {
    const int32_t square = t / 2;
    const int32_t a = (square / row) * stride + square % row;
    const int32_t c[2][3] = {{a, a + 1, a + stride + 1}, {a, a + stride + 1, a + stride}};
    const int32_t* corners = c[t % 2];
    polygonTag->polygons[size_t(t)] = {corners[0], corners[1], corners[2], corners[2]};
    Vector* uv = &uvw->uvw[size_t(t)].a;
    for (int k = 0; k < 4; ++k) {
      const int32_t p = corners[k < 3 ? k : 2];
      uv[k] = {double(p % stride) / row, double(p / stride) / rows, 0};
    }
  }
  ListAppender tags{op, ListKind::Tags, polygonTag};
  tags.Add(standin::NewTag(arena, TAG_PHONG));
  tags.Add(uvw);
  return op;
}

// One polygon object of `triangles` triangles with its UVW tag and an
// unrestricted texture tag of UVW projection.
void TrianglesDocument(Arena& arena, Node* doc, int64_t triangles) {
  ListAppender materials{doc, ListKind::Materials};
  Node* surface = AddMaterial(arena, materials, u"Surface");
  Node* op = GridObject(arena, u"Mesh", int32_t(triangles));
  ListAppender{op, ListKind::Tags, op->firstTag->next->next->next}.Add(TextureTag(arena, surface, 6, u""));
  ListAppender{doc, ListKind::Objects}.Add(op);
}

// `objects` polygon objects of two triangles each below a null that carries
// the texture tag (the ancestor rule).
void ObjectsDocument(Arena& arena, Node* doc, int64_t objects) {
  ListAppender materials{doc, ListKind::Materials};
  Node* surface = AddMaterial(arena, materials, u"Surface");
  Node* group = standin::NewObject(arena, OBJECT_NULL);
  group->name = u"Group";
  standin::Link(TextureTag(arena, surface, 6, u""), group, ListKind::Tags, nullptr);
  ListAppender{doc, ListKind::Objects}.Add(group);
  ListAppender children{group, ListKind::Children};
  for (int64_t i = 0; i < objects; ++i) {
    Node* op = GridObject(arena, Name("Part", i), 2);
    op->ml.off = {double(i % 100), double(i / 100), 0};
    children.Add(op);
  }
}

// One object of 100 triangles per texture tag: tag i restricted to the
// selection "Part<i>" of triangles 100 i to 100 i + 99, with a projection
// other than UVW (the host generates UVs for it), ten materials in turn.
constexpr int32_t kTrianglesPerTag = 100;
void TextureTagsDocument(Arena& arena, Node* doc, int64_t textureTags) {
  ListAppender materials{doc, ListKind::Materials};
  Node* palette[10];
  for (int m = 0; m < 10; ++m) palette[m] = AddMaterial(arena, materials, Name("Colour", m));
  Node* op = GridObject(arena, u"Patchwork", int32_t(textureTags) * kTrianglesPerTag);
  ListAppender tags{op, ListKind::Tags, op->firstTag->next->next->next};
  for (int64_t i = 0; i < textureTags; ++i) tags.Add(TextureTag(arena, palette[i % 10], 3, Name("Part", i)));
  for (int64_t i = 0; i < textureTags; ++i) {
    Node* selection = tags.Add(standin::NewTag(arena, TAG_POLYGONSELECTION));
    selection->name = Name("Part", i);
    for (int32_t p = 0; p < kTrianglesPerTag; ++p)
      standin::SelectionEdit::Select(selection->selection, int32_t(i) * kTrianglesPerTag + p);
  }
  ListAppender{doc, ListKind::Objects}.Add(op);
}

// 100 objects of two triangles each, animated over `frames` frames at 30
// frames per second: position x and y and heading tracks with a key at the
// first and the last frame.
constexpr int64_t kAnimatedObjects = 100;
void AnimatedDocument(Arena& arena, Node* doc, int64_t frames) {
  doc->data->values[DOCUMENT_MAXTIME].time = MakeDocumentTime(Float(frames), 30);
  ListAppender objects{doc, ListKind::Objects};
  for (int64_t i = 0; i < kAnimatedObjects; ++i) {
    Node* op = objects.Add(GridObject(arena, Name("Dancer", i), 2));
    ListAppender tracks{op, ListKind::Tracks};
    const Int32 ids[3][2] = {
        {OBJECT_PARAM_POSITION, VECTOR_X}, {OBJECT_PARAM_POSITION, VECTOR_Y}, {OBJECT_PARAM_ROTATION, VECTOR_X}};
    for (const auto& id : ids) {
      DescIdData desc{};
      desc.depth = 2;
      desc.level[0] = {id[0], DTYPE_VECTOR, 0};
      desc.level[1] = {id[1], DTYPE_REAL, 0};
      Node* track = tracks.Add(standin::NewTrack(arena, desc));
      standin::AddKey(arena, track->curve, MakeDocumentTime(0, 30))->value = double(i);
      standin::AddKey(arena, track->curve, MakeDocumentTime(Float(frames), 30))->value = double(i) + 10;
    }
  }
}

using DocumentBuilder = void (*)(Arena&, Node*, int64_t);

void TimeExport(benchmark::State& state, const char* kind, DocumentBuilder build, int64_t elements, const char* label) {
  const int64_t size = state.range(0);
  const std::string name = std::string(kind) + std::to_string(size) + ".tvx";
  const std::u16string path = BenchFilePath(std::u16string(name.begin(), name.end()));
  auto exportOnce = [&] {
    StandinSession session;
    Node* doc = session.host.NewDocument();
    build(session.host.arena(), doc, size);
    return TimedSave(session, path, doc);
  };
  exportOnce();
  // The bytes the packing compressed: the written file's body, inflated.
  PackedBody body;
  if (!ReadPackedBody(path, body)) {
    state.SkipWithError("the written file is not packed");
    return;
  }
  std::vector<uint8_t> unpacked, compressed;
  TimedInflate(body, unpacked);
  TimeAgainstFloor(state, label, elements, "compress", exportOnce, [&] { return TimedCompress(unpacked, compressed); });
  state.counters["unpacked_bytes"] = double(unpacked.size());
}

void BM_ExportTriangles(benchmark::State& state) {
  TimeExport(state, "triangles", TrianglesDocument, state.range(0), "per_triangle");
}
void BM_ExportObjects(benchmark::State& state) {
  TimeExport(state, "objects", ObjectsDocument, state.range(0), "per_object");
}
void BM_ExportRestrictedTextureTags(benchmark::State& state) {
  TimeExport(state, "texture-tags", TextureTagsDocument, state.range(0), "per_tag");
}
void BM_ExportAnimatedObjects(benchmark::State& state) {
  TimeExport(state, "frames", AnimatedDocument, state.range(0) * kAnimatedObjects, "per_object_frame");
}

BENCHMARK(BM_ExportTriangles)->Apply(AtBenchSizes)->UseManualTime();
BENCHMARK(BM_ExportObjects)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ExportRestrictedTextureTags)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();
// 100 objects over 1000 frames.
BENCHMARK(BM_ExportAnimatedObjects)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
