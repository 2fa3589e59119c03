/*
 * Tests the counted-array helpers and the model allocator beneath them. AllocArray, AppendToArray
 * and FreeArray work on a count and a pointer held as a pair, with per-element release and default
 * callbacks, or NoRelease and NoDefaults when none is needed; FindByKey returns the lowest index
 * holding a nonzero key. The allocator charges each block a rounded size, can be capped by a
 * budget with a planned tally and a sticky exceeded mark, and counts every null it returns.
 * FailAllocation makes a chosen allocation fail, and g_released counts ReleaseItem calls so tests
 * can see which elements were let go.
 */
#include "model/counted_array.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/alloc_failure.h"

namespace {

// An element that owns a buffer, so that releases and moves can be seen.
struct Item {
  int32_t value;
  // A ModelAllocate block handed back by ReleaseItem, so an element moved by a regrowth must still
  // carry the same pointer.
  int32_t* owned;
  // Matched by FindByKey, where 0 never matches.
  uint64_t key;
};

// Reset by the fixture's SetUp, so only the TEST_F tests read it.
int g_released = 0;

void ReleaseItem(Item& item) {
  ++g_released;
  ModelRelease(item.owned);
  item.owned = nullptr;
}

// Uses the index so the tests can see that defaults run with each new element's position.
void ItemDefaults(Item& item, int32_t index) { item.value = 100 + index; }

struct Items {
  int32_t count = 0;
  Item* items = nullptr;
  Items() = default;
  Items(const Items&) = delete;
  Items& operator=(const Items&) = delete;
  ~Items() { FreeArray(count, items, ReleaseItem); }

  // Appends an element that owns a one-int buffer holding tag.
  Item* AppendOwning(int32_t tag) {
    // When the append fails, no buffer is allocated and null is returned.
    Item* item = AppendToArray(count, items, ItemDefaults);
    if (item) {
      item->owned = static_cast<int32_t*>(ModelAllocate(sizeof(int32_t)));
      *item->owned = tag;
    }
    return item;
  }
};

class CountedArray : public ::testing::Test {
 protected:
  void SetUp() override { g_released = 0; }
};

TEST_F(CountedArray, AllocRefusesCountsOfZeroOrLessAndKeepsTheOldArray) {
  Items a;
  ASSERT_NE(a.AppendOwning(7), nullptr);
  Item* before = a.items;
  // Each count of zero or less, down to INT32_MIN, is refused with 0 before anything is released,
  // so the old pointer and its element survive.
  for (int32_t n : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(AllocArray(a.count, a.items, n, ReleaseItem, ItemDefaults), 0);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.items, before);
    EXPECT_EQ(*a.items[0].owned, 7);
  }
  EXPECT_EQ(g_released, 0);
}

TEST_F(CountedArray, AllocReleasesTheOldElementsThenZeroFillsAndAppliesDefaults) {
  Items a;
  for (int32_t i = 0; i < 3; ++i) a.AppendOwning(i);
  // Going from 3 elements to 2 releases all three old ones first; the new ones carry no buffer or
  // key, only the value their defaults set.
  ASSERT_EQ(AllocArray(a.count, a.items, 2, ReleaseItem, ItemDefaults), 1);
  EXPECT_EQ(g_released, 3);
  ASSERT_EQ(a.count, 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(a.items[i].value, 100 + i);
    EXPECT_EQ(a.items[i].owned, nullptr);
    EXPECT_EQ(a.items[i].key, 0u);
  }
}

TEST_F(CountedArray, FailedAllocLeavesTheArrayAbsent) {
  Items a;
  a.AppendOwning(1);
  a.AppendOwning(2);
  // Fails the first allocation after this point, the one for the new block, which comes after the
  // two old elements are released, so both count and pointer end cleared.
  FailAllocation fail(1);
  EXPECT_EQ(AllocArray(a.count, a.items, 5, ReleaseItem, ItemDefaults), 0);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.items, nullptr);
  EXPECT_EQ(g_released, 2);
}

TEST_F(CountedArray, AppendGrowsByOneAndMovesTheElementsWithWhatTheyOwn) {
  Items a;
  std::vector<int32_t*> owned;
  // A thousand appends force repeated regrowth; each returned pointer must be the last slot, and
  // the recorded buffers must come through every move unchanged and unreleased.
  for (int32_t i = 0; i < 1000; ++i) {
    Item* item = a.AppendOwning(i);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(a.count, i + 1);
    EXPECT_EQ(item, &a.items[i]);
    EXPECT_EQ(item->value, 100 + i);  // the defaults see the new index
    EXPECT_EQ(item->key, 0u);
    owned.push_back(item->owned);
  }
  for (int32_t i = 0; i < 1000; ++i) {
    EXPECT_EQ(a.items[i].owned, owned[size_t(i)]);
    EXPECT_EQ(*a.items[i].owned, i);
  }
  EXPECT_EQ(g_released, 0);
}

