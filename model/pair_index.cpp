/*
 * Stores pairs of non-negative int32 values as 64-bit keys in a power-of-two slot array, probed
 * linearly from a seeded home slot. Insert grows the array through Reserve and Rehash so it stays
 * at most half full, so every probe meets an empty slot and stops. Remove closes its hole by
 * backward shift, so no tombstones are kept.
 */
#include "model/pair_index.h"

#include <cstddef>
#include <limits>

#include "model/counted_array.h"
#include "platform/platform.h"

namespace {

// a goes in the high 32 bits and b in the low; with both non-negative no key can equal kEmpty,
// whose high half is all ones.
uint64_t KeyOf(int32_t a, int32_t b) { return uint64_t(uint32_t(a)) << 32 | uint32_t(b); }

// Slots kept at most half full.
constexpr int64_t kMinSlots = 16;

}  // namespace

uint64_t HashSeed() {
  static const uint64_t seed = plat::UnforeseeableSeed();
  return seed;
}

PairIndex::~PairIndex() { ModelRelease(slots_); }

uint64_t HashMix(uint64_t key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  key *= 0xc4ceb9fe1a85ec53ULL;
  key ^= key >> 33;
  return key;
}

int64_t PairIndex::Home(uint64_t key) const { return int64_t(HashMix(key ^ seed_) & uint64_t(slotCount_ - 1)); }

PairIndex::Slot* PairIndex::Probe(uint64_t key) {
  for (int64_t s = Home(key);; s = (s + 1) & (slotCount_ - 1)) {
    if (slots_[s].key == key || slots_[s].key == kEmpty) return &slots_[s];
  }
}

bool PairIndex::Rehash(int64_t slotCount) {
  if (slotCount > int64_t(std::numeric_limits<size_t>::max() / sizeof(Slot) / 2)) return false;
  Slot* slots = static_cast<Slot*>(ModelAllocate(sizeof(Slot) * size_t(slotCount)));
  if (!slots) return false;
  for (int64_t s = 0; s < slotCount; ++s) slots[s].key = kEmpty;
  Slot* old = slots_;
  const int64_t oldCount = slotCount_;
  slots_ = slots;
  slotCount_ = slotCount;
  for (int64_t s = 0; s < oldCount; ++s) {
    if (old[s].key != kEmpty) *Probe(old[s].key) = old[s];
  }
  ModelRelease(old);
  return true;
}

bool PairIndex::Reserve(int64_t n) {
  if (n <= 0) return true;
  if (n > (int64_t(1) << 40)) return false;
  int64_t wanted = slotCount_ ? slotCount_ : kMinSlots;
  while (wanted < 2 * n) wanted *= 2;
  return wanted == slotCount_ || Rehash(wanted);
}

int32_t* PairIndex::Find(int32_t a, int32_t b) {
  // The used_ test also keeps Probe off an index that has no slots yet.
  if (a < 0 || b < 0 || used_ == 0) return nullptr;
  Slot* slot = Probe(KeyOf(a, b));
  return slot->key == kEmpty ? nullptr : &slot->value;
}

int32_t* PairIndex::Insert(int32_t a, int32_t b, int32_t value, bool* added) {
  if (added) *added = false;
  if (a < 0 || b < 0) return nullptr;
  const uint64_t key = KeyOf(a, b);
  if (slotCount_ > 0) {
    Slot* slot = Probe(key);
    if (slot->key == key) return &slot->value;
  }
  // Only an absent pair reaches here; it is probed again because Reserve may have moved every
  // slot.
  if (!Reserve(used_ + 1)) return nullptr;
  Slot* slot = Probe(key);
  *slot = {key, value};
  ++used_;
  if (added) *added = true;
  return &slot->value;
}

void PairIndex::Remove(int32_t a, int32_t b) {
  if (a < 0 || b < 0 || used_ == 0) return;
  Slot* slot = Probe(KeyOf(a, b));
  if (slot->key == kEmpty) return;
  // Backward shift: move later entries of the probe run into the hole when
  // their home does not lie between the hole and them.
  const int64_t mask = slotCount_ - 1;
  int64_t hole = slot - slots_;
  for (int64_t s = (hole + 1) & mask; slots_[s].key != kEmpty; s = (s + 1) & mask) {
    const int64_t home = Home(slots_[s].key);
    // An entry stays when its home lies cyclically in (hole, s], since moving it before its home
    // would hide it from Probe: with 16 slots, hole 14 and s 1, homes 15, 0 and 1 stay.
    const bool stays = hole <= s ? (hole < home && home <= s) : (hole < home || home <= s);
    if (stays) continue;
    slots_[hole] = slots_[s];
    hole = s;
  }
  slots_[hole].key = kEmpty;
  --used_;
}

void PairIndex::Clear() {
  for (int64_t s = 0; s < slotCount_; ++s) slots_[s].key = kEmpty;
  used_ = 0;
}
