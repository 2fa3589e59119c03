// The reader of section files (versions 6 to 33): every version and record
// form, packed and not, from bytes the fixtures build.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "scenefile/scene_file.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/section_file_builder.h"
#include "tests/support/tvx_bytes.h"

namespace {

// Tests a scene section-file reader from fixtures: SampleScene builds an FxScene, BuildSectionFile
// writes it as bytes, PackSectionFile optionally wraps those bytes in a zlib stream, and
// ParseSceneBytes reads them into the model of a ScopedSceneFile. ExpectModelMatches then checks
// that model field by field, applying the version rules: version 30 for most records and version
// 31 for material layers. The remaining tests cover result codes (1 parsed; 0 cut or unreadable;
// -5, -6 and -7 for the magic, version and size cases listed), both zlib decoders, counts that are
// negative or too large, and the failure of each allocation in turn.
bool SameBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

void ExpectVec(const Vec3f& actual, const Vec3f& expected, const char* what) {
  EXPECT_TRUE(actual.x == expected.x && actual.y == expected.y && actual.z == expected.z) << what;
}
// Colours are compared as raw bytes, so a float field that differs only in its bit pattern still
// counts as different.
void ExpectRgba(const Rgba& actual, const Rgba& expected, const char* what) {
  EXPECT_TRUE(SameBytes(&actual, &expected, sizeof actual)) << what;
}

// The transform a record below version 30 leaves: zero but for what is stored.
NodeTransform ZeroTransform() {
  // memset rather than value-initialisation, so that every byte, padding included, is zero for the
  // byte-wise comparison with the parsed transform.
  NodeTransform t;
  std::memset(&t, 0, sizeof t);
  return t;
}

void ExpectLayer(const FxLayer& fx, const MaterialLayer* layer, uint32_t version) {
  ASSERT_NE(layer, nullptr);
  // Layers switch form at 31, one version later than the other records, which switch at 30.
  const bool newer = version >= 31;
  EXPECT_EQ(layer->key, fx.key);
  EXPECT_EQ(layer->kind, fx.kind);
  // Below 31, kinds 1 to 7 expect the separate bodyFlags field, while any other kind expects the
  // stored flags with the bits 0x310000 OR'd in.
  const bool hasBodyFlags = fx.kind >= 1 && fx.kind <= 7;
  EXPECT_EQ(layer->flags, newer ? fx.flags : hasBodyFlags ? fx.bodyFlags : fx.flags | 0x310000u) << "kind " << fx.kind;
  if (newer) {
    EXPECT_TRUE(SameBytes(layer->layerTransform, fx.layerTransform, sizeof fx.layerTransform));
  } else {
    // Below 31 the reader builds the layer transform itself as three vectors, zero, one and zero,
    // instead of reading it.
    const Vec3f created[3] = {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}};
    EXPECT_TRUE(SameBytes(layer->layerTransform, created, sizeof created));
  }
  // With no scene path a texture name resolves to its own file name.
  auto name = [&](size_t i) { return i < fx.names.size() ? fx.names[i] : u""; };
  auto value = [&](size_t i) { return i < fx.values.size() ? fx.values[i] : 0u; };
  // Copies the four bytes of a float field into an integer so the check is exact on the bit
  // pattern, including NaN or negative zero values.
  auto bits = [](const auto& field) {
    uint32_t b;
    std::memcpy(&b, &field, 4);
    return b;
  };
  const MaterialLayer::Body& body = layer->body;
  switch (fx.kind) {
    case 1:
      EXPECT_EQ(std::u16string(body.file.fileName.wide), name(0));
      EXPECT_EQ(bits(body.file.reserved0), value(0));
      EXPECT_EQ(bits(body.file.reserved1), value(1));
      EXPECT_EQ(bits(body.file.reserved2), value(2));
      break;
    case 2: {
      const Kind2LayerBody& b = body.kind2;
      EXPECT_EQ(std::u16string(b.fileName.wide), name(0));
      const uint32_t got[] = {bits(b.reserved0), bits(b.reserved1), bits(b.reserved2), bits(b.reserved3),
                              bits(b.reserved4), bits(b.reserved5), bits(b.reserved6)};
      for (size_t i = 0; i < 7; ++i) EXPECT_EQ(got[i], value(i)) << i;
      break;
    }
    case 3: {
      const Kind3LayerBody& b = body.kind3;
      EXPECT_EQ(std::u16string(b.fileName.wide), name(0));
      const uint32_t got[] = {bits(b.reserved0), bits(b.reserved1), bits(b.reserved2), bits(b.reserved3)};
      for (size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], value(i)) << i;
      break;
    }
    case 4: {
      const EntryLayerBody& b = body.kind4;
      // Below 31 the entry list always holds three entries, whatever the fixture lists.
      ASSERT_EQ(b.entryCount, newer ? int32_t(fx.names.size()) : 3);
      for (int32_t e = 0; e < b.entryCount; ++e) {
        EXPECT_EQ(std::u16string(b.entries[e].name.wide), name(size_t(e)));
        // From 31 on, three values per entry; below, field by field with
        // three values read past between reserved1 and reserved2.
        const size_t r0 = newer ? 3 * size_t(e) : size_t(e);
        const size_t r1 = newer ? r0 + 1 : 3 + size_t(e);
        const size_t r2 = newer ? r0 + 2 : 9 + size_t(e);
        EXPECT_EQ(bits(b.entries[e].reserved0), value(r0));
        EXPECT_EQ(bits(b.entries[e].reserved1), value(r1));
        EXPECT_EQ(bits(b.entries[e].reserved2), value(r2));
      }
      break;
    }
    case 5:
      for (size_t i = 0; i < 6; ++i) EXPECT_EQ(std::u16string(body.kind5.fileNames[i].wide), name(i));
      break;
    case 6:
    case 7:
      EXPECT_EQ(std::u16string(body.named.fileName.wide), name(0));
      EXPECT_EQ(bits(body.named.reserved0), value(0));
      break;
    // Kinds outside 1 to 7 keep only the creation defaults, an empty name and the values 2.0 and
    // 1.0, and nothing of the stored body.
    default:  // the kind-0 layout with its creation values
      EXPECT_EQ(body.file.fileName.wide[0], 0);
      EXPECT_EQ(body.file.reserved1, 2.0f);
      EXPECT_EQ(body.file.reserved2, 1.0f);
      break;
  }
}

