// The shared state and helpers of one export.
#include "host/export/export_context.h"

#include <algorithm>
#include <cstring>

#include "common/path_utils.h"

int32_t ExportContext::BoneOfObjectId(int64_t id) const {
  if (boneOfId.count() == 0) return id > 0 ? file.model.FindBoneByKey(uint64_t(id)) : -1;
  return id >= 0 && id < boneOfId.count() ? boneOfId[id] : -1;
}

int32_t ExportContext::MaterialOf(const BaseMaterial* material) const {
  const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(material));
  if (key == 0) return -1;
  if (!materialsIndexed) return file.model.FindMaterialByKey(key);
  if (materialKeyCount == 0) return -1;
  const MaterialKeyEntry* begin = &materialsByKey[0];
  const MaterialKeyEntry* end = begin + materialKeyCount;
  const MaterialKeyEntry* at =
      std::lower_bound(begin, end, key, [](const MaterialKeyEntry& e, uint64_t k) { return e.key < k; });
  return at != end && at->key == key ? at->index : -1;
}

void ExportContext::IndexMaterials() {
  materialKeyCount = 0;
  materialsIndexed = false;
  const SceneModel& model = file.model;
  if (model.materialCount <= 0) {
    materialsIndexed = true;
    return;
  }
  if (!materialsByKey.Allocate(model.materialCount)) return;
  int64_t n = 0;
  for (int32_t i = 0; i < model.materialCount; ++i) {
    if (model.materials[i].key != 0) materialsByKey[n++] = MaterialKeyEntry{model.materials[i].key, i};
  }
  std::sort(&materialsByKey[0], &materialsByKey[0] + n, [](const MaterialKeyEntry& a, const MaterialKeyEntry& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  });
  materialKeyCount = n;
  materialsIndexed = true;
}

BaseObject* NextAfterSubtree(BaseObject* o, const BaseObject* top) {
  while (o) {
    if (BaseObject* next = o->GetNext()) return next;
    BaseObject* up = o->GetUp();
    if (up == top) return nullptr;
    o = up;
  }
  return nullptr;
}

BaseObject* NextInWalk(BaseObject* o, const BaseObject* top) {
  if (!o) return nullptr;
  if (BaseObject* down = o->GetDown()) return down;
  return NextAfterSubtree(o, top);
}

namespace {

// The most bytes one character takes in the system's narrow encoding
// (UTF-8; the ANSI code pages take at most two).
constexpr int kMaxBytesPerCharacter = 4;
constexpr int kMaxNameCharacters = kHostNameCapacity - 1;

// Cuts UTF-16 text to at most n units without splitting a surrogate pair.
void CutToUnits(char16_t* text, int n) {
  int length = 0;
  while (length <= n && text[length]) ++length;
  if (length <= n) return;
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  text[n] = 0;
}

// 1 when the narrow form of text fits the narrow half of a NameString.
int FitsNarrowHalf(const char16_t* text) {
  char narrow[kNameCapacity];
  return WideToAnsi(text, narrow, kNameCapacity) != 0 ? 1 : 0;
}

// The last component of a path too long to store whole, into out (empty
// when it does not fit both halves). The whole path is converted first, so
// that only a true separator ends a directory in every narrow encoding.
void LastComponentOfText(const char* text, size_t length, char16_t (&out)[kHostNameCapacity]) {
  out[0] = 0;
  // Every unit of the wide form comes from at least one byte.
  if (length >= size_t(INT32_MAX / sizeof(char16_t))) return;
  const int capacity = int(length) + 1;
  auto* wide = static_cast<char16_t*>(Alloc(Int64(capacity) * Int64(sizeof(char16_t))));
  if (wide && AnsiToWide(text, wide, capacity) != 0) {
    const char16_t* component = PathLastComponentW(wide);
    if (!CopyWideString(component, out, kHostNameCapacity) || !FitsNarrowHalf(out)) out[0] = 0;
  }
  Free(wide);
}

}  // namespace

void ModelNameFromHost(const String& name, char16_t (&out)[kHostNameCapacity]) {
  std::memset(out, 0, sizeof(out));
  char* text = name.GetCStringCopy(STRINGENCODING_XBIT);
  if (!text) return;
  const size_t length = std::strlen(text);
  if (length <= size_t(kMaxNameCharacters)) {
    // At most 254 bytes never give more than 254 units.
    if (AnsiToWide(text, out, kHostNameCapacity) == 0) out[0] = 0;
  } else {
    // 254 characters lie within the first 254 x 4 bytes. A cut there may
    // split a character, which the conversion refuses: cut up to three
    // bytes fewer until it converts.
    constexpr int kPrefix = kMaxNameCharacters * kMaxBytesPerCharacter;
    char prefix[kPrefix + 1];
    char16_t wide[kPrefix + 1];
    size_t take = std::min(length, size_t(kPrefix));
    bool converted = false;
    for (int attempt = 0; attempt < kMaxBytesPerCharacter && take > 0 && !converted; ++attempt, --take) {
      std::memcpy(prefix, text, take);
      prefix[take] = 0;
      converted = AnsiToWide(prefix, wide, kPrefix + 1) != 0;
    }
    if (converted) {
      CutToUnits(wide, kMaxNameCharacters);
      CopyWideString(wide, out, kHostNameCapacity);
    }
  }
  Free(text);
}

void SetModelName(NameString& target, const String& name) {
  char16_t wide[kHostNameCapacity];
  ModelNameFromHost(name, wide);
  target.SetWide(wide);
}

void SetWideModelName(char16_t (&target)[kNameCapacity], const String& name) {
  char16_t wide[kHostNameCapacity];
  ModelNameFromHost(name, wide);
  CopyWideName(target, wide);
}

void SetModelTexturePath(NameString& target, const String& path) {
  char16_t wide[kHostNameCapacity] = {};
  if (char* text = path.GetCStringCopy(STRINGENCODING_XBIT)) {
    const size_t length = std::strlen(text);
    // Whole when its 8-bit text fits the narrow half and converts within the
    // name's 254 units, which is what the name rule gives then.
    if (length >= size_t(kNameCapacity) || AnsiToWide(text, wide, kHostNameCapacity) == 0 || !FitsNarrowHalf(wide))
      LastComponentOfText(text, length, wide);
    Free(text);
  }
  target.SetWide(wide);
}