TEST_F(CountedArray, AppendOnAFullBlockThatCannotGrowLeavesTheArrayUnchanged) {
  Items a;
  ASSERT_EQ(AllocArray(a.count, a.items, 3, ReleaseItem, ItemDefaults), 1);
  a.items[1].key = 42;
  Item* before = a.items;
  {
    // The append needs a new allocation and the first one fails, so null comes back with count,
    // pointer and contents as before.
    FailAllocation fail(1);
    EXPECT_EQ(AppendToArray(a.count, a.items, ItemDefaults), nullptr);
  }
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(a.items, before);
  EXPECT_EQ(a.items[1].key, 42u);
  EXPECT_EQ(a.items[2].value, 102);

  Items empty;
  FailAllocation fail(1);
  // An empty array behaves the same way: it stays empty with a null pointer.
  EXPECT_EQ(AppendToArray(empty.count, empty.items, ItemDefaults), nullptr);
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(empty.items, nullptr);
}

TEST_F(CountedArray, FreeReleasesEveryElementAndAnAbsentArrayOnlyLosesItsCount) {
  Items a;
  for (int32_t i = 0; i < 4; ++i) a.AppendOwning(i);
  FreeArray(a.count, a.items, ReleaseItem);
  EXPECT_EQ(g_released, 4);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.items, nullptr);

  a.count = 5;
  // A nonzero count with a null pointer is reset to 0 without any release call.
  FreeArray(a.count, a.items, ReleaseItem);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(g_released, 4);
}

// ---- lookups by key ---------------------------------------------------------

void AppendKeys(Items& a, std::initializer_list<uint64_t> keys) {
  // Appends with NoDefaults and sets each key directly, relying on each append succeeding.
  for (uint64_t key : keys) AppendToArray(a.count, a.items, NoDefaults{})->key = key;
}

TEST(FindByKey, GivesTheLowestIndexAndNeverMatchesKeyZero) {
  Items a;
  // Keys 5 and 0 repeat: 5 is found at its lower index 0, and 0 is never found although two
  // elements hold it.
  AppendKeys(a, {5, 0, 7, 5, 0});
  struct Case {
    uint64_t key;
    int32_t index;
  } cases[] = {{5, 0}, {7, 2}, {0, -1}, {9, -1}, {UINT64_MAX, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(FindByKey(a.count, a.items, c.key), c.index);
  }
  Items none;
  EXPECT_EQ(FindByKey(none.count, none.items, 5), -1);
}

TEST(FindByKey, FollowsKeysWrittenBetweenLookups) {
  Items a;
  AppendKeys(a, {0, 0, 0});
  EXPECT_EQ(FindByKey(a.count, a.items, 8), -1);
  // Keys change in place with no call in between, so each answer must reflect the current keys as
  // key 8 moves down, back up, away and onto a new element.
  a.items[2].key = 8;  // set after the array was looked at
  EXPECT_EQ(FindByKey(a.count, a.items, 8), 2);
  a.items[1].key = 8;  // a lower element takes the same key
  EXPECT_EQ(FindByKey(a.count, a.items, 8), 1);
  a.items[1].key = 0;  // and gives it up again
  EXPECT_EQ(FindByKey(a.count, a.items, 8), 2);
  a.items[2].key = 0;
  EXPECT_EQ(FindByKey(a.count, a.items, 8), -1);
  AppendToArray(a.count, a.items, NoDefaults{})->key = 8;
  EXPECT_EQ(FindByKey(a.count, a.items, 8), 3);
}

// Random appends, reallocations, keys set, cleared and handed on from one
// element to another, checked against a plain scan after every step. Keys
// are host identities, so no two elements hold one key at a time here; the
// test above covers shared keys.
TEST(FindByKey, AgreesWithAPlainScanThroughRandomChanges) {
  // A fixed seed lets a failing step be replayed.
  std::mt19937 random(12345);
  Items a;
  auto reference = [&](uint64_t key) {
    if (key == 0) return -1;
    for (int32_t i = 0; i < a.count; ++i) {
      if (a.items[i].key == key) return i;
    }
    return -1;
  };
  // Draws a key from 1 to 64 and gives 0 instead when an element already holds it, so no nonzero
  // key is ever held twice.
  auto freeKey = [&]() -> uint64_t {
    uint64_t key = 1 + random() % 64;
    return reference(key) < 0 ? key : 0;
  };
  for (int step = 0; step < 20000; ++step) {
    int op = int(random() % 100);
    // An empty array is always appended to, because the later branches pick an element modulo the
    // count.
    if (op < 25 || a.count == 0) {
      uint64_t key = random() % 2 ? freeKey() : 0;
      AppendToArray(a.count, a.items, NoDefaults{})->key = key;
    } else if (op < 27) {
      // AllocArray zero-fills the new elements, so every key returns to 0 at once.
      AllocArray(a.count, a.items, int32_t(1 + random() % 50), NoRelease{}, NoDefaults{});
    } else if (op < 50) {
      a.items[random() % uint32_t(a.count)].key = freeKey();
    } else if (op < 55) {
      a.items[random() % uint32_t(a.count)].key = 0;
    } else {
      // Keys 0 to 65 are looked up: 0 and 65 can never match, so misses are checked as well as
      // hits.
      uint64_t key = random() % 66;
      ASSERT_EQ(FindByKey(a.count, a.items, key), reference(key)) << "step " << step;
    }
  }
}

TEST(FindByKey, AnswersWhenItsIndexCannotGetMemory) {
  Items a;
  // Keys run from 999 down to 700, so element i holds 999 - i.
  for (uint64_t k = 1; k <= 300; ++k) AppendToArray(a.count, a.items, NoDefaults{})->key = 1000 - k;
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    // A fresh copy for each n has had no lookups yet, so memory a lookup asks for is requested
    // under the failure; n from 1 to 6 fails each of the first six allocations in turn.
    Items copy;
    AllocArray(copy.count, copy.items, a.count, NoRelease{}, NoDefaults{});
    for (int32_t i = 0; i < a.count; ++i) copy.items[i] = a.items[i];
    FailAllocation fail(n);
    for (int32_t i = 0; i < copy.count; ++i) {
      ASSERT_EQ(FindByKey(copy.count, copy.items, 999 - uint64_t(i)), i);
    }
  }
}