// Compares the model a parse left (before any clean-up) with the fixture.
void ExpectModelMatches(const FxScene& fx, const SceneModel& m) {
  const uint32_t v = fx.version;
  // Below 30 the lights, cameras, groups, edges, UV sets, polygon edges and bones use the older,
  // shorter record forms.
  const bool newer = v >= 30;
  EXPECT_EQ(m.version, int32_t(v));

  ASSERT_EQ(m.lightCount, int32_t(fx.lights.size()));
  for (size_t i = 0; i < fx.lights.size(); ++i) {
    const FxLight& f = fx.lights[i];
    const ModelLight& l = m.lights[i];
    EXPECT_EQ(std::u16string(l.name.wide), f.name);
    EXPECT_EQ(l.kind, f.kind);
    ExpectRgba(l.color, f.color, "light colour");
    NodeTransform t = f.transform;
    // An old light record stores only its origin, so the rest of the expected transform is zero.
    if (!newer) {
      t = ZeroTransform();
      t.origin = f.transform.origin;
    }
    EXPECT_TRUE(SameBytes(&l.transform, &t, sizeof t)) << "light transform";
    const float others[] = {l.innerConeAngle, l.outerConeAngle, l.reserved0, l.reserved1,
                            l.intensity,      l.reserved2,      l.reserved3};
    const float stored[] = {f.innerConeAngle, f.outerConeAngle, f.reserved0, f.reserved1,
                            f.intensity,      f.reserved2,      f.reserved3};
    // The spot angles, intensity and the reserved floats exist only from 30 on; below that each
    // one must read as 0.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(others[k], newer ? stored[k] : 0.0f) << k;
    EXPECT_EQ(l.tag, newer ? f.tag : 0);
  }

  ASSERT_EQ(m.cameraCount, int32_t(fx.cameras.size()));
  for (size_t i = 0; i < fx.cameras.size(); ++i) {
    const FxCamera& f = fx.cameras[i];
    const ModelCamera& c = m.cameras[i];
    EXPECT_EQ(std::u16string(c.name.wide), f.name);
    EXPECT_EQ(c.tag, newer ? f.tag : 0);
    EXPECT_EQ(c.kind, f.kind);
    NodeTransform t = f.transform;
    // An old camera record stores its three axes and its origin but none of the other transform
    // fields.
    if (!newer) {
      t = ZeroTransform();
      t.xAxis = f.transform.xAxis;
      t.yAxis = f.transform.yAxis;
      t.zAxis = f.transform.zAxis;
      t.origin = f.transform.origin;
    }
    EXPECT_TRUE(SameBytes(&c.transform, &t, sizeof t)) << "camera transform";
    EXPECT_EQ(c.fieldOfView, f.fieldOfView);
    EXPECT_EQ(c.nearClip, f.nearClip);
    EXPECT_EQ(c.farClip, f.farClip);
  }

  ASSERT_EQ(m.materialCount, int32_t(fx.materials.size()));
  for (size_t i = 0; i < fx.materials.size(); ++i) {
    const FxMaterial& f = fx.materials[i];
    const ModelMaterial& mat = m.materials[i];
    EXPECT_EQ(std::u16string(mat.name.wide), f.name);
    EXPECT_EQ(mat.reserved0, f.reserved0);
    ExpectRgba(mat.diffuse, f.diffuse, "diffuse");
    for (int k = 0; k < 4; ++k) ExpectRgba(mat.extraColors[k], f.extraColors[k], "extra colour");
    EXPECT_EQ(mat.reserved1, f.reserved1);
    EXPECT_EQ(mat.reserved2, f.reserved2);
    ASSERT_EQ(mat.layerCount, int32_t(f.layers.size()));
    for (size_t j = 0; j < f.layers.size(); ++j) ExpectLayer(f.layers[j], mat.layers[j], v);
  }

  // A file with no groups still yields one group, the default the reader creates, and that group
  // is counted.
  ASSERT_EQ(m.groupCount, fx.groups.empty() ? 1 : int32_t(fx.groups.size()));
  for (size_t i = 0; i < fx.groups.size(); ++i) {
    const FxGroup& f = fx.groups[i];
    const ModelGroup& g = m.groups[i];
    EXPECT_EQ(std::u16string(g.name.wide), f.name);
    EXPECT_EQ(g.reserved, newer ? f.reserved : 0);
    EXPECT_EQ(g.parent, newer ? f.parent : 0);
    const NodeTransform t = newer ? f.transform : ZeroTransform();
    EXPECT_TRUE(SameBytes(&g.transform, &t, sizeof t)) << "group transform";
    // Member counts are filled in only by the clean-up step, which this comparison comes before,
    // so they are still 0.
    EXPECT_EQ(g.memberCount, 0);
  }

  ASSERT_EQ(m.vertexCount, int32_t(fx.vertices.size()));
  for (size_t i = 0; i < fx.vertices.size(); ++i) {
    const FxVertex& f = fx.vertices[i];
    const ModelVertex& vert = m.vertices[i];
    ExpectVec(vert.position, f.position, "position");
    // Normals are read past in every version and flag setting, so the model's normals stay zero.
    ExpectVec(vert.normal, {0, 0, 0}, "normals are not kept");
    // Header flag 0x02 keeps the stored vertex colours; without it each colour is made opaque
    // white.
    ExpectRgba(vert.color, (fx.flags & 0x02) ? f.color : Rgba{1, 1, 1, 1}, "vertex colour");
    ASSERT_EQ(vert.weightCount, int32_t(f.weights.size()));
    // Each weight is 8 bytes, and the whole array is compared as bytes.
    EXPECT_TRUE(f.weights.empty() || SameBytes(vert.weights, f.weights.data(), f.weights.size() * 8));
  }

  // Edge records exist only from 30 on, so an older file has none.
  ASSERT_EQ(m.edgeCount, newer ? int32_t(fx.edges.size()) : 0);
  for (int32_t i = 0; i < m.edgeCount; ++i) {
    ModelEdge expected = fx.edges[size_t(i)];
    // The reader leaves each edge's index field at 0, so the expected record is compared with that
    // field cleared.
    expected.index = 0;
    EXPECT_TRUE(SameBytes(&m.edges[i], &expected, sizeof expected)) << "edge " << i;
  }

  // UV sets: stored from 30 on (two when the section is empty); below 30
  // two sets with one coordinate per corner of the file.
  int32_t corners = 0;
  for (const FxMesh& mesh : fx.meshes)
    for (const FxPolygon& p : mesh.polygons) corners += int32_t(p.vertices.size());
  EXPECT_EQ(m.cornerTotal, corners);
  // From 30 on, an empty UV-set section is replaced by the two default sets, just as it is below
  // 30.
  const bool storedSets = newer && !fx.uvSets.empty();
  ASSERT_EQ(m.uvSetCount, storedSets ? int32_t(fx.uvSets.size()) : 2);
  for (int32_t s = 0; s < m.uvSetCount; ++s) {
    const UvSet& set = m.uvSets[s];
    if (storedSets) {
      const FxUvSet& f = fx.uvSets[size_t(s)];
      EXPECT_EQ(std::u16string(set.name.wide), f.name);
      ASSERT_EQ(set.coordCount, int32_t(f.coords.size()));
      EXPECT_TRUE(f.coords.empty() || SameBytes(set.coords, f.coords.data(), f.coords.size() * 12));
      ASSERT_EQ(set.edgeCount, int32_t(f.edges.size()));
      for (size_t e = 0; e < f.edges.size(); ++e) {
        UvEdge expected = f.edges[e];
        expected.index = 0;
        EXPECT_TRUE(SameBytes(&set.edges[e], &expected, sizeof expected)) << "UV edge " << e;
      }
    } else {
      EXPECT_EQ(std::u16string(set.name.wide), s == 0 ? u"UVSet1" : u"UVSet2");
      // Below 30 each default set holds one coordinate per corner of the whole file; from 30 on
      // the defaults are empty.
      EXPECT_EQ(set.coordCount, newer ? 0 : corners);
    }
  }

  ASSERT_EQ(m.meshCount, int32_t(fx.meshes.size()));
  int32_t running = 0;
  for (size_t i = 0; i < fx.meshes.size(); ++i) {
    const FxMesh& f = fx.meshes[i];
    const ModelMesh& mesh = m.meshes[i];
    ASSERT_EQ(mesh.polygonCount, int32_t(f.polygons.size()));
    // A mesh's vertex count is also left to clean-up and reads 0 here.
    EXPECT_EQ(mesh.vertexCount, 0);
    for (size_t j = 0; j < f.polygons.size(); ++j) {
      const FxPolygon& fp = f.polygons[j];
      const ModelPolygon& p = mesh.polygons[j];
      const int32_t k = int32_t(fp.vertices.size());
      // Below 30 the group belongs to the mesh record and is copied to each of its polygons.
      EXPECT_EQ(p.group, newer ? fp.group : f.group);
      EXPECT_EQ(p.material, fp.material);
      EXPECT_EQ(p.reserved, fp.reserved);
      // A polygon is given at least three corner slots; for a two-vertex polygon the third slot
      // holds -1.
      ASSERT_EQ(p.cornerCount, k < 3 ? 3 : k);
      // The model always has exactly two UV channels per polygon, whatever the file stores.
      ASSERT_EQ(p.uvChannelCount, 2);
      for (int32_t c = 0; c < p.cornerCount; ++c) {
        EXPECT_EQ(p.cornerVertices[c], c < k ? fp.vertices[size_t(c)] : -1);
        EXPECT_EQ(p.cornerEdges[c], newer && c < k ? fp.edges[size_t(c)] : -1);
        for (int32_t b = 0; b < 2; ++b) {
          // A channel slot is filled only when the file has that channel and the corner is real;
          // padded corners and missing channels hold -1.
          const bool stored = size_t(b) < fp.channels.size() && c < k;
          const PolygonUvChannel& ch = p.uvChannels[b];
          if (!stored) {
            EXPECT_EQ(ch.uvIndices[c], -1);
            EXPECT_EQ(ch.uvEdgeIndices[c], -1);
          } else if (newer) {
            EXPECT_EQ(ch.uvIndices[c], fp.channels[size_t(b)].uv[size_t(c)]);
            EXPECT_EQ(ch.uvEdgeIndices[c], fp.channels[size_t(b)].uvEdge[size_t(c)]);
          } else {
            // Below 30 the UV index is a running corner number over all meshes: if the first
            // polygon has 3 corners, the second polygon's corners use coordinates 3, 4 and 5 of
            // each set.
            const int32_t number = running + c;
            EXPECT_EQ(ch.uvIndices[c], number);
            EXPECT_EQ(ch.uvEdgeIndices[c], -1);
            EXPECT_EQ(m.uvSets[b].coords[number].u, fp.channels[size_t(b)].u[size_t(c)]);
            EXPECT_EQ(m.uvSets[b].coords[number].v, fp.channels[size_t(b)].v[size_t(c)]);
            EXPECT_EQ(m.uvSets[b].coords[number].reserved, 0u);
          }
        }
      }
      // The counter advances by the stored corner count, not by the padded count, so padding never
      // uses up a coordinate.
      running += k;
    }
  }

  ASSERT_EQ(m.boneCount, int32_t(fx.bones.size()));
  for (size_t i = 0; i < fx.bones.size(); ++i) {
    const FxBone& f = fx.bones[i];
    const ModelBone& b = m.bones[i];
    EXPECT_EQ(std::u16string(b.name.wide), f.name);
    EXPECT_EQ(b.parent, f.parent);
    ExpectRgba(b.color, f.color, "bone colour");
    if (newer) {
      EXPECT_TRUE(SameBytes(&b.transform, &f.transform, sizeof f.transform)) << "bone transform";
    } else {
      ExpectVec(b.transform.origin, f.transform.origin, "bone origin");
      // The rotation is compared as 16 raw bytes. Scale is stored only from version 9, and below
      // that it defaults to ones.
      EXPECT_TRUE(SameBytes(&b.transform.rotation, &f.transform.rotation, 16)) << "bone rotation";
      ExpectVec(b.transform.scale, v >= 9 ? f.transform.scale : Vec3f{1, 1, 1}, "bone scale");
      ExpectVec(b.transform.xAxis, {0, 0, 0}, "bone axes are not stored");
    }
    EXPECT_EQ(b.key, 0u);
    // The bone key and local matrix are not read from the file and keep the bone defaults, with
    // the matrix's first element equal to 1.
    EXPECT_EQ(b.localMatrix.m[0], 1.0f);  // the bone defaults
  }

  ASSERT_EQ(m.animationCount, int32_t(fx.animations.size()));
  for (size_t i = 0; i < fx.animations.size(); ++i) {
    const FxAnimation& f = fx.animations[i];
    const ModelAnimation& a = m.animations[i];
    EXPECT_EQ(std::u16string(a.name.wide), f.name);
    EXPECT_EQ(a.reserved, f.reserved);
    EXPECT_EQ(a.startFrame, f.startFrame);
    EXPECT_EQ(a.endFrame, f.endFrame);
    EXPECT_EQ(a.frameRate, f.frameRate);
    // Tracks beyond the bone count are read past, so the model keeps at most one track per bone.
    const int32_t kept = std::min(int32_t(f.tracks.size()), m.boneCount);
    ASSERT_EQ(a.trackCount, kept);
    for (int32_t j = 0; j < kept; ++j) {
      const FxTrack& ft = f.tracks[size_t(j)];
      const AnimTrack& t = a.tracks[j];
      ASSERT_EQ(t.positionKeyCount, int32_t(ft.positions.size()));
      ASSERT_EQ(t.rotationKeyCount, int32_t(ft.rotations.size()));
      ASSERT_EQ(t.scaleKeyCount, int32_t(ft.scales.size()));
      // Position and scale keys take 16 bytes each and rotation keys 20 bytes each, all compared
      // raw.
      EXPECT_TRUE(ft.positions.empty() || SameBytes(t.positionKeys, ft.positions.data(), ft.positions.size() * 16));
      EXPECT_TRUE(ft.rotations.empty() || SameBytes(t.rotationKeys, ft.rotations.data(), ft.rotations.size() * 20));
      EXPECT_TRUE(ft.scales.empty() || SameBytes(t.scaleKeys, ft.scales.data(), ft.scales.size() * 16));
    }
  }

  // The header counts record what each section yielded, the default group and the default UV sets
  // included; the last slot counts the meta strings.
  const int32_t expectedCounts[kHeaderCountSlots] = {int32_t(fx.lights.size()),
                                                     int32_t(fx.cameras.size()),
                                                     int32_t(fx.materials.size()),
                                                     fx.groups.empty() ? 1 : int32_t(fx.groups.size()),
                                                     int32_t(fx.vertices.size()),
                                                     newer ? int32_t(fx.edges.size()) : 0,
                                                     storedSets ? int32_t(fx.uvSets.size()) : 2,
                                                     int32_t(fx.meshes.size()),
                                                     int32_t(fx.bones.size()),
                                                     int32_t(fx.animations.size()),
                                                     int32_t(fx.metaStrings.size())};
  for (int k = 0; k < kHeaderCountSlots; ++k) EXPECT_EQ(m.headerCounts[k], expectedCounts[k]) << "count " << k;
}

