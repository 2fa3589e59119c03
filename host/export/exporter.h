// The exporter: a host document becomes the SceneModel of a SceneFile.
//
// ExportDocumentToModel evaluates the document at its first frame, numbers
// its objects 1, 2, 3 ... in walk order (each object, then its children,
// then its next sibling), exports the materials, one bone per object, the
// object tree (polygon objects as meshes in world space, lights, cameras)
// and, when the animation option is on, one animation sampled once per
// frame. The document stands at its first frame afterwards.
//
// A record, array or entry of the scene that the model cannot make for want
// of memory (mesh, polygon, corners, vertex, UV set or coordinates, weight,
// bone, material, layer table or layer, light, camera, animation, track,
// key) is lost content: it is recorded in the context (contentLost), the
// walk concerned goes on or ends as stated below, the animation is not
// sampled (or no further), and the export answers 0, so that nothing is
// written. What the host refuses (an object it does not copy or convert,
// data or memory of its own it does not give) is left out and the export
// goes on; so is a mesh's material reference, which the save preparation
// frees before writing. Lookups that cannot be indexed for want of memory
// answer more slowly, the same.
//
// Host data that does not hold together (point indices outside the points,
// UVW tags of another polygon count, selections past the end, weights of
// points past the end) is never read outside its bounds: the corner, entry
// or polygon concerned is left out.
#pragma once

#include <cstdint>

#include "host/export/export_context.h"

// ---- driver and walks (export_driver.cpp) ---------------------------------

// 0 when the path or the document is missing (nothing done) or content was
// lost (the model holds what was made; not to be written), else 1.
int32_t ExportDocumentToModel(SceneFile& file, const char16_t* path, BaseDocument* doc);

// Stores ctx.nextObjectId into the id slot of every object of the walk from
// first and raises it by one per object.
void NumberObjects(ExportContext& ctx, BaseObject* first);
// One bone per object of the walk from first, with its name, id as key,
// joint flag, global host matrix, parent bone and local placement; fills
// ctx.boneOfId. A bone that cannot be appended is lost content (its
// children still get theirs).
void ExportBones(ExportContext& ctx, BaseObject* first);
// Lights, cameras and the polygon objects of the objects' current state:
// every top-level object (and every object below nulls, joints and skins)
// is copied and converted once, with its children's geometry. 0 when a mesh
// cannot be appended (lost content; the walk of that list ends), else 1.
int32_t ExportObjectTree(ExportContext& ctx, BaseObject* first, int32_t insideConverted);
// Every polygon object of the walk from first as a mesh; 0 when a mesh
// cannot be appended (lost content; the rest of that sibling list is passed
// over).
int32_t ExportPolygonChildren(ExportContext& ctx, BaseObject* first);

// Operations no filter calls.
// The name of an animation track's component by its description id:
// "positionX" ... "scaleZ" for (903..905, 1000..1002), else "UNKNOWN".
const char* TrackComponentName(const DescID& id);
// Visits every track of every object in walk order, names it and reads the
// time of each of its keys; returns the number of keys read.
int64_t WalkTrackComponents(BaseObject* first);
// Each bone's transform from its host matrix relative to its parent's.
void ComputeBoneLocalTransforms(SceneModel& model);
// For every polygon object of the walk from first (or first alone when
// walk is false) with a weight tag: each joint's rest global matrix becomes
// the host matrix of the bone whose key is the joint's id.
void CopyJointRestMatrices(SceneModel& model, BaseDocument* doc, BaseObject* first, bool walk);
// A copy of the whole document whose top-level objects are each replaced,
// in their place, by the result of command 245; null when the document is
// missing, the copy cannot be made or a command fails or gives nothing
// (nothing is left behind). The caller releases it with BaseDocument::Free.
BaseDocument* ConvertDocumentCopy(BaseDocument* doc);

// ---- meshes and UVs (export_mesh.cpp) ---------------------------------------

