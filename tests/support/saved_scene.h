// A scene in the shape the save preparation leaves (every vertex in the
// scene list, one mesh with both UV sets, one group per former mesh), and
// the save sequence around the writers and the packing, for the writer and
// packing tests.
#pragma once

#include <string>

#include "model/scene_model.h"
#include "scenefile/scene_file.h"

// The sample scene: two lights, a camera, a material with a layer of every
// kind (0 to 7 and 9) and an empty slot and a material without layers, two
// groups, seven weighted and coloured vertices, one mesh of a triangle and a
// quad in group 0 and 1 and a triangle in group 0, with two UV sets, two
// bones and an animation of two tracks. Every value is distinct enough to
// show a field written in the wrong place; stored texture names carry
// directories.
void BuildSavedScene(SceneModel& model);

// A scene as the exporter leaves it, before the save preparation: two bones
// with host keys and an animation of one track per bone with keys before
// time 0; a material; mesh "Hull" with its own four vertices, a quad and a
// triangle, two UV sets and the key of the first bone (not skinned: the
// preparation binds it to that bone); mesh "Fin", skinned, with three
// weighted vertices, a triangle and one UV set. No groups.
void BuildExportedScene(SceneModel& model);

// A mesh of polygons with the given corner counts, in one group each (group
// index = polygon index), vertices firstVertex, firstVertex + 1, ..., UV
// indices 0, 1, ... into two
// UV sets of as many coordinates (u = index, v = 100 + index in set 0; u =
// 200 + index, v = 300 + index in set 1).
void AddCountingMesh(SceneModel& model, int32_t firstVertex, std::initializer_list<int32_t> corners);

// Writes file's model into path with the writer of version 31, or of 9
// when old is set, into a fresh header record; returns the writer's result.
int WriteSceneFile(SceneFile& file, const std::u16string& path, bool old, SceneFileHeader& header);

// The save filter's sequence: write into temporaryPath, close, pack into
// targetPath (the packing deletes the temporary file). header is the record
// that travels from writer to packing; the writer's result in written, the
// packing's returned.
int SaveScene(SceneFile& file, const std::u16string& temporaryPath, const std::u16string& targetPath, bool old,
              SceneFileHeader& header, int* written = nullptr);

// The inner file of a saved scene file: the bytes behind its outer header,
// unpacked; empty when that fails.
std::string UnpackedSceneFile(const std::string& file);

// The outer header and the inner file without the save time, the last
// string of the inner file (its 24 characters and terminator); "(no save
// time)" when the file does not end in one. Two saves of one scene give the
// same result.
std::string SceneFileWithoutSaveTime(const std::string& file);
