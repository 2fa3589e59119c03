/*
 * Tests SceneFile::Parse on scene bytes built in memory with the chunkedtest helpers: File,
 * BuildChunkedFile and PackChunkedFile, plus the Fix* record makers. ChunkedFile hands the bytes
 * to Parse and passes back its result code: 1 for a file read, 0 for data that cannot be read, and
 * -5, -6 and -7 for a wrong magic, version or size. The cases cover the header and packing, the
 * rule that frames chunks, how each kind of record lands in SceneModel, and failed allocations.
 * Read clears the model first, so a record can parse several files in turn.
 */
#include "scenefile/chunked_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scenefile/scene_file.h"
#include "tests/scenefile/chunked_test_files.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/chunked_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tvx_bytes.h"

using namespace chunkedtest;

namespace {

// A file record that parses bytes from memory. Its path lies in a directory
// that does not exist, so that nothing is written and the current
// directory stays.
struct ChunkedFile : SceneFile {
  // Owns the directory under which the record's path is set, and lives as long as the record.
  ScratchDir scratch;
  ChunkedFile() { CopyWideName(path, (scratch.path() + u"absent/scene.tvx").c_str()); }
  // Clears the buffer and the model when the record goes, so each case ends with both emptied.
  ~ChunkedFile() {
    ResetBuffer();
    model.Clear();
  }
  // Clears what an earlier parse built, then hands over the new bytes and answers Parse's result
  // code.
  int Read(const std::string& bytes) {
    model.Clear();
    SetSceneBytes(*this, bytes);
    return Parse();
  }
};

void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  // FixU32 gives the four bytes of a stored 32-bit value, and these replace the four bytes at
  // offset.
  const std::string word = FixU32(value);
  bytes.replace(offset, 4, word);
}

// Bytes that deflate cannot shrink much, so that a packed file keeps more
// than the 128 bytes every file needs.
std::string Noise(size_t n) {
  std::string bytes;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    // A linear congruential step with a fixed seed, so the same n always gives the same bytes.
    // Keeping bits 24 to 31 avoids the short cycles of the generator's low bits.
    x = x * 1103515245u + 12345u;
    bytes.push_back(char(x >> 24));
  }
  return bytes;
}

// ---- header, packing and directory -----------------------------------------

TEST(ChunkedFile, ResultCodes) {
  const std::string valid = File({GroupChunk()});
  // Every file needs 128 bytes, so the 100-byte prefix below is a file cut short and not a smaller
  // valid one.
  ASSERT_GE(valid.size(), 128u);
  std::string wrongFirstChunk = valid;
  // The first chunk's tag stands at offset 48. Putting the lights tag there makes the first chunk
  // something other than the directory.
  PutU32(wrongFirstChunk, 48, kTagLights);
  ChunkedFixture longDirectory;
  // 4000 bytes is far more than the file holds, so the directory runs past the data.
  longDirectory.directoryLength = 4000;
  longDirectory.chunks = {GroupChunk()};
  ChunkedFixture version35;
  version35.version = 35;
  version35.chunks = {GroupChunk()};
  ChunkedFixture sizeOff;
  sizeOff.chunks = {GroupChunk()};
  // The stored size must equal the length of the bytes, so one less gives -7.
  sizeOff.size = uint32_t(valid.size() - 1);
  ChunkedFixture magic;
  magic.magic = "TVXX";
  magic.chunks = {GroupChunk()};

  // Each case pairs a byte layout with the code Parse must answer. A file that cannot be read at
  // all, such as a cut-short one, one with a wrong first chunk, or one with nothing counted, gives
  // 0 and not a negative code.
  struct Case {
    const char* what;
    std::string bytes;
    int result;
  } cases[] = {
      {"a valid file", valid, 1},
      {"100 bytes of a file", valid.substr(0, 100), 0},
      {"version 35", BuildChunkedFile(version35), -6},
      {"size one less than the length", BuildChunkedFile(sizeOff), -7},
      {"another magic", BuildChunkedFile(magic), -5},
      {"a first chunk that is no directory", wrongFirstChunk, 0},
      {"a directory running past the data", BuildChunkedFile(longDirectory), 0},
      {"no counted record", File({FixChunk(kTagUnread, Noise(100))}), 0},
      {"a lights chunk of count 0 alone", File({FixCountedChunk(kTagLights, {}), FixChunk(0x1234, Noise(100))}), 0},
  };
  for (const Case& c : cases) {
    // A fresh record for each case keeps one case's failure from touching the next.
    ChunkedFile f;
    EXPECT_EQ(f.Read(c.bytes), c.result) << c.what;
  }
}

