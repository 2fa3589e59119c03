// The animations chunk of chunked files.
//
// Before pass 2 every animation received one empty track per bone. Pass 2
// fills the tracks below that number and reads the further stored tracks
// through without keeping them, as pass 1 does, so that the next record
// begins where pass 1 found it; an animation keeps the track count it was
// given, whatever it stores.
#include "scenefile/chunked_internal.h"
#include "scenefile/record_fields.h"

namespace {

// One animation record into animation: name, reserved, start, end, rate,
// the stored track count t and t tracks, of which those below the
// animation's track count are kept. Null reads and drops the record.
int AnimationRecord(SceneFile& file, ModelAnimation* record) {
  ModelAnimation scratch{};
  ModelAnimation& animation = record ? *record : scratch;
  int32_t tracks = 0;
  FieldReader reader{file};
  AnimationHeadFields(reader, animation);
  if (!reader.Result()) return kSceneFileFailed;
  if (!file.ReadI32(tracks)) return Refuse(file, "animation.trackCount");
  for (int32_t j = 0; j < tracks; ++j) {
    AnimTrack* track = animation.tracks && j < animation.trackCount ? &animation.tracks[j] : nullptr;
    if (!file.ReadTrackRecord(track)) return kSceneFileFailed;
  }
  return 1;
}

}  // namespace

int SceneFile::CountAnimationChunk() {
  return CountSection(*this, model.animationPos, kHeaderAnimations, [&] { return AnimationRecord(*this, nullptr); });
}

int SceneFile::ReadAnimationChunk() {
  return RecordChunk(*this, model.animations, model.animationCount,
                     [&](ModelAnimation* animation) { return AnimationRecord(*this, animation); });
}
