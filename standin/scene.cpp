/*
 * Keeps the in-memory scene: an arena that owns every node and helper handle and checks raw
 * pointers against the addresses it made. Documents, objects, tags, materials and tracks hang
 * under an owner in doubly linked lists, whose head pointers live on the owner. Link and Unlink
 * keep each node's owner, list kind, neighbours and cached document in step, and FreeNode releases
 * whole subtrees by clearing alive flags. Copies rebuild every helper handle and can remap tag
 * references into a copied document. Evaluation samples each object's position, rotation and scale
 * curves at the document time and rebuilds its local matrix.
 */
#include "standin/scene.h"

#include <algorithm>
#include <unordered_map>

#include "standin/host_math.h"

namespace standin {

// Only the member the type uses is compared, and types without a case compare equal once their
// types match. Reals use ==, so a NaN value never equals itself.
bool operator==(const Value& a, const Value& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case DTYPE_BOOL:
    case DTYPE_LONG:
      return a.integer == b.integer;
    case DTYPE_REAL:
      return a.real == b.real;
    case DTYPE_VECTOR:
      return a.vector.x == b.vector.x && a.vector.y == b.vector.y && a.vector.z == b.vector.z;
    case DTYPE_TIME:
      return a.time.numerator == b.time.numerator && a.time.denominator == b.time.denominator;
    case DTYPE_STRING:
      return a.string == b.string;
    case DTYPE_BASELISTLINK:
      return a.link == b.link;
    default:
      return true;
  }
}

// ---- selections ---------------------------------------------------------------

const std::vector<std::pair<Int32, Int32>>& SelectionHandle::Segments() const {
  // Rebuilds the run list only after Select or Clear marked it dirty. Indices met one after
  // another merge into one segment, so {1,2,3,7} gives (1,3) and (7,7).
  if (dirty_) {
    segments_.clear();
    for (Int32 index : selected) {
      if (!segments_.empty() && segments_.back().second + 1 == index) {
        segments_.back().second = index;
      } else {
        segments_.emplace_back(index, index);
      }
    }
    dirty_ = false;
  }
  return segments_;
}

// A negative index is refused. A repeated index still marks the segments dirty.
bool SelectionEdit::Select(SelectionHandle* s, Int32 index) {
  if (index < 0) return false;
  s->selected.insert(index);
  s->dirty_ = true;
  return true;
}

void SelectionEdit::Clear(SelectionHandle* s) {
  s->selected.clear();
  s->dirty_ = true;
}

// ---- arena --------------------------------------------------------------------

Node* Arena::MakeNode(Kind kind, Int32 type) {
  // The arena keeps ownership through handles_ and records the raw address in known_, which lets
  // Find and FindNode vet pointers handed back later.
  auto owned = std::make_unique<Node>(kind);
  Node* raw = owned.get();
  raw->type = type;
  handles_.push_back(std::move(owned));
  known_.insert(raw);
  return raw;
}

// The address is checked against known_ before any cast, so an unknown pointer is never
// dereferenced. A released handle, or one of another kind, answers null.
Handle* Arena::Find(const void* p, Kind kind) const {
  if (!p || known_.count(p) == 0) return nullptr;
  Handle* h = const_cast<Handle*>(static_cast<const Handle*>(p));
  return (h->alive && h->kind == kind) ? h : nullptr;
}

// Accepts only the six node kinds. Containers, channels, curves, keys and selections answer null
// here.
Node* Arena::FindNode(const void* p) const {
  if (!p || known_.count(p) == 0) return nullptr;
  Handle* h = const_cast<Handle*>(static_cast<const Handle*>(p));
  if (!h->alive) return nullptr;
  switch (h->kind) {
    case Kind::Document:
    case Kind::Object:
    case Kind::Tag:
    case Kind::Material:
    case Kind::Track:
    case Kind::FilterNode:
      return static_cast<Node*>(h);
    default:
      return nullptr;
  }
}

// Only marks the handle dead. Its memory stays with the arena, so a stale pointer passed to Find
// later still reads valid memory and gets null.
void Arena::Release(Handle* h) {
  if (h) h->alive = false;
}

