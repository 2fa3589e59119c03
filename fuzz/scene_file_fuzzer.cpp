// libFuzzer entry: one input is the bytes of a scene file, parsed from
// memory as a load parses it, under the budget a load of a file of that
// length has, the clean-up after a success included. Every parse that fails
// must name the check that refused the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/counted_array.h"
#include "scenefile/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  const int budget = OpenModelBudget(LoadBudgetBytes(size));
  SceneFile file;
  // The scene's directory lies below a file, so it cannot exist: embedded
  // files are not written and the current directory does not change.
  CopyWideName(file.path, u"/dev/null/fuzz/scene.tvx");
  file.buffer = static_cast<uint8_t*>(ModelAllocate(size));
  if (file.buffer) {
    if (size) std::memcpy(file.buffer, data, size);
    file.size = uint32_t(size);
    const int result = file.Parse();
    if (result != kSceneFileRead && !file.refusal.check) {
      std::fprintf(stderr, "a parse answered %d without naming the check that refused it\n", result);
      std::abort();
    }
    if (result == kSceneFileRead && !ModelBudgetExceeded()) file.model.CleanUpAfterRead();
  }
  file.ResetBuffer();
  file.model.Clear();
  if (budget) CloseModelBudget();
  return 0;
}
