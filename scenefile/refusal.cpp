// Recording the first refusal of a load.
#include "scenefile/refusal.h"

#include "model/counted_array.h"
#include "scenefile/scene_file.h"

int Refuse(SceneFile& file, const char* check, int result) {
  // A check already set means this load was refused earlier, so only result is returned and the
  // earlier name and offset stay.
  if (!file.refusal.check) file.refusal = {check, file.cursor};
  return result;
}

int Refuse(SceneFile& file, const char* check) { return Refuse(file, check, kSceneFileFailed); }

int RefuseAllocation(SceneFile& file) {
  // The choice rests on the budget's state at this moment, not on why the allocation failed.
  return Refuse(file, ModelBudgetExceeded() ? kRefusedBudget : kRefusedAllocation);
}