// Scans every handle ever made, released ones included, so the cost grows with the arena rather
// than with the live count.
int Arena::LiveCount(Kind kind) const {
  int n = 0;
  for (const auto& h : handles_) n += (h->alive && h->kind == kind) ? 1 : 0;
  return n;
}

std::vector<Handle*> Arena::Live(Kind kind) const {
  std::vector<Handle*> out;
  for (const auto& h : handles_)
    if (h->alive && h->kind == kind) out.push_back(h.get());
  return out;
}

// ---- creation -------------------------------------------------------------------

namespace {

// Links the container and its owner both ways.
ContainerHandle* OwnContainer(Arena& arena, Node* owner) {
  ContainerHandle* c = arena.Make<ContainerHandle>();
  c->owner = owner;
  owner->data = c;
  return c;
}

Value TimeValue(const DocumentTime& t) {
  Value v;
  v.type = DTYPE_TIME;
  v.time = t;
  return v;
}

}  // namespace

// Defaults give 30 fps and a range from 0 to 90/30 = 3 s, with the current time at 0.
Node* NewDocument(Arena& arena) {
  Node* doc = arena.MakeNode(Kind::Document, 0);
  ContainerHandle* c = OwnContainer(arena, doc);
  Value fps;
  fps.type = DTYPE_LONG;
  fps.integer = 30;
  c->values[DOCUMENT_TIME] = TimeValue(MakeDocumentTime(0, 30));
  c->values[DOCUMENT_FPS] = fps;
  c->values[DOCUMENT_MINTIME] = TimeValue(MakeDocumentTime(0, 30));
  c->values[DOCUMENT_MAXTIME] = TimeValue(MakeDocumentTime(90, 30));
  return doc;
}

// Link puts a node without a predecessor at the head, so the point tag, linked last, comes first
// and the tag list reads points, polygons.
Node* NewObject(Arena& arena, Int32 type, Int32 pointCount, Int32 polygonCount) {
  Node* op = arena.MakeNode(Kind::Object, type);
  OwnContainer(arena, op);
  if (type == OBJECT_POLYGON) {
    Node* polygons = NewTag(arena, TAG_POLYGON, polygonCount);
    Node* points = NewTag(arena, TAG_POINT, pointCount);
    Link(polygons, op, ListKind::Tags, nullptr);
    Link(points, op, ListKind::Tags, nullptr);
  }
  return op;
}

Node* NewTag(Arena& arena, Int32 type, Int32 count) {
  Node* tag = arena.MakeNode(Kind::Tag, type);
  OwnContainer(arena, tag);
  // A zero or negative count yields empty arrays.
  const size_t n = count > 0 ? size_t(count) : 0;
  switch (type) {
    case TAG_POINT:
      tag->points.assign(n, Vector{});
      break;
    case TAG_POLYGON:
      tag->polygons.assign(n, CPolygon{});
      break;
    case TAG_UVW:
      tag->uvw.assign(n, UVWStruct{});
      break;
    case TAG_POLYGONSELECTION:
      tag->selection = arena.Make<SelectionHandle>();
      break;
    default:
      break;
  }
  return tag;
}

Node* NewMaterial(Arena& arena, Int32 type) {
  Node* mat = arena.MakeNode(Kind::Material, type);
  OwnContainer(arena, mat);
  // Only standard materials get channels: MATERIAL_CHANNEL_COUNT of them, with just the colour
  // channel on.
  if (type == MATERIAL_STANDARD) {
    for (Int32 i = 0; i < MATERIAL_CHANNEL_COUNT; ++i) {
      ChannelHandle* channel = arena.Make<ChannelHandle>();
      channel->material = mat;
      channel->id = i;
      channel->on = i == CHANNEL_COLOR;
      mat->channels[size_t(i)] = channel;
    }
  }
  return mat;
}

Node* NewTrack(Arena& arena, const DescIdData& id) {
  // The track's type is the first level's id of its description id, or 0 when the id has no
  // levels.
  Node* track = arena.MakeNode(Kind::Track, id.depth > 0 ? id.level[0].id : 0);
  track->trackId = id;
  track->curve = arena.Make<CurveHandle>();
  track->curve->track = track;
  return track;
}

// ---- lists ------------------------------------------------------------------------

