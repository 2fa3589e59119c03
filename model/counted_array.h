// Model memory and the rules of the model's counted arrays.
//
// Every allocation of the model goes through ModelAllocate, which never
// throws and answers null when memory cannot be had.
//
// A counted array is a pair of fields: a signed 32-bit count, then an owned
// pointer to the elements (null when there is no array). Its block is made
// only by the operations below, which keep a small header in front of the
// elements (spare capacity, and the lookup index of arrays searched by key),
// or by a CornerPool (model/buffers.h), which makes the same header inside a
// shared block; a pointer from anywhere else must never be stored in such a
// pair, and a block from here is released only by FreeArray. Buffers that are
// not counted arrays (a polygon's per-corner arrays, a single material layer)
// are index buffers (model/buffers.h) or plain ModelAllocate blocks.
//
// The three rules:
//  - AllocArray (allocate N): N of 0 or less is refused (0, the old array
//    untouched). Otherwise the old array is freed with everything its
//    elements own and the count set to 0; then N elements are allocated,
//    zero-filled and given their defaults, and the count becomes N (1). When
//    the allocation fails the array stays absent (0).
//  - AppendToArray (append one): the count grows by exactly one and the new
//    last element, zero-filled and given its defaults, is returned; the
//    existing elements keep their order and the arrays they own (they are
//    moved, never deep-copied). Null when memory cannot be had, and then the
//    array is unchanged. Appends reserve spare room, so n appends cost O(n);
//    a pointer into the array is not to be used after the next append.
//  - FreeArray: everything the elements own is released, then the block; the
//    pointer becomes null and the count 0 (an absent array only gets count 0).
//
// Elements are plain records: zero-filled and moved byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

// Allocates bytes (at least one) without zero-filling them, aligned to 8
// bytes; null on failure and when an open budget (below) refuses the block.
void* ModelAllocate(size_t bytes);
// Releases a ModelAllocate block; null is allowed.
void ModelRelease(void* block);

// What a block of `bytes` is charged, as a common allocator spends it: the
// bytes with the block's own 8-byte size record and the allocator's 8-byte
// chunk head, rounded up to 16, at least 32.
uint64_t ModelBlockCharge(uint64_t bytes);

// Bytes of the model blocks held now, each as ModelBlockCharge counts it.
uint64_t ModelHeldBytes();

// Test seam: bytes requested from ModelAllocate since the process started
// (releases are not subtracted).
uint64_t ModelAllocatedBytes();

// Model allocations that answered null since the process started: memory
// that could not be had, a block the open budget refused, a size that cannot
// be represented, the test seam's failure. A caller whose steps go on past a
// failed allocation compares two readings to tell that one failed between
// them.
uint64_t ModelAllocationFailures();

// ---- the budget of one load -----------------------------------------------
//
// While a budget is open, the model blocks allocated since it opened may hold
// at most its limit: blocks released meanwhile give their charge back, those
// held from before it opened included, but what is held since the opening
// never counts below 0. A ModelAllocate that would pass the
// limit answers null and marks the budget exceeded; so does a plan (below)
// that would. The mark stays until the budget closes, so that a caller whose
// steps ignore failed allocations can still tell that one was refused.
// One budget at a time: opening while one is open changes nothing.

// Opens a budget of limit bytes: 1, or 0 when one is open already.
int OpenModelBudget(uint64_t limit);
// Closes the open budget (nothing when none is open).
void CloseModelBudget();
// 1 while a budget is open and has refused an allocation or a plan.
int ModelBudgetExceeded();
// 1 when a block of bytes would fit in the open budget now; otherwise 0, and
// the budget is marked exceeded. 1 without an open budget.
int ModelBudgetCovers(uint64_t bytes);
// A counting pass announces what its counts will cost before anything is
// allocated: bytes are added to the plan of the open budget, and 0 is
// answered (the budget marked exceeded) as soon as what is held since it
// opened plus the plan passes the limit. 1 without an open budget.
int ModelBudgetPlan(uint64_t bytes);
// Forgets the plan once the allocation it announced begins.
void ClearModelBudgetPlan();

// Test seam: the n-th model allocation from this call on fails, once (n = 1:
// the next one). 0 or less switches the seam off.
void FailNthModelAllocation(int n);
// Test seam: true while the failure FailNthModelAllocation asked for has not
// happened yet (fewer allocations were made since).
bool ModelAllocationFailurePending();

// ---- blocks of counted arrays (used by the templates below) ---------------

