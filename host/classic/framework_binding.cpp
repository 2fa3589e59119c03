// Memory and strings of the classic API: the tables of the interface record.
#include "hostsdk/host_classes.h"

const FrameworkMemoryTable* FrameworkMemory() {
  const HostInterfaceRecord* record = GetHostInterfaceRecord();
  return record ? record->memory : nullptr;
}

const FrameworkStringTable* FrameworkStrings() {
  const HostInterfaceRecord* record = GetHostInterfaceRecord();
  return record ? record->strings : nullptr;
}
