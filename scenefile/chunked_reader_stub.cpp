// Until the chunked reader is built, a version-34 file is a version the
// reader does not take.
#include "scenefile/chunked_reader.h"

int SceneFile::ParseChunked() { return kSceneFileBadVersion; }
