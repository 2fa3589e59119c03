// The steps of an import and an export. The importer is not written yet:
// its stand-in does nothing and succeeds, so an import adds nothing to the
// document.
#include "host/scene_steps.h"

#include "host/export/exporter.h"

int32_t LoadSceneFile(SceneFile& file, const char16_t* path) { return file.Load(path); }

int32_t ImportDocument(SceneFile&, const char16_t*, BaseDocument*) { return 1; }

int32_t ExportDocument(SceneFile& file, const char16_t* path, BaseDocument* doc) {
  return ExportDocumentToModel(file, path, doc);
}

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
