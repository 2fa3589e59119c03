// The in-memory scene that both filters pass through, and its records that
// are not geometry or materials: lights, cameras, groups, bones and
// animations with their tracks and keys.
//
// All records are plain aggregates. Every (count, pointer) pair is a counted
// array (model/counted_array.h); every index field uses -1 for "none";
// 64-bit identity keys use 0 for "none" and a lookup by key 0 never matches.
// Operations report failure by their result only: 0 from an allocation, null
// from an append, -1 from a lookup.
#pragma once

#include <cstdint>

#include "maths/math_types.h"
#include "model/materials.h"
#include "model/mesh_records.h"
#include "model/record_types.h"

struct ModelLight {
  int32_t tag;
  int32_t kind;
  NodeTransform transform;
  float innerConeAngle;  // degrees
  float outerConeAngle;  // degrees
  float reserved0;       // carried
  float reserved1;       // carried
  float intensity;
  Rgba color;
  float reserved2;  // carried
  float reserved3;  // carried
  NameString name;
};

struct ModelCamera {
  int32_t tag;
  int32_t kind;
  NodeTransform transform;
  float fieldOfView;  // degrees
  float nearClip;
  float farClip;
  NameString name;
};

// One entry of a group's member list: a material and how many of the
// group's polygons use it.
struct GroupMember {
  int32_t material;
  int32_t polygonCount;
};

struct ModelGroup {
  NameString name;
  int32_t reserved;  // carried
  int32_t parent;    // parent group index
  NodeTransform transform;
  int32_t polygonCount;
  int32_t memberCount;
  GroupMember* members;

  void FreeMembers();
  int AllocMembers(int32_t n);  // N zero-filled entries
};

struct ModelBone {
  uint32_t flags;
  NameString name;
  uint64_t key;             // the host object the bone stands for, 0 none
  int32_t isJoint;          // nonzero: the host object is a joint
  int32_t parent;           // parent bone index, -1 for a root
  NodeTransform transform;  // placement relative to the parent
  // A host matrix in the host's order: offset (x, y, z), then the X, Y and Z
  // axes; the identity has 1.0 in elements 3, 7 and 11.
  double hostMatrix[12];
  Rgba color;
  Mat4f localMatrix;
  Mat4f globalMatrix;
  Mat4f inverseGlobalMatrix;
  int32_t weightedVertexCount;
  float length;  // distance to the parent

  // Writes the bone defaults; the axes, matrix and extra of the transform
  // stay as they are.
  void Reset();
};

// Keys, stored byte for byte; times in seconds.
struct PositionKey {
  float time;
  Vec3f position;
};
struct RotationKey {
  float time;
  Quatf rotation;
};
struct ScaleKey {
  float time;
  Vec3f scale;
};

struct AnimTrack {
  int32_t positionKeyCount;
  PositionKey* positionKeys;
  int32_t rotationKeyCount;
  RotationKey* rotationKeys;
  int32_t scaleKeyCount;
  ScaleKey* scaleKeys;

  int AllocPositionKeys(int32_t n);  // all 0
  int AllocRotationKeys(int32_t n);  // time 0, rotation (0, 0, 0, 1)
  int AllocScaleKeys(int32_t n);     // time 0, scale (1, 1, 1)
  PositionKey* AddPositionKey(float time, Vec3f position);
  RotationKey* AddRotationKey(float time, Quatf rotation);
  ScaleKey* AddScaleKey(float time, Vec3f scale);
  void FreePositionKeys();
  void FreeRotationKeys();
  void FreeScaleKeys();
  void FreeAllKeys();

  // 1 when the track has a key of any kind, else 0.
  int HasKeys() const;
  // Negates every rotation key whose dot product with the key before it is
  // below 0, so that consecutive keys lie on one hemisphere.
  void MakeRotationsContinuous();
  // Sort one key array by time, ascending; keys of equal time keep their
  // order and NaN times go last.
  void SortPositionKeys();
  void SortRotationKeys();
  void SortScaleKeys();
};

struct ModelAnimation {
  NameString name;
  uint32_t reserved;  // carried
  float startFrame;
  float endFrame;
  float frameRate;  // frames per second
  int32_t trackCount;
  AnimTrack* tracks;  // track j belongs to bone j

  int AllocTracks(int32_t n);  // N tracks without keys (old ones freed)
  AnimTrack* AddTrack();
  void FreeTracks();
  void MakeRotationsContinuous();  // every track's rotation keys

  // The value of track `track` at time t (seconds): interpolated between the
  // first key whose time is not below t and the key before it, the first or
  // last key's value outside the keys' range. The default (position 0,
  // rotation identity, scale 1) when the track or its keys of that kind are
  // missing. Keys are taken in their stored order, not sorted.
  void SamplePosition(int32_t track, float t, Vec3f& out) const;
  void SampleRotation(int32_t track, float t, Quatf& out) const;
  void SampleScale(int32_t track, float t, Vec3f& out) const;
  // Smallest and largest key time over every track and kind; both 0 when
  // there is no key.
  void GetTimeRange(float& min, float& max) const;
};