// A zero-filled block for exactly n elements (n > 0); null on failure or
// when the size cannot be represented.
void* ArrayBlockAllocate(int32_t n, size_t elementSize);
// The same, not zero-filled: for an array whose every element is written
// before anything reads it or the array is released.
void* ArrayBlockAllocateUnfilled(int32_t n, size_t elementSize);
// Bytes of the header in front of the elements of a block.
constexpr size_t kArrayBlockHeaderBytes = 16;
// Makes the header of an array block for exactly n elements (n > 0) at `at`
// (8-byte aligned, kArrayBlockHeaderBytes + n * elementSize bytes) inside a
// shared block (model/buffers.h: `sharedOffset` is the distance from the
// shared block's start to `at` in 4-byte units, above 0), and returns the
// elements, not initialised. ArrayBlockRelease drops the block's holder.
void* ArrayBlockPlace(void* at, uint32_t sharedOffset, int32_t n);
// A block with room for count + 1 elements whose first count elements are
// those of items: items itself when it has spare room, otherwise a new block
// into which the elements were moved, items being released. Null on failure,
// and then items is untouched.
void* ArrayBlockReserveOne(void* items, int32_t count, size_t elementSize);
// Releases a block (null is allowed) with its lookup index.
void ArrayBlockRelease(void* items);

// ---- shared blocks ----------------------------------------------------------
//
// A shared block is one model block cut into pieces for many holders; it
// starts with the count of what holds it (kSharedBlockHeaderBytes) and is
// released with the last holder. model/buffers.h's CornerPool makes them.

constexpr size_t kSharedBlockHeaderBytes = 8;
// The count of holders of a shared block.
int64_t& SharedBlockHolders(void* block);
// One holder less; the block is released with the last.
void DropSharedBlockHolder(void* block);
// The lowest index i below count whose 64-bit key, at byte keyOffset of the
// element, equals key; -1 for key 0, no elements or no match. An index kept
// with the block makes a lookup that finds its key cost O(1), amortised; a
// lookup that finds nothing scans the elements. The index follows elements
// added since the last lookup and keys written between lookups, with one
// exception: when the key is held by two elements, the lower one is seen
// only if it held key 0 or the looked-up key when a lookup last saw it.
int32_t ArrayBlockFindKey(const void* items, int32_t count, size_t elementSize, size_t keyOffset, uint64_t key);

// ---- the rules ------------------------------------------------------------

// Element hooks: what an element owns (release) and its defaults.
struct NoRelease {
  template <typename T>
  void operator()(T&) const {}
};
struct NoDefaults {
  template <typename T>
  void operator()(T&, int32_t) const {}
};

template <typename T>
constexpr bool kCountedElement = std::is_trivially_copyable_v<T>&& std::is_standard_layout_v<T> && alignof(T) <= 8;

// Frees the array; release(element) frees what each element owns.
template <typename T, typename Release>
void FreeArray(int32_t& count, T*& items, Release release) {
  static_assert(kCountedElement<T>);
  if (items) {
    for (int32_t i = 0; i < count; ++i) std::invoke(release, items[i]);
    ArrayBlockRelease(items);
    items = nullptr;
  }
  count = 0;
}

// Allocates n elements; defaults(element, index) fills in each element's
// defaults after zero-filling. Returns 1, or 0 (see the rules above).
template <typename T, typename Release, typename Defaults>
int AllocArray(int32_t& count, T*& items, int32_t n, Release release, Defaults defaults) {
  static_assert(kCountedElement<T>);
  if (n <= 0) return 0;
  FreeArray(count, items, release);
  T* block = static_cast<T*>(ArrayBlockAllocate(n, sizeof(T)));
  if (!block) return 0;
  for (int32_t i = 0; i < n; ++i) std::invoke(defaults, block[i], i);
  items = block;
  count = n;
  return 1;
}

// AllocArray for an array whose every element the caller writes before
// anything reads it or frees the array (a reader filling it whole right
// after): the elements are neither zero-filled nor given defaults.
template <typename T, typename Release>
int AllocArrayUnfilled(int32_t& count, T*& items, int32_t n, Release release) {
  static_assert(kCountedElement<T>);
  if (n <= 0) return 0;
  FreeArray(count, items, release);
  T* block = static_cast<T*>(ArrayBlockAllocateUnfilled(n, sizeof(T)));
  if (!block) return 0;
  items = block;
  count = n;
  return 1;
}

// Appends one element; defaults(element, index) fills in its defaults after
// zero-filling. Returns the new element, or null.
template <typename T, typename Defaults>
T* AppendToArray(int32_t& count, T*& items, Defaults defaults) {
  static_assert(kCountedElement<T>);
  const int32_t n = items && count > 0 ? count : 0;
  T* block = static_cast<T*>(ArrayBlockReserveOne(items, n, sizeof(T)));
  if (!block) return nullptr;
  items = block;
  count = n + 1;
  T* element = &block[n];
  std::memset(static_cast<void*>(element), 0, sizeof(T));
  std::invoke(defaults, *element, n);
  return element;
}

// The lowest index of an element whose `key` equals key; -1 for key 0, no
// array or no match.
template <typename T>
int32_t FindByKey(int32_t count, const T* items, uint64_t key) {
  static_assert(std::is_same_v<decltype(T::key), uint64_t>);
  return ArrayBlockFindKey(items, count, sizeof(T), offsetof(T, key), key);
}