Node*& ListHead(Node* owner, ListKind list) {
  switch (list) {
    case ListKind::Objects:
      return owner->firstObject;
    case ListKind::Children:
      return owner->firstChild;
    case ListKind::Tags:
      return owner->firstTag;
    case ListKind::Materials:
      return owner->firstMaterial;
    case ListKind::Tracks:
    case ListKind::None:
      break;
  }
  return owner->firstTrack;
}

namespace {

// Sets the document of node and of every node below it (children, tags,
// tracks), so that DocumentOf answers without walking up the owners.
void SetDocument(Node* node, Node* doc) {
  // Uses an explicit stack, so deep trees do not recurse. Stopping when the node already has doc
  // relies on its subtree already agreeing.
  if (node->document == doc) return;
  std::vector<Node*> pending{node};
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    n->document = doc;
    for (Node* first : {n->firstChild, n->firstTag, n->firstTrack}) {
      for (Node* c = first; c; c = c->next) pending.push_back(c);
    }
  }
}

}  // namespace

// The subtree's cached document is cleared first. If the node is the head, the head moves to its
// successor.
void Unlink(Node* node) {
  if (!node->owner) return;
  SetDocument(node, nullptr);
  Node*& head = ListHead(node->owner, node->list);
  if (head == node) head = node->next;
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  node->owner = nullptr;
  node->list = ListKind::None;
  node->prev = node->next = nullptr;
}

// The node is unlinked first, so it can move between owners and lists. It goes after pred only
// when pred sits in the same list of the same owner; otherwise it goes to the front. The subtree
// then takes the owner's document, which is the owner itself when the owner is a document.
void Link(Node* node, Node* owner, ListKind list, Node* pred) {
  Unlink(node);
  node->owner = owner;
  node->list = list;
  SetDocument(node, DocumentOf(owner));
  if (pred && pred != node && pred->owner == owner && pred->list == list) {
    node->prev = pred;
    node->next = pred->next;
    if (pred->next) pred->next->prev = node;
    pred->next = node;
  } else {
    Node*& head = ListHead(owner, list);
    node->next = head;
    if (head) head->prev = node;
    head = node;
  }
}

// Documents answer themselves. Any other node answers its cached document, which is null for a
// tree not linked under a document.
Node* DocumentOf(Node* node) {
  if (!node) return nullptr;
  return node->kind == Kind::Document ? node : node->document;
}

// Only nodes in a Children list have a parent object, so top-level objects in a document's Objects
// list answer null.
Node* ParentObject(const Node* node) { return (node && node->list == ListKind::Children) ? node->owner : nullptr; }

// ---- release ------------------------------------------------------------------------

namespace {

// Releases depth first: every list below, then channels, keys, curve, selection and container.
// Release ignores null, so unused channel slots are fine.
void ReleaseTree(Arena& arena, Node* node) {
  for (Node* list : {node->firstObject, node->firstChild, node->firstTag, node->firstMaterial, node->firstTrack}) {
    for (Node* n = list; n;) {
      Node* next = n->next;
      ReleaseTree(arena, n);
      n = next;
    }
  }
  for (ChannelHandle* c : node->channels) arena.Release(c);
  if (node->curve) {
    for (KeyHandle* k : node->curve->keys) arena.Release(k);
    arena.Release(node->curve);
  }
  arena.Release(node->selection);
  arena.Release(node->data);
  arena.Release(node);
}

}  // namespace

// Unlinking first keeps the owner's list from pointing at released nodes.
void FreeNode(Arena& arena, Node* node) {
  if (!node) return;
  Unlink(node);
  ReleaseTree(arena, node);
}

// ---- copies ---------------------------------------------------------------------------

