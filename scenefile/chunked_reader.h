// The reader of chunked scene files (version 34).
//
// SceneFile::Parse hands over every file whose header version is 34 or
// above, once it has read that header in its 32-slot form and found the
// magic; it returns SceneFile::ParseChunked's result as it is, and Load
// cleans or clears the model after it as for a section file.
//
// SceneFile::ParseChunked reads from offset 0 of the buffer (the whole file,
// size bytes) with the read primitives of SceneFile and the record readers
// of the section reader; SceneFile::UnpackBody unpacks a packed body.
// Results: 1, 0, kSceneFileBadMagic, kSceneFileBadVersion,
// kSceneFileSizeMismatch.
#pragma once

#include <cstdint>

#include "scenefile/scene_file.h"

inline constexpr uint32_t kChunkedVersion = 34;
