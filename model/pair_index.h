// A hash index from a pair of non-negative int32 values (two vertices, a
// vertex and a polygon ...) to an int32: open addressing with linear probing,
// removal by backward shift, so every operation costs O(1) on average. Its
// memory comes from the model allocator, so the allocation-failure seam
// reaches it.
#pragma once

#include <cstdint>

// The value, drawn once per process, that the hashes of the model's indexes
// over file contents start from. Keys or names chosen to pile up in the
// slots of an unseeded table (and so to make every lookup walk them all)
// spread like any others: the slots depend on a value the file cannot know.
// Nothing an index answers depends on it.
uint64_t HashSeed();

// A 64-bit mix in which every bit of the key moves about half the bits of
// the result (MurmurHash3's finalizer): keys that differ in a few bits land
// in unrelated slots. A bijection.
uint64_t HashMix(uint64_t key);

class PairIndex {
 public:
  PairIndex() = default;
  ~PairIndex();
  PairIndex(const PairIndex&) = delete;
  PairIndex& operator=(const PairIndex&) = delete;

  // Makes room for n entries without growing; false when memory cannot be
  // had (the index is then as it was).
  bool Reserve(int64_t n);
  // The value of (a, b), or null when the pair is absent or a or b is
  // negative. Valid until the next Insert or Remove.
  int32_t* Find(int32_t a, int32_t b);
  // The value of (a, b), inserted with `value` when absent (*added tells
  // which). Null when a or b is negative or memory cannot be had; the index
  // is then as it was.
  int32_t* Insert(int32_t a, int32_t b, int32_t value, bool* added = nullptr);
  // Removes (a, b) when present.
  void Remove(int32_t a, int32_t b);
  // Removes every entry; the memory stays.
  void Clear();
  int64_t size() const { return used_; }

 private:
  struct Slot {
    uint64_t key;  // kEmpty when free
    int32_t value;
  };
  static constexpr uint64_t kEmpty = ~uint64_t(0);

  bool Rehash(int64_t slotCount);
  int64_t Home(uint64_t key) const;
  Slot* Probe(uint64_t key);

  Slot* slots_ = nullptr;
  int64_t slotCount_ = 0;  // a power of two, or 0
  int64_t used_ = 0;
  uint64_t seed_ = HashSeed();
};
