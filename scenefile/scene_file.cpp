// Construction of the working record and the release of its file bytes.
#include "scenefile/scene_file.h"

#include "build_config.h"
#include "model/counted_array.h"
#include "platform/platform.h"

// Reads at the cursor fail until a buffer is set, because buffer starts null and cursor, size and
// givenBack start at 0.
SceneFile::SceneFile()
    : ownedObject(nullptr),
      filterFlags(0),
      nodeIndex(0),
      buffer(nullptr),
      cursor(0),
      size(0),
      givenBack(0),
      importLights(1),
      importMaterials(1),
      importReserved(1),
      importUvSet0(1),
      importUvSet1(1),
      importBones(1),
      importAnimation(1),
      importOptimize(1),
      exportLights(1),
      exportMaterials(1),
      exportVertexColors(1),
      exportUvSet0(1),
      exportUvSet1(1),
      exportBones(1),
      exportAnimation(1),
      exportReserved(0),
      exportOldFormat(0),
      model(),
      productString(),
      versionString(),
      saveTime(),
      path(),
      refusal() {
  // These fill the first two meta strings that a saved file writes; saveTime stays empty until a
  // write stores the time.
  productString.SetNarrow(QB_PRODUCT_STRING);
  versionString.SetNarrow(QB_VERSION_STRING);
}

int SceneFile::ResetBuffer() {
  if (buffer) {
    ModelRelease(buffer);
    buffer = nullptr;
  }
  // Zeroing size with the buffer makes Fits fail on every later read until new bytes are loaded.
  cursor = 0;
  size = 0;
  givenBack = 0;
  return kSceneFileFailed;
}

void SceneFile::GiveBackReadBytesNow() {
  // A cursor beyond size would make the discarded range run past the buffer.
  if (!buffer || cursor <= givenBack || cursor > size) return;
  // From a little before givenBack: the page it lies in was kept last time.
  const uint32_t from = givenBack > kGiveBackStep / 16 ? givenBack - kGiveBackStep / 16 : 0;
  plat::DiscardPages(buffer + from, cursor - from);
  givenBack = cursor;
}