// ---- every version, both forms, packed or not -----------------------------

TEST(SectionReader, EveryVersionPackedAndNot) {
  for (uint32_t version = 6; version <= 33; ++version) {
    for (bool packed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "version " << version << (packed ? " packed" : ""));
      const FxScene fx = SampleScene(version);
      std::string bytes = BuildSectionFile(fx);
      // Odd versions are packed under an outer header of version 8 and even versions under one of
      // version 31, so both outer header sizes are covered.
      if (packed) bytes = PackSectionFile(bytes, version % 2 ? 8 : 31);
      ScopedSceneFile f;
      // A result of 1 means the parse succeeded.
      ASSERT_EQ(ParseSceneBytes(f, bytes), 1);
      ExpectModelMatches(fx, f.model);
    }
  }
}

// The vertex flags of the header in force: normals read past, colours kept
// or made white.
TEST(SectionReader, VertexFlags) {
  for (uint32_t version : {9u, 31u}) {
    // The four values cover each combination of bit 0x01 and colour bit 0x02.
    for (uint32_t flags : {0u, 1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "version " << version << " flags " << flags);
      FxScene fx = SampleScene(version);
      fx.flags = flags;
      ScopedSceneFile f;
      ASSERT_EQ(ParseSceneBytes(f, BuildSectionFile(fx)), 1);
      ExpectModelMatches(fx, f.model);
    }
  }
  // In a packed file the inner header's flags count.
  FxScene fx = SampleScene(31);
  fx.flags = 0x01;
  std::string packed = PackSectionFile(BuildSectionFile(fx));
  // The outer header of the packed file claims colours (0x02) together with 0x10, while the inner
  // header says 0x01 only; the expectations follow the inner header, so colours come out white.
  SetHeaderSlot(packed, 2, 0x10 | 0x02);
  ScopedSceneFile f;
  ASSERT_EQ(ParseSceneBytes(f, packed), 1);
  ExpectModelMatches(fx, f.model);
}

