// Small records that many model records hold: colours, names and the
// placement of a node.
#pragma once

#include <cstdint>

#include "maths/math_types.h"

// Units of either half of a NameString, and of a wide-only name, with the
// terminator: a name holds at most 259 characters.
inline constexpr int kNameCapacity = 260;

// A colour: red, green, blue, alpha.
struct Rgba {
  float r, g, b, a;
};

// A name held twice: as UTF-16 text and as narrow (ANSI) text made from it.
// Both halves are always written together, NUL-terminated and cut at the
// last whole character that fits.
struct NameString {
  char16_t wide[kNameCapacity];
  char narrow[kNameCapacity];

  // Sets the name from wide text (at most 259 units are kept); the narrow
  // half is its conversion, cut to 259 bytes. A null text gives the empty
  // name.
  void SetWide(const char16_t* text);
  // Sets the name from narrow text (at most 259 bytes are kept); the wide
  // half is its conversion. A null text, or one that does not convert, gives
  // the empty name.
  void SetNarrow(const char* text);
};

// Copies both halves of source into target (nothing when either is null or
// both are the same); returns target.
NameString* CopyNameString(NameString* target, const NameString* source);

// Copies wide text into a wide-only name: at most 259 units, never a lone
// half of a surrogate pair at the cut, always terminated. Null gives "".
void CopyWideName(char16_t (&destination)[kNameCapacity], const char16_t* text);

// Writes prefix followed by n in decimal (e.g. "TVXGroup" and 2 give
// "TVXGroup2").
void FormatIndexedName(char16_t (&destination)[kNameCapacity], const char16_t* prefix, int32_t n);

// The placement of a light, camera, group or bone; stored in files as these
// 38 floats in this order.
struct NodeTransform {
  Vec3f xAxis;
  Vec3f yAxis;
  Vec3f zAxis;
  Vec3f origin;
  Vec3f scale;
  Mat4f matrix;
  Quatf rotation;
  float extra[3];  // carried; read by no model operation

  // Unit axes, origin 0, unit scale, identity matrix and rotation, extra 0.
  void Reset();
  // Sets the X, Y and Z axes to the normalised columns 0, 1, 2 (respectively
  // rows 0, 1, 2) of the upper 3x3 of matrix.
  void AxesFromMatrixColumns();
  void AxesFromMatrixRows();
};

static_assert(sizeof(NodeTransform) == 152);
static_assert(sizeof(NameString) == 3 * kNameCapacity);