TEST(ChunkedFile, PackedBodies) {
  // Noise(200) keeps the packed form above 128 bytes, as the check in the loop requires of every
  // case.
  const std::string inner = File({GroupChunk(), FixChunk(kTagUnread, Noise(200))});
  ChunkedFixture v33;
  v33.version = 33;
  v33.chunks = {GroupChunk(), FixChunk(kTagUnread, Noise(200))};
  ChunkedFixture innerSize;
  innerSize.size = 99;
  innerSize.chunks = v33.chunks;
  ChunkedFixture innerMagic = innerSize;
  // innerMagic is copied from innerSize, so its size is reset to leave the magic as the only
  // difference.
  innerMagic.size.reset();
  innerMagic.magic = "HXVT";
  std::string streamPastEnd = PackChunkedFile(inner);
  // Offset 16 holds where the packed stream starts. One past the end of the bytes points at
  // nothing.
  PutU32(streamPastEnd, 16, uint32_t(streamPastEnd.size() + 1));
  std::string fivefold = inner;
  // Each round adds fresh noise and packs again, so the innermost file ends up five packings deep.
  for (int i = 0; i < 5; ++i) fivefold = PackChunkedFile(fivefold + Noise(150), 0);

  // Two packings read, but five are refused. The unpacked header's version, size and magic give
  // the same codes as in an unpacked file. Announced sizes of 0, too small, or beyond what the
  // stream can reach all give 0.
  struct Case {
    const char* what;
    std::string bytes;
    int result;
  } cases[] = {
      {"packed once", PackChunkedFile(inner), 1},
      {"packed twice", PackChunkedFile(PackChunkedFile(inner) + Noise(100)), 1},
      {"packed with the vertex flags outside", PackChunkedFile(inner, kVertexColor), 1},
      {"unpacked data of version 33", PackChunkedFile(BuildChunkedFile(v33)), -6},
      {"unpacked data of another size", PackChunkedFile(BuildChunkedFile(innerSize)), -7},
      {"unpacked data with another magic", PackChunkedFile(BuildChunkedFile(innerMagic)), -5},
      {"an announced size of 0", PackChunkedFile(inner, 0, 0), 0},
      {"an announced size the stream cannot reach", PackChunkedFile(inner, 0, 1u << 28), 0},
      {"an announced size too small", PackChunkedFile(inner, 0, 100), 0},
      {"a stream offset past the end", streamPastEnd, 0},
      {"packed five times", fivefold, 0},
  };
  for (const Case& c : cases) {
    ChunkedFile f;
    // Failing cases also reach 128 bytes, so each result comes from the packing and not from a
    // file too short to look at.
    ASSERT_GE(c.bytes.size(), 128u) << c.what;
    EXPECT_EQ(f.Read(c.bytes), c.result) << c.what;
    if (c.result == 1) {
      // The group that the inner file stores must come through every layer of packing.
      EXPECT_EQ(std::u16string(f.model.groups[0].name.wide), u"Body") << c.what;
    }
  }
}

// The innermost header's flags lay out the vertices.
TEST(ChunkedFile, PackedVertexFlagsAreThoseOfTheUnpackedHeader) {
  FixVertex v;
  v.position = {1, 2, 3};
  v.color = {0.5f, 0.5f, 0.5f, 1};
  const std::string inner = File({FixCountedChunk(kTagMeshes, {FixChunk(kTagMesh, FixVertexChunk({v}, kVertexColor))}),
                                  FixChunk(kTagUnread, Noise(150))},
                                 kVertexColor);
  ChunkedFile f;
  // The outer header announces weights only and the inner one colour only. Reading the colour and
  // no weights shows that the inner flags decide the layout.
  ASSERT_EQ(f.Read(PackChunkedFile(inner, kVertexWeights)), 1);
  ASSERT_EQ(f.model.vertexCount, 1);
  EXPECT_EQ(f.model.vertices[0].color.r, 0.5f);
  EXPECT_EQ(f.model.vertices[0].weightCount, 0);
}

TEST(ChunkedFile, DirectoryPayloadIsSteppedOverInEightByteSteps) {
  struct Case {
    uint32_t length;
    size_t payloadBytes;
  } cases[] = {{0, 0}, {12, 16}, {16, 16}, {17, 24}};
  for (const Case& c : cases) {
    ChunkedFixture fixture;
    fixture.directory = std::string(c.payloadBytes, '\x55');
    fixture.directoryLength = c.length;
    fixture.chunks = {GroupChunk()};
    ChunkedFile f;
    EXPECT_EQ(f.Read(BuildChunkedFile(fixture)), 1) << c.length;
    // The directory payload begins at 56, so the group's payload follows the stepped-over bytes
    // and the group's 8-byte head. For a length of 17 that is 56 + 24 + 8 = 88.
    EXPECT_EQ(f.model.groupPos, 56 + c.payloadBytes + 8) << c.length;
  }
}

// ---- the frame rule -------------------------------------------------------

TEST(ChunkedFile, FrameRule) {
  ModelLight light{};
  light.name.SetWide(u"Lamp");
  const std::string lights = FixCountedChunk(kTagLights, {FixLight(light)});
  // The lights payload is the chunk without its 8-byte head.
  const uint32_t lightPayload = uint32_t(lights.size() - 8);
  // This chunk is declared 16 bytes longer than its records, with 16 bytes of noise after them, so
  // the reader must step to the chunk's end and not stop after the records.
  std::string longLights = FixChunk(kTagLights, lights.substr(8) + Noise(16), lightPayload + 16);
  // This chunk is declared 10 bytes shorter than its records, so the one light runs past the
  // chunk's end. The table still expects it to be read.
  std::string shortLights = FixChunk(kTagLights, lights.substr(8), lightPayload - 10);
  // A mesh chunk that ends beyond the data inside a meshes chunk that ends
  // further on: the next head would have to be read beyond the data.
  std::string meshPastData = FixChunk(kTagMeshes, FixU32(1) + FixChunk(kTagMesh, "", 1000), 2000);

  // lights is the light count a file that reads must show. A last chunk that ends beyond the data
  // still reads. A length of 0xFFFFFFF0 added to the chunk's offset passes 2^32 - 1 and fails, as
  // does an inner chunk past the data.
  struct Case {
    const char* what;
    std::string bytes;
    int result;
    int32_t lights;
  } cases[] = {
      {"a chunk without a handler",
       File({FixChunk(kTagUnread, Noise(20)), FixChunk(0x12345678, Noise(20)), lights, GroupChunk()}), 1, 1},
      {"a chunk longer than its records", File({longLights, GroupChunk()}), 1, 1},
      {"records running past the chunk", File({shortLights, GroupChunk()}), 1, 1},
      {"a last chunk ending beyond the data", File({GroupChunk(), FixChunk(kTagUnread, Noise(8), 5000)}), 1, 0},
      {"a chunk ending beyond 2^32 - 1", File({GroupChunk(), FixChunk(kTagUnread, "", 0xFFFFFFF0u)}), 0, 0},
      {"an inner chunk ending beyond the data", File({GroupChunk(), meshPastData}), 0, 0},
      {"a chunk head cut short", File({GroupChunk(), "\x01\xBB\xBB"}), 0, 0},
  };
  for (const Case& c : cases) {
    ChunkedFile f;
    ASSERT_EQ(f.Read(c.bytes), c.result) << c.what;
    // Only a file that was read has a model to look at.
    if (c.result != 1) continue;
    EXPECT_EQ(f.model.lightCount, c.lights) << c.what;
    ASSERT_EQ(f.model.groupCount, 1) << c.what;
    EXPECT_EQ(std::u16string(f.model.groups[0].name.wide), u"Body") << c.what;
  }
}