// Where each form keeps what: polygons of 2 corners and of one channel,
// channels beyond two read past, short track lists.
TEST(SectionReader, PolygonShapes) {
  for (uint32_t version : {8u, 10u, 29u, 30u, 33u}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    FxScene fx = SampleScene(version);
    FxPolygon two = fx.meshes[0].polygons[0];
    // A two-vertex polygon with a single channel tests both the padding of corners and the padding
    // of channels.
    two.vertices = {4, 5};
    two.edges = {1, 2};
    two.channels.resize(1);
    FxPolygon many = fx.meshes[0].polygons[1];
    // The copies turn this polygon's channel list into four channels; the reader must read past
    // the third and fourth.
    many.channels.push_back(many.channels[0]);  // a third channel, dropped
    many.channels.push_back(many.channels[0]);
    FxPolygon none = fx.meshes[0].polygons[0];
    none.channels.clear();
    fx.meshes[1].polygons = {two, many, none};
    std::string bytes = BuildSectionFile(fx);
    ScopedSceneFile f;
    ASSERT_EQ(ParseSceneBytes(f, bytes), 1);
    // The trimming is done after the file is built, so the file still holds the extra channels
    // while the expectation keeps only two.
    many.channels.resize(2);
    fx.meshes[1].polygons[1] = many;
    ExpectModelMatches(fx, f.model);
  }
}

