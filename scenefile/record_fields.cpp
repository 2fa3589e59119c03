// The failure of a field list's read, raised as the reader's refusal of the
// field.
#include "scenefile/record_fields.h"

#include "scenefile/refusal.h"

int FieldReader::Refused(const char* field) {
  ok = 0;
  return Refuse(file, field);
}
