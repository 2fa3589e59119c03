// Model memory, the blocks of counted arrays and their key index.
#include "model/counted_array.h"

#include <cstdlib>
#include <limits>

#include "platform/platform.h"

namespace {

int g_failCountdown = 0;
uint64_t g_allocatedBytes = 0;
uint64_t g_allocationFailures = 0;
uint64_t g_heldBytes = 0;

// Every ModelAllocate block starts with its charge; the caller's bytes follow.
constexpr size_t kSizeRecordBytes = 8;
// Blocks of this size and more are asked for large pages: a load's body,
// its large arrays and the corner pool's largest blocks.
constexpr size_t kLargePagesFrom = size_t(4) << 20;

struct Budget {
  bool open;
  bool exceeded;
  uint64_t limit;
  uint64_t heldAtOpen;
  uint64_t plan;
};
Budget g_budget = {};

// Bytes held since the budget opened, 0 when more was released than made.
uint64_t HeldSinceOpen() { return g_heldBytes > g_budget.heldAtOpen ? g_heldBytes - g_budget.heldAtOpen : 0; }

// Whether extra more bytes fit in the open budget; marks it exceeded if not.
bool BudgetAllows(uint64_t extra) {
  if (!g_budget.open) return true;
  const uint64_t held = HeldSinceOpen();
  if (held <= g_budget.limit && extra <= g_budget.limit - held) return true;
  g_budget.exceeded = true;
  return false;
}

// A key index over the elements of one block: open addressing, linear
// probing, 0 marks an empty slot (key 0 is never indexed).
struct KeySlot {
  uint64_t key;
  int32_t index;
};

struct KeyIndex {
  int32_t scanned;    // elements [0, scanned) have been looked at
  int32_t used;       // filled slots
  int32_t slotCount;  // a power of two, or 0
  KeySlot* slots;
  int32_t pendingCount;  // elements that held key 0 when looked at, ascending
  int32_t pendingCapacity;
  int32_t* pending;
};

// In front of the elements of every counted-array block. Its size keeps the
// elements aligned as ModelAllocate aligns its blocks.
struct BlockHeader {
  int32_t capacity;
  uint32_t sharedOffset;  // 0: a model block of its own; else see ArrayBlockPlace
  KeyIndex* keyIndex;
};
constexpr size_t kHeaderBytes = kArrayBlockHeaderBytes;
static_assert(sizeof(BlockHeader) <= kHeaderBytes);

BlockHeader* HeaderOf(const void* items) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(items)) - kHeaderBytes);
}

void* NewBlock(int32_t capacity, size_t elementSize) {
  if (capacity <= 0 || elementSize == 0) return nullptr;
  if (size_t(capacity) > (std::numeric_limits<size_t>::max() - kHeaderBytes) / elementSize) {
    ++g_allocationFailures;
    return nullptr;
  }
  char* raw = static_cast<char*>(ModelAllocate(kHeaderBytes + size_t(capacity) * elementSize));
  if (!raw) return nullptr;
  BlockHeader* header = reinterpret_cast<BlockHeader*>(raw);
  header->capacity = capacity;
  header->sharedOffset = 0;
  header->keyIndex = nullptr;
  return raw + kHeaderBytes;
}

void FreeKeyIndex(KeyIndex* index) {
  if (!index) return;
  ModelRelease(index->slots);
  ModelRelease(index->pending);
  ModelRelease(index);
}

uint64_t KeyAt(const void* items, int32_t i, size_t elementSize, size_t keyOffset) {
  uint64_t key;
  std::memcpy(&key, static_cast<const char*>(items) + size_t(i) * elementSize + keyOffset, sizeof key);
  return key;
}

int32_t LinearFind(const void* items, int32_t count, size_t elementSize, size_t keyOffset, uint64_t key) {
  for (int32_t i = 0; i < count; ++i) {
    if (KeyAt(items, i, elementSize, keyOffset) == key) return i;
  }
  return -1;
}

size_t SlotOf(uint64_t key, int32_t slotCount) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  return size_t(key) & size_t(slotCount - 1);
}

KeySlot* Probe(KeyIndex& index, uint64_t key) {
  size_t mask = size_t(index.slotCount - 1);
  for (size_t s = SlotOf(key, index.slotCount);; s = (s + 1) & mask) {
    if (index.slots[s].key == key || index.slots[s].key == 0) return &index.slots[s];
  }
}

void ClearKeyIndex(KeyIndex& index) {
  index.scanned = 0;
  index.used = 0;
  index.pendingCount = 0;
  if (index.slots) std::memset(index.slots, 0, sizeof(KeySlot) * size_t(index.slotCount));
}

