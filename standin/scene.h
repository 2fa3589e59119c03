// The stand-in host's records: every handle the plug-in can hold (list nodes,
// containers, channels, selections, curves, keys, node lists, strings, file
// names, resources), and the operations on documents and their nodes.
//
// Every handle lives in the Arena of its host until the host ends; releasing
// one only marks it dead, so a pointer the plug-in keeps too long can always
// be recognised and refused instead of being followed into freed memory.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "hostsdk/host_interface.h"

namespace standin {

enum class Kind : uint8_t {
  Document,
  Object,
  Tag,
  Material,
  Track,
  FilterNode,
  Container,
  Channel,
  Selection,
  Curve,
  Key,
  List,
  String,
  FileName,
  Resource,
};
inline constexpr int kKindCount = int(Kind::Resource) + 1;

struct Handle {
  explicit Handle(Kind k) : kind(k) {}
  virtual ~Handle() = default;
  Kind kind;
  bool alive = true;
};

struct Node;

// One value of a container or a parameter.
struct Value {
  Int32 type = DTYPE_NONE;
  Int32 integer = 0;
  double real = 0.0;
  Vector vector{};
  DocumentTime time{0.0, 1.0};
  std::u16string string;
  Node* link = nullptr;
};
bool operator==(const Value& a, const Value& b);

using ValueMap = std::map<Int32, Value>;

struct ContainerHandle : Handle {
  ContainerHandle() : Handle(Kind::Container) {}
  ValueMap values;
  Node* owner = nullptr;  // the node whose own settings these are; null for a free container
};

struct ChannelHandle : Handle {
  ChannelHandle() : Handle(Kind::Channel) {}
  Node* material = nullptr;
  Int32 id = 0;
  bool on = false;
  ValueMap values;
  // The channel's shader: its type (0 for none) and, for a bitmap shader,
  // the bitmap as rows from the top of red, green, blue bytes.
  Int32 shaderType = 0;
  Int32 bitmapWidth = 0;
  Int32 bitmapHeight = 0;
  bool hasBitmap = false;
  std::vector<uint8_t> bitmapPixels;
  int renderInits = 0;  // render states prepared
  int renderFrees = 0;  // render states released
};

// The selected indices of a polygon selection tag. Segments are the maximal
// runs of consecutive selected indices, in ascending order.
struct SelectionHandle : Handle {
  SelectionHandle() : Handle(Kind::Selection) {}
  std::set<Int32> selected;
  const std::vector<std::pair<Int32, Int32>>& Segments() const;

 private:
  mutable std::vector<std::pair<Int32, Int32>> segments_;
  mutable bool dirty_ = true;
  friend struct SelectionEdit;
};

struct KeyHandle;

struct CurveHandle : Handle {
  CurveHandle() : Handle(Kind::Curve) {}
  Node* track = nullptr;
  std::vector<KeyHandle*> keys;  // ascending time
};

struct KeyHandle : Handle {
  KeyHandle() : Handle(Kind::Key) {}
  CurveHandle* curve = nullptr;
  DocumentTime time{0.0, 1.0};
  double value = 0.0;
};

struct ListHandle : Handle {
  ListHandle() : Handle(Kind::List) {}
  std::vector<Node*> nodes;
};

struct StringHandle : Handle {
  StringHandle() : Handle(Kind::String) {}
  std::u16string text;
  int references = 1;
};

struct FileNameHandle : Handle {
  FileNameHandle() : Handle(Kind::FileName) {}
  std::u16string path;
  int references = 1;
};

// One joint of a weight tag.
struct JointEntry {
  Node* joint = nullptr;
  std::vector<double> weights;  // by point index; missing points weigh 0
  JointRestState rest{};
  int binds = 0;  // times the joint was bound
};

// Which list of its owner a node is in.
enum class ListKind : uint8_t { None, Objects, Children, Tags, Materials, Tracks };

// A list node: document, object, tag, material, track or filter node. Only
// the members of its kind are used.
struct Node : Handle {
  explicit Node(Kind k) : Handle(k) {}

  Int32 type = 0;
  std::u16string name;
  Node* owner = nullptr;     // whose list the node is in
  Node* document = nullptr;  // the document above the node, kept by Link and Unlink
  ListKind list = ListKind::None;
  Node* prev = nullptr;
  Node* next = nullptr;
  ContainerHandle* data = nullptr;  // the node's own settings; null for none
  Node* firstTrack = nullptr;
  std::vector<std::pair<Int32, Int32>> messages;  // (id, description id of a command) received

  // Document.
  Node* firstObject = nullptr;
  bool copyForPlugin = false;  // a copy a plug-in asked for and releases itself
  Node* firstMaterial = nullptr;