// ---- records --------------------------------------------------------------

TEST(ChunkedFile, GroupAloneMakesOneGroupAndTwoEmptyUvSets) {
  ChunkedFile f;
  ASSERT_EQ(f.Read(File({GroupChunk(u"Solo")})), 1);
  const SceneModel& m = f.model;
  // A file that reads keeps its version, 34 here, while 33 and 35 give -6 in the cases above.
  EXPECT_EQ(m.version, 34);
  ASSERT_EQ(m.groupCount, 1);
  EXPECT_EQ(std::u16string(m.groups[0].name.wide), u"Solo");
  EXPECT_STREQ(m.groups[0].name.narrow, "Solo");
  EXPECT_EQ(m.groups[0].reserved, 7);
  EXPECT_EQ(m.groups[0].parent, -1);
  const ModelGroup stored = Group(u"x");
  // Group(u"x") builds the same stored group record, so its transform bytes are what the group
  // read here must hold.
  EXPECT_EQ(std::memcmp(&m.groups[0].transform, &stored.transform, sizeof(NodeTransform)), 0);
  // 64 is where the group's payload starts: 56 where the empty directory's payload begins, plus
  // the group's 8-byte head.
  EXPECT_EQ(m.groupPos, 64u);
  // No UV set is stored, yet two empty ones, UVSet1 and UVSet2, are made and counted in the header
  // counts.
  ASSERT_EQ(m.uvSetCount, 2);
  EXPECT_EQ(m.headerCounts[kHeaderUvSets], 2);
  EXPECT_EQ(std::u16string(m.uvSets[0].name.wide), u"UVSet1");
  EXPECT_EQ(std::u16string(m.uvSets[1].name.wide), u"UVSet2");
  EXPECT_EQ(m.uvSets[0].coordCount, 0);
  EXPECT_EQ(m.meshCount, 0);
  EXPECT_EQ(m.cornerTotal, 0);
}

TEST(ChunkedFile, LightsCamerasAndBonesHoldEveryStoredField) {
  ModelLight light{};
  light.name.SetWide(u"Key");
  light.tag = 1600;
  light.kind = 3;
  light.transform = PatternTransform(10);
  light.innerConeAngle = 20;
  light.outerConeAngle = 40;
  light.reserved0 = 0.5f;
  light.reserved1 = 1;
  light.intensity = 2;
  light.color = {0.1f, 0.2f, 0.3f, 0.4f};
  light.reserved2 = 5;
  light.reserved3 = 6;
  ModelCamera camera{};
  camera.name.SetWide(u"Eye");
  camera.tag = 9;
  camera.kind = 1;
  camera.transform = PatternTransform(50);
  camera.fieldOfView = 60;
  camera.nearClip = 0.1f;
  camera.farClip = 1000;
  ModelBone bone{};
  bone.name.SetWide(u"Hip");
  bone.parent = 4;
  bone.transform = PatternTransform(90);
  bone.color = {1, 0, 1, 0.5f};

  ChunkedFile f;
  ASSERT_EQ(
      f.Read(File({FixCountedChunk(kTagLights, {FixLight(light)}), FixCountedChunk(kTagCameras, {FixCamera(camera)}),
                   FixCountedChunk(kTagBones, {FixBone(bone)})})),
      1);
  const SceneModel& m = f.model;
  ASSERT_EQ(m.lightCount, 1);
  EXPECT_EQ(std::u16string(m.lights[0].name.wide), u"Key");
  // The 204 bytes starting at tag are compared whole, covering the stored fields set above. The
  // name is compared separately as text.
  EXPECT_EQ(std::memcmp(&m.lights[0].tag, &light.tag, 204), 0);
  ASSERT_EQ(m.cameraCount, 1);
  EXPECT_EQ(std::u16string(m.cameras[0].name.wide), u"Eye");
  // Cameras are compared the same way, over the 172 bytes from tag onward.
  EXPECT_EQ(std::memcmp(&m.cameras[0].tag, &camera.tag, 172), 0);
  ASSERT_EQ(m.boneCount, 1);
  const ModelBone& b = m.bones[0];
  EXPECT_EQ(std::u16string(b.name.wide), u"Hip");
  EXPECT_EQ(b.parent, 4);
  EXPECT_EQ(std::memcmp(&b.transform, &bone.transform, sizeof(NodeTransform)), 0);
  EXPECT_EQ(b.color.b, 1.0f);
  EXPECT_EQ(b.color.a, 0.5f);
  EXPECT_EQ(b.hostMatrix[3], 1.0);  // the bone defaults stay
  // The lights chunk is the first chunk after the empty directory, so its payload also begins at
  // 64.
  EXPECT_EQ(m.lightPos, 64u);
  EXPECT_EQ(m.groupCount, 1);  // none stored: one is made
}

TEST(ChunkedFile, LongNamesAreCutTo259Characters) {
  ChunkedFile f;
  // 300 stored characters come back as 259 in both the wide and the narrow name. ASCII makes the
  // two names agree.
  ASSERT_EQ(f.Read(File({GroupChunk(std::u16string(300, u'n'))})), 1);
  const ModelGroup& g = f.model.groups[0];
  EXPECT_EQ(std::u16string(g.name.wide), std::u16string(259, u'n'));
  EXPECT_EQ(std::string(g.name.narrow), std::string(259, 'n'));
  EXPECT_EQ(g.reserved, 7);
  EXPECT_EQ(g.parent, -1);
}

