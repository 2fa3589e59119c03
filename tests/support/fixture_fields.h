// The test fixtures' side of the record field lists
// (scenefile/record_fields.h): the fixture builders write the records that
// have a list through it, so that the bytes they build follow the same list
// the reader and the writers go through.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scenefile/record_fields.h"
#include "tests/support/tvx_bytes.h"

// Appends each field as stored; strings (a fixture's std::u16string or a
// model's NameString) in UTF-16 or narrow form as utf16 says.
struct FixtureFieldWriter {
  TvxBytes& out;
  bool utf16;

  void U32(uint32_t v, const char*) { out.U32(v); }
  void I32(int32_t v, const char*) { out.I32(v); }
  void F32(float v, const char*) { out.F32(v); }
  void Vec3(const Vec3f& v, const char*) { out.F32(v.x).F32(v.y).F32(v.z); }
  void Color(const Rgba& c, const char*) { out.F32(c.r).F32(c.g).F32(c.b).F32(c.a); }
  void Transform(const NodeTransform& t, const char*) {
    float fields[38];
    static_assert(sizeof fields == sizeof t);
    std::memcpy(fields, &t, sizeof fields);
    out.Floats(fields, 38);
  }
  void Text(const std::u16string& text, const char*) { out.String(text, utf16); }
  void Text(const NameString& text, const char*) { out.String(text.wide, utf16); }
  void Texture(const std::u16string& text, const char* field) { Text(text, field); }
  void Texture(const NameString& text, const char* field) { Text(text.wide, field); }
  void Unused(uint32_t n, const char*) { out.Raw(std::string(n, '\0')); }
};

// Appends the fields of a list with the values of stored-order lists in
// place of the record's: each name field takes the next of names (empty once
// they run out), each other 4-byte field the next of values (0 once they run
// out). For the layer bodies a fixture describes by their names and values.
struct PulledFieldWriter {
  TvxBytes& out;
  bool utf16;
  const std::vector<std::u16string>& names;
  const std::vector<uint32_t>& values;
  size_t nextName = 0;
  size_t nextValue = 0;

  void Value() {
    out.U32(nextValue < values.size() ? values[nextValue] : 0);
    ++nextValue;
  }
  void Name() {
    out.String(nextName < names.size() ? names[nextName] : std::u16string(), utf16);
    ++nextName;
  }
  void U32(uint32_t, const char*) { Value(); }
  void I32(int32_t, const char*) { Value(); }
  void F32(float, const char*) { Value(); }
  void Text(const NameString&, const char*) { Name(); }
  void Texture(const NameString&, const char*) { Name(); }
  // Takes one value per 4 bytes.
  void Unused(uint32_t n, const char*) {
    for (uint32_t i = 0; i < n / 4; ++i) Value();
  }
};