namespace {

using NodeMap = std::unordered_map<const Node*, Node*>;

Node* CopyTree(Arena& arena, const Node* source, NodeMap& copies);

// Passing the previous copy as predecessor appends, so copies keep the source order.
void CopyList(Arena& arena, const Node* first, Node* owner, ListKind list, NodeMap& copies) {
  Node* last = nullptr;
  for (const Node* n = first; n; n = n->next) {
    Node* copy = CopyTree(arena, n, copies);
    Link(copy, owner, list, last);
    last = copy;
  }
}

// The source-to-copy map lets CloneDocument remap references afterwards. The material and joint
// pointers are copied as they are and still point at the source's nodes. The selection is rebuilt
// through Select, so its segment cache starts dirty. Channels, curve and keys get fresh handles
// that point back at the copy.
Node* CopyTree(Arena& arena, const Node* source, NodeMap& copies) {
  Node* copy = arena.MakeNode(source->kind, source->type);
  copies[source] = copy;
  copy->name = source->name;
  if (source->data) OwnContainer(arena, copy)->values = source->data->values;
  copy->ml = source->ml;
  copy->idSlot = source->idSlot;
  copy->points = source->points;
  copy->polygons = source->polygons;
  copy->uvw = source->uvw;
  copy->material = source->material;
  copy->joints = source->joints;
  copy->updates = source->updates;
  copy->trackId = source->trackId;
  if (source->selection) {
    copy->selection = arena.Make<SelectionHandle>();
    for (Int32 i : source->selection->selected) SelectionEdit::Select(copy->selection, i);
  }
  for (size_t i = 0; i < source->channels.size(); ++i) {
    if (!source->channels[i]) continue;
    ChannelHandle* c = arena.Make<ChannelHandle>();
    *c = *source->channels[i];
    c->material = copy;
    copy->channels[i] = c;
  }
  if (source->curve) {
    copy->curve = arena.Make<CurveHandle>();
    copy->curve->track = copy;
    for (const KeyHandle* k : source->curve->keys) {
      KeyHandle* key = arena.Make<KeyHandle>();
      key->curve = copy->curve;
      key->time = k->time;
      key->value = k->value;
      copy->curve->keys.push_back(key);
    }
  }
  CopyList(arena, source->firstTag, copy, ListKind::Tags, copies);
  CopyList(arena, source->firstTrack, copy, ListKind::Tracks, copies);
  CopyList(arena, source->firstChild, copy, ListKind::Children, copies);
  CopyList(arena, source->firstMaterial, copy, ListKind::Materials, copies);
  CopyList(arena, source->firstObject, copy, ListKind::Objects, copies);
  return copy;
}

}  // namespace

// The copy has no parent, so the object's global matrix becomes its local one, and the copy keeps
// its world placement when linked at top level. Tag references are not remapped.
Node* CloneNode(Arena& arena, const Node* node) {
  NodeMap copies;
  Node* copy = CopyTree(arena, node, copies);
  if (node->kind == Kind::Object) copy->ml = GlobalMatrix(node);
  return copy;
}

// Only references to nodes copied with the document are redirected; others stay pointing at their
// original targets. Tags are reached through WalkObjects, so only tags on objects are remapped.
Node* CloneDocument(Arena& arena, const Node* doc) {
  NodeMap copies;
  Node* copy = CopyTree(arena, doc, copies);
  const auto remap = [&](Node*& n) {
    auto it = copies.find(n);
    if (it != copies.end()) n = it->second;
  };
  for (Node* op : WalkObjects(copy)) {
    for (Node* tag = op->firstTag; tag; tag = tag->next) {
      remap(tag->material);
      for (JointEntry& joint : tag->joints) remap(joint.joint);
    }
  }
  return copy;
}

// Parents multiply on the left, nearest first, so a grandchild yields G·(P·C).
Matrix GlobalMatrix(const Node* object) {
  Matrix m = object->ml;
  for (const Node* parent = ParentObject(object); parent; parent = ParentObject(parent)) m = Multiply(parent->ml, m);
  return m;
}

// Pre-order, depth first, in list order. Each sibling group is pushed reversed so the first pops
// first: A with children A1 and A2, then B, gives A, A1, A2, B.
std::vector<Node*> WalkObjects(const Node* doc) {
  std::vector<Node*> out;
  std::vector<Node*> stack;
  for (Node* n = doc->firstObject; n; n = n->next) stack.push_back(n);
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    const size_t mark = stack.size();
    for (Node* c = n->firstChild; c; c = c->next) stack.push_back(c);
    std::reverse(stack.begin() + std::ptrdiff_t(mark), stack.end());
  }
  return out;
}

// ---- time and evaluation -------------------------------------------------------------

