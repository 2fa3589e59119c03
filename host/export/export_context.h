// The state of one export and the helpers every part of the exporter shares:
// the object counter, the lookups of bones by object id and of scene
// materials by host material, the walk over an object tree and the rule by
// which a host name becomes a model name.
//
// An export runs on the host's thread that called Save; the context lives
// on that call's stack, so nothing of one export reaches the next.
#pragma once

#include <cstdint>

#include "hostsdk/host_classes.h"
#include "model/counted_array.h"
#include "scenefile/scene_file.h"

// A plain array of n T from the model allocator, released at the end of its
// scope. T must be trivially copyable; the elements are not initialised.
template <typename T>
class ScratchArray {
 public:
  ScratchArray() = default;
  ~ScratchArray() { ModelRelease(items_); }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;

  // Room for n elements (the old ones released); false when n is below 1 or
  // memory cannot be had, and then the array is empty.
  bool Allocate(int64_t n) {
    ModelRelease(items_);
    items_ = nullptr;
    count_ = 0;
    if (n < 1 || uint64_t(n) > SIZE_MAX / sizeof(T)) return false;
    items_ = static_cast<T*>(ModelAllocate(size_t(n) * sizeof(T)));
    if (items_) count_ = n;
    return items_ != nullptr;
  }
  int64_t count() const { return count_; }
  void Swap(ScratchArray& other) {
    T* items = items_;
    items_ = other.items_;
    other.items_ = items;
    const int64_t count = count_;
    count_ = other.count_;
    other.count_ = count;
  }
  T* data() { return items_; }
  T& operator[](int64_t i) { return items_[i]; }
  const T& operator[](int64_t i) const { return items_[i]; }

 private:
  T* items_ = nullptr;
  int64_t count_ = 0;
};

// One scene material by the host material it came from.
struct MaterialKeyEntry {
  uint64_t key;
  int32_t index;
};

struct ExportContext {
  SceneFile& file;
  BaseDocument* doc;
  // The id the numbering gives to the next object; ids run from 1.
  int32_t nextObjectId = 1;
  // Bone index by object id (entry id), -1 for an object without a bone;
  // made by ExportBones. Ids outside it have no bone.
  ScratchArray<int32_t> boneOfId;
  // The scene's materials by key, ascending, the lowest index of a key
  // first; made once the materials are exported.
  ScratchArray<MaterialKeyEntry> materialsByKey;
  int64_t materialKeyCount = 0;
  bool materialsIndexed = false;
  // Set where a record, array or entry of the scene could not be made for
  // want of memory: the scene then lacks part of the document and must not
  // be written. Lookups whose failure only makes an answer slower (the two
  // above, the walks' stacks) do not set it.
  bool contentLost = false;

  ExportContext(SceneFile& f, BaseDocument* d) : file(f), doc(d) {}

  // The bone of the object with that id, or -1: the same answer as
  // SceneModel::FindBoneByKey(id), every bone's key being its object's id.
  // O(1); through FindBoneByKey when the index could not be made.
  int32_t BoneOfObjectId(int64_t id) const;
  // The scene material whose key is the host material, or -1; the same
  // answer as SceneModel::FindMaterialByKey. O(log m).
  int32_t MaterialOf(const BaseMaterial* material) const;
  // Rebuilds the material lookup from the scene's materials: O(m log m).
  // When memory cannot be had the lookup answers through the model's own
  // FindMaterialByKey.
  void IndexMaterials();
};

// The key of an object's bone and mesh: its id slot, widened.
inline uint64_t ObjectKey(const BaseObject* o) { return uint64_t(uint32_t(o->GetIdSlot())); }

// The object after o in walk order (o, its children, then its next sibling,
// depth first), staying within the sibling list whose parent is `top` (null
// for the document's top level): null once the walk has left it. Needs no
// memory however deep the tree.
BaseObject* NextInWalk(BaseObject* o, const BaseObject* top);

// The object after o's whole subtree in walk order, within `top`.
BaseObject* NextAfterSubtree(BaseObject* o, const BaseObject* top);

// The model name of a host name: the host's 8-bit text (encoding 0)
// converted to UTF-16 in the system's narrow encoding, at most 254
// characters; a longer name is cut to its first 254 whole characters. Empty
// when the host gives no text or the text does not convert. `out` holds 255
// units.
inline constexpr int kHostNameCapacity = 255;
void ModelNameFromHost(const String& name, char16_t (&out)[kHostNameCapacity]);
// The same into both halves of a NameString.
void SetModelName(NameString& target, const String& name);
// The same into a wide-only name.
void SetWideModelName(char16_t (&target)[kNameCapacity], const String& name);

// The model path of a host texture file name (the host's 8-bit text, as
// for names), into both halves of target. A path of at most 254 characters
// whose narrow form fits the narrow half (259 bytes) is stored as the name
// rule gives it. Any other path is stored as its last component alone
// (file name and extension), which is all the writers keep of it, when that
// fits both halves; otherwise, and when the host gives no text, the text
// does not convert or memory for the conversion cannot be had, the path is
// empty. A stored path never ends inside a directory or a file name.
void SetModelTexturePath(NameString& target, const String& path);
