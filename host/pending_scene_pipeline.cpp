// PENDING: stand-ins for the reader, importer, exporter, save preparation,
// writers and packing until they land (see pending_scene_file.h). Each does
// nothing and succeeds; the packing deletes the temporary file, as the real
// one does.
#include "host/pending_scene_file.h"

int32_t LoadSceneFile(PendingSceneFile&, const char16_t*) { return 1; }

int32_t ImportDocument(PendingSceneFile&, const char16_t*, BaseDocument*) { return 1; }

int32_t ExportDocument(PendingSceneFile&, const char16_t*, BaseDocument*) { return 1; }

void PrepareSceneForSave(PendingSceneFile&) {}

int32_t WriteCurrentVersion(PendingSceneFile&, plat::File*, PendingSceneFileHeader&) { return 1; }

int32_t WriteOldVersion(PendingSceneFile&, plat::File*, PendingSceneFileHeader&) { return 1; }

int32_t CompressCurrentVersion(PendingSceneFileHeader&, const char16_t* tempPath, const char16_t*) {
  plat::RemoveFile(tempPath);
  return 1;
}

int32_t CompressOldVersion(PendingSceneFileHeader&, const char16_t* tempPath, const char16_t*) {
  plat::RemoveFile(tempPath);
  return 1;
}

void ClearSceneModel(PendingSceneFile&) {}
