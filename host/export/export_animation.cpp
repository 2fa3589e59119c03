// The animation pass: every object's placement relative to its parent,
// sampled once per frame into one track per object.
#include "host/export/exporter.h"
#include "host/transform/transform_conversion.h"

namespace {

// Frames per second when the document's rate is not above 0.
constexpr float kDefaultFrameRate = 30.0f;

int32_t CountWalk(BaseObject* first) {
  int32_t n = 0;
  const BaseObject* top = first ? first->GetUp() : nullptr;
  for (BaseObject* o = first; o; o = NextInWalk(o, top)) ++n;
  return n;
}

}  // namespace

void AddObjectTracks(ExportContext& ctx, ModelAnimation& animation, BaseObject* first) {
  // The count is known: one block for all tracks when the animation has
  // none yet, otherwise (or when that block cannot be had) one at a time.
  const int32_t objects = CountWalk(first);
  if (animation.trackCount == 0 && objects > 0 && animation.AllocTracks(objects)) return;
  for (int32_t i = 0; i < objects; ++i)
    if (!animation.AddTrack()) ctx.contentLost = true;
}

void SampleAnimationFrame(ExportContext& ctx, ModelAnimation& animation, float time, BaseObject* first) {
  SceneFile& file = ctx.file;
  const BaseObject* top = first ? first->GetUp() : nullptr;
  for (BaseObject* o = first; o; o = NextInWalk(o, top)) {
    AnimTrack* track = animation.tracks && file.nodeIndex >= 0 && file.nodeIndex < animation.trackCount
                           ? &animation.tracks[file.nodeIndex]
                           : nullptr;
    ++file.nodeIndex;
    if (!track) continue;
    NodeTransform w;
    w.Reset();
    MatrixToTransform(o->GetMl(), w);
    if (!track->AddPositionKey(time, w.origin)) ctx.contentLost = true;
    if (!track->AddRotationKey(time, w.rotation)) ctx.contentLost = true;
    if (!track->AddScaleKey(time, w.scale)) ctx.contentLost = true;
  }
}

void ExportAnimation(ExportContext& ctx, const DocumentTime& saved) {
  BaseDocument* doc = ctx.doc;
  const int32_t fps = doc->GetFps();
  const int32_t start = FrameOfTime(doc->GetMinTime(), fps);
  const int32_t end = FrameOfTime(doc->GetMaxTime(), fps);
  const float rate = fps > 0 ? float(fps) : kDefaultFrameRate;
  int64_t n = int64_t(end) - int64_t(start);
  if (n <= 0) n = 1;
  // Beyond 2^24 frames the frame numbers are no longer whole floats.
  if (n > kMaxResampledFrames) n = kMaxResampledFrames;

  ModelAnimation* animation = ctx.file.model.AddAnimation();
  // Without the animation there is nothing to sample into.
  if (!animation) {
    ctx.contentLost = true;
    return;
  }
  animation->frameRate = rate;
  BaseObject* first = doc->GetFirstObject();
  AddObjectTracks(ctx, *animation, first);
  // Sampling ends once a key or track is missing: the scene is not written.
  for (int64_t i = 0; i < n && !ctx.contentLost; ++i) {
    const float frame = float(int64_t(start) + i);
    EvaluateAt(doc, MakeDocumentTime(Float(frame), Float(rate)));
    ctx.file.nodeIndex = 0;
    SampleAnimationFrame(ctx, *animation, frame * (1.0f / rate), first);
  }
  EvaluateAt(doc, saved);
}