TEST(SectionReader, AnimationTracks) {
  struct Case {
    const char* what;
    int bones;
    int storedTracks;
    int32_t trackCount;
  } cases[] = {
      {"fewer tracks than bones", 4, 1, 1},
      {"no track with bones", 4, 0, 0},
      {"more tracks than bones: the rest read past", 2, 3, 2},
      {"tracks without bones", 0, 2, 0},
  };
  for (uint32_t version : {8u, 31u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "version " << version << ": " << c.what);
      FxScene fx = SampleScene(version);
      // Extra bones are copies of the first bone, and a size of zero removes all bones.
      fx.bones.resize(size_t(c.bones), fx.bones[0]);
      FxAnimation walk = fx.animations[0];
      walk.tracks.resize(size_t(c.storedTracks), walk.tracks[0]);
      // If the reader stopped on a dropped track instead of reading past it, the second animation
      // would be read from the wrong bytes and its name check would fail.
      fx.animations = {walk, walk};  // the second starts right after the first's tracks
      fx.animations[1].name = u"Run";
      ScopedSceneFile f;
      ASSERT_EQ(ParseSceneBytes(f, BuildSectionFile(fx)), 1);
      EXPECT_EQ(f.model.animations[0].trackCount, c.trackCount);
      ExpectModelMatches(fx, f.model);
    }
  }
}

// What the sections alone decide: which arrays exist, the default group and
// UV sets, and that nothing after the animations is read.
TEST(SectionReader, CountsDecideTheArrays) {
  ScopedSceneFile f;
  FxScene empty;
  empty.version = 31;
  // A file with no records at all is refused with 0.
  EXPECT_EQ(ParseSceneBytes(f, BuildSectionFile(empty)), 0);  // nothing in the file

  FxScene group = empty;
  group.groups.resize(1);
  group.groups[0].name = u"Only";
  ASSERT_EQ(ParseSceneBytes(f, BuildSectionFile(group)), 1);
  ExpectModelMatches(group, f.model);

  for (uint32_t version : {9u, 31u}) {
    FxScene mesh = SampleScene(version);
    mesh.lights.clear();
    mesh.cameras.clear();
    mesh.materials.clear();
    mesh.groups.clear();
    mesh.vertices.clear();
    mesh.edges.clear();
    mesh.uvSets.clear();
    mesh.bones.clear();
    mesh.animations.clear();
    mesh.meshes.resize(1);
    // These trailing bytes would break the parse if the reader went on past the animation section.
    mesh.trailer = "not a section: bytes after the animations are not read";
    f.model.Clear();
    ASSERT_EQ(ParseSceneBytes(f, BuildSectionFile(mesh)), 1);
    EXPECT_EQ(std::u16string(f.model.groups[0].name.wide), u"TVXGroup0");
    ExpectModelMatches(mesh, f.model);
  }

  // A version-9 file with 100 corners: both UV sets get 100 coordinates.
  FxScene corners = SampleScene(9);
  FxPolygon big = corners.meshes[0].polygons[0];
  // A hundred corners, all on vertex 1, each with fixed UV values in both channels.
  big.vertices.assign(100, 1);
  for (FxChannel& ch : big.channels) {
    ch.u.assign(100, 0.5f);
    ch.v.assign(100, 0.25f);
  }
  // The replacement mesh has group 0 and holds this single polygon.
  corners.meshes = {FxMesh{0, {big}}};
  f.model.Clear();
  ASSERT_EQ(ParseSceneBytes(f, BuildSectionFile(corners)), 1);
  EXPECT_EQ(f.model.uvSets[0].coordCount, 100);
  EXPECT_EQ(f.model.uvSets[1].coordCount, 100);
  ExpectModelMatches(corners, f.model);
}

