#include "tests/host/fake_scene_pipeline.h"

#include <string>

#include "model/counted_array.h"
#include "tests/support/scratch_dir.h"

FakeScenePipeline g_pipeline;

namespace {

void First(SceneFile& file, const char16_t* path, const char* step) {
  g_pipeline.calls.push_back(step);
  // The copy is taken before AddLight, so seen holds the record as the step received it.
  g_pipeline.seen = file;
  // A null path is recorded as an empty string.
  g_pipeline.path = path ? path : u"";
  file.model.AddLight();
}

int32_t Write(const SceneFileHeader& header, plat::File* out, const char* step, const std::string& bytes) {
  g_pipeline.calls.push_back(step);
  g_pipeline.headerClear = true;
  // headerClear stays true only when every slot is zero; an empty slot list also counts as
  // cleared.
  for (uint32_t slot : header.slots) g_pipeline.headerClear = g_pipeline.headerClear && slot == 0;
  plat::WriteFile(out, bytes.data(), bytes.size());
  return g_pipeline.writeAnswer;
}

// Copies the temporary file into the target and deletes it; a failing
// packing leaves both as they are.
int32_t Pack(const char16_t* tempPath, const char16_t* targetPath, const char* step) {
  g_pipeline.calls.push_back(step);
  g_pipeline.tempPath = tempPath;
  g_pipeline.targetPath = targetPath;
  // A zero packAnswer returns before touching any file, so the temporary file stays where the
  // caller put it.
  if (!g_pipeline.packAnswer) return 0;
  WriteBytes(targetPath, ReadBytes(tempPath));
  plat::RemoveFile(tempPath);
  return 1;
}

}  // namespace

int32_t LoadSceneFile(SceneFile& file, const char16_t* path) {
  First(file, path, "load");
  return g_pipeline.loadAnswer;
}

int32_t ImportDocument(SceneFile&, const char16_t*, BaseDocument*) {
  g_pipeline.calls.push_back("import");
  if (g_pipeline.importBlock > 0) ModelRelease(ModelAllocate(g_pipeline.importBlock));
  return g_pipeline.importAnswer;
}

int32_t ExportDocument(SceneFile& file, const char16_t* path, BaseDocument*) {
  First(file, path, "export");
  return g_pipeline.exportAnswer;
}

int32_t PrepareSceneForSave(SceneFile&) {
  g_pipeline.calls.push_back("prepare");
  return g_pipeline.prepareAnswer;
}

int32_t WriteCurrentVersion(SceneFile&, plat::File* out, SceneFileHeader& header) {
  return Write(header, out, "write31", "version 31");
}

int32_t WriteOldVersion(SceneFile&, plat::File* out, SceneFileHeader& header) {
  return Write(header, out, "write9", "version 9");
}

int32_t CompressCurrentVersion(SceneFileHeader&, const char16_t* tempPath, const char16_t* targetPath) {
  return Pack(tempPath, targetPath, "pack31");
}

int32_t CompressOldVersion(SceneFileHeader&, const char16_t* tempPath, const char16_t* targetPath) {
  return Pack(tempPath, targetPath, "pack9");
}
