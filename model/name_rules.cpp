// The name rules of the model: characters that names may not hold, no
// leading digit, and names unique within their list.
#include "common/path_utils.h"
#include "model/op_support.h"
#include "model/pair_index.h"
#include "model/scene_model.h"
#include "platform/platform.h"

namespace {

constexpr int kMaxNameUnits = kNameCapacity - 1;
// An entry stops taking numbers after this many, unique or not.
constexpr int kMaxAppendsPerEntry = 101;

// The names of one list of records, each record holding a `name`.
struct NameList {
  char* first = nullptr;  // the name of record 0; null when there is no array
  int32_t count = 0;
  size_t stride = 0;  // bytes from one record to the next

  NameString& at(int32_t i) const { return *reinterpret_cast<NameString*>(first + size_t(i) * stride); }
};

template <typename T>
NameList NamesOf(T* items, int32_t count) {
  if (!items || count <= 0) return {};
  return {reinterpret_cast<char*>(&items[0].name), count, sizeof(T)};
}

// The lists that are sanitised, in their order.
void SanitisedLists(SceneModel& m, NameList (&lists)[7]) {
  lists[0] = NamesOf(m.lights, m.lightCount);
  lists[1] = NamesOf(m.cameras, m.cameraCount);
  lists[2] = NamesOf(m.uvSets, m.uvSetCount);
  lists[3] = NamesOf(m.groups, m.groupCount);
  lists[4] = NamesOf(m.bones, m.boneCount);
  lists[5] = NamesOf(m.materials, m.materialCount);
  lists[6] = NamesOf(m.animations, m.animationCount);
}

bool IsReplaced(char16_t unit) {
  switch (unit) {
    case u'\t':
    case u' ':
    case u'"':
    case u'\'':
    case u'(':
    case u')':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u':':
    case u';':
    case u'<':
    case u'>':
    case u'[':
    case u'\\':
    case u']':
    case u'{':
    case u'|':
    case u'}':
      return true;
    default:
      return false;
  }
}

int WideLength(const char16_t* text) {
  int n = 0;
  while (n < kMaxNameUnits && text[n]) ++n;
  return n;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Appends the decimal digits of n to both halves. A half that cannot take
// them gives up characters at its end first (never half a character); the
// narrow half is then made again from the wide text it keeps, so that both
// halves name the same text followed by the same digits.
void AppendNumber(NameString& name, int64_t n) {
  char digits[24];
  int d = 0;
  char reversed[24];
  do {
    reversed[d++] = char('0' + n % 10);
    n /= 10;
  } while (n > 0);
  for (int i = 0; i < d; ++i) digits[i] = reversed[d - 1 - i];

  int wide = WideLength(name.wide);
  const bool wideFits = wide + d <= kMaxNameUnits;
  if (!wideFits) {
    wide = kMaxNameUnits - d;
    if (wide > 0 && IsHighSurrogate(name.wide[wide - 1])) --wide;
    name.wide[wide] = 0;
  }
  int narrow = 0;
  while (narrow < kMaxNameUnits && name.narrow[narrow]) ++narrow;
  if (!wideFits || narrow + d > kMaxNameUnits) {
    narrow = plat::Utf16ToAnsiPrefix(name.wide, name.narrow, kNameCapacity - d) - 1;
  }
  for (int i = 0; i < d; ++i) {
    name.wide[wide + i] = char16_t(digits[i]);
    name.narrow[narrow + i] = digits[i];
  }
  name.wide[wide + d] = 0;
  name.narrow[narrow + d] = 0;
}

// The hash starts from the process's seed (HashSeed), so that names chosen
// to share slots of one process's tables do not share them in another.
uint32_t HashName(const char16_t* text, uint64_t seed) {
  uint32_t h = 2166136261u ^ uint32_t(seed);
  for (int i = 0; i < kMaxNameUnits && text[i]; ++i) h = (h ^ text[i]) * 16777619u;
  // Names that differ in their last units only must still spread over the
  // table's low bits.
  h ^= uint32_t(seed >> 32);
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

// Which entries of a list hold the same wide name: entries of equal names
// are chained under one slot of an open-addressed table. Without memory for
// the table, the answers come from comparing with every other entry.
class NameIndex {
 public:
  explicit NameIndex(const NameList& list)
      : list_(list),
        capacity_(CapacityFor(list.count)),
        slots_(capacity_),
        next_(list.count),
        prev_(list.count),
        slotOf_(list.count) {
    ready_ = slots_.ok() && next_.ok() && prev_.ok() && slotOf_.ok();
    if (ready_) Refill();
  }
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;

  // Whether another entry holds entry i's name.
  bool HasTwin(int32_t i) {
    if (ready_) return slots_[slotOf_[i]].count >= 2;
    const char16_t* name = list_.at(i).wide;
    for (int32_t k = 0; k < list_.count; ++k) {
      if (k != i && WideStringsEqual(list_.at(k).wide, name)) return true;
    }
    return false;
  }

  // Entry i's name has changed.
  void Renamed(int32_t i) {
    if (!ready_) return;
    Unlink(i);
    if ((occupied_ + 1) * 4 > capacity_ * 3) {
      Refill();  // sheds the slots that names have left
    } else {
      Insert(i);
    }
  }

 private:
  static constexpr int32_t kEmpty = -1;  // slot never used
  static constexpr int32_t kLeft = -2;   // slot whose name no entry holds any more
  struct Slot {
    uint32_t hash;
    int32_t head;  // first entry of the chain, or kEmpty / kLeft
    int32_t count;
  };

  // A power of two, at least twice the number of entries.
  static int64_t CapacityFor(int32_t count) {
    int64_t capacity = 16;
    while (capacity < int64_t(count) * 2) capacity *= 2;
    return capacity;
  }

  void Refill() {
    for (int64_t s = 0; s < capacity_; ++s) slots_[s] = {0, kEmpty, 0};
    occupied_ = 0;
    for (int32_t i = 0; i < list_.count; ++i) Insert(i);
  }

  void Insert(int32_t i) {
    const char16_t* name = list_.at(i).wide;
    const uint32_t hash = HashName(name, seed_);
    const int64_t mask = capacity_ - 1;
    int64_t reusable = -1;
    int64_t s = hash & mask;
    for (;; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (slot.head == kEmpty) break;
      if (slot.head == kLeft) {
        if (reusable < 0) reusable = s;
      } else if (slot.hash == hash && WideStringsEqual(list_.at(slot.head).wide, name)) {
        Link(i, s);
        return;
      }
    }
    if (reusable >= 0) {
      s = reusable;
    } else {
      ++occupied_;
    }
    slots_[s] = {hash, kEmpty, 0};
    Link(i, s);
  }

  void Link(int32_t i, int64_t s) {
    Slot& slot = slots_[s];
    const int32_t head = slot.head >= 0 ? slot.head : -1;
    next_[i] = head;
    prev_[i] = -1;
    if (head >= 0) prev_[head] = i;
    slot.head = i;
    ++slot.count;
    slotOf_[i] = int32_t(s);
  }

  void Unlink(int32_t i) {
    Slot& slot = slots_[slotOf_[i]];
    if (prev_[i] >= 0) {
      next_[prev_[i]] = next_[i];
    } else {
      slot.head = next_[i];
    }
    if (next_[i] >= 0) prev_[next_[i]] = prev_[i];
    if (--slot.count == 0) slot.head = kLeft;
  }

  NameList list_;
  int64_t capacity_;
  ScratchArray<Slot> slots_;
  ScratchArray<int32_t> next_;  // chains of entries of one name
  ScratchArray<int32_t> prev_;
  ScratchArray<int32_t> slotOf_;
  int64_t occupied_ = 0;  // slots not empty
  bool ready_ = false;
  uint64_t seed_ = HashSeed();
};

// Every entry in order takes the next numbers of one counter for the list
// while another entry holds its name, at most 101 of them.
void MakeUnique(const NameList& list) {
  if (!list.first) return;
  NameIndex index(list);
  int64_t counter = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    for (int appends = 0; appends < kMaxAppendsPerEntry && index.HasTwin(i); ++appends) {
      AppendNumber(list.at(i), counter++);
      index.Renamed(i);
    }
  }
}

}  // namespace

void SceneModel::SanitizeNames() {
  NameList lists[7];
  SanitisedLists(*this, lists);
  for (const NameList& list : lists) {
    for (int32_t i = 0; i < list.count; ++i) {
      NameString& name = list.at(i);
      char16_t text[kNameCapacity];
      CopyWideName(text, name.wide);
      for (char16_t* unit = text; *unit; ++unit) {
        if (IsReplaced(*unit)) *unit = u'_';
      }
      name.SetWide(text);
    }
  }
  ReplaceLeadingDigits();
}

void SceneModel::ReplaceLeadingDigits() {
  NameList lists[7];
  SanitisedLists(*this, lists);
  for (const NameList& list : lists) {
    for (int32_t i = 0; i < list.count; ++i) {
      NameString& name = list.at(i);
      if (name.wide[0] < u'0' || name.wide[0] > u'9') continue;
      char16_t text[kNameCapacity];
      CopyWideName(text, name.wide);
      text[0] = u'_';
      name.SetWide(text);
    }
  }
}

int32_t SceneModel::MakeLightNamesUnique() {
  MakeUnique(NamesOf(lights, lightCount));
  return 1;
}

int32_t SceneModel::MakeCameraNamesUnique() {
  MakeUnique(NamesOf(cameras, cameraCount));
  return 1;
}

int32_t SceneModel::MakeBoneNamesUnique() {
  MakeUnique(NamesOf(bones, boneCount));
  return 1;
}

int32_t SceneModel::MakeGroupNamesUnique() {
  MakeUnique(NamesOf(groups, groupCount));
  return 1;
}

int32_t SceneModel::MakeMaterialNamesUnique() {
  MakeUnique(NamesOf(materials, materialCount));
  return 1;
}