TEST(ChunkedFile, MetaStringsAreCountedAndDropped) {
  ChunkedFile f;
  ASSERT_EQ(f.Read(File(
                {GroupChunk(), FixCountedChunk(kTagMetaStrings, {FixString(u"a"), FixString(u"b"), FixString(u"c")})})),
            1);
  EXPECT_EQ(f.model.headerCounts[kHeaderMetaStrings], 3);
  // A count of 2 over one stored string sends the reader past the end of the data for the second
  // string, and the file gives 0.
  EXPECT_EQ(f.Read(File({GroupChunk(), FixCountedChunk(kTagMetaStrings, {FixString(u"a")}, 2)})), 0);
}

// Repeated chunks of one kind: the last one sizes the array, the records an
// earlier one holds beyond it are read and dropped.
TEST(ChunkedFile, RecordsBeyondTheLastChunksCountAreDropped) {
  ModelLight a{}, b{}, c{};
  a.name.SetWide(u"A");
  b.name.SetWide(u"B");
  c.name.SetWide(u"C");
  ModelMaterial wood{};
  wood.name.SetWide(u"Wood");
  ChunkedFile f;
  // The lights go from 2 to 1, so one light remains and it is C, from the last chunk; materials
  // likewise end at 1. The groups go from 1 to 2, so the last chunk sizes the array at two and G1
  // takes slot 0.
  ASSERT_EQ(f.Read(File(
                {FixCountedChunk(kTagLights, {FixLight(a), FixLight(b)}),
                 FixCountedChunk(kTagMaterials, {FixMaterial(wood, {}), FixMaterial(wood, {})}), GroupChunk(u"One"),
                 FixCountedChunk(kTagGroups, {FixGroup(Group(u"G1")), FixGroup(Group(u"G2"))}),
                 FixCountedChunk(kTagLights, {FixLight(c)}), FixCountedChunk(kTagMaterials, {FixMaterial(wood, {})})})),
            1);
  ASSERT_EQ(f.model.lightCount, 1);
  EXPECT_EQ(std::u16string(f.model.lights[0].name.wide), u"C");
  EXPECT_EQ(f.model.materialCount, 1);
  ASSERT_EQ(f.model.groupCount, 2);  // the earlier chunk filled group 0 first
  EXPECT_EQ(std::u16string(f.model.groups[0].name.wide), u"G1");
}

// ---- meshes ---------------------------------------------------------------

std::vector<FixVertex> Vertices(int n, float base) {
  // Vertex i sits at x = base + i, so a position shows which call and index it came from. For
  // example, Vertices(4, 10) gives x from 10 to 13.
  std::vector<FixVertex> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)].position = {base + float(i), 0, 0};
  return v;
}

// Joins the sub-chunks, in the order given, into the payload of one mesh chunk.
std::string Mesh(const std::vector<std::string>& subChunks) {
  std::string payload;
  for (const std::string& c : subChunks) payload += c;
  return FixChunk(kTagMesh, payload);
}

TEST(ChunkedFile, MeshesShareTheSceneVertices) {
  ChunkedFile f;
  ASSERT_EQ(f.Read(File({FixCountedChunk(
                kTagMeshes,
                {Mesh({FixVertexChunk(Vertices(4, 0), 0), FixPolygonChunk({FixPolygonOf({0, 1, 2}, 2)})}),
                 Mesh({FixVertexChunk(Vertices(4, 10), 0), FixPolygonChunk({FixPolygonOf({3, 2, 1, 0}, 1)})})})})),
            1);
  const SceneModel& m = f.model;
  ASSERT_EQ(m.vertexCount, 4);
  EXPECT_EQ(m.vertices[0].position.x, 10);  // the second mesh wrote over the first
  EXPECT_EQ(m.vertices[3].position.x, 13);
  ASSERT_EQ(m.meshCount, 2);
  ASSERT_EQ(m.meshes[0].polygonCount, 1);
  ASSERT_EQ(m.meshes[1].polygonCount, 1);
  EXPECT_EQ(m.meshes[0].vertexCount, 0);  // a mesh keeps no vertices of its own
  const ModelPolygon& p = m.meshes[1].polygons[0];
  EXPECT_EQ(p.cornerCount, 4);
  EXPECT_EQ(p.cornerVertices[0], 3);
  EXPECT_EQ(p.cornerEdges[3], 3);
  EXPECT_EQ(p.uvChannelCount, 1);
  EXPECT_EQ(p.uvChannels[0].uvIndices[2], 2);
  EXPECT_EQ(p.uvChannels[0].uvEdgeIndices[2], 2);
  EXPECT_EQ(m.meshPos, 64u);
  EXPECT_EQ(m.cornerTotal, 0);
  // Each mesh is named by its index, so the second mesh is TVXMesh1.
  EXPECT_EQ(std::u16string(m.meshes[1].name), u"TVXMesh1");
  // No group is stored, yet one is made.
  EXPECT_EQ(m.groupCount, 1);
}

// The earlier mesh has more vertices than the last: they are dropped. A
// weight list a later mesh stores replaces the earlier one; an empty one
// leaves it.
TEST(ChunkedFile, VertexRecordsBeyondTheLastVertexChunkAreDropped) {
  std::vector<FixVertex> many = Vertices(6, 0), few = Vertices(2, 20);
  for (FixVertex& v : many) v.weights = {{1, 0.5f}, {2, 0.5f}};
  few[0].weights = {{3, 1}};
  ChunkedFile f;
  ASSERT_EQ(f.Read(File({FixCountedChunk(kTagMeshes, {Mesh({FixVertexChunk(many, kVertexWeights)}),
                                                      Mesh({FixVertexChunk(few, kVertexWeights)})})},
                        kVertexWeights)),
            1);
  // The last vertex chunk holds two vertices, so the scene keeps two. Their positions come from
  // that chunk: x 20 and 21.
  ASSERT_EQ(f.model.vertexCount, 2);
  EXPECT_EQ(f.model.vertices[1].position.x, 21);
  // Vertex 0 takes the single weight the later mesh stores, bone 3, in place of the two weights
  // from the first mesh.
  ASSERT_EQ(f.model.vertices[0].weightCount, 1);
  EXPECT_EQ(f.model.vertices[0].weights[0].bone, 3);
  // Vertex 1 stores an empty list the second time, so it keeps its two weights from the first
  // mesh.
  EXPECT_EQ(f.model.vertices[1].weightCount, 2);
}

