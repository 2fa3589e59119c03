/*
 * Describes a scene file in one line by loading it through SceneFile::Load, the same load a scene
 * filter makes, and then clearing the loaded model. Both public functions load through
 * LoadInPlace, which saves the caller's current directory and restores it afterwards.
 * DescribeSceneFile opens the file only to learn its length, then either names the refusal from
 * the result code or totals the model's meshes, polygons and longest animation. DescribeRefusal
 * reports the check and byte offset the reader recorded in file.refusal.
 */
#include "standin/scene_summary.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"
#include "scenefile/scene_file.h"

namespace standin {

namespace {

// The singular is used only for exactly one: Count(1, "mesh", "meshes") gives "1 mesh", while 0
// and 2 give "0 meshes" and "2 meshes".
std::string Count(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string RefusalReason(int result) {
  switch (result) {
    case kSceneFileBadMagic:
      return "not a scene file";
    case kSceneFileBadVersion:
      return "a version it does not take";
    case kSceneFileSizeMismatch:
      return "its length is not the one its header gives";
    case kSceneFileCannotOpen:
      return "it cannot be opened";
    default:
      return "empty, cut short or corrupt, or too large for memory";
  }
}

// The most keys of one kind on one track of the animation.
int32_t Frames(const ModelAnimation& animation) {
  int32_t frames = 0;
  for (int32_t t = 0; t < animation.trackCount; ++t) {
    const AnimTrack& track = animation.tracks[t];
    // Tracks with key counts (10, 4, 2) and (3, 12, 0) give 12 frames.
    frames = std::max({frames, track.positionKeyCount, track.rotationKeyCount, track.scaleKeyCount});
  }
  return frames;
}

// Loads the file as a scene filter does; the reader moves into the scene's
// directory, the caller stays where it was.
int LoadInPlace(SceneFile& file, const std::u16string& path) {
  char16_t current[4096];
  const int currentLength = plat::CurrentDirectory(current, 4096);
  const int result = file.Load(path.c_str());
  // The directory is restored only when the buffer held the whole path; a result of 0 or of 4096
  // and more leaves the directory wherever the load put it.
  if (currentLength > 0 && currentLength < 4096) plat::ChangeDirectory(current);
  return result;
}

}  // namespace

std::string DescribeRefusal(const std::u16string& path) {
  SceneFile file;
  const int result = LoadInPlace(file, path);
  // The model is cleared on both outcomes, so nothing loaded outlives the call.
  file.model.Clear();
  if (result == kSceneFileRead) return "";
  return std::string(file.refusal.check ? file.refusal.check : "an unnamed check") + " at byte " +
         std::to_string(file.refusal.offset);
}

std::string DescribeSceneFile(const std::u16string& path) {
  plat::File* handle = plat::OpenFile(path.c_str(), plat::OpenMode::Read);
  if (!handle) return "cannot be read";
  const int64_t bytes = plat::FileSize(handle);
  plat::CloseFile(handle);
  std::string text = Count(bytes, "byte", "bytes");

  SceneFile file;
  const int result = LoadInPlace(file, path);
  if (result != kSceneFileRead) {
    file.model.Clear();
    return text + "; the reader refuses it: " + RefusalReason(result);
  }
  const SceneModel& model = file.model;
  int64_t polygons = 0;
  // The polygon total is kept in 64 bits, since it adds the counts of every mesh.
  for (int32_t m = 0; m < model.meshCount; ++m) polygons += model.meshes[m].polygonCount;
  int32_t frames = 0;
  for (int32_t a = 0; a < model.animationCount; ++a) frames = std::max(frames, Frames(model.animations[a]));
  text += ", version " + std::to_string(model.version) + ": " + Count(model.meshCount, "mesh", "meshes") + ", " +
          Count(polygons, "polygon", "polygons") + ", " + Count(model.materialCount, "material", "materials") + ", " +
          Count(model.boneCount, "bone", "bones") + ", " + Count(model.lightCount, "light", "lights") + ", " +
          Count(model.cameraCount, "camera", "cameras") + ", " +
          Count(model.animationCount, "animation", "animations") + " of " + Count(frames, "frame", "frames");
  file.model.Clear();
  return text;
}

}  // namespace standin