// 1 when the first key's time is greater than the second's, otherwise -1
// (also for equal times). a and b point at keys of one kind; every key starts
// with its time.
int CompareKeyTime(const void* a, const void* b);

// The most frames one resampled animation may have: 2^24, so that every
// frame number is a whole float.
inline constexpr int32_t kMaxResampledFrames = 1 << 24;

// Indices into SceneModel::headerCounts.
enum HeaderCount {
  kHeaderLights,
  kHeaderCameras,
  kHeaderMaterials,
  kHeaderGroups,
  kHeaderVertices,
  kHeaderEdges,
  kHeaderUvSets,
  kHeaderMeshes,
  kHeaderBones,
  kHeaderAnimations,
  kHeaderMetaStrings,
  kHeaderCountSlots
};

// The root. Each ...Pos is where a reader found the section of that array.
struct SceneModel {
  int32_t version = 0;  // the version of the file read; 0 when exported
  int32_t lightCount = 0;
  uint32_t lightPos = 0;
  ModelLight* lights = nullptr;
  int32_t cameraCount = 0;
  uint32_t cameraPos = 0;
  ModelCamera* cameras = nullptr;
  int32_t materialCount = 0;
  uint32_t materialPos = 0;
  ModelMaterial* materials = nullptr;
  int32_t groupCount = 0;
  uint32_t groupPos = 0;
  ModelGroup* groups = nullptr;
  int32_t vertexCount = 0;
  uint32_t vertexPos = 0;
  ModelVertex* vertices = nullptr;
  int32_t edgeCount = 0;
  uint32_t edgePos = 0;
  ModelEdge* edges = nullptr;
  int32_t uvSetCount = 0;
  uint32_t uvSetPos = 0;
  UvSet* uvSets = nullptr;
  int32_t cornerTotal = 0;  // polygon corners the reader's counting pass found
  int32_t meshCount = 0;
  uint32_t meshPos = 0;
  ModelMesh* meshes = nullptr;
  int32_t boneCount = 0;
  uint32_t bonePos = 0;
  ModelBone* bones = nullptr;
  int32_t animationCount = 0;
  uint32_t animationPos = 0;
  ModelAnimation* animations = nullptr;
  // Counts the reader's counting pass found, indexed by HeaderCount.
  int32_t headerCounts[kHeaderCountSlots] = {};

  // Lights, cameras, groups, bones, animations.
  int AllocLights(int32_t n);      // every light all zero
  int AllocCameras(int32_t n);     // every camera all zero
  int AllocGroups(int32_t n);      // group i named "TVXGroup<i>", all else 0
  int AllocBones(int32_t n);       // the bone defaults
  int AllocAnimations(int32_t n);  // "DefaultAnim", frames 0 to 30 at 30 fps
  ModelLight* AddLight();
  ModelCamera* AddCamera();
  ModelGroup* AddGroup(const char16_t* name);  // null for a null name
  ModelBone* AddBone(int32_t parent);
  ModelAnimation* AddAnimation();
  void FreeLights();
  void FreeCameras();
  void FreeGroups();
  void FreeBones();
  void FreeAnimations();

  // Materials.
  int AllocMaterials(int32_t n);
  ModelMaterial* AddMaterial(const char16_t* name);  // null for a null name
  void FreeMaterials();

  // Geometry.
  int AllocVertices(int32_t n);  // colour 1, 1, 1, 1, all else 0
  void FreeVertices();
  int AllocEdges(int32_t n);  // polygons and edge links -1, all else 0
  // N edges, not initialised: for a reader that writes every field of every
  // edge before anything reads them or frees the array.
  int AllocEdgesUnfilled(int32_t n);
  void FreeEdges();
  int AllocUvSets(int32_t n);  // set i named "UVSet<i + 1>"
  void FreeUvSets();
  int AllocMeshes(int32_t n);  // mesh i named "TVXMesh<i>", key 0
  ModelMesh* AddMesh();        // named "TVXMesh<its index>", key 0
  void FreeMeshes();

  // Lookups: the lowest matching index, or -1.
  int32_t FindBoneByKey(uint64_t key);
  int32_t FindMaterialByKey(uint64_t key);
  // Compares wide names ignoring case.
  int32_t FindMaterialByName(const char16_t* name) const;

  // Frees every array; headerCounts and cornerTotal become 0, version and the
  // ...Pos fields stay.
  void Clear();

  // Rotation keys of every track of every animation (see AnimTrack).
  void MakeRotationsContinuous();