// What the texture tags of an object's ancestors give its polygons when it
// has none of its own: decided once an ancestor with texture tags is met
// (nearest first); that ancestor's last texture tag with a material gives
// the index.
struct AncestorMaterial {
  bool decided = false;
  bool hasMaterial = false;
  int32_t index = -1;
};
// The answer of o's own texture tags (undecided without any).
AncestorMaterial OwnTextureMaterial(ExportContext& ctx, BaseObject* o);
// The answer for the objects below o: o's own, else its ancestors', found by
// climbing.
AncestorMaterial ChainTextureMaterial(ExportContext& ctx, BaseObject* o);

// One host polygon object into mesh; 1, or 0 when an allocation failed or
// the corners outnumber an int32 (lost content; the mesh stays as far as it
// got and is not brought into the model's space). A weight that cannot be
// appended is lost content too; a material reference is left out.
// ancestors, when given, is ChainTextureMaterial of o's parent, which the
// walks carry down instead of climbing again for every object.
int32_t ExportPolygonMesh(ExportContext& ctx, BaseObject* o, ModelMesh& mesh,
                          const AncestorMaterial* ancestors = nullptr);
// Weights of the object's weight tag: per vertex in joint-index order, only
// non-zero ones of joints with a bone; the mesh becomes skinned.
// pointCount is the object's point count.
int32_t ExportWeights(ExportContext& ctx, BaseObject* o, int32_t pointCount, ModelMesh& mesh);

// Operations no filter calls.
// Gives the weight tag of the n-th polygon object of the walk to mesh n,
// counting with ctx.nextObjectId (raised per polygon object).
void AssignWeightsByCount(ExportContext& ctx, BaseObject* first);
// Sends the weight tag of o (of every polygon object of the walk from o when
// walk is true) the command 2001, then posts a change notice.
void PressWeightTagCommand(BaseObject* o, bool walk);

// ---- materials, lights and cameras (export_materials.cpp, export_lights.cpp)

// Every host material from first, in order; 0 when there is none or the
// pass had to end (a material or layer table that cannot be made: lost
// content, as is a layer that cannot be made, which the pass goes past).
int32_t ExportMaterials(ExportContext& ctx, BaseMaterial* first);
// A light or camera that cannot be appended is lost content (0).
int32_t ExportLight(ExportContext& ctx, BaseObject* o);
// Not called by either filter: writes the bitmap of a channel's bitmap
// shader (type 5833) as a 24-bit BMP named after the channel's texture
// file ("<directory>\<name>_OUT.BMP", "Untitled.bmp" without a texture).
// 1 once the pixels were gathered (also when the write then fails) and for
// a shader of another type, which is only prepared and released; 0 when the
// channel is off, missing or has no shader, there is no bitmap, its width
// or height is 0 or the pixel buffer cannot be made.
int32_t ExportTextureChannelBmp(SceneFile& file, BaseMaterial* material, BaseDocument* doc, Int32 channel);
int32_t ExportCamera(ExportContext& ctx, BaseObject* o);

// ---- animation sampling (export_animation.cpp) --------------------------------

// The animation pass: one animation sampled once per frame from the first
// frame up to the frame before the last. An animation that cannot be
// appended is lost content and nothing is sampled; the sampling ends at the
// first frame after content was lost. Leaves the document at `saved`.
void ExportAnimation(ExportContext& ctx, const DocumentTime& saved);
// One track per object of the walk from first; a track that cannot be
// appended is lost content.
void AddObjectTracks(ExportContext& ctx, ModelAnimation& animation, BaseObject* first);
// One position, rotation and scale key per object of the walk, into track
// file.nodeIndex (raised per object); a key that cannot be appended is lost
// content.
void SampleAnimationFrame(ExportContext& ctx, ModelAnimation& animation, float time, BaseObject* first);

// The frame of a host time at a frame rate (the host's rule).
int32_t FrameOfTime(const DocumentTime& t, int32_t fps);
// Sets the document time and has the host bring every object into its state
// at that time.
void EvaluateAt(BaseDocument* doc, const DocumentTime& t);