// One lookup per element of a large array: quadratic work would not finish
// in the test's time.
TEST(FindByKey, LargeArraysStayFast) {
  Items a;
  const int32_t n = 300000;
  for (int32_t i = 0; i < n; ++i) {
    // The multiplier spreads the keys and the added 1 keeps them nonzero; below 300000 no product
    // wraps. Looking up the previous key after each append mixes growth with searches.
    AppendToArray(a.count, a.items, NoDefaults{})->key = uint64_t(i) * 2654435761u + 1;
    if (i > 0) {
      ASSERT_EQ(FindByKey(a.count, a.items, uint64_t(i - 1) * 2654435761u + 1), i - 1);
    }
  }
  // Key 2 would need i times 2654435761 to be 1, which no i gives, so this must miss.
  EXPECT_EQ(FindByKey(a.count, a.items, 2), -1);
}

}  // namespace

TEST(ModelBlocks, ChargeAndHeldBytes) {
  struct Case {
    uint64_t bytes, charge;
  };
  // The charge is 16 plus the size rounded up to a multiple of 16: 1 gives 16 + 16 = 32, 17 gives
  // 16 + 32 = 48, 1000 gives 16 + 1008 = 1024.
  const Case cases[] = {{1, 32}, {12, 32}, {16, 32}, {17, 48}, {32, 48}, {1000, 1024}, {1u << 20, (1u << 20) + 16}};
  for (const Case& c : cases) EXPECT_EQ(ModelBlockCharge(c.bytes), c.charge) << c.bytes;

  const uint64_t before = ModelHeldBytes();
  void* a = ModelAllocate(12);
  void* b = ModelAllocate(1000);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  // Held bytes grow by charges, not requested sizes: 12 adds 32 and 1000 adds 1024.
  EXPECT_EQ(ModelHeldBytes() - before, 32u + 1024u);
  ModelRelease(a);
  EXPECT_EQ(ModelHeldBytes() - before, 1024u);
  ModelRelease(b);
  // Releasing null changes nothing.
  ModelRelease(nullptr);
  EXPECT_EQ(ModelHeldBytes(), before);
}

