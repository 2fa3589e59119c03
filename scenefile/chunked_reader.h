// The reader of chunked scene files (version 34).
//
// SceneFile::Parse hands over every file whose header version is 34 or
// above, once it has read that header in its 32-slot form and found the
// magic; it returns SceneFile::ParseChunked's result as it is, and Load
// cleans or clears the model after it as for a section file.
//
// SceneFile::ParseChunked reads from offset 0 of the buffer (the whole file,
// size bytes). It can use the read primitives of SceneFile, the record
// readers of the section reader (given a header whose version slot is 34
// they read the records of version 30 and later; a null record is read and
// dropped), CountMaterials and ReadMaterials (emptyEntryCount 0 gives a
// kind-4 layer stored without entries none), and SceneFile::UnpackBody.
// Results: 1, 0, kSceneFileBadMagic, kSceneFileBadVersion,
// kSceneFileSizeMismatch.
#pragma once

#include <cstdint>

#include "scenefile/scene_file.h"

inline constexpr uint32_t kChunkedVersion = 34;
