// The clean-up after reading. Not written yet: the model stays as read.
#include "model/scene_model.h"

void SceneModel::CleanUpAfterRead() {}
