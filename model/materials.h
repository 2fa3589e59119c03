// Materials and their texture layers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "maths/math_types.h"
#include "model/pair_index.h"
#include "model/record_types.h"

// The keys of the layers made so far into one fresh layer table, for
// ModelMaterial::CreateLayer. Reserve for the table's size before the first
// layer; a set that cannot be reserved must not be passed.
struct LayerKeys {
  bool Reserve(int32_t n) { return index.Reserve(n); }
  bool Contains(int32_t key) { return index.Find(High(key), Low(key)) != nullptr; }
  bool Add(int32_t key) { return index.Insert(High(key), Low(key), 0) != nullptr; }

 private:
  static int32_t High(int32_t key) { return int32_t(uint32_t(key) >> 16); }
  static int32_t Low(int32_t key) { return int32_t(uint32_t(key) & 0xFFFF); }
  PairIndex index;
};

// One entry of a kind-4 layer.
struct LayerTextureEntry {
  NameString name;
  int32_t reserved0;
  int32_t reserved1;
  float reserved2;
};

// Layer bodies by kind. Only the kind-1 body (a texture file) is interpreted;
// the others are carried between file and model.

// Kinds 0, 1 and every kind outside 2 to 7.
struct FileLayerBody {
  NameString fileName;
  int32_t reserved0;
  float reserved1;
  float reserved2;
};
// Kind 2.
struct Kind2LayerBody {
  NameString fileName;
  int32_t reserved0;
  float reserved1;
  float reserved2;
  float reserved3;
  float reserved4;
  int32_t reserved5;
  int32_t reserved6;
};
// Kind 3.
struct Kind3LayerBody {
  NameString fileName;
  int32_t reserved0;
  float reserved1;
  float reserved2;
  int32_t reserved3;
};
// Kind 4: a counted array of texture entries.
struct EntryLayerBody {
  int32_t entryCount;
  LayerTextureEntry* entries;
};
// Kind 5.
struct SixFileLayerBody {
  NameString fileNames[6];
};
// Kinds 6 and 7.
struct NamedLayerBody {
  NameString fileName;
  int32_t reserved0;
};

// A texture layer: the head, then the body of its kind.
struct MaterialLayer {
  int32_t key;     // channel key, unique within the material
  int32_t kind;    // layout of the body
  uint32_t flags;  // bit 1 (value 2): normal map
  Vec3f layerTransform[3];
  union Body {
    FileLayerBody file;  // kinds 0, 1 and outside 2 to 7
    Kind2LayerBody kind2;
    Kind3LayerBody kind3;
    EntryLayerBody kind4;
    SixFileLayerBody kind5;
    NamedLayerBody named;  // kinds 6 and 7
  } body;

  // The texture entries of a kind-4 layer (a layer of another kind has none:
  // these answer 0 or null and change nothing there).
  // N entries of empty name, 0, 0, 1.0 (the old ones freed).
  int AllocTextureEntries(int32_t n);
  // Appends an entry with the entry defaults.
  LayerTextureEntry* AddTextureEntry();
  void FreeTextureEntries();
  // The same as FreeTextureEntries.
  void Release();
};

// Head size as files store it.
static_assert(offsetof(MaterialLayer, body) == 48);

struct ModelMaterial {
  NameString name;
  uint64_t key;  // the host material it came from, 0 none
  int32_t reserved0;
  Rgba diffuse;
  Rgba extraColors[4];
  float reserved1;
  float reserved2;
  int32_t polygonCount;
  int32_t layerCount;
  MaterialLayer** layers;  // layerCount slots, each empty or an owned layer
  uint64_t hostMaterial;   // the host material the importer made, 0 until then

  // A table of N empty slots (old layers freed); 0 for N of 0 or less, with
  // the table unchanged, or when memory cannot be had.
  int AllocLayers(int32_t n);
  // A layer of that key and kind in that slot; null when there is no table,
  // the slot is outside it or already filled, or a layer holds the key.
  // Without keys the table is scanned for the key; a caller that fills a
  // whole fresh table passes the same LayerKeys to every call instead, so
  // that L layers cost O(L) in all rather than O(L^2).
  MaterialLayer* CreateLayer(int32_t slot, int32_t key, int32_t kind, LayerKeys* keys = nullptr);
  // The layer in the lowest slot holding the key; null when none.
  MaterialLayer* FindLayer(int32_t key) const;
  // Frees every layer (a kind-4 layer with its entries) and the table.
  void FreeLayers();
};

// The 92 bytes from reserved0 to reserved2 are stored byte for byte.
static_assert(offsetof(ModelMaterial, reserved2) + sizeof(float) - offsetof(ModelMaterial, reserved0) == 92);

// Copies name, the five colours and the two floats after them, and the
// layers (head fields; texture entries of a key-0 kind-4 layer; the body of a
// kind-1 layer of key 0 to 3) into a target without a layer table; nothing
// for a null material or a target that has one.
void CopyMaterial(ModelMaterial* target, const ModelMaterial* source);