TEST(ChunkedFile, VertexFlagsLayOutTheRecord) {
  // The cases are no flags, each flag alone, and 0x0F.
  const uint32_t flagSets[] = {0, kVertexNormal, kVertexExtra, kVertexColor, kVertexWeights, 0x0F};
  for (uint32_t flags : flagSets) {
    std::vector<FixVertex> vertices = Vertices(2, 5);
    vertices[1].normal = {9, 9, 9};
    vertices[1].extra[5] = 9;
    vertices[1].color = {0.25f, 0.5f, 0.75f, 1};
    vertices[1].weights = {{0, 0.25f}, {1, 0.75f}};
    const std::string chunk = FixVertexChunk(vertices, flags);
    // The chunk is an 8-byte head, a 4-byte count and 12 bytes of position per vertex. Each flag
    // adds per vertex 12 bytes for a normal, 24 for extra values, 16 for a colour, and 4 for a
    // weight count plus 8 per weight. Two vertices with two weights in all and every flag give 8 +
    // 4 + 24 + 24 + 48 + 32 + 8 + 16 = 164.
    size_t expected = 8 + 4 + 2 * 12;
    if (flags & kVertexNormal) expected += 2 * 12;
    if (flags & kVertexExtra) expected += 2 * 24;
    if (flags & kVertexColor) expected += 2 * 16;
    if (flags & kVertexWeights) expected += 2 * 4 + 2 * 8;
    ASSERT_EQ(chunk.size(), expected) << flags;

    ChunkedFile f;
    ASSERT_EQ(f.Read(File({FixCountedChunk(kTagMeshes, {Mesh({chunk, GroupChunk()})})}, flags)), 1) << flags;
    ASSERT_EQ(f.model.vertexCount, 2);
    const ModelVertex& v = f.model.vertices[1];
    EXPECT_EQ(v.position.x, 6) << flags;
    // Normals and extra values are laid out but not kept: both read 0 even where 9 was stored.
    EXPECT_EQ(v.normal.x, 0) << flags;
    EXPECT_EQ(v.reserved[5], 0) << flags;
    // Without the colour flag, red reads 1 and not the stored 0.25.
    EXPECT_EQ(v.color.r, (flags & kVertexColor) ? 0.25f : 1.0f) << flags;
    EXPECT_EQ(v.weightCount, (flags & kVertexWeights) ? 2 : 0) << flags;
    if (flags & kVertexWeights) {
      EXPECT_EQ(v.weights[1].weight, 0.75f);
    }
  }
}

TEST(ChunkedFile, MeshCounts) {
  const std::string mesh = Mesh({FixPolygonChunk({FixPolygonOf({0, 1, 2}, 0)})});
  ChunkedFile f;
  // A count of 1 with two mesh records stored fails the file.
  EXPECT_EQ(f.Read(File({FixCountedChunk(kTagMeshes, {mesh, mesh}, 1)})), 0);
  ASSERT_EQ(
      f.Read(File({FixCountedChunk(kTagMeshes, {mesh, FixChunk(kTagUnread, "x"), FixChunk(kTagVertices, "")}, 3)})), 1);
  ASSERT_EQ(f.model.meshCount, 3);
  EXPECT_EQ(f.model.meshes[0].polygonCount, 1);
  EXPECT_EQ(f.model.meshes[1].polygonCount, 0);
  EXPECT_EQ(std::u16string(f.model.meshes[2].name), u"TVXMesh2");
  // A count no data could hold is refused before anything is made for it.
  EXPECT_EQ(f.Read(File({FixCountedChunk(kTagMeshes, {mesh}, 0x7FFFFFFF)})), 0);
}

TEST(ChunkedFile, UvSets) {
  UvEdge edge{};
  edge.flags = 3;
  edge.index = 77;  // not stored
  edge.coord0 = 1;
  edge.length = 2.5f;
  const std::string sets = FixCountedChunk(kTagUvSets,
                                           {FixUvSetChunk(u"Stored", {{5, 0.25f, 0.5f}, {0, 1, 1}}, {edge}),
                                            FixChunk(kTagUnread, "skipped"), FixUvSetChunk(u"Two", {{0, 2, 2}}, {})},
                                           2);
  ChunkedFile f;
  ASSERT_EQ(f.Read(File({FixCountedChunk(kTagMeshes, {Mesh({sets})})})), 1);
  const SceneModel& m = f.model;
  ASSERT_EQ(m.uvSetCount, 2);
  EXPECT_EQ(std::u16string(m.uvSets[0].name.wide), u"UVSet1");  // the stored name is dropped
  ASSERT_EQ(m.uvSets[0].coordCount, 2);
  EXPECT_EQ(m.uvSets[0].coords[0].reserved, 5u);
  EXPECT_EQ(m.uvSets[0].coords[0].v, 0.5f);
  ASSERT_EQ(m.uvSets[0].edgeCount, 1);
  EXPECT_EQ(m.uvSets[0].edges[0].flags, 3u);
  EXPECT_EQ(m.uvSets[0].edges[0].index, 0);
  EXPECT_EQ(m.uvSets[0].edges[0].coord0, 1);
  EXPECT_EQ(m.uvSets[0].edges[0].length, 2.5f);
  ASSERT_EQ(m.uvSets[1].coordCount, 1);
  EXPECT_EQ(m.uvSets[1].coords[0].u, 2);

  const std::string tooMany =
      FixCountedChunk(kTagUvSets, {FixUvSetChunk(u"a", {}, {}), FixUvSetChunk(u"b", {}, {})}, 1);
  // Two sets under a count of 1 fail the file, and so does a count that no data could hold.
  EXPECT_EQ(f.Read(File({FixCountedChunk(kTagMeshes, {Mesh({tooMany})})})), 0);
  const std::string huge = FixCountedChunk(kTagUvSets, {FixUvSetChunk(u"a", {}, {})}, 0x10000000);
  EXPECT_EQ(f.Read(File({FixCountedChunk(kTagMeshes, {Mesh({huge})})})), 0);
}