// A count of 0 or less is no records.
TEST(SectionReader, NegativeCountsHoldNoRecords) {
  FxScene fx = SampleScene(31);
  fx.lights.clear();
  std::string bytes = BuildSectionFile(fx);
  // Byte 128 is the first one after the 32-slot header; writing four 0xFF bytes there makes the
  // light count -1.
  bytes.replace(128, 4, std::string("\xFF\xFF\xFF\xFF", 4));  // the light count
  ScopedSceneFile f;
  ASSERT_EQ(ParseSceneBytes(f, bytes), 1);
  EXPECT_EQ(f.model.headerCounts[kHeaderLights], -1);
  EXPECT_EQ(f.model.lightCount, 0);
  // The sections that follow are still read, so the materials are all there.
  EXPECT_EQ(f.model.materialCount, 2);
}

// ---- result codes -----------------------------------------------------------

std::string WithSlot(std::string file, int slot, uint32_t value) {
  // The file is taken by value, so the caller's bytes stay as they are.
  SetHeaderSlot(file, slot, value);
  return file;
}

TEST(SectionReader, ResultCodes) {
  const std::string v31 = BuildSectionFile(SampleScene(31));
  const std::string v29 = BuildSectionFile(SampleScene(29));
  const std::string packed = PackSectionFile(v31);
  std::string outer128 = PackSectionFile(v31, 8);
  // Inserting 32 zero bytes at offset 96 makes room for a 128-byte outer header; slot 5, the
  // stream offset, is then moved to 128 to match.
  outer128.insert(96, std::string(32, '\0'));  // a 128-byte outer header read as 96
  SetHeaderSlot(outer128, 5, 128);
  // A 100-byte buffer with only the magic and version 34 set; it is refused with 0 because it is
  // too short, not with the version code.
  std::string shortHeader34 = WithSlot(std::string(100, '\0'), 1, 34);
  SetHeaderSlot(shortHeader34, 0, kSceneMagic);

  struct Case {
    const char* what;
    std::string bytes;
    int result;
  } cases[] = {
      {"empty file", "", 0},
      {"cut within a 32-slot header", v31.substr(0, 127), 0},
      {"cut within a 24-slot header", v29.substr(0, 95), 0},
      {"version 34 shorter than 128 bytes", shortHeader34, 0},
      {"bad magic", WithSlot(v31, 0, 0x48585655), -5},
      {"version 5", WithSlot(v29, 1, 5), -6},
      {"version 35", WithSlot(v31, 1, 35), -6},
      {"version 0xFFFFFFFF", WithSlot(v31, 1, 0xFFFFFFFF), -6},
      {"size one less", WithSlot(v31, 3, uint32_t(v31.size() - 1)), -7},
      {"size one more", WithSlot(v29, 3, uint32_t(v29.size() + 1)), -7},
      {"cut in the sections", v31.substr(0, v31.size() / 2), -7},
      {"sections cut, size agreeing", WithSlot(v31.substr(0, v31.size() / 2), 3, uint32_t(v31.size() / 2)), 0},
      {"packed", packed, 1},
      {"packed, inner size wrong", PackSectionFile(WithSlot(v31, 3, 5)), -7},
      {"packed, inner version 4", PackSectionFile(WithSlot(v29, 1, 4)), -6},
      {"packed, inner magic wrong", PackSectionFile(WithSlot(v31, 0, 0)), -5},
      {"packed under a 128-byte header of version 8", outer128, 1},
      {"packed under a version-31 header", PackSectionFile(v31, 31), 1},
      {"packed, stream offset past the end", WithSlot(packed, 5, uint32_t(packed.size() + 10)), 0},
      {"packed, stream offset at the end", WithSlot(packed, 5, uint32_t(packed.size())), 0},
      {"packed, stream offset 0xFFFFFFFF", WithSlot(packed, 5, 0xFFFFFFFF), 0},
      {"packed, stream offset into the header", WithSlot(packed, 5, 4), 0},
      {"packed, unpacked size 0", WithSlot(packed, 3, 0), 0},
      {"packed, unpacked size too small", WithSlot(packed, 3, uint32_t(v31.size() - 1)), 0},
      {"packed, unpacked size beyond what deflate makes",
       WithSlot(packed, 3, uint32_t((packed.size() - 96) * 1032 + 1)), 0},
      {"packed, unpacked size 0xFFFFFFFF", WithSlot(packed, 3, 0xFFFFFFFF), 0},
      {"packed, stream cut", packed.substr(0, packed.size() - 5), 0},
      {"packed, no stream", packed.substr(0, 96), 0},
  };
  for (const Case& c : cases) {
    ScopedSceneFile f;
    EXPECT_EQ(ParseSceneBytes(f, c.bytes), c.result) << c.what;
  }
}

// The stream of a packed file as the writers make it (a 32 KiB window, level
// 6) and in other forms zlib makes: every answer is the one zlib's
// uncompress gives (the whole-buffer decoder unpacks them now). zlib does
// not hold a stream to the window its header announces, and neither does
// the reader.
std::string WithStream(const std::string& packedFile, const std::string& stream) {
  // Keeps the 96-byte outer header of the packed fixture and puts the given stream after it.
  return packedFile.substr(0, 96) + stream;
}

std::string FullWindowStream(const std::string& inner, int windowBits = 15) {
  // Level 6, with the window size as the caller chooses.
  return DeflateStream(inner, 6, windowBits, 8);
}

