// The steps of an import and an export.
#include "host/scene_steps.h"

#include "host/export/exporter.h"
#include "host/import/import_context.h"

// Load in the scene filters passes file.path as path, so the record and the argument name the same
// file.
int32_t LoadSceneFile(SceneFile& file, const char16_t* path) { return file.Load(path); }

int32_t ImportDocument(SceneFile& file, const char16_t* path, BaseDocument* doc) {
  return ImportScene(file, path, doc);
}

int32_t ExportDocument(SceneFile& file, const char16_t* path, BaseDocument* doc) {
  return ExportDocumentToModel(file, path, doc);
}

// Works on the model alone; a 0 here makes Save skip WriteAndPack, so the target file stays as it
// was.
int32_t PrepareSceneForSave(SceneFile& file) { return file.model.PrepareForSave(); }

int32_t WriteCurrentVersion(SceneFile& file, plat::File* out, SceneFileHeader& header) {
  return file.WriteCurrentVersion(out, header);
}

int32_t WriteOldVersion(SceneFile& file, plat::File* out, SceneFileHeader& header) {
  return file.WriteOldVersion(out, header);
}

// Static on SceneFile: the packing sees only the header the writer filled and the two paths, not
// the scene record.
int32_t CompressCurrentVersion(SceneFileHeader& header, const char16_t* tempPath, const char16_t* targetPath) {
  return SceneFile::CompressCurrentVersion(header, tempPath, targetPath);
}

int32_t CompressOldVersion(SceneFileHeader& header, const char16_t* tempPath, const char16_t* targetPath) {
  return SceneFile::CompressOldVersion(header, tempPath, targetPath);
}