TEST(ChunkedFile, EdgesHoldTheirTenStoredFields) {
  ModelEdge edge{};
  edge.flags = 0x10;
  edge.index = 55;
  edge.vertex0 = 1;
  edge.vertex1 = 2;
  edge.polygon0 = 3;
  edge.polygon1 = 4;
  edge.next0 = 5;
  edge.next1 = 6;
  edge.prev0 = 7;
  edge.prev1 = 8;
  edge.length = 1.5f;
  ChunkedFile f;
  ASSERT_EQ(
      f.Read(File({FixCountedChunk(kTagMeshes, {Mesh({FixCountedChunk(kTagEdges, {FixEdge(edge), FixEdge(edge)})})})})),
      1);
  ASSERT_EQ(f.model.edgeCount, 2);
  ModelEdge expected = edge;
  // index is not stored, so the edge read matches the one set only once index is 0. Every other
  // field must come back byte for byte.
  expected.index = 0;
  EXPECT_EQ(std::memcmp(&f.model.edges[1], &expected, sizeof expected), 0);
}

TEST(ChunkedFile, PolygonsKeepTheirStoredCornersAndChannels) {
  FixPolygon two = FixPolygonOf({4, 5}, 1);
  two.group = 2;
  two.material = 1;
  two.reserved = 9;
  FixPolygon noCorners;  // K = 0 with channels: nothing follows
  noCorners.channelCount = 5;
  const std::string mesh = Mesh({FixPolygonChunk({two, noCorners, FixPolygonOf({0, 1, 2}, 3)})});
  ChunkedFile f;
  ASSERT_EQ(f.Read(File({FixCountedChunk(kTagMeshes, {mesh})})), 1);
  const ModelMesh& m = f.model.meshes[0];
  ASSERT_EQ(m.polygonCount, 3);
  const ModelPolygon& p = m.polygons[0];
  EXPECT_EQ(p.cornerCount, 2);
  EXPECT_EQ(p.cornerVertices[1], 5);
  EXPECT_EQ(p.cornerEdges[1], 1);
  EXPECT_EQ(p.cornerColors, nullptr);
  EXPECT_EQ(p.cornerEdgeFlags, nullptr);
  EXPECT_EQ(p.group, 2);
  EXPECT_EQ(p.material, 1);
  EXPECT_EQ(p.reserved, 9u);
  EXPECT_EQ(p.flags, 0u);
  ASSERT_EQ(p.uvChannelCount, 1);
  EXPECT_EQ(p.uvChannels[0].uvIndices[1], 1);
  EXPECT_EQ(m.polygons[1].cornerCount, 0);
  EXPECT_EQ(m.polygons[1].uvChannelCount, 0);  // no corners: no channels
  // The third polygon keeps all three of its stored channels, and each channel is read from its
  // own place.
  ASSERT_EQ(m.polygons[2].uvChannelCount, 3);
  EXPECT_EQ(m.polygons[2].uvChannels[2].uvIndices[1], 201);
  EXPECT_EQ(m.polygons[2].uvChannels[2].uvEdgeIndices[2], 402);

  FixPolygon negative = FixPolygonOf({0, 1, 2}, 0);
  negative.cornerCount = -1;
  // A negative corner count fails the file, as does a negative channel count below.
  EXPECT_EQ(f.Read(File({FixCountedChunk(kTagMeshes, {Mesh({FixPolygonChunk({negative})})})})), 0);
  negative = FixPolygonOf({0, 1, 2}, 0);
  negative.channelCount = -1;
  EXPECT_EQ(f.Read(File({FixCountedChunk(kTagMeshes, {Mesh({FixPolygonChunk({negative})})})})), 0);
  FixPolygon wide = FixPolygonOf({0, 1, 2}, 1);
  wide.channelCount = 0x40000000;  // far more pairs than the data holds
  EXPECT_EQ(f.Read(File({FixCountedChunk(kTagMeshes, {Mesh({FixPolygonChunk({wide})})})})), 0);
}

// ---- animations -----------------------------------------------------------

std::string Bones(int n) {
  std::vector<std::string> records;
  for (int i = 0; i < n; ++i) {
    ModelBone b{};
    b.name.SetWide(u"Bone");
    // Bone i has parent i - 1, so the bones form one chain from a root whose parent is -1.
    b.parent = i - 1;
    records.push_back(FixBone(b));
  }
  return FixCountedChunk(kTagBones, records);
}

// Every take built here has the same header values, so the tests can check them after a read.
ModelAnimation Take(const char16_t* name) {
  ModelAnimation a{};
  a.name.SetWide(name);
  a.reserved = 3;
  a.startFrame = 2;
  a.endFrame = 20;
  a.frameRate = 24;
  return a;
}