  // Replaces the keys of every track of animation `index` by one key of each
  // kind per frame, sampled at 0, 1/rate, 2/rate ... up to the frame before
  // the last key time (a rate of 0 counts as 30). 1 on success; 0 for a bad
  // index, a failed allocation or a frame count above kMaxResampledFrames
  // (the keys then stay as they were). An animation whose last key lies
  // before time 0 is left without keys (1).
  int ResampleAnimation(int32_t index);
  // ResampleAnimation for every animation in order; always 1.
  int ResampleAnimations();

  // Brings a model as a file describes it into the form the importer
  // expects; always completes. Run by the reader after every successful parse.
  void CleanUpAfterRead();

  // ---- removal of unused vertices and degenerate polygons ----------------
  // Both removals below; when either removed something, the scene edges and
  // the UV edges of every scene UV set are freed. Returns 1.
  int32_t RemoveOrphanGeometry();
  // Removes the scene vertices that no corner of any mesh's polygon names;
  // the survivors keep their order, weights and flags, and the corners are
  // remapped (indices outside the old list stay). Returns the number
  // removed; 0 changes nothing but vertex flag 4. Needs meshes.
  int32_t RemoveOrphanVertices();
  // In a model of exactly one mesh, removes the polygons that name one vertex
  // index at two corners (they get polygon flag 1 first); all of them
  // removed leaves no mesh. Returns the number removed.
  int32_t RemoveDegeneratePolygons();

  // ---- splitting polygons ------------------------------------------------
  // Frees every group's member list, splits every mesh with
  // TriangulateLargePolygons and recounts the polygons of every group and
  // material (indices outside their list count nowhere). 0 without meshes or
  // scene vertices, else the OR of the splits' results.
  int32_t TriangulateAndCountPolygons();
  // Splits the polygons of more than four corners of mesh m into triangles:
  // all triangles first (those of each polygon in its place), then the quads
  // in their order; polygons of fewer than 3 corners are dropped. The mesh
  // keeps only its polygons and name. 1 when done or nothing to split; 0 for
  // a bad index, no meshes or vertices, a failed allocation or a triangle
  // that cannot be made, and then the mesh stays as it was.
  int32_t TriangulateLargePolygons(int32_t m);
  // The same two with quads split too: every polygon becomes n - 2 triangles
  // in polygon order; nothing changes when no polygon has 4 or more corners.
  int32_t TriangulateAllAndCountPolygons();
  int32_t TriangulateAllPolygons(int32_t m);
  // Rebuilds every group's member list: group i lists, in ascending order,
  // each material that polygons of mesh i use with the number of those
  // polygons; a group without such polygons (or without mesh i) gets no
  // list. 1; 0 when meshes, groups or materials are missing, or a list cannot
  // be allocated (the groups from that one on have no list).
  int32_t BuildGroupMaterialLists();

  // ---- names -------------------------------------------------------------
  // In the names of lights, cameras, scene UV sets, groups, bones, materials
  // and animations, replaces tab, space and " ' ( ) , - . / : ; < > [ \ ] { | }
  // by '_' and regenerates the narrow half; ends with ReplaceLeadingDigits.
  void SanitizeNames();
  // The same names: a leading digit '0' to '9' becomes '_'.
  void ReplaceLeadingDigits();
  // Within one list: every entry in order, while another entry holds its
  // wide name (case counts), takes the next number of a counter shared by
  // the list, at most 101 numbers per entry. A name too long for the number
  // gives up characters at its end; both halves keep the same text and
  // digits. Always 1.
  int32_t MakeLightNamesUnique();
  int32_t MakeCameraNamesUnique();
  int32_t MakeBoneNamesUnique();
  int32_t MakeGroupNamesUnique();
  int32_t MakeMaterialNamesUnique();

  // ---- "Unassigned" entries, bone lengths, merged materials --------------
  // Collects the polygons of negative group under a group "Unassigned":
  // appended when there is no group list (the polygons then take group 0),
  // else inserted as group 0 before the others (moved whole, every polygon's
  // group one higher) when a polygon needs it. 1, or 0 when the list cannot
  // be allocated (nothing changes).
  int32_t EnsureGroupAssigned();
  // The same for materials: a material "Unassigned" with the material
  // defaults.
  int32_t EnsureMaterialAssigned();
  // Each bone's length: the distance between its global translation and its
  // parent's; 0 for roots and a parent outside the list or the bone itself.
  void ComputeBoneLengths();
  // Materials whose names are equal without regard to case share the first
  // slot of the name: it takes the data of the first of them with layers (of
  // the last when none has), every slot keeps a material of its name, and the
  // polygons use the first slot. Nothing changes when memory runs out.
  void MergeMaterialsByName();