// Records key -> i, keeping the lower index of a key already present.
bool Insert(KeyIndex& index, uint64_t key, int32_t i) {
  if (int64_t(index.used + 1) * 2 > index.slotCount) {
    if (index.slotCount > (1 << 29)) return false;
    int32_t newCount = index.slotCount ? index.slotCount * 2 : 64;
    KeySlot* slots = static_cast<KeySlot*>(ModelAllocate(sizeof(KeySlot) * size_t(newCount)));
    if (!slots) return false;
    std::memset(slots, 0, sizeof(KeySlot) * size_t(newCount));
    KeySlot* old = index.slots;
    int32_t oldCount = index.slotCount;
    index.slots = slots;
    index.slotCount = newCount;
    for (int32_t s = 0; s < oldCount; ++s) {
      if (old[s].key != 0) *Probe(index, old[s].key) = old[s];
    }
    ModelRelease(old);
  }
  KeySlot* slot = Probe(index, key);
  if (slot->key == 0) {
    *slot = {key, i};
    ++index.used;
  } else if (i < slot->index) {
    slot->index = i;
  }
  return true;
}

bool AddPending(KeyIndex& index, int32_t i) {
  if (index.pendingCount == index.pendingCapacity) {
    if (index.pendingCapacity > (1 << 29)) return false;
    int32_t newCapacity = index.pendingCapacity ? index.pendingCapacity * 2 : 16;
    int32_t* pending = static_cast<int32_t*>(ModelAllocate(sizeof(int32_t) * size_t(newCapacity)));
    if (!pending) return false;
    if (index.pendingCount) {
      std::memcpy(pending, index.pending, sizeof(int32_t) * size_t(index.pendingCount));
    }
    ModelRelease(index.pending);
    index.pending = pending;
    index.pendingCapacity = newCapacity;
  }
  index.pending[index.pendingCount++] = i;
  return true;
}

// Brings the index up to the elements as they stand; false when memory ran
// out (the index is then unusable).
bool Refresh(KeyIndex& index, const void* items, int32_t count, size_t elementSize, size_t keyOffset) {
  if (index.scanned > count) ClearKeyIndex(index);
  int32_t kept = 0;
  for (int32_t p = 0; p < index.pendingCount; ++p) {
    int32_t i = index.pending[p];
    if (i >= count) continue;
    uint64_t key = KeyAt(items, i, elementSize, keyOffset);
    if (key == 0) {
      index.pending[kept++] = i;
    } else if (!Insert(index, key, i)) {
      return false;
    }
  }
  index.pendingCount = kept;
  for (; index.scanned < count; ++index.scanned) {
    uint64_t key = KeyAt(items, index.scanned, elementSize, keyOffset);
    if (!(key == 0 ? AddPending(index, index.scanned) : Insert(index, key, index.scanned))) {
      return false;
    }
  }
  return true;
}

}  // namespace

uint64_t ModelBlockCharge(uint64_t bytes) {
  if (bytes > std::numeric_limits<uint64_t>::max() - 64) return std::numeric_limits<uint64_t>::max();
  const uint64_t charge = (bytes + kSizeRecordBytes + 8 + 15) & ~uint64_t(15);
  return charge < 32 ? 32 : charge;
}

uint64_t ModelHeldBytes() { return g_heldBytes; }

namespace {

// ModelAllocate without the count of failures.
void* AllocateBlock(size_t bytes) {
  if (g_failCountdown > 0 && --g_failCountdown == 0) return nullptr;
  if (bytes > std::numeric_limits<size_t>::max() - 64) return nullptr;
  const uint64_t charge = ModelBlockCharge(bytes ? bytes : 1);
  if (!BudgetAllows(charge)) return nullptr;
  char* raw = static_cast<char*>(std::malloc(kSizeRecordBytes + (bytes ? bytes : 1)));
  if (!raw) return nullptr;
  std::memcpy(raw, &charge, sizeof charge);
  if (bytes >= kLargePagesFrom) plat::AdviseLargePages(raw, kSizeRecordBytes + bytes);
  g_allocatedBytes += bytes;
  g_heldBytes += charge;
  return raw + kSizeRecordBytes;
}

}  // namespace

void* ModelAllocate(size_t bytes) {
  void* block = AllocateBlock(bytes);
  if (!block) ++g_allocationFailures;
  return block;
}

void ModelRelease(void* block) {
  if (!block) return;
  char* raw = static_cast<char*>(block) - kSizeRecordBytes;
  uint64_t charge;
  std::memcpy(&charge, raw, sizeof charge);
  g_heldBytes -= charge;
  std::free(raw);
}

int OpenModelBudget(uint64_t limit) {
  if (g_budget.open) return 0;
  g_budget = Budget{true, false, limit, g_heldBytes, 0};
  return 1;
}

