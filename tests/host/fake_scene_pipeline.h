// Steps of the import and export that the filters call, standing in for the
// reader, importer, exporter and writers in the filter tests: each records
// its call and answers as told. The first step puts a light into the model,
// so that a filter that does not clear the model leaks (which the sanitizer
// build reports).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/scene_steps.h"

struct FakeScenePipeline {
  int32_t loadAnswer = 1;
  int32_t importAnswer = 1;
  int32_t exportAnswer = 1;
  int32_t prepareAnswer = 1;
  int32_t writeAnswer = 1;
  int32_t packAnswer = 1;
  size_t importBlock = 0;  // the importer allocates and releases a model block of this size

  std::vector<std::string> calls;
  SceneFile seen;             // the record as the first step saw it (its model not to be used)
  std::u16string path;        // the path the first step was given
  bool headerClear = false;   // the writer got a cleared header record
  std::u16string tempPath;    // the temporary file the packing was given
  std::u16string targetPath;  // the target the packing was given
};

// Reset before every test.
extern FakeScenePipeline g_pipeline;
