// PENDING: stand-ins for the reader, importer, exporter, save preparation,
// writers and packing until they land (see pending_scene_steps.h). Each does
// nothing and succeeds; the packing deletes the temporary file, as the real
// one does.
#include "host/pending_scene_steps.h"

int32_t LoadSceneFile(SceneFile&, const char16_t*) { return 1; }

int32_t ImportDocument(SceneFile&, const char16_t*, BaseDocument*) { return 1; }

int32_t ExportDocument(SceneFile&, const char16_t*, BaseDocument*) { return 1; }

void PrepareSceneForSave(SceneFile&) {}

int32_t WriteCurrentVersion(SceneFile&, plat::File*, PendingSceneFileHeader&) { return 1; }

int32_t WriteOldVersion(SceneFile&, plat::File*, PendingSceneFileHeader&) { return 1; }

int32_t CompressCurrentVersion(PendingSceneFileHeader&, const char16_t* tempPath, const char16_t*) {
  plat::RemoveFile(tempPath);
  return 1;
}

int32_t CompressOldVersion(PendingSceneFileHeader&, const char16_t* tempPath, const char16_t*) {
  plat::RemoveFile(tempPath);
  return 1;
}
