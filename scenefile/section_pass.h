// The counting pass over one section of a section file, shared by the
// section readers.
#pragma once

#include <cstdint>

#include "model/counted_array.h"
#include "scenefile/scene_file.h"

// The model memory of one record of the array a count slot sizes (0 for the
// meta strings, which are not kept).
uint64_t CountedRecordBytes(HeaderCount slot);
// The names of the refusals of the section a count slot sizes
// (scenefile/refusal.h): its count ("meshes.count") and one of its records
// ("mesh"), the latter for a record whose reader named nothing finer.
const char* SectionCountCheck(HeaderCount slot);
const char* SectionRecordCheck(HeaderCount slot);

// Stores where the section begins, reads its record count, adds what that
// many records cost to the load's plan, reads and drops every record with
// readOne(), then stores the count into headerCounts. Returns 1, or 0 at the
// first failure and when the plan passes the load's budget (each refused).
template <class ReadOne>
int CountSection(SceneFile& file, uint32_t& position, HeaderCount slot, ReadOne readOne) {
  position = file.cursor;
  int32_t count;
  if (!file.ReadI32(count)) return Refuse(file, SectionCountCheck(slot));
  if (count > 0 && !ModelBudgetPlan(uint64_t(count) * CountedRecordBytes(slot))) {
    return Refuse(file, kRefusedBudget);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!readOne()) return Refuse(file, SectionRecordCheck(slot));
  }
  file.model.headerCounts[slot] = count;
  return 1;
}

// Reads the section's record count again and checks that the array the
// allocation made holds that many records (it always does after the
// counting pass; the test keeps every write inside the array).
template <class Record>
int ReadSectionCount(SceneFile& file, int32_t arrayCount, const Record* records, int32_t& count) {
  if (!file.ReadI32(count)) return Refuse(file, "section.count");
  return Check(file, count <= 0 || (records && count <= arrayCount), "section.count.array");
}

// Allocates the model's arrays from the counts of the counting pass, in the
// reader's order, each when its count is above 0: 0 when every counted
// array is empty or an allocation fails. An empty group count becomes 1 and
// an empty UV-set count 2; below version 30 every UV set gets a coordinate
// per corner of the file. Animations get no tracks here. Refuses nothing:
// the caller refuses with RefuseAllocationFromCounts.
int AllocateFromCounts(SceneModel& model, uint32_t version);
// 1 when the counting pass found no record of lights, cameras, materials,
// groups, vertices, meshes, bones or animations.
int CountsAreEmpty(const SceneModel& model);
// The refusal of a failed AllocateFromCounts: "scene.empty" for a file that
// holds nothing, else the allocation's (RefuseAllocation).
int RefuseAllocationFromCounts(SceneFile& file);
