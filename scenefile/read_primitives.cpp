// The read primitives every scene file reader uses: bounds-checked reads of
// raw bytes, strings, the section file header and compound values. Those of
// integers and floats, which every loop of the readers calls, are inline in
// scene_file.h.
#include <cstring>

#include "scenefile/scene_file.h"

int SceneFile::ReadBytes(void* destination, uint32_t n) {
  if (!destination || !Fits(n)) return kSceneFileFailed;
  if (n) std::memcpy(destination, buffer + cursor, n);
  cursor += n;
  return 1;
}

int SceneFile::ReadString(NameString& destination) {
  if (!Fits(2)) return kSceneFileFailed;
  const uint32_t length = uint32_t(buffer[cursor]) | uint32_t(buffer[cursor + 1]) << 8;
  if (!Fits(2 + uint64_t(length))) return kSceneFileFailed;
  const uint8_t* bytes = buffer + cursor + 2;
  cursor += 2 + length;

  const uint32_t version = uint32_t(model.version);
  if (version == 10 || version >= 32) {
    // One unit more than a name keeps, so that the cut can see a surrogate
    // pair it would split; an odd last byte is the low byte of a unit.
    char16_t text[kNameCapacity + 1] = {};
    const uint32_t kept = length < 2 * kNameCapacity ? length : 2 * kNameCapacity;
    for (uint32_t i = 0; i < kept; ++i) text[i / 2] |= char16_t(bytes[i] << (i % 2 * 8));
    destination.SetWide(text);
    return 1;
  }
  char text[kNameCapacity] = {};
  const uint32_t kept = length < kNameCapacity - 1 ? length : kNameCapacity - 1;
  std::memcpy(text, bytes, kept);
  destination.SetNarrow(text);
  return 1;
}

int SceneFile::ReadHeader(SceneFileHeader& header) {
  for (int slot = kSlotMagic; slot <= kSlotSize; ++slot) {
    if (!ReadU32(header.slots[slot])) return kSceneFileFailed;
  }
  if (header.slots[kSlotVersion] >= 30) {
    for (int slot = 4; slot < 32; ++slot) {
      if (!ReadU32(header.slots[slot])) return kSceneFileFailed;
    }
    return 1;
  }
  for (int slot = 4; slot < 28; ++slot) {
    if (slot == 14) slot = 18;  // file slots 14 to 23 hold slots 18 to 27
    if (!ReadU32(header.slots[slot])) return kSceneFileFailed;
  }
  return 1;
}

int SceneFile::ReadVec3(Vec3f& value) {
  return ReadF32(value.x) && ReadF32(value.y) && ReadF32(value.z) ? 1 : kSceneFileFailed;
}

int SceneFile::ReadRgba(Rgba& value) {
  return ReadF32(value.r) && ReadF32(value.g) && ReadF32(value.b) && ReadF32(value.a) ? 1 : kSceneFileFailed;
}

int SceneFile::ReadQuat(Quatf& value) {
  return ReadF32(value.x) && ReadF32(value.y) && ReadF32(value.z) && ReadF32(value.w) ? 1 : kSceneFileFailed;
}

int SceneFile::ReadTransform(NodeTransform& value) {
  static_assert(sizeof(NodeTransform) == 38 * sizeof(float));
  float fields[38];
  for (float& field : fields) {
    if (!ReadF32(field)) return kSceneFileFailed;
  }
  std::memcpy(static_cast<void*>(&value), fields, sizeof fields);
  return 1;
}