TEST(ChunkedFile, AnimationTracksFollowTheBones) {
  const FixTrack keyed{.positions = {{0, {1, 2, 3}}, {0.5f, {4, 5, 6}}},
                       .rotations = {{0, {0, 0, 0.6f, 0.8f}}},
                       .scales = {{1, {2, 2, 2}}}};
  ChunkedFile f;
  // As many tracks as bones are made; the stored ones fill the first.
  ASSERT_EQ(f.Read(File({Bones(4), FixCountedChunk(kTagAnimations, {FixAnimation(Take(u"Walk"), {keyed})})})), 1);
  ASSERT_EQ(f.model.animationCount, 1);
  const ModelAnimation& a = f.model.animations[0];
  EXPECT_EQ(std::u16string(a.name.wide), u"Walk");
  EXPECT_EQ(a.reserved, 3u);
  EXPECT_EQ(a.startFrame, 2);
  EXPECT_EQ(a.endFrame, 20);
  EXPECT_EQ(a.frameRate, 24);
  ASSERT_EQ(a.trackCount, 4);
  ASSERT_EQ(a.tracks[0].positionKeyCount, 2);
  EXPECT_EQ(a.tracks[0].positionKeys[1].position.z, 6);
  ASSERT_EQ(a.tracks[0].rotationKeyCount, 1);
  EXPECT_EQ(a.tracks[0].rotationKeys[0].rotation.w, 0.8f);
  ASSERT_EQ(a.tracks[0].scaleKeyCount, 1);
  EXPECT_EQ(a.tracks[0].scaleKeys[0].time, 1);
  // The tracks after the stored one are made empty.
  EXPECT_EQ(a.tracks[3].HasKeys(), 0);

  // No stored track: still one per bone.
  ASSERT_EQ(f.Read(File({Bones(4), FixCountedChunk(kTagAnimations, {FixAnimation(Take(u"Idle"), {})})})), 1);
  EXPECT_EQ(f.model.animations[0].trackCount, 4);

  // Without bones no track is made and none is read.
  ASSERT_EQ(f.Read(File({FixCountedChunk(kTagAnimations, {FixAnimation(Take(u"Idle"), {keyed, keyed})})})), 1);
  EXPECT_EQ(f.model.animations[0].trackCount, 0);
  EXPECT_EQ(f.model.animations[0].tracks, nullptr);
}

// Tracks beyond the bones are read past, so that the next animation record
// is read from where it stands.
TEST(ChunkedFile, TracksBeyondTheBonesAreSteppedOver) {
  const FixTrack keyed{.positions = {{0, {1, 2, 3}}}, .rotations = {}, .scales = {{0, {1, 1, 1}}}};
  ChunkedFile f;
  ASSERT_EQ(f.Read(File({Bones(1), FixCountedChunk(kTagAnimations, {FixAnimation(Take(u"First"), {keyed, keyed, keyed}),
                                                                    FixAnimation(Take(u"Second"), {keyed})})})),
            1);
  ASSERT_EQ(f.model.animationCount, 2);
  EXPECT_EQ(f.model.animations[0].trackCount, 1);
  EXPECT_EQ(f.model.animations[0].tracks[0].positionKeyCount, 1);
  EXPECT_EQ(std::u16string(f.model.animations[1].name.wide), u"Second");
  EXPECT_EQ(f.model.animations[1].frameRate, 24);
  // Second's single track is read from its own record, as its scale key shows.
  EXPECT_EQ(f.model.animations[1].tracks[0].scaleKeyCount, 1);
}

// One track per bone for every animation is held to one track per byte of
// the data.
TEST(ChunkedFile, TracksOutOfProportionToTheDataAreRefused) {
  std::vector<std::string> takes(40, FixAnimation(Take(u"T"), {}));
  ChunkedFile f;
  const std::string fits = File({Bones(20), FixCountedChunk(kTagAnimations, takes)});
  // 40 takes over 20 bones ask for 800 tracks, fewer than the file's bytes, so the file reads. 400
  // takes over 60 bones ask for 24000 tracks, more than its bytes, so the parse is refused.
  ASSERT_GT(fits.size(), 40u * 20);
  EXPECT_EQ(f.Read(fits), 1);
  takes.resize(400, FixAnimation(Take(u"T"), {}));
  const std::string tooMany = File({Bones(60), FixCountedChunk(kTagAnimations, takes)});
  ASSERT_LT(tooMany.size(), 400u * 60);
  EXPECT_EQ(f.Read(tooMany), 0);
}

// ---- materials ------------------------------------------------------------

