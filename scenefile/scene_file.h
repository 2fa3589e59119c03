// The working record of one load or one save: the host's filter flags, the
// file's bytes while they are read, the option slots, the scene model, the
// meta strings every saved file carries and the scene file's path.
//
// Option slots hold 1 for on and 0 for off. The record owns buffer (a
// ModelAllocate block), model and ownedObject; it has no destructor, so the
// code that constructed it releases them before it returns.
#pragma once

#include <cstdint>

#include "model/record_types.h"
#include "model/scene_model.h"

struct SceneFile {
  void* ownedObject;    // a host object owned by the record, or null
  int32_t filterFlags;  // the scene filter flags the host passed
  int32_t nodeIndex;    // running object index while an animation frame is sampled
  uint8_t* buffer;      // the whole file while it is read
  uint32_t cursor;      // read position in buffer
  uint32_t size;        // bytes in buffer
  int32_t importLights;
  int32_t importMaterials;
  int32_t importReserved;  // no option; not read
  int32_t importUvSet0;
  int32_t importUvSet1;
  int32_t importBones;
  int32_t importAnimation;
  int32_t importOptimize;
  int32_t exportLights;
  int32_t exportMaterials;
  int32_t exportVertexColors;  // no option; 1: one colour per vertex is written
  int32_t exportUvSet0;
  int32_t exportUvSet1;
  int32_t exportBones;
  int32_t exportAnimation;
  int32_t exportReserved;   // no option; not read
  int32_t exportOldFormat;  // 1: the version-9 writer
  SceneModel model;
  NameString productString;  // first meta string of a saved file
  NameString versionString;  // second meta string
  NameString saveTime;       // third meta string: the local save time
  char16_t path[kNameCapacity];

  // Every slot on except exportReserved and exportOldFormat, the model empty,
  // the product and version strings set, saveTime and path empty.
  SceneFile();

  // Releases buffer when it is set; cursor and size become 0. Returns 0.
  int ResetBuffer();
};
