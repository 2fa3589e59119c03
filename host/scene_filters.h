// The two scene filters for TVX files: their registration, the loader and
// saver classes and their seven options.
#pragma once

#include "hostsdk/host_classes.h"
#include "hostsdk/node_data.h"

// Plug-in ids, descriptions and the saver's suffix.
inline constexpr Int32 kTvxLoaderId = 1026242;
inline constexpr Int32 kTvxSaverId = 1026243;
inline constexpr Int32 kTvxDisplayNameString = 10000;

// Description ids of the seven Bool options.
enum : Int32 {
  TVX_OPTION_LIGHTS = 2002,
  TVX_OPTION_MATERIALS = 2004,
  TVX_OPTION_UVSET0 = 2005,
  TVX_OPTION_UVSET1 = 2006,
  TVX_OPTION_BONES = 2007,
  TVX_OPTION_ANIMATION = 2008,
  // Import: optimise every created polygon object. Export: write version 9.
  TVX_OPTION_OPTIMIZE_OR_OLD_FORMAT = 2010,
};

// Registers the loader and, only when that succeeded, the saver. True when
// both succeeded.
Bool RegisterSceneFilters();

// The allocation callbacks handed to the host: a new filter object in 16
// zero-filled bytes of framework memory, or null.
NodeData* AllocLoaderData();
NodeData* AllocSaverData();

class TVX_LoaderData : public SceneLoaderData {
 public:
  // Sets the seven options on (when the node has a settings container).
  Bool Init(GeListNode* node) override;
  // False for a probe of 4 or more bytes without the magic "TVXH"; otherwise
  // the host's test of the file-name suffix "TVX".
  Bool Identify(BaseSceneLoader* node, const Filename& name, UChar* probe, Int32 size) override;
  // FILEERROR_NONE, or FILEERROR_READ for a path longer than 259 UTF-16
  // units and for every failure of the reader or the importer.
  FILEERROR Load(BaseSceneLoader* node, const Filename& name, BaseDocument* doc, SCENEFILTER filterflags, String* error,
                 BaseThread* thread) override;
};

class TVX_SaverData : public SceneSaverData {
 public:
  // Sets options 2002 to 2008 on and 2010 off (when the node has a settings
  // container).
  Bool Init(GeListNode* node) override;
  // FILEERROR_NONE, or FILEERROR_WRITE for a path longer than 259 UTF-16
  // units and when the export, the temporary file, the writer or the packing
  // fails; the target file is then left as it was.
  FILEERROR Save(BaseSceneSaver* node, const Filename& name, BaseDocument* doc, SCENEFILTER filterflags) override;
};
