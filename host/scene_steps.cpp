// The steps of an import and an export. The importer and the exporter are not
// written yet: their stand-ins do nothing and succeed, so an import adds
// nothing to the document and an export writes an empty scene.
#include "host/scene_steps.h"

int32_t LoadSceneFile(SceneFile& file, const char16_t* path) { return file.Load(path); }

int32_t ImportDocument(SceneFile&, const char16_t*, BaseDocument*) { return 1; }

int32_t ExportDocument(SceneFile&, const char16_t*, BaseDocument*) { return 1; }

void PrepareSceneForSave(SceneFile& file) { file.model.PrepareForSave(); }

int32_t WriteCurrentVersion(SceneFile& file, plat::File* out, SceneFileHeader& header) {
  return file.WriteCurrentVersion(out, header);
}

int32_t WriteOldVersion(SceneFile& file, plat::File* out, SceneFileHeader& header) {
  return file.WriteOldVersion(out, header);
}

int32_t CompressCurrentVersion(SceneFileHeader& header, const char16_t* tempPath, const char16_t* targetPath) {
  return SceneFile::CompressCurrentVersion(header, tempPath, targetPath);
}

int32_t CompressOldVersion(SceneFileHeader& header, const char16_t* tempPath, const char16_t* targetPath) {
  return SceneFile::CompressOldVersion(header, tempPath, targetPath);
}