TEST(ModelBudget, RefusesBeyondTheLimitAndKeepsTheMarkUntilClosed) {
  void* old = ModelAllocate(4096);  // held from before the budget
  ASSERT_EQ(OpenModelBudget(1024), 1);
  // A second budget cannot be opened while one is open.
  EXPECT_EQ(OpenModelBudget(1 << 30), 0);
  EXPECT_EQ(ModelBudgetExceeded(), 0);
  void* a = ModelAllocate(500);  // charged 512
  void* b = ModelAllocate(480);  // charged 496: 1008 in all
  ASSERT_TRUE(a && b);
  EXPECT_EQ(ModelAllocate(1), nullptr) << "32 more would pass 1024";
  EXPECT_EQ(ModelBudgetExceeded(), 1);
  ModelRelease(b);
  void* c = ModelAllocate(480);
  EXPECT_NE(c, nullptr) << "a release gives its charge back";
  EXPECT_EQ(ModelBudgetExceeded(), 1) << "the mark stays";
  EXPECT_EQ(ModelAllocate(1000), nullptr);
  ModelRelease(old);  // released under the budget: what it held counts down to 0
  // The release takes old's charge of 4112 from the tally, which stops at 0 rather than going
  // below, so a 1000-byte block, charge 1024, now fits the 1024 limit exactly.
  void* d = ModelAllocate(1000);
  EXPECT_NE(d, nullptr);
  ModelRelease(a);
  ModelRelease(c);
  ModelRelease(d);
  CloseModelBudget();
  EXPECT_EQ(ModelBudgetExceeded(), 0);
  void* big = ModelAllocate(1 << 20);
  EXPECT_NE(big, nullptr) << "no budget, no limit";
  ModelRelease(big);
}

TEST(ModelBudget, PlanAddsUpUntilCleared) {
  // With no budget open, any plan is accepted.
  EXPECT_EQ(ModelBudgetPlan(uint64_t(1) << 40), 1) << "no budget open";
  ASSERT_EQ(OpenModelBudget(10000), 1);
  void* held = ModelAllocate(4000);  // charged 4016
  EXPECT_EQ(ModelBudgetPlan(3000), 1);
  EXPECT_EQ(ModelBudgetPlan(2000), 1);
  EXPECT_EQ(ModelBudgetExceeded(), 0);
  EXPECT_EQ(ModelBudgetPlan(1000), 0) << "4016 held and 6000 planned pass 10000";
  EXPECT_EQ(ModelBudgetExceeded(), 1);
  ClearModelBudgetPlan();
  // With the plan cleared, Covers checks held bytes plus the amount against the limit: 4016 + 5900
  // = 9916 fits, 4016 + 6000 = 10016 does not.
  EXPECT_EQ(ModelBudgetCovers(5900), 1);
  EXPECT_EQ(ModelBudgetCovers(6000), 0);
  EXPECT_EQ(ModelBudgetPlan(UINT64_MAX), 0);
  EXPECT_EQ(ModelBudgetPlan(UINT64_MAX), 0) << "the plan saturates";
  ModelRelease(held);
  CloseModelBudget();
}

// Every way a model allocation can answer null adds one failure; blocks that
// are given add none.
TEST(ModelBlocks, EveryNullAnswerCountsAsAFailure) {
  struct Case {
    const char* what;
    uint64_t failures;
    void (*run)();
  };
  const Case cases[] = {
      {"blocks given", 0,
       [] {
         // ModelAllocate(0) must still return a block, since a null here would add a failure.
         ModelRelease(ModelAllocate(0));
         ModelRelease(ModelAllocate(100));
         ArrayBlockRelease(ArrayBlockAllocate(4, sizeof(Item)));
       }},
      {"the seam's failure", 1,
       [] {
         // Fails only the second allocation after this point; the first and third succeed.
         FailAllocation fail(2);
         ModelRelease(ModelAllocate(8));
         EXPECT_EQ(ModelAllocate(8), nullptr);
         ModelRelease(ModelAllocate(8));
       }},
      {"the budget's refusal", 2,
       [] {
         ASSERT_EQ(OpenModelBudget(1024), 1);
         EXPECT_EQ(ModelAllocate(2000), nullptr);
         EXPECT_EQ(ArrayBlockAllocate(100, sizeof(Item)), nullptr);
         EXPECT_EQ(ModelBudgetPlan(uint64_t(1) << 40), 0) << "a refused plan is no allocation";
         CloseModelBudget();
       }},
      {"sizes that cannot be represented", 2,
       [] {
         EXPECT_EQ(ModelAllocate(SIZE_MAX), nullptr);
         // INT32_MAX elements of SIZE_MAX / 4 bytes cannot be counted in a size_t, so the request
         // is refused.
         EXPECT_EQ(ArrayBlockAllocate(INT32_MAX, SIZE_MAX / 4), nullptr);
       }},
  };
  for (const Case& c : cases) {
    // The failure counter is global, so each case is measured as a difference.
    const uint64_t before = ModelAllocationFailures();
    c.run();
    EXPECT_EQ(ModelAllocationFailures() - before, c.failures) << c.what;
  }
}