  // Object.
  Node* firstChild = nullptr;
  Node* firstTag = nullptr;
  Matrix ml{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Int32 idSlot = 0;

  // Tag.
  std::vector<Vector> points;            // TAG_POINT
  std::vector<CPolygon> polygons;        // TAG_POLYGON
  std::vector<UVWStruct> uvw;            // TAG_UVW
  Node* material = nullptr;              // TAG_TEXTURE
  SelectionHandle* selection = nullptr;  // TAG_POLYGONSELECTION
  std::vector<JointEntry> joints;        // TAG_WEIGHTS

  // Material.
  std::array<ChannelHandle*, MATERIAL_CHANNEL_COUNT> channels{};
  int updates = 0;

  // Track.
  DescIdData trackId{};
  CurveHandle* curve = nullptr;
};

// Owns every handle of one host.
class Arena {
 public:
  template <class T>
  T* Make() {
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    handles_.push_back(std::move(owned));
    known_.insert(raw);
    return raw;
  }
  Node* MakeNode(Kind kind, Int32 type);

  // The live handle of that kind behind p, or null (for null, an unknown
  // pointer, a released handle or another kind).
  Handle* Find(const void* p, Kind kind) const;
  template <class T>
  T* Get(const void* p, Kind kind) const {
    return static_cast<T*>(Find(p, kind));
  }
  // A live node of one of the list-node kinds.
  Node* FindNode(const void* p) const;

  // Marks h dead.
  void Release(Handle* h);
  // Live handles of a kind.
  int LiveCount(Kind kind) const;
  // Every live handle of a kind.
  std::vector<Handle*> Live(Kind kind) const;

 private:
  std::vector<std::unique_ptr<Handle>> handles_;
  std::unordered_set<const void*> known_;
};

// ---- documents and nodes ---------------------------------------------------------

// A new document: time 0, 30 frames per second, minimum time 0, maximum time
// frame 90.
Node* NewDocument(Arena& arena);
// A new object; a polygon object gets its point and polygon tags.
Node* NewObject(Arena& arena, Int32 type, Int32 pointCount = 0, Int32 polygonCount = 0);
// A new tag; a variable tag gets count entries (all zero).
Node* NewTag(Arena& arena, Int32 type, Int32 count = 0);
// A new material; the standard material gets its channels (only channel 0
// on, every channel's settings empty).
Node* NewMaterial(Arena& arena, Int32 type);
// A new track of an object for the parameter id, with an empty curve.
Node* NewTrack(Arena& arena, const DescIdData& id);

// The head of the list a node would be in.
Node*& ListHead(Node* owner, ListKind list);
// Inserts node into owner's list, after pred when pred is in that list, else
// first. The node is unlinked first.
void Link(Node* node, Node* owner, ListKind list, Node* pred);
void Unlink(Node* node);

// The document a node belongs to, or null; O(1).
Node* DocumentOf(Node* node);
// The parent object of an object, or null.
Node* ParentObject(const Node* node);

// Releases a node with everything below it (unlinked first).
void FreeNode(Arena& arena, Node* node);

// A deep copy: children, tags, tracks, settings, the id slot. Texture tags
// keep their material and weight tags their joints. The copy of an object
// stands alone: its local matrix is the source's global matrix.
Node* CloneNode(Arena& arena, const Node* node);
// A deep copy of a document with its objects and materials; texture tags
// and weight tags of the copy refer to the copy's materials and joints.
Node* CloneDocument(Arena& arena, const Node* doc);

// The global matrix: the parent's global matrix times the local one.
Matrix GlobalMatrix(const Node* object);

// Objects of a document in walk order (depth first, each object before its
// children, then its next sibling).
std::vector<Node*> WalkObjects(const Node* doc);

// Document parameters.
DocumentTime DocumentTimeParameter(const Node* doc, Int32 id);
Int32 DocumentFps(const Node* doc);

// Brings every object with position, rotation or scale tracks into its state
// at the document's current time: the tracked components are read from
// their curves (linear between keys, held before the first and after the
// last), the rest from the object's current local matrix.
void EvaluateDocument(Node* doc);
// The value of a curve at a time in seconds.
double CurveValueAt(const CurveHandle* curve, double seconds);

// Adds a key at time (an existing key at the same time is given back).
KeyHandle* AddKey(Arena& arena, CurveHandle* curve, const DocumentTime& time);

// Selection editing.
struct SelectionEdit {
  static bool Select(SelectionHandle* s, Int32 index);
  static void Clear(SelectionHandle* s);
};

}  // namespace standin
