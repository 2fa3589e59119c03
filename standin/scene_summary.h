// What a scene file holds, told in one line: the file read back with the
// project's own reader (the load a scene filter makes, clean-up included),
// so that a program that wrote a file shows what a reader gets from it.
#pragma once

#include <string>

namespace standin {

// "<bytes> bytes, version <v>: <m> meshes, <p> polygons, <n> materials,
// <b> bones, <l> lights, <c> cameras, <a> animations of <f> frames", where
// the frames of the animations are the most keys of one kind on one track;
// or "<bytes> bytes; the reader refuses it: <reason>"; or "cannot be read"
// for a file that cannot be opened.
std::string DescribeSceneFile(const std::u16string& path);

// The check of the project's reader that refuses the scene file at path,
// read as DescribeSceneFile reads it: "<check> at byte <offset>" (the
// reader's first refusal, scenefile/refusal.h), or empty when the reader
// reads the file.
std::string DescribeRefusal(const std::u16string& path);

}  // namespace standin
