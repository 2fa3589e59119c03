// The steps of an import and an export that Load and Save call beyond the
// scene file record: the reader, the importer, the exporter, the save
// preparation, the writers and the packing.
//
// PENDING: these steps are built in other parts of the project. Until each
// lands, pending_scene_steps.cpp holds a stand-in that does nothing and
// succeeds; replace the declaration here and the stand-in there by the real
// step when it lands (the reader is SceneFile::Load, the preparation
// SceneModel::PrepareForSave, the writers and packings SceneFile's own).
#pragma once

#include <cstdint>

#include "hostsdk/host_interface.h"
#include "platform/platform.h"
#include "scenefile/scene_file.h"

// The header record that travels from the writer to the packing: 32 slots,
// of which version 9 uses the first 24 (96 bytes).
struct PendingSceneFileHeader {
  uint32_t slots[32];
};

// Reads and cleans the scene file: 1 on success, 0 or a negative code on
// failure.
int32_t LoadSceneFile(SceneFile& file, const char16_t* path);
// Builds host objects from the scene: 1, or 0 on failure.
int32_t ImportDocument(SceneFile& file, const char16_t* path, BaseDocument* doc);
// Fills the scene from the document: 1, or 0 on failure.
int32_t ExportDocument(SceneFile& file, const char16_t* path, BaseDocument* doc);
// Prepares the scene for the writers.
void PrepareSceneForSave(SceneFile& file);
// Write the scene into out: 1, or 0 when a write failed.
int32_t WriteCurrentVersion(SceneFile& file, plat::File* out, PendingSceneFileHeader& header);
int32_t WriteOldVersion(SceneFile& file, plat::File* out, PendingSceneFileHeader& header);
// Pack the written temporary file into the target and delete the temporary
// file: 1, or 0 on failure (the target is then left as it was).
int32_t CompressCurrentVersion(PendingSceneFileHeader& header, const char16_t* tempPath, const char16_t* targetPath);
int32_t CompressOldVersion(PendingSceneFileHeader& header, const char16_t* tempPath, const char16_t* targetPath);