  // ---- bones and the preparation for saving -----------------------------
  // Every bone's local matrix T(origin) R(rotation) S(scale), its global
  // matrix (the parent's global times the local one, in one pass in array
  // order; the identity for a parent that is the bone itself or beyond the
  // list) and the inverse of that, then ComputeBoneLengths. Always 1.
  int32_t ComputeBoneMatrices();
  // The sequence run before writing: BindUnskinnedMeshes, MergeMeshes,
  // ConvertKeysToBoneSpace, NormalizeAnimationTimes, MakeRotationsContinuous.
  // 1; 0 when BindUnskinnedMeshes or MergeMeshes answers 0 (the steps after
  // it are not run): the model then lacks part of the scene and is not to be
  // written.
  int32_t PrepareForSave();
  // Gives every vertex of a mesh that is not skinned a weight 1.0 for the
  // bone of the mesh's key, normalises the weights of every mesh vertex, then
  // ComputeBoneMatrices (its result). 0 when a weight could not be appended
  // (that vertex goes without it; the other steps still run).
  int32_t BindUnskinnedMeshes();
  // Moves every mesh's vertices into the scene list (corner indices follow),
  // frees the meshes' material references, appends one group per mesh named
  // after it with its polygons in it, and joins two or more meshes into one
  // with their colours and both UV sets (indices follow). 1 when all of it
  // was done. 0 when the scene list cannot be made or its count does not fit
  // in an int32 (nothing changes), when a group cannot be appended, or when
  // the joined mesh cannot be made (the meshes stay apart, the steps before
  // stay done).
  int32_t MergeMeshes();
  // In every animation with one track per bone, brings the keys of track j
  // into the rest placement of bone j: positions relative to its origin and
  // rotation, rotations behind its inverse, scales divided by its non-zero
  // scale components. Times stay.
  void ConvertKeysToBoneSpace();
  // Shifts the key times of an animation whose earliest key lies before 0 so
  // that it lies at 0, sets a frame rate of 0 to 30, and sets startFrame and
  // endFrame to the earliest and latest key time times the frame rate; a
  // product within 1/1000 of a whole frame becomes that frame.
  void NormalizeAnimationTimes();
  // Joins the polygons of two or more meshes into one mesh, indices as they
  // are; nothing changes when memory runs out.
  void MergeMeshPolygons();

  // ---- the hard-edge split -------------------------------------------------
  // Gives every vertex on a hard edge between two polygons (corner edge flag
  // 0x200) one copy per group of the polygons that meet at it, polygons being
  // grouped across edges that are not hard, and lets each polygon use the
  // copy of its group; then removes the vertices no corner names any more.
  // Every vertex of the rebuilt list keeps only its position, colour and
  // weights (flags, normal and reserved values 0). Polygons along a split
  // edge keep flag 0x2000; the edge list is freed. 0 when the model has no
  // mesh, no scene vertex or no edge after BuildEdges, else 1.
  int SplitHardEdges();
  // The edge list of a model of one mesh: one edge per vertex pair that
  // neighbouring corners name, sorted by length (ties in the order the pairs
  // were first met, vertex by vertex; lengths that are not a number first),
  // with the polygons on both sides and the neighbouring edges in each; every
  // corner's cornerEdges names its edge. Clears polygon flags 0x100, 0x200
  // and 0x1000. 0 when the model has no mesh, no vertex, more than one mesh,
  // or memory runs out (no pair table: nothing changes but the flags; no
  // edge list: every corner edge -1); else 1.
  int BuildEdges();
  // Every edge's flags become the OR of the cornerEdgeFlags of the corners of
  // mesh 0 that name it.
  void CollectEdgeFlags();
  // The copies and the remapping of SplitHardEdges for the vertices that
  // carry flag 0x40, from the current edges; the number of copies made (1
  // when none was needed, 0 when the model lacks meshes, vertices or edges
  // or memory runs out, and then the vertex list is as it was).
  int32_t SplitFlaggedVertices();
};

// Fills a triangle (exactly 3 corners) from corners p, q, r of source: group,
// material, reserved, the per-corner arrays both have and the UV channels both
// have. A side that is not on the source's outline gets edge flags 0. 1, or 0
// with nothing written when a polygon or a needed array is missing or a corner
// lies outside the source.
int32_t MakeTriangleFromCorners(const ModelPolygon* source, ModelPolygon* target, int32_t p, int32_t q, int32_t r);

// Copies flags, group, material and reserved; when the source has corners,
// gives the target as many (AllocCorners; nothing more on failure) and copies
// the per-corner arrays and UV channels that both have. The target is meant
// to have no corners yet; nothing for a null polygon.
void CopyPolygon(ModelPolygon* target, const ModelPolygon* source);

// 1 when edge a is longer than edge b, -1 when it is shorter or either length
// is not a number, 0 when they are equal.
int CompareEdgeLength(const ModelEdge& a, const ModelEdge& b);