DocumentTime DocumentTimeParameter(const Node* doc, Int32 id) {
  // A missing or non-time value answers 0/1, that is 0 s.
  if (doc && doc->data) {
    auto it = doc->data->values.find(id);
    if (it != doc->data->values.end() && it->second.type == DTYPE_TIME) return it->second.time;
  }
  return DocumentTime{0.0, 1.0};
}

// A missing value answers 0. A bool value is accepted as an integer.
Int32 DocumentFps(const Node* doc) {
  if (doc && doc->data) {
    auto it = doc->data->values.find(DOCUMENT_FPS);
    if (it != doc->data->values.end() && (it->second.type == DTYPE_LONG || it->second.type == DTYPE_BOOL))
      return it->second.integer;
  }
  return 0;
}

// Expects keys in ascending time, as AddKey keeps them. Times outside the keys clamp to the end
// values. Inside, upper_bound finds a later key b and an earlier key a with ta < tb, so the
// division is never by zero. With keys (0 s, 0) and (2 s, 10), 0.5 s gives f = 0.25 and 2.5.
double CurveValueAt(const CurveHandle* curve, double seconds) {
  const std::vector<KeyHandle*>& keys = curve->keys;
  if (keys.empty()) return 0.0;
  if (seconds <= DocumentTimeSeconds(keys.front()->time)) return keys.front()->value;
  if (seconds >= DocumentTimeSeconds(keys.back()->time)) return keys.back()->value;
  auto it = std::upper_bound(keys.begin(), keys.end(), seconds,
                             [](double s, const KeyHandle* k) { return s < DocumentTimeSeconds(k->time); });
  const KeyHandle* b = *it;
  const KeyHandle* a = *(it - 1);
  const double ta = DocumentTimeSeconds(a->time), tb = DocumentTimeSeconds(b->time);
  const double f = (seconds - ta) / (tb - ta);
  return a->value + (b->value - a->value) * f;
}

// Only two-level tracks on position, rotation or scale, with an X, Y or Z component and at least
// one key, count. The matrix is decomposed at the first such track so that untracked components
// keep their values. A later track on the same component overwrites an earlier one, and objects
// without such tracks keep ml untouched.
void EvaluateDocument(Node* doc) {
  if (!doc) return;
  const double seconds = DocumentTimeSeconds(DocumentTimeParameter(doc, DOCUMENT_TIME));
  for (Node* op : WalkObjects(doc)) {
    bool tracked = false;
    Placement p{};
    for (Node* track = op->firstTrack; track; track = track->next) {
      const DescIdData& id = track->trackId;
      if (id.depth != 2 || !track->curve || track->curve->keys.empty()) continue;
      Vector* target = nullptr;
      switch (id.level[0].id) {
        case OBJECT_PARAM_POSITION:
          target = &p.position;
          break;
        case OBJECT_PARAM_ROTATION:
          target = &p.rotation;
          break;
        case OBJECT_PARAM_SCALE:
          target = &p.scale;
          break;
        default:
          continue;
      }
      const Int32 component = id.level[1].id;
      if (component < VECTOR_X || component > VECTOR_Z) continue;
      if (!tracked) {
        p = Decompose(op->ml);
        tracked = true;
      }
      const double value = CurveValueAt(track->curve, seconds);
      if (component == VECTOR_X) target->x = value;
      if (component == VECTOR_Y) target->y = value;
      if (component == VECTOR_Z) target->z = value;
    }
    if (tracked) op->ml = Compose(p);
  }
}

// Keys are matched in seconds, so 15/30 finds an existing key at 1/2 and returns it unchanged.
// Otherwise the key is inserted where it keeps the order, with only its curve and time set here.
KeyHandle* AddKey(Arena& arena, CurveHandle* curve, const DocumentTime& time) {
  const double seconds = DocumentTimeSeconds(time);
  auto it = std::lower_bound(curve->keys.begin(), curve->keys.end(), seconds,
                             [](const KeyHandle* k, double s) { return DocumentTimeSeconds(k->time) < s; });
  if (it != curve->keys.end() && DocumentTimeSeconds((*it)->time) == seconds) return *it;
  KeyHandle* key = arena.Make<KeyHandle>();
  key->curve = curve;
  key->time = time;
  curve->keys.insert(it, key);
  return key;
}

}  // namespace standin