TEST(ChunkedFile, Materials) {
  // The load makes the scene directory current, as the second half shows. keep holds the directory
  // to go back to.
  KeepCurrentDirectory keep;
  ScratchDir dir;
  ASSERT_TRUE(WriteBytes(dir.File(u"here.png"), "PNG"));
  const std::u16string here = dir.path() + u"here.png";
  ModelMaterial wood{};
  wood.name.SetWide(u"Wood");
  wood.reserved0 = 4;
  wood.diffuse = {0.5f, 0.25f, 0.125f, 1};
  wood.extraColors[3] = {1, 2, 3, 4};
  wood.reserved1 = 64;
  wood.reserved2 = 0.5f;
  // The first layer names a path outside the scratch directory, and the third names the PNG
  // written above.
  FixLayer layers[] = {FixLayerOf(1, 1, {u"C:\\tex\\wood.png"}, {7, 0, 0}), FixLayerOf(2, 4),
                       FixLayerOf(3, 6, {here}, {5})};
  layers[0].flags = 2;
  layers[0].layerTransform[2] = {7, 8, 9};
  layers[1].entryCount = 0;
  const std::string file =
      File({FixCountedChunk(kTagMaterials, {FixMaterial(wood, {layers[0], layers[1], layers[2]})})});
  const std::u16string scene = dir.File(u"scene.tvx");
  ASSERT_TRUE(WriteBytes(scene, file));

  SceneFile f;
  // Unlike ChunkedFile, Load reads from a real path on disk, so the scene directory exists and can
  // be made current.
  ASSERT_EQ(f.Load(scene.c_str()), 1);
  char16_t current[1024];
  // current now holds the directory the first load made current, for comparison after the second
  // load.
  ASSERT_GT(plat::CurrentDirectory(current, 1024), 0);
  ASSERT_EQ(f.model.materialCount, 1);
  const ModelMaterial& m = f.model.materials[0];
  EXPECT_EQ(std::u16string(m.name.wide), u"Wood");
  // The 92 bytes starting at reserved0 are compared whole.
  EXPECT_EQ(std::memcmp(&m.reserved0, &wood.reserved0, 92), 0);
  ASSERT_EQ(m.layerCount, 3);
  const MaterialLayer& texture = *m.layers[0];
  EXPECT_EQ(texture.flags, 2u);
  EXPECT_EQ(texture.layerTransform[2].z, 9);
  // The scene directory ends in a backslash whatever separator the path used.
  EXPECT_EQ(std::u16string(texture.body.file.fileName.wide), dir.path() + u"\\wood.png");
  EXPECT_EQ(texture.body.file.reserved0, 7);
  EXPECT_EQ(m.layers[1]->body.kind4.entryCount, 0);                        // stored without entries: none
  EXPECT_EQ(std::u16string(m.layers[2]->body.named.fileName.wide), here);  // it exists: kept
  // Clear frees what the first load built before the record is loaded again.
  f.model.Clear();

  // A materials chunk of count 0 makes the scene directory current all the
  // same; its path may be written with either separator.
  plat::ChangeDirectory(keep.saved);
  ASSERT_TRUE(WriteBytes(scene, File({FixCountedChunk(kTagMaterials, {}), GroupChunk()})));
  ASSERT_EQ(f.Load(scene.c_str()), 1);
  char16_t after[1024];
  ASSERT_GT(plat::CurrentDirectory(after, 1024), 0);
  EXPECT_EQ(std::u16string(after), std::u16string(current));
  EXPECT_NE(std::u16string(after), std::u16string(keep.saved));
  f.model.Clear();
}

// ---- operations the loader does not call ----------------------------------

TEST(ChunkedFile, ReadChunkDirectory) {
  TvxBytes entries;
  // Each entry is a tag and a value. For lights, the later value 12 replaces 11. The unread tag
  // and 0x12345678 leave no mark. Lights, embedded files, groups and meta strings land in slots 0,
  // 3, 4 and 8.
  entries.U32(kTagLights).U32(11).U32(kTagUnread).U32(55).U32(kTagMetaStrings).U32(99).U32(kTagGroups).U32(66);
  entries.U32(0x12345678).U32(1).U32(kTagLights).U32(12).U32(kTagEmbeddedFiles).U32(44);
  ChunkedFile f;
  SetSceneBytes(f, FixChunk(kTagDirectory, entries.data) + "tail");
  uint32_t table[kChunkDirectorySlots] = {};
  ASSERT_EQ(f.ReadChunkDirectory(table), 1);
  const uint32_t expected[kChunkDirectorySlots] = {12, 0, 0, 44, 66, 0, 0, 0, 99};
  for (int i = 0; i < kChunkDirectorySlots; ++i) EXPECT_EQ(table[i], expected[i]) << i;
  // The cursor stops right after the directory chunk, its 8-byte head plus the entries, before
  // "tail".
  EXPECT_EQ(f.cursor, 8 + entries.size());

  SetSceneBytes(f, FixChunk(kTagLights, entries.data));
  // A chunk with another tag is not a directory, so the call answers 0.
  EXPECT_EQ(f.ReadChunkDirectory(table), 0);
  SetSceneBytes(f, FixChunk(kTagDirectory, entries.data, 100));
  // A declared length of 100 runs past the 56 bytes of entries and the end of the bytes, so the
  // call answers 0.
  EXPECT_EQ(f.ReadChunkDirectory(table), 0);
}

// ---- allocation failure ---------------------------------------------------

// Every allocation of a load, made to fail in turn, gives 0 and leaves
// nothing behind once the model is cleared.
TEST(ChunkedFile, EveryAllocationFailureFailsTheParse) {
  const std::string bytes = PackChunkedFile(SampleChunkedFile(0x0F));
  int n = 1;
  // n is the allocation made to fail. The loop ends at the first n that the parse gets through,
  // once n is past the allocations a load makes.
  for (; n < 5000; ++n) {
    ChunkedFile f;
    SetSceneBytes(f, bytes);
    FailAllocation fail(n);
    // SetSceneBytes runs before fail is armed, so only the parse's own allocations are counted.
    const int result = f.Parse();
    if (result == 1) break;
    ASSERT_EQ(result, 0) << n;
  }
  // More than 20 rounds shows the failures really reached the parse. Fewer than 5000 shows the
  // loop ended with a file that reads.
  EXPECT_GT(n, 20);
  EXPECT_LT(n, 5000);
}

// The representative file as a whole.
TEST(ChunkedFile, SampleFile) {
  // With no vertex flags and with 0x0F, every count must agree, and only the weights depend on the
  // flags.
  for (uint32_t flags : {0u, 0x0Fu}) {
    ChunkedFile f;
    ASSERT_EQ(f.Read(SampleChunkedFile(flags)), 1) << flags;
    const SceneModel& m = f.model;
    EXPECT_EQ(m.lightCount, 1);
    EXPECT_EQ(m.cameraCount, 1);
    EXPECT_EQ(m.materialCount, 1);
    EXPECT_EQ(m.groupCount, 1);
    EXPECT_EQ(m.vertexCount, 4);
    EXPECT_EQ(m.edgeCount, 1);
    EXPECT_EQ(m.uvSetCount, 2);
    EXPECT_EQ(m.meshCount, 2);
    EXPECT_EQ(m.boneCount, 2);
    EXPECT_EQ(m.animationCount, 1);
    EXPECT_EQ(m.headerCounts[kHeaderMetaStrings], 2);
    EXPECT_EQ(m.vertices[3].weightCount, (flags & kVertexWeights) ? 2 : 0);
  }
}

}  // namespace
