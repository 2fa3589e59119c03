// The steps of an import and an export that Load and Save call beyond the
// scene file record: the reader, the importer, the exporter, the save
// preparation, the writers and the packing. The filters reach them only
// through these functions, so that tests can put fakes in their place.
#pragma once

#include <cstdint>

#include "hostsdk/host_interface.h"
#include "platform/platform.h"
#include "scenefile/scene_file.h"

// Reads and cleans the scene file: 1 on success, 0 or a negative code on
// failure.
int32_t LoadSceneFile(SceneFile& file, const char16_t* path);
// Builds host objects from the scene: 1, or 0 on failure.
int32_t ImportDocument(SceneFile& file, const char16_t* path, BaseDocument* doc);
// Fills the scene from the document: 1, or 0 on failure (also when the
// scene lacks part of the document for want of memory).
int32_t ExportDocument(SceneFile& file, const char16_t* path, BaseDocument* doc);
// Prepares the scene for the writers: 1, or 0 when part of it was lost for
// want of memory (the scene is then not to be written).
int32_t PrepareSceneForSave(SceneFile& file);
// Write the scene into out: 1, or 0 when a write failed.
int32_t WriteCurrentVersion(SceneFile& file, plat::File* out, SceneFileHeader& header);
int32_t WriteOldVersion(SceneFile& file, plat::File* out, SceneFileHeader& header);
// Pack the written temporary file into the target and delete the temporary
// file: 1, or 0 on failure (the target is then left as it was).
int32_t CompressCurrentVersion(SceneFileHeader& header, const char16_t* tempPath, const char16_t* targetPath);
int32_t CompressOldVersion(SceneFileHeader& header, const char16_t* tempPath, const char16_t* targetPath);
