// What the filters hand to the reader, the importer, the exporter, the save
// preparation, the writers and the packing.
//
// PENDING: the scene file working record and those steps are built in other
// parts of the project. Until they land, PendingSceneFile carries the fields
// the filters fill (with the same names and constructed values as the
// working record's), and pending_scene_pipeline.cpp holds steps that do
// nothing and succeed. Replace this header and that file by the real record
// and steps when they land.
#pragma once

#include <cstdint>

#include "hostsdk/host_interface.h"
#include "platform/platform.h"

struct PendingSceneFile {
  BaseObject* ownedObject = nullptr;
  int32_t filterFlags = 0;
  int32_t nodeIndex = 0;
  int32_t importLights = 1;
  int32_t importMaterials = 1;
  int32_t importReserved = 1;
  int32_t importUvSet0 = 1;
  int32_t importUvSet1 = 1;
  int32_t importBones = 1;
  int32_t importAnimation = 1;
  int32_t importOptimize = 1;
  int32_t exportLights = 1;
  int32_t exportMaterials = 1;
  int32_t exportVertexColors = 1;
  int32_t exportUvSet0 = 1;
  int32_t exportUvSet1 = 1;
  int32_t exportBones = 1;
  int32_t exportAnimation = 1;
  int32_t exportReserved = 0;
  int32_t exportOldFormat = 0;
  char16_t path[260] = {};
};

// The header record that travels from the writer to the packing: 32 slots,
// of which version 9 uses the first 24 (96 bytes).
struct PendingSceneFileHeader {
  uint32_t slots[32];
};

// Reads and cleans the scene file: 1 on success, 0 or a negative code on
// failure.
int32_t LoadSceneFile(PendingSceneFile& file, const char16_t* path);
// Builds host objects from the scene: 1, or 0 on failure.
int32_t ImportDocument(PendingSceneFile& file, const char16_t* path, BaseDocument* doc);
// Fills the scene from the document: 1, or 0 on failure.
int32_t ExportDocument(PendingSceneFile& file, const char16_t* path, BaseDocument* doc);
// Prepares the scene for the writers.
void PrepareSceneForSave(PendingSceneFile& file);
// Write the scene into out: 1, or 0 when a write failed.
int32_t WriteCurrentVersion(PendingSceneFile& file, plat::File* out, PendingSceneFileHeader& header);
int32_t WriteOldVersion(PendingSceneFile& file, plat::File* out, PendingSceneFileHeader& header);
// Pack the written temporary file into the target and delete the temporary
// file: 1, or 0 on failure (the target is then left as it was).
int32_t CompressCurrentVersion(PendingSceneFileHeader& header, const char16_t* tempPath, const char16_t* targetPath);
int32_t CompressOldVersion(PendingSceneFileHeader& header, const char16_t* tempPath, const char16_t* targetPath);
// Frees everything the scene holds.
void ClearSceneModel(PendingSceneFile& file);
