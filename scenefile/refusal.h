// The reader's refusals: every check of the scene file reader that fails a
// load goes through Refuse (or Check, its inline form), which answers the
// failure result and records on the SceneFile the first check that refused
// the current load, so that a test, the fuzz target, the debug log or the
// stand-in host can tell which check refused a file.
//
// A check's name is a short static string: the record and field that were
// being read ("polygon.cornerCount", "light.fields", "header.version"), a
// section's count ("meshes.count"), or what was refused for want of memory: kRefusedAllocation for a failed allocation
// and kRefusedBudget for one the load's budget refused (model/counted_array.h). The read primitives (SceneFile::ReadU32
// and the like) record nothing: they do not know what they read, so the routine that called them names the refusal.
#pragma once

#include <cstdint>

struct SceneFile;

// The first refusal of a load. check is null while nothing was refused;
// offset is where the cursor stood in the data being read when the check
// failed (once a packed body is unpacked, in the unpacked bytes; 0 for the
// checks made before or after the data is read).
struct SceneFileRefusal {
  const char* check;
  uint32_t offset;
};

inline constexpr char kRefusedAllocation[] = "allocation";
inline constexpr char kRefusedBudget[] = "load budget";

// Records check (a string that outlives the load, normally a literal) and
// the cursor as file's refusal unless the current load has one already, and
// returns kSceneFileFailed. Later refusals of the same load are dropped, so
// a routine may refuse again when a routine it called refused first: the
// innermost name is kept. SceneFile::Load and SceneFile::Parse clear it.
[[gnu::cold]] int Refuse(SceneFile& file, const char* check);
// The same for a refusal with a result code of its own (kSceneFileBadMagic,
// kSceneFileBadVersion and the like), which it returns.
[[gnu::cold]] int Refuse(SceneFile& file, const char* check, int result);
// Like Refuse, with the name of the memory refusal: kRefusedBudget while the
// load's budget is exceeded, otherwise kRefusedAllocation. For an allocation
// that failed.
[[gnu::cold]] int RefuseAllocation(SceneFile& file);
// The result of a check: 1 when ok, otherwise Refuse(file, check).
inline int Check(SceneFile& file, bool ok, const char* check) { return ok ? 1 : Refuse(file, check); }
