// Synthetic scene models of a given size for the benchmarks. Every builder
// clears the model first and fills it deterministically: the same size gives
// the same model.
#pragma once

#include <cstdint>

#include "model/scene_model.h"

// Sizes every benchmark runs at, in elements (keys, polygons).
inline constexpr int64_t kBenchSizes[] = {10'000, 100'000, 1'000'000};

// One animation at 30 frames per second with kBenchTracks tracks. `keys` is
// the number of keys over all tracks and kinds: every track gets keys / (3 *
// kBenchTracks) position, rotation and scale keys, one every 1.5 frames from
// time 0 on, with varied values.
inline constexpr int32_t kBenchTracks = 16;
void BuildAnimatedModel(SceneModel& model, int32_t keys);

// One mesh of `polygons` quads on a grid of scene vertices (about
// sqrt(polygons) quads a row, rows sharing their vertices), each quad with
// all per-corner arrays and two UV channels as AllocCorners leaves them. The
// vertices lie on the plane z = 0 with a small deterministic jitter. Every
// `hardEvery`-th quad (0: none) has all its corner edge flags set to 0x200.
void BuildGridMesh(SceneModel& model, int32_t polygons, int32_t hardEvery = 0);