TEST(SectionReader, PackedBodiesGetTheSameAnswersFromEitherDecoder) {
  const std::string v31 = BuildSectionFile(SampleScene(31));
  const std::string packed = PackSectionFile(v31);
  const std::string stream = FullWindowStream(v31);
  // Checks that the stream starts with the zlib header for a 32 KiB window, the form the writers
  // make.
  ASSERT_EQ(uint8_t(stream[0]), 0x78);
  ASSERT_EQ(uint8_t(stream[1]), 0x9C);
  std::string corrupt = stream;
  // Flipping bits in one byte in the middle corrupts the deflate data.
  corrupt[stream.size() / 2] = char(corrupt[stream.size() / 2] ^ 0x55);
  std::string badChecksum = stream;
  // The last byte belongs to the Adler-32 checksum, so only the check fails.
  badChecksum.back() = char(badChecksum.back() ^ 1);
  // The same stream claiming a 256-byte window: zlib unpacks it all the
  // same (checked here first).
  std::string narrowed = stream;
  // 0x08 is deflate with the smallest window, 256 bytes; the next line keeps the top three bits of
  // the second byte and sets its check bits so that the 16-bit header is a multiple of 31.
  narrowed[0] = 0x08;
  narrowed[1] = char(31 - (0x08 * 256 + (uint8_t(narrowed[1]) & 0xE0)) % 31 + (uint8_t(narrowed[1]) & 0xE0));
  ASSERT_EQ((uint8_t(narrowed[0]) * 256 + uint8_t(narrowed[1])) % 31, 0);
  {
    std::string out(v31.size(), '\0');
    uLongf length = uLongf(out.size());
    // Checks first that zlib's own uncompress accepts the narrowed header, so the case further
    // down compares the reader with zlib.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(narrowed.data()),
                         uLong(narrowed.size())),
              Z_OK);
  }
  const std::string full = WithStream(packed, stream);
  struct Case {
    const char* what;
    std::string bytes;
    int result;
  } cases[] = {
      {"full window", full, 1},
      {"full window, trailing bytes", full + "trailing", 1},
      {"a 4 KiB window", WithStream(packed, FullWindowStream(v31, 12)), 1},
      {"full window, unpacked size too small", WithSlot(full, 3, uint32_t(v31.size() - 1)), 0},
      {"full window, unpacked size one more than the stream holds", WithSlot(full, 3, uint32_t(v31.size() + 1)), 1},
      {"full window, stream cut", full.substr(0, full.size() - 5), 0},
      {"full window, stream cut to its header", full.substr(0, 98), 0},
      {"full window, corrupt", WithStream(packed, corrupt), 0},
      {"full window, checksum wrong", WithStream(packed, badChecksum), 0},
      {"window narrower than the distances", WithStream(packed, narrowed), 1},
      {"small window, as the fixture packs", packed, 1},
  };
  for (const Case& c : cases) {
    ScopedSceneFile f;
    EXPECT_EQ(ParseSceneBytes(f, c.bytes), c.result) << c.what;
  }
}

// The inner header of a packed file with flag 0x10 is read as sections: the
// vertex flags in it still count.
TEST(SectionReader, InnerPackedFlagIsNotUnpackedAgain) {
  FxScene fx = SampleScene(31);
  // 0x13 sets the 0x10 flag on the inner header together with both vertex bits.
  fx.flags = 0x13;
  ScopedSceneFile f;
  ASSERT_EQ(ParseSceneBytes(f, PackSectionFile(BuildSectionFile(fx))), 1);
  // The expectation is checked with 0x03, the vertex bits alone.
  fx.flags = 0x03;
  ExpectModelMatches(fx, f.model);
}

// ---- bad input --------------------------------------------------------------

// Below version 30 a polygon of 0 or fewer corners would put the running
// corner numbers outside the coordinate arrays: the file is refused.
TEST(SectionReader, OldPolygonWithoutCornersIsRefused) {
  for (uint32_t version : {6u, 10u, 29u}) {
    // Zero, a negative value and INT32_MIN each give a polygon with no corners.
    for (int32_t corners : {0, -1, int32_t(0x80000000)}) {
      FxScene fx = SampleScene(version);
      // storedCorners overrides the corner count written to the file, and the vertex list is
      // cleared to match.
      fx.meshes[1].polygons[0].storedCorners = corners;
      fx.meshes[1].polygons[0].vertices.clear();
      ScopedSceneFile f;
      EXPECT_EQ(ParseSceneBytes(f, BuildSectionFile(fx)), 0) << version << " " << corners;
    }
  }
  // From version 30 on such a polygon has three unset corners.
  FxScene fx = SampleScene(31);
  FxPolygon& p = fx.meshes[1].polygons[0];
  p.storedCorners = 0;
  p.vertices.clear();
  ScopedSceneFile f;
  ASSERT_EQ(ParseSceneBytes(f, BuildSectionFile(fx)), 1);
  const ModelPolygon& read = f.model.meshes[1].polygons[0];
  ASSERT_EQ(read.cornerCount, 3);
  EXPECT_EQ(read.cornerVertices[0], -1);
}

// Channel counts that would have the reader loop over no corners, or far
// past the data, are read past in one step.
TEST(SectionReader, HugeChannelCounts) {
  struct Case {
    const char* what;
    uint32_t version;
    int32_t corners;  // -1: as built
    int result;
  } cases[] = {
      {"no corners", 31, 0, 1},
      {"negative corners", 31, -5, 1},
      {"three corners", 31, -1, 0},
      {"below 30", 9, -1, 0},
  };
  for (const Case& c : cases) {
    FxScene fx = SampleScene(c.version);
    FxPolygon& p = fx.meshes[1].polygons[0];
    // Any value other than -1 overrides the stored corner count and clears the vertices and
    // channels to match.
    if (c.corners >= 0 || c.corners < -1) {
      p.storedCorners = c.corners;
      p.vertices.clear();
      p.channels.clear();
    }
    // Writes the largest int32 as the polygon's channel count.
    p.storedChannels = 0x7FFFFFFF;
    ScopedSceneFile f;
    // From 31, with no corners, the huge channel count is read past and the parse succeeds; with
    // three real corners, or below 30, the file is refused.
    EXPECT_EQ(ParseSceneBytes(f, BuildSectionFile(fx)), c.result) << c.what;
  }
}