void CloseModelBudget() { g_budget = Budget{}; }

int ModelBudgetExceeded() { return g_budget.open && g_budget.exceeded ? 1 : 0; }

int ModelBudgetCovers(uint64_t bytes) { return BudgetAllows(ModelBlockCharge(bytes)) ? 1 : 0; }

int ModelBudgetPlan(uint64_t bytes) {
  if (!g_budget.open) return 1;
  g_budget.plan = bytes > std::numeric_limits<uint64_t>::max() - g_budget.plan ? std::numeric_limits<uint64_t>::max()
                                                                               : g_budget.plan + bytes;
  return BudgetAllows(g_budget.plan) ? 1 : 0;
}

void ClearModelBudgetPlan() { g_budget.plan = 0; }

uint64_t ModelAllocatedBytes() { return g_allocatedBytes; }

uint64_t ModelAllocationFailures() { return g_allocationFailures; }

void FailNthModelAllocation(int n) { g_failCountdown = n > 0 ? n : 0; }

bool ModelAllocationFailurePending() { return g_failCountdown > 0; }

void* ArrayBlockAllocate(int32_t n, size_t elementSize) {
  void* block = NewBlock(n, elementSize);
  if (block) std::memset(block, 0, size_t(n) * elementSize);
  return block;
}

void* ArrayBlockAllocateUnfilled(int32_t n, size_t elementSize) { return NewBlock(n, elementSize); }

void* ArrayBlockPlace(void* at, uint32_t sharedOffset, int32_t n) {
  BlockHeader* header = static_cast<BlockHeader*>(at);
  header->capacity = n;
  header->sharedOffset = sharedOffset;
  header->keyIndex = nullptr;
  return static_cast<char*>(at) + kHeaderBytes;
}

int64_t& SharedBlockHolders(void* block) { return *static_cast<int64_t*>(block); }

void DropSharedBlockHolder(void* block) {
  if (--SharedBlockHolders(block) == 0) ModelRelease(block);
}

void* ArrayBlockReserveOne(void* items, int32_t count, size_t elementSize) {
  if (count < 0) count = 0;
  if (count == std::numeric_limits<int32_t>::max()) return nullptr;
  if (items && HeaderOf(items)->capacity > count) return items;
  // Grow by half: n appends move O(n) elements in all.
  int64_t wanted = count < 4 ? 4 : int64_t(count) + count / 2;
  if (wanted > std::numeric_limits<int32_t>::max()) wanted = std::numeric_limits<int32_t>::max();
  void* block = NewBlock(int32_t(wanted), elementSize);
  if (!block) return nullptr;
  if (items) {
    if (count) std::memcpy(block, items, size_t(count) * elementSize);
    HeaderOf(block)->keyIndex = HeaderOf(items)->keyIndex;
    HeaderOf(items)->keyIndex = nullptr;
    ArrayBlockRelease(items);
  }
  return block;
}

void ArrayBlockRelease(void* items) {
  if (!items) return;
  BlockHeader* header = HeaderOf(items);
  FreeKeyIndex(header->keyIndex);
  if (header->sharedOffset == 0) {
    ModelRelease(header);
  } else {
    DropSharedBlockHolder(reinterpret_cast<char*>(header) - size_t(header->sharedOffset) * 4);
  }
}

int32_t ArrayBlockFindKey(const void* items, int32_t count, size_t elementSize, size_t keyOffset, uint64_t key) {
  if (key == 0 || !items || count <= 0) return -1;
  BlockHeader* header = HeaderOf(items);
  if (!header->keyIndex) {
    header->keyIndex = static_cast<KeyIndex*>(ModelAllocate(sizeof(KeyIndex)));
    if (!header->keyIndex) return LinearFind(items, count, elementSize, keyOffset, key);
    std::memset(header->keyIndex, 0, sizeof(KeyIndex));
  }
  KeyIndex& index = *header->keyIndex;
  if (!Refresh(index, items, count, elementSize, keyOffset)) {
    FreeKeyIndex(header->keyIndex);
    header->keyIndex = nullptr;
    return LinearFind(items, count, elementSize, keyOffset, key);
  }
  int32_t hit = -1;
  if (index.slotCount > 0) {
    const KeySlot* slot = Probe(index, key);
    if (slot->key == key) hit = slot->index;
  }
  if (hit >= 0 && KeyAt(items, hit, elementSize, keyOffset) == key) return hit;
  // A miss, or an element that no longer holds the key it was indexed under:
  // the plain scan answers, and an index found stale is built afresh on the
  // next lookup.
  int32_t found = LinearFind(items, count, elementSize, keyOffset, key);
  if (found != hit) ClearKeyIndex(index);
  return found;
}
