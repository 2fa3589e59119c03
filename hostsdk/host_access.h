// Inside the plug-in's side of the host interface: reaching a table of the
// interface record and calling one of its functions, with the neutral answer
// when the record, the table or the function is missing.
#pragma once

#include <utility>

#include "hostsdk/host_classes.h"

namespace hostsdk {

// The sub-table of the kept interface record, or null.
template <class Table>
const Table* RecordTable(const Table* HostInterfaceRecord::*member) {
  const HostInterfaceRecord* record = GetHostInterfaceRecord();
  return record ? record->*member : nullptr;
}

inline const HostGeneralTable* General() { return RecordTable(&HostInterfaceRecord::general); }
inline const HostFileNameTable* FileNames() { return RecordTable(&HostInterfaceRecord::fileNames); }
inline const HostContainerTable* Containers() { return RecordTable(&HostInterfaceRecord::containers); }
inline const HostNodeTable* Nodes() { return RecordTable(&HostInterfaceRecord::nodes); }
inline const HostDocumentTable* Documents() { return RecordTable(&HostInterfaceRecord::documents); }
inline const HostObjectTable* Objects() { return RecordTable(&HostInterfaceRecord::objects); }
inline const HostTagTable* Tags() { return RecordTable(&HostInterfaceRecord::tags); }
inline const HostMaterialTable* Materials() { return RecordTable(&HostInterfaceRecord::materials); }
inline const HostAnimationTable* Animation() { return RecordTable(&HostInterfaceRecord::animation); }
inline const HostMathTable* Math() { return RecordTable(&HostInterfaceRecord::math); }

// Calls table->*fn(args...) when table and function exist, else gives
// fallback.
template <class Table, class R, class... P, class... A>
R Call(const Table* table, R (*Table::*fn)(P...), R fallback, A&&... args) {
  if (!table || !(table->*fn)) return fallback;
  return (table->*fn)(std::forward<A>(args)...);
}

// The same for functions without a result.
template <class Table, class... P, class... A>
void Run(const Table* table, void (*Table::*fn)(P...), A&&... args) {
  if (table && table->*fn) (table->*fn)(std::forward<A>(args)...);
}

}  // namespace hostsdk
