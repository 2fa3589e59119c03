// A document as an outline a person reads at a glance: the document's frame
// rate and time range, the materials with the channels that are on, and the
// objects as a tree with their tags, joints and animation tracks. The text
// depends only on the document (no addresses, no locale), so two outlines of
// the same content compare equal line by line.
#pragma once

#include <string>

#include "standin/scene.h"

namespace standin {

// The outline of a document, one line per document, material, object and tag,
// each line ending in '\n'. Its shape:
//
//   document: 30 fps, time 0 to 3 s (frames 0 to 90), current frame 0
//   materials: 1
//     "Brick" standard, channels on: colour (texture "brick.png"), bump
//   objects: 3 (polygon 1, joint 2); tracks 6, keys 180
//     polygon "Cube" 8 points, 6 polygons
//       tag texture "" material "Brick", projection 6, restriction "Top"
//       tag polygon selection "Top" 2 polygons
//       tag weights "" 2 joints: "Root", "Arm"; 8 points weighted
//     joint "Root"; tracks 3, keys 90
//       joint "Arm"; tracks 3, keys 90
//
// A child is indented two spaces below its parent; below the 32nd level the
// indentation stops growing and the line starts with its level ("[level 40]").
// Names are quoted, with '"', '\' and control characters escaped. The point
// and polygon tags that hold a polygon object's points and polygons are told
// by the counts on the object's line, not as tags. Numbers are integers where
// they are whole, else written with at most three decimals.
std::string WriteDocumentOutline(const Node* doc);

}  // namespace standin
