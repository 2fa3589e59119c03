// The failure of a field list's read.
#include "scenefile/record_fields.h"

int FieldReader::Refused(const char*) {
  ok = 0;
  return kSceneFileFailed;
}