// A record's own count is checked against the remaining bytes before its
// array is allocated (the counting pass already refuses such files; the
// record readers do not rely on it).
TEST(SectionReader, RecordCountsAreCheckedBeforeAllocating) {
  SceneFileHeader header = {};
  header.slots[kSlotVersion] = 31;
  // 0x10000000 elements, against a record that has only a 64-byte zero tail after the count.
  const uint32_t huge = 0x10000000;
  const std::string tail(64, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    int (*read)(ScopedSceneFile&, const SceneFileHeader&);
  } cases[] = {
      {"weights", TvxBytes().F32(0).F32(0).F32(0).U32(huge).Raw(tail).data,
       [](ScopedSceneFile& f, const SceneFileHeader& h) {
         ModelVertex v{};
         int r = f.ReadVertexRecord(h, &v);
         v.FreeWeights();
         return r;
       }},
      {"coordinates", TvxBytes().String(u"uv", false).U32(huge).Raw(tail).data,
       [](ScopedSceneFile& f, const SceneFileHeader&) {
         UvSet set{};
         int r = f.ReadUvSetRecord(&set);
         set.FreeArrays();
         return r;
       }},
      {"UV edges", TvxBytes().String(u"uv", false).U32(0).U32(huge).Raw(tail).data,
       [](ScopedSceneFile& f, const SceneFileHeader&) {
         UvSet set{};
         int r = f.ReadUvSetRecord(&set);
         set.FreeArrays();
         return r;
       }},
      {"corners", TvxBytes().U32(huge).U32(2).U32(0).U32(0).U32(0).Raw(tail).data,
       [](ScopedSceneFile& f, const SceneFileHeader&) {
         ModelPolygon p{};
         int32_t corners;
         int r = f.ReadPolygonRecord(&p, corners);
         p.FreeCorners();
         return r;
       }},
      {"tracks", TvxBytes().String(u"a", false).U32(0).F32(0).F32(0).F32(0).U32(huge).Raw(tail).data,
       [](ScopedSceneFile& f, const SceneFileHeader&) {
         ModelAnimation a{};
         // The bone cap is set to the int32 maximum so that no track is dropped before the count
         // is checked.
         int r = f.ReadAnimationRecord(&a, 0x7FFFFFFF);
         a.FreeTracks();
         return r;
       }},
      {"keys", TvxBytes().U32(huge).Raw(tail).data,
       [](ScopedSceneFile& f, const SceneFileHeader&) {
         AnimTrack t{};
         int r = f.ReadTrackRecord(&t);
         t.FreeAllKeys();
         return r;
       }},
      {"layers", TvxBytes().String(u"m", false).Raw(std::string(92, '\0')).U32(huge).Raw(tail).data,
       [](ScopedSceneFile& f, const SceneFileHeader& h) {
         ModelMaterial m{};
         int r = f.ReadMaterialRecord(h, &m, u"", 3);
         m.FreeLayers();
         return r;
       }},
      {"entries",
       TvxBytes()
           .String(u"m", false)
           .Raw(std::string(92, '\0'))
           .U32(1)
           .U32(1)
           .U32(4)
           .Raw(std::string(40, '\0'))
           .U32(huge)
           .Raw(tail)
           .data,
       [](ScopedSceneFile& f, const SceneFileHeader& h) {
         ModelMaterial m{};
         int r = f.ReadMaterialRecord(h, &m, u"", 3);
         m.FreeLayers();
         return r;
       }},
  };
  for (const Case& c : cases) {
    ScopedSceneFile f;
    // The record readers choose their form from the model's version, so it is set to 31 to match
    // the header.
    f.model.version = 31;
    SetSceneBytes(f, c.bytes);
    const uint64_t before = ModelAllocatedBytes();
    EXPECT_EQ(c.read(f, header), 0) << c.what;
    // Growth under 16 KiB shows that the reader refused the count before allocating an array of
    // that size.
    EXPECT_LT(ModelAllocatedBytes() - before, 16 * 1024u) << c.what;
  }
}

// Every allocation of a parse may fail: the parse then answers 0 and leaks
// nothing (the leak checker sees the rest).
TEST(SectionReader, EveryAllocationFailure) {
  for (uint32_t version : {9u, 31u}) {
    const std::string bytes = PackSectionFile(BuildSectionFile(SampleScene(version)));
    int failures = 0;
    // Fails the n-th allocation, for n = 1, 2 and so on, until a parse makes fewer than n
    // allocations and returns 1.
    for (int n = 1;; ++n) {
      ScopedSceneFile f;
      SetSceneBytes(f, bytes);
      int result;
      {
        // The failure is armed only while Parse runs; the destructor of ScopedSceneFile frees
        // outside that scope.
        FailAllocation fail(n);
        result = f.Parse();
      }
      if (result == 1) break;
      EXPECT_EQ(result, 0) << "allocation " << n;
      ++failures;
      // An upper bound that stops the loop if a parse never succeeds.
      ASSERT_LT(n, 100000);
    }
    // Fewer than there are index buffers: the polygons' buffers share blocks.
    EXPECT_GT(failures, 30) << version;
  }
}

}  // namespace
