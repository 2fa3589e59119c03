// The interface tables of the stand-in host: every function the plug-in can
// call. Each one checks its handles against the host's arena: a null handle
// gives the neutral answer, a handle that is unknown, released or of the
// wrong kind is recorded as misuse and gives the neutral answer too.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "standin/host.h"
#include "standin/host_math.h"
#include "standin/text.h"

namespace standin {

namespace {

// Every table function looks up the host through Host::Current at the moment of the call; the
// tables themselves hold no host.
Host& H() { return *Host::Current(); }
Arena& A() { return H().arena(); }

// Hands a host record out as a plug-in handle.
template <class T>
T* Out(Handle* h) {
  // A plug-in handle is the address of the host record itself, with no wrapper, so Arena::Find can
  // later recognise it by that address.
  return reinterpret_cast<T*>(h);
}

// Null is not misuse and gives null silently. A non-null pointer that the arena does not accept is
// reported through Misuse and also gives null, so each caller only has to test for null.
template <class T>
T* Take(const void* p, Kind kind, const char* what) {
  if (!p) return nullptr;
  T* t = A().Get<T>(p, kind);
  if (!t) H().Misuse(std::string(what) + ": not a live handle of the expected kind");
  return t;
}

// Accepts a live node of any list-node kind through FindNode; the overload below limits it to one
// kind.
Node* TakeNode(const void* p, const char* what) {
  if (!p) return nullptr;
  Node* n = A().FindNode(p);
  if (!n) H().Misuse(std::string(what) + ": not a live list node");
  return n;
}

Node* TakeNode(const void* p, Kind kind, const char* what) { return Take<Node>(p, kind, what); }

// A tag of the given type, or null.
Node* TakeTag(const void* p, Int32 type, const char* what) {
  // A wrong kind is reported inside Take; a tag of the right kind but another type, such as a
  // point tag given where a texture tag is wanted, is reported here.
  Node* tag = TakeNode(p, Kind::Tag, what);
  if (tag && tag->type != type) {
    H().Misuse(std::string(what) + ": a tag of another type");
    return nullptr;
  }
  return tag;
}

// Every call makes a new string handle, which the plug-in gives back with StringRelease.
HostString* MakeString(const std::u16string& text) { return Out<HostString>(H().MakeString(text)); }

// A null or refused handle reads as empty text, so callers cannot tell it from a real empty
// string.
std::u16string StringText(const HostString* s, const char* what) {
  StringHandle* h = Take<StringHandle>(s, Kind::String, what);
  return h ? h->text : std::u16string();
}

// ---- values ---------------------------------------------------------------------

void ToRecord(const Value& v, GeDataRecord* out) {
  *out = GeDataRecord{};
  // The numeric fields are copied whatever the type. A string value gets a new HostString on each
  // read, which the caller then owns, and a link is handed out only while its target is alive, so
  // a dead target reads as a null link.
  out->type = v.type;
  out->integer = v.integer;
  out->real = v.real;
  out->vector = v.vector;
  out->time = v.time;
  if (v.type == DTYPE_STRING) out->string = MakeString(v.string);
  if (v.type == DTYPE_BASELISTLINK && v.link && v.link->alive) out->link = Out<GeListNode>(v.link);
}

// Only the field that belongs to the record's type is taken. A boolean is reduced to 0 or 1, so an
// integer of 7 is stored as 1. A string or link handle that is not live gives empty text or a null
// link (recorded as misuse) but keeps its type.
Value FromRecord(const GeDataRecord& r) {
  Value v;
  v.type = r.type;
  switch (r.type) {
    case DTYPE_BOOL:
      v.integer = r.integer != 0 ? 1 : 0;
      break;
    case DTYPE_LONG:
      v.integer = r.integer;
      break;
    case DTYPE_REAL:
      v.real = r.real;
      break;
    case DTYPE_VECTOR:
      v.vector = r.vector;
      break;
    case DTYPE_TIME:
      v.time = r.time;
      break;
    case DTYPE_STRING:
      v.string = StringText(r.string, "value string");
      break;
    case DTYPE_BASELISTLINK:
      v.link = TakeNode(r.link, "value link");
      break;
    default:
      // An unknown type becomes DTYPE_NONE, which SetValue turns into removing the entry.
      v.type = DTYPE_NONE;
      break;
  }
  return v;
}

// When the id is missing, the record is reset before false is returned, so the caller never reads
// a stale value.
Bool GetValue(const ValueMap& values, Int32 id, GeDataRecord* out) {
  if (!out) return false;
  auto it = values.find(id);
  if (it == values.end()) {
    *out = GeDataRecord{};
    return false;
  }
  ToRecord(it->second, out);
  return true;
}

// Only a null record fails. A record of unknown type removes the id and still answers true.
Bool SetValue(ValueMap& values, Int32 id, const GeDataRecord* value) {
  if (!value) return false;
  Value v = FromRecord(*value);
  if (v.type == DTYPE_NONE) {
    values.erase(id);
  } else {
    values[id] = v;
  }
  return true;
}

// ---- framework memory -------------------------------------------------------------

void* MemoryAlloc(Int64 size) {
  // Negative sizes and sizes above 2^40 bytes are refused, as is any request the host's
  // FailAllocation turns down.
  if (size < 0 || uint64_t(size) > (uint64_t(1) << 40) || H().FailAllocation("memory")) return nullptr;
  // A size of 0 still takes one byte, so the caller gets a distinct non-null block, while the size
  // recorded for it stays 0.
  void* block = std::malloc(size_t(size > 0 ? size : 1));
  // Every block is registered, so Realloc and Free can refuse pointers this table never handed
  // out.
  if (block) H().memoryBlocks()[block] = size_t(size);
  return block;
}

void* MemoryAllocClear(Int64 size) {
  void* block = MemoryAlloc(size);
  // Only the requested size is cleared, so a zero-size block has nothing cleared.
  if (block) std::memset(block, 0, size_t(size));
  return block;
}

void* MemoryRealloc(void* block, Int64 size) {
  // A null block behaves like a fresh allocation.
  if (!block) return MemoryAlloc(size);
  auto& blocks = H().memoryBlocks();
  auto it = blocks.find(block);
  if (it == blocks.end()) {
    H().Misuse("Realloc: not a block of framework memory");
    return nullptr;
  }
  if (size < 0 || uint64_t(size) > (uint64_t(1) << 40) || H().FailAllocation("memory")) return nullptr;
  void* grown = std::realloc(block, size_t(size > 0 ? size : 1));
  // When realloc fails, the old block is untouched and stays registered, so the caller still owns
  // it.
  if (!grown) return nullptr;
  // The old entry is erased before the new one is inserted, which covers both cases: realloc may
  // give back the same address, and then the entry just takes the new size.
  blocks.erase(it);
  blocks[grown] = size_t(size);
  return grown;
}

// The block is unregistered, then the destructor runs, then the memory is freed. A block that is
// not registered is neither destroyed nor freed.
void MemoryFreeWithDestructor(void* block, void (*destructor)(void*)) {
  if (!block) return;
  auto& blocks = H().memoryBlocks();
  auto it = blocks.find(block);
  if (it == blocks.end()) {
    H().Misuse("Free: not a block of framework memory");
    return;
  }
  blocks.erase(it);
  if (destructor) destructor(block);
  std::free(block);
}

void MemoryFree(void* block) { MemoryFreeWithDestructor(block, nullptr); }

// The initialisation is positional, so these functions must stay in the order of the
// FrameworkMemoryTable members.
const FrameworkMemoryTable kMemory = {MemoryAlloc, MemoryAllocClear, MemoryRealloc, MemoryFree,
                                      MemoryFreeWithDestructor};

// ---- strings ----------------------------------------------------------------------

HostString* StringFromCString(const char* text, Int32 length, Int32 encoding) {
  if (!text) return nullptr;
  // A negative length means the text ends at its NUL. Otherwise at most length bytes are read,
  // still stopping at a NUL, so ("abc\0de", 6) gives "abc".
  const size_t n = length < 0 ? std::strlen(text) : strnlen(text, size_t(length));
  const std::string bytes(text, n);
  // Only STRINGENCODING_UTF8 is decoded as UTF-8; every other encoding goes through the narrow
  // conversion.
  return MakeString(encoding == STRINGENCODING_UTF8 ? FromUtf8(bytes) : FromNarrow(bytes));
}

HostString* StringFromUtf16(const char16_t* text, Int32 length) {
  if (!text) return nullptr;
  size_t n = 0;
  // The same length rule as StringFromCString, counted in UTF-16 units.
  if (length < 0) {
    while (text[n]) ++n;
  } else {
    while (n < size_t(length) && text[n]) ++n;
  }
  return MakeString(std::u16string(text, n));
}

// Gives back the same handle, so calls can be chained; a refused handle gives null.
HostString* StringAddReference(HostString* s) {
  StringHandle* h = Take<StringHandle>(s, Kind::String, "String AddReference");
  if (!h) return nullptr;
  ++h->references;
  return s;
}

void StringRelease(HostString* s) {
  StringHandle* h = Take<StringHandle>(s, Kind::String, "String Release");
  // When the last reference goes, the record is only marked dead in the arena; any later use of
  // the handle is refused and recorded as misuse.
  if (h && --h->references <= 0) A().Release(h);
}

// The text length is always returned. The text is copied only when capacity holds it plus the
// terminator: "abc" needs 4, and with capacity 3 nothing is written but 3 is still returned, so a
// null buffer can be used to ask for the size.
Int32 StringGetUtf16(const HostString* s, char16_t* out, Int32 capacity) {
  const std::u16string text = StringText(s, "String GetUtf16");
  const Int32 length = Int32(text.size());
  if (out && capacity > length) {
    std::copy(text.begin(), text.end(), out);
    out[length] = 0;
  } else if (out && capacity >= 1 && length == 0) {
    out[0] = 0;
  }
  return length;
}

char* StringGetCStringCopy(const HostString* s, Int32 encoding) {
  const std::u16string text = StringText(s, "String GetCStringCopy");
  const std::string bytes = encoding == STRINGENCODING_UTF8 ? ToUtf8(text) : ToNarrow(text);
  // The copy comes from framework memory, so the plug-in frees it with MemoryFree; it is null when
  // that allocation fails.
  char* copy = static_cast<char*>(MemoryAlloc(Int64(bytes.size()) + 1));
  if (copy) std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
  return copy;
}

Int32 StringCompare(const HostString* a, const HostString* b) {
  // Refused handles compare as empty text. The order is by UTF-16 code units, and the result is
  // reduced to -1, 0 or 1.
  const int c = StringText(a, "String Compare").compare(StringText(b, "String Compare"));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

const FrameworkStringTable kStrings = {StringFromCString, StringFromUtf16,      StringAddReference, StringRelease,
                                       StringGetUtf16,    StringGetCStringCopy, StringCompare};

// ---- description ids ------------------------------------------------------------------

void DescIdClear(DescIdData* id) {
  if (id) *id = DescIdData{};
}

Bool DescIdPushLevel(DescIdData* id, const DescLevel* level) {
  // A full id, or one with a depth out of range, refuses another level and is left unchanged.
  if (!id || !level || id->depth < 0 || id->depth >= kMaxDescIdDepth) return false;
  id->level[id->depth++] = *level;
  return true;
}

Bool DescIdEqual(const DescIdData* a, const DescIdData* b) {
  // Only the depth and each level's id are compared; the other fields of DescLevel are not.
  if (!a || !b || a->depth != b->depth || a->depth < 0 || a->depth > kMaxDescIdDepth) return false;
  for (Int32 i = 0; i < a->depth; ++i)
    if (a->level[i].id != b->level[i].id) return false;
  return true;
}

const DescriptionIdLibrary kDescriptionIds = {DescIdClear, DescIdPushLevel, DescIdEqual};

// ---- joints and weights -----------------------------------------------------------------

Node* WeightTag(const void* tag) { return TakeTag(tag, TAG_WEIGHTS, "weight tag"); }

// Gives a pointer into the tag's joints vector, so the pointer is used only within the calling
// function, before any JointAdd can grow that vector.
JointEntry* Joint(const void* tag, Int32 index) {
  Node* t = WeightTag(tag);
  if (!t || index < 0 || size_t(index) >= t->joints.size()) return nullptr;
  return &t->joints[size_t(index)];
}

// Adding a joint that is already on the tag gives back its existing index. A new joint starts with
// identity rest matrices, a rest value of 0 and no weights.
Int32 JointAdd(BaseTag* tag, BaseObject* joint) {
  Node* t = WeightTag(tag);
  Node* j = TakeNode(joint, Kind::Object, "AddJoint joint");
  if (!t || !j) return -1;
  for (size_t i = 0; i < t->joints.size(); ++i)
    if (t->joints[i].joint == j) return Int32(i);
  JointEntry entry;
  entry.joint = j;
  entry.rest = JointRestState{kIdentityMatrix, kIdentityMatrix, kIdentityMatrix, kIdentityMatrix, 0.0};
  t->joints.push_back(entry);
  return Int32(t->joints.size() - 1);
}

Int32 JointCount(const BaseTag* tag) {
  Node* t = WeightTag(tag);
  return t ? Int32(t->joints.size()) : 0;
}

// The document argument is not used; a joint that has been released reads as null.
BaseObject* JointGet(const BaseTag* tag, Int32 index, const BaseDocument*) {
  JointEntry* e = Joint(tag, index);
  return (e && e->joint && e->joint->alive) ? Out<BaseObject>(e->joint) : nullptr;
}

Float JointGetWeight(const BaseTag* tag, Int32 joint, Int32 point) {
  JointEntry* e = Joint(tag, joint);
  // Points beyond the stored weights read as 0, in line with the JointEntry rule.
  if (!e || point < 0 || size_t(point) >= e->weights.size()) return 0.0;
  return e->weights[size_t(point)];
}

// The point count of the object a weight tag sits on.
Int32 WeightedPointCount(const Node* tag) {
  // Only a tag that sits in an object's tag list counts. The first point tag of that object gives
  // the count; no point tag means 0.
  const Node* op = tag->list == ListKind::Tags ? tag->owner : nullptr;
  if (!op) return 0;
  for (const Node* t = op->firstTag; t; t = t->next)
    if (t->type == TAG_POINT) return Int32(t->points.size());
  return 0;
}

Bool JointSetWeight(BaseTag* tag, Int32 joint, Int32 point, Float weight) {
  JointEntry* e = Joint(tag, joint);
  // The point must lie below the object's current point count, so a weight tag that is not on an
  // object takes no weights.
  if (!e || point < 0 || point >= WeightedPointCount(WeightTag(tag))) return false;
  // Weights grow as needed and are padded with zeros: setting point 5 on an empty list resizes it
  // to 6.
  if (e->weights.size() <= size_t(point)) e->weights.resize(size_t(point) + 1, 0.0);
  e->weights[size_t(point)] = weight;
  return true;
}

Bool JointGetRest(const BaseTag* tag, Int32 index, JointRestState* out) {
  JointEntry* e = Joint(tag, index);
  if (!e || !out) return false;
  *out = e->rest;
  return true;
}

Bool JointSetRest(BaseTag* tag, Int32 index, const JointRestState* state) {
  JointEntry* e = Joint(tag, index);
  if (!e || !state) return false;
  e->rest = *state;
  return true;
}

Bool JointBind(BaseTag* tag, Int32 index) {
  JointEntry* e = Joint(tag, index);
  if (!e) return false;
  // Binding only counts the calls; it does not change the rest state.
  ++e->binds;
  return true;
}

const JointWeightLibrary kJointWeights = {JointAdd,       JointCount,   JointGet,     JointGetWeight,
                                          JointSetWeight, JointGetRest, JointSetRest, JointBind};

// ---- general --------------------------------------------------------------------------------

void GeneralPrint(const HostString* text) {
  const std::u16string line = StringText(text, "Print");
  // Each line is recorded before it is shown.
  H().records().console.push_back(line);
  H().ShowConsoleLine(line);
}

void GeneralStatusSetBar(Int32 percent) {
  H().records().progress.push_back(percent);
  H().ShowProgress(percent);
}

void GeneralDrawViews(Int32 flags, BaseDraw*) {
  Node* doc = H().activeDocument();
  // The document is evaluated first, so the redraw recorded here carries the time its state was
  // brought to.
  EvaluateDocument(doc);
  H().records().redraws.push_back(RedrawRecord{flags, DocumentTimeParameter(doc, DOCUMENT_TIME)});
}

void GeneralEventAdd(Int32 flags) { H().records().events.push_back(flags); }

Bool GeneralRegisterPlugin(const PluginRegistration* registration) {
  return registration && H().Register(*registration);
}

HostResource* GeneralResourceLoad(const HostFileName* directory) {
  FileNameHandle* name = Take<FileNameHandle>(directory, Kind::FileName, "ResourceLoad");
  return name ? Out<HostResource>(H().LoadResources(name->path)) : nullptr;
}

HostString* GeneralResourceString(const HostResource* resource, Int32 id) {
  ResourceHandle* r = Take<ResourceHandle>(resource, Kind::Resource, "ResourceString");
  if (!r) return nullptr;
  auto it = r->strings.find(id);
  // An unknown id gives null, not an empty string.
  return it == r->strings.end() ? nullptr : MakeString(it->second);
}

void GeneralResourceFree(HostResource* resource) {
  ResourceHandle* r = Take<ResourceHandle>(resource, Kind::Resource, "ResourceFree");
  if (r) A().Release(r);
}

const void* GeneralFindLibrary(Int32 id, Int32 minimumSize) {
  // minimumSize lets a caller insist on a table at least that large; asking for more than the
  // host's table gives null. The joint library can also be withheld through the host's faults.
  if (id == LIBRARY_DESCRIPTION_ID && minimumSize <= Int32(sizeof(kDescriptionIds))) return &kDescriptionIds;
  if (id == LIBRARY_JOINT_WEIGHTS && minimumSize <= Int32(sizeof(kJointWeights)) && !H().faults().jointLibraryAbsent)
    return &kJointWeights;
  return nullptr;
}

Bool GeneralSendModelingCommand(Int32 command, ModelingCommandData* data) {
  if (!data) return false;
  Node* op = TakeNode(data->op, Kind::Object, "modelling command object");
  ContainerHandle* settings = Take<ContainerHandle>(data->bc, Kind::Container, "modelling command settings");
  ListHandle* list = Take<ListHandle>(data->result, Kind::List, "modelling command result");
  // The record captures the inputs before anything is tried, so failed commands are recorded too.
  CommandRecord record{command, op ? op->type : 0, op ? op->name : std::u16string(),
                       settings ? settings->values : ValueMap(), false};
  const bool known = command == MCOMMAND_OPTIMIZE || command == MCOMMAND_CURRENTSTATE || command == MCOMMAND_CONVERT;
  // Only optimise, current state and convert are known. A non-null result that is not a live list
  // fails the command, and so does any command listed in the host's faults.
  bool ok = op && known && (data->result == nullptr || list) && H().faults().commands.count(command) == 0;
  Node* copy = nullptr;
  // Optimise changes nothing and copies nothing. Current state and convert both answer with a
  // standalone clone of the object.
  if (ok && command != MCOMMAND_OPTIMIZE) {
    ok = !H().FailAllocation("copy");
    if (ok) copy = CloneNode(A(), op);
  }
  // When no result list was given, a new one is made and written back into data, so the plug-in
  // then owns it.
  if (ok && !list) {
    ok = !H().FailAllocation("list");
    if (ok) {
      list = A().Make<ListHandle>();
      data->result = Out<AtomArray>(list);
    }
  }
  if (!ok) {
    // When a later step fails, the copy is freed, so a failed command leaves no orphan node.
    if (copy) FreeNode(A(), copy);
  } else if (copy) {
    list->nodes.push_back(copy);
  }
  record.succeeded = ok;
  H().records().commands.push_back(record);
  return ok;
}

UVWTag* GeneralGenerateUVW(BaseObject* op, const Matrix*, TextureTag* tag, const Matrix*, BaseDraw*) {
  Node* object = TakeNode(op, Kind::Object, "GenerateUVW object");
  Node* texture = TakeTag(tag, TAG_TEXTURE, "GenerateUVW tag");
  // The two matrices and the draw argument are not used; only a polygon object with a texture tag
  // gets a result.
  if (!object || !texture || object->type != OBJECT_POLYGON || H().FailAllocation("uvw")) return nullptr;
  const std::vector<Vector>* points = nullptr;
  const std::vector<CPolygon>* polygons = nullptr;
  for (const Node* t = object->firstTag; t; t = t->next) {
    if (t->type == TAG_POINT && !points) points = &t->points;
    if (t->type == TAG_POLYGON && !polygons) polygons = &t->polygons;
  }
  // An object without a polygon tag gets an empty UVW tag, which is not attached to any object.
  const Int32 count = polygons ? Int32(polygons->size()) : 0;
  Node* uvw = NewTag(A(), TAG_UVW, count);
  const auto corner = [&](Int32 index) {
    // A flat projection: each corner takes its point's x and y with w = 0, so the point (2, 3, 5)
    // maps to (2, 3, 0). An index outside the point list maps to zero.
    if (!points || index < 0 || size_t(index) >= points->size()) return Vector{};
    const Vector& p = (*points)[size_t(index)];
    return Vector{p.x, p.y, 0.0};
  };
  for (Int32 i = 0; i < count; ++i) {
    const CPolygon& poly = (*polygons)[size_t(i)];
    uvw->uvw[size_t(i)] = UVWStruct{corner(poly.a), corner(poly.b), corner(poly.c), corner(poly.d)};
  }
  return Out<UVWTag>(uvw);
}

AtomArray* GeneralAllocAtomArray() {
  if (H().FailAllocation("list")) return nullptr;
  return Out<AtomArray>(A().Make<ListHandle>());
}

void GeneralFreeAtomArray(AtomArray* list) {
  ListHandle* l = Take<ListHandle>(list, Kind::List, "FreeAtomArray");
  if (!l) return;
  // Only nodes that are in no document are freed; a node the plug-in has since inserted into a
  // document stays with that document.
  for (Node* n : l->nodes)
    if (n->alive && !DocumentOf(n)) FreeNode(A(), n);
  A().Release(l);
}

Int32 GeneralGetAtomCount(const AtomArray* list) {
  ListHandle* l = Take<ListHandle>(list, Kind::List, "GetAtomCount");
  return l ? Int32(l->nodes.size()) : 0;
}

GeListNode* GeneralGetAtom(const AtomArray* list, Int32 index) {
  ListHandle* l = Take<ListHandle>(list, Kind::List, "GetAtom");
  if (!l || index < 0 || size_t(index) >= l->nodes.size()) return nullptr;
  Node* n = l->nodes[size_t(index)];
  // A node released since it was added reads as null.
  return n->alive ? Out<GeListNode>(n) : nullptr;
}

const HostGeneralTable kGeneral = {
    GeneralPrint,        GeneralStatusSetBar,   GeneralDrawViews,     GeneralEventAdd,     GeneralRegisterPlugin,
    GeneralResourceLoad, GeneralResourceString, GeneralResourceFree,  GeneralFindLibrary,  GeneralSendModelingCommand,
    GeneralGenerateUVW,  GeneralAllocAtomArray, GeneralFreeAtomArray, GeneralGetAtomCount, GeneralGetAtom,
};

// ---- file names --------------------------------------------------------------------------------

HostFileName* FileNameFromString(const HostString* path) {
  const std::u16string text = StringText(path, "Filename FromString");
  // The path is read before the failure check, so a bad string handle is recorded as misuse even
  // when the allocation is then refused.
  if (H().FailAllocation("filename")) return nullptr;
  return Out<HostFileName>(H().MakeFileName(text));
}

HostFileName* FileNameAddReference(HostFileName* name) {
  FileNameHandle* h = Take<FileNameHandle>(name, Kind::FileName, "Filename AddReference");
  if (!h) return nullptr;
  ++h->references;
  return name;
}

void FileNameRelease(HostFileName* name) {
  FileNameHandle* h = Take<FileNameHandle>(name, Kind::FileName, "Filename Release");
  if (h && --h->references <= 0) A().Release(h);
}

HostString* FileNameGetString(const HostFileName* name) {
  FileNameHandle* h = Take<FileNameHandle>(name, Kind::FileName, "Filename GetString");
  return h ? MakeString(h->path) : nullptr;
}

size_t LastSeparator(const std::u16string& path) { return path.find_last_of(u"/\\"); }

// The directory is everything before the last '/' or '\', without the separator, so "a/b/c.scn"
// gives "a/b"; a name with no separator gives an empty name.
HostFileName* FileNameGetDirectory(const HostFileName* name) {
  FileNameHandle* h = Take<FileNameHandle>(name, Kind::FileName, "Filename GetDirectory");
  if (!h) return nullptr;
  const size_t cut = LastSeparator(h->path);
  return Out<HostFileName>(H().MakeFileName(cut == std::u16string::npos ? std::u16string() : h->path.substr(0, cut)));
}

Bool FileNameCheckSuffix(const HostFileName* name, const char* suffix) {
  FileNameHandle* h = Take<FileNameHandle>(name, Kind::FileName, "Filename CheckSuffix");
  if (!h || !suffix) return false;
  const size_t separator = LastSeparator(h->path);
  const size_t dot = h->path.find_last_of(u'.');
  // The dot must come after the last separator, so "dir.v2/file" has no suffix.
  if (dot == std::u16string::npos || (separator != std::u16string::npos && dot < separator)) return false;
  // The suffix is given without its dot and compared regardless of case: "model.SCN" matches
  // "scn".
  return EqualNoCase(h->path.substr(dot + 1), FromUtf8(suffix));
}

const HostFileNameTable kFileNames = {FileNameFromString, FileNameAddReference, FileNameRelease,
                                      FileNameGetString,  FileNameGetDirectory, FileNameCheckSuffix};

// ---- containers ---------------------------------------------------------------------------------

BaseContainer* ContainerAlloc() {
  if (H().FailAllocation("container")) return nullptr;
  return Out<BaseContainer>(A().Make<ContainerHandle>());
}

void ContainerFree(BaseContainer* bc) {
  ContainerHandle* c = Take<ContainerHandle>(bc, Kind::Container, "BaseContainer Free");
  if (!c) return;
  // A node's own settings container belongs to that node and cannot be freed on its own.
  if (c->owner) {
    H().Misuse("BaseContainer Free: the container belongs to a node");
    return;
  }
  A().Release(c);
}

BaseContainer* ContainerClone(const BaseContainer* bc) {
  ContainerHandle* c = Take<ContainerHandle>(bc, Kind::Container, "BaseContainer GetClone");
  if (!c || H().FailAllocation("container")) return nullptr;
  // The clone is a free container with no owner, so the plug-in frees it with ContainerFree.
  ContainerHandle* copy = A().Make<ContainerHandle>();
  copy->values = c->values;
  return Out<BaseContainer>(copy);
}

Bool ContainerGetData(const BaseContainer* bc, Int32 id, GeDataRecord* out) {
  ContainerHandle* c = Take<ContainerHandle>(bc, Kind::Container, "BaseContainer GetData");
  if (!c) {
    if (out) *out = GeDataRecord{};
    return false;
  }
  return GetValue(c->values, id, out);
}

Bool ContainerSetData(BaseContainer* bc, Int32 id, const GeDataRecord* value) {
  ContainerHandle* c = Take<ContainerHandle>(bc, Kind::Container, "BaseContainer SetData");
  return c && SetValue(c->values, id, value);
}

const HostContainerTable kContainers = {ContainerAlloc, ContainerFree, ContainerClone, ContainerGetData,
                                        ContainerSetData};

// ---- list nodes ------------------------------------------------------------------------------------

Int32 NodeGetType(const GeListNode* node) {
  Node* n = TakeNode(node, "GetType");
  return n ? n->type : 0;
}

HostString* NodeGetName(const GeListNode* node) {
  Node* n = TakeNode(node, "GetName");
  return n ? MakeString(n->name) : nullptr;
}

void NodeSetName(GeListNode* node, const HostString* name) {
  Node* n = TakeNode(node, "SetName");
  if (n) n->name = StringText(name, "SetName");
}

// A neighbour that has been released reads as null.
GeListNode* Linked(Node* n) { return (n && n->alive) ? Out<GeListNode>(n) : nullptr; }

GeListNode* NodeGetNext(const GeListNode* node) {
  Node* n = TakeNode(node, "GetNext");
  return n ? Linked(n->next) : nullptr;
}

GeListNode* NodeGetPred(const GeListNode* node) {
  Node* n = TakeNode(node, "GetPred");
  return n ? Linked(n->prev) : nullptr;
}

GeListNode* NodeGetUp(const GeListNode* node) {
  Node* n = TakeNode(node, "GetUp");
  // Only an object with a parent object has an up node; top-level objects and other kinds give
  // null.
  return n ? Linked(ParentObject(n)) : nullptr;
}

GeListNode* NodeGetDown(const GeListNode* node) {
  Node* n = TakeNode(node, "GetDown");
  return n ? Linked(n->firstChild) : nullptr;
}

// The message is only recorded, never acted on. For a description command, the first level of its
// id is kept alongside the message id; every other message is recorded with 0.
Bool NodeMessage(GeListNode* node, Int32 id, void* data) {
  Node* n = TakeNode(node, "Message");
  if (!n) return false;
  Int32 command = 0;
  if (id == MSG_DESCRIPTION_COMMAND && data) {
    const DescIdData& d = static_cast<const DescriptionCommand*>(data)->id;
    command = (d.depth > 0 && d.depth <= kMaxDescIdDepth) ? d.level[0].id : 0;
  }
  n->messages.emplace_back(id, command);
  return true;
}

BaseContainer* NodeGetDataInstance(GeListNode* node) {
  Node* n = TakeNode(node, "GetDataInstance");
  return (n && n->data) ? Out<BaseContainer>(n->data) : nullptr;
}

// Parameters are read from and written to the node's own settings, keyed by the first level of the
// id; deeper levels are not used. A node without settings fails.
Bool NodeGetParameter(GeListNode* node, const DescIdData* id, GeDataRecord* out) {
  Node* n = TakeNode(node, "GetParameter");
  if (!n || !id || id->depth < 1 || !n->data) {
    if (out) *out = GeDataRecord{};
    return false;
  }
  return GetValue(n->data->values, id->level[0].id, out);
}

Bool NodeSetParameter(GeListNode* node, const DescIdData* id, const GeDataRecord* value) {
  Node* n = TakeNode(node, "SetParameter");
  if (!n || !id || id->depth < 1 || !n->data) return false;
  return SetValue(n->data->values, id->level[0].id, value);
}

void NodeRemove(GeListNode* node) {
  Node* n = TakeNode(node, "Remove");
  // The node is only unlinked and stays alive; the plug-in then holds it and frees it with
  // NodeFree.
  if (n) Unlink(n);
}

void NodeFree(GeListNode* node) {
  Node* n = TakeNode(node, "Free");
  if (!n) return;
  // Documents, except a copy made for the plug-in, and filter nodes belong to the host and cannot
  // be freed here.
  if ((n->kind == Kind::Document && !n->copyForPlugin) || n->kind == Kind::FilterNode) {
    H().Misuse("Free: documents and filter nodes belong to the host");
    return;
  }
  FreeNode(A(), n);
}

// The flags are not used. A document copy is marked copyForPlugin, so NodeFree will accept it
// later.
GeListNode* NodeGetClone(const GeListNode* node, Int32 flags) {
  (void)flags;
  Node* n = TakeNode(node, "GetClone");
  if (!n || n->kind == Kind::FilterNode || H().FailAllocation("copy")) return nullptr;
  if (n->kind != Kind::Document) return Out<GeListNode>(CloneNode(A(), n));
  Node* copy = CloneDocument(A(), n);
  copy->copyForPlugin = true;
  return Out<GeListNode>(copy);
}

CTrack* NodeGetFirstTrack(const GeListNode* node) {
  Node* n = TakeNode(node, "GetFirstCTrack");
  return n ? Out<CTrack>(n->firstTrack) : nullptr;
}

bool SameId(const DescIdData& a, const DescIdData& b) { return DescIdEqual(&a, &b); }

CTrack* NodeFindTrack(const GeListNode* node, const DescIdData* id) {
  Node* n = TakeNode(node, "FindCTrack");
  if (!n || !id) return nullptr;
  for (Node* t = n->firstTrack; t; t = t->next)
    if (SameId(t->trackId, *id)) return Out<CTrack>(t);
  return nullptr;
}

// Orders tracks by their description id, level by level.
bool TrackBefore(const DescIdData& a, const DescIdData& b) {
  for (Int32 i = 0; i < kMaxDescIdDepth; ++i) {
    const Int32 x = i < a.depth ? a.level[i].id : -1;
    const Int32 y = i < b.depth ? b.level[i].id : -1;
    if (x != y) return x < y;
  }
  return false;
}

void NodeInsertTrackSorted(GeListNode* node, CTrack* track) {
  Node* n = TakeNode(node, "InsertTrackSorted");
  Node* t = TakeNode(track, Kind::Track, "InsertTrackSorted track");
  if (!n || !t) return;
  // The track is unlinked first, so reinserting a track into its own list does not leave it in the
  // list twice.
  Unlink(t);
  Node* pred = nullptr;
  // The track goes after every track it does not sort before, so it follows any track with an
  // equal id.
  for (Node* s = n->firstTrack; s && !TrackBefore(t->trackId, s->trackId); s = s->next) pred = s;
  Link(t, n, ListKind::Tracks, pred);
}

const HostNodeTable kNodes = {
    NodeGetType, NodeGetName,  NodeSetName,         NodeGetNext,      NodeGetPred,           NodeGetUp,
    NodeGetDown, NodeMessage,  NodeGetDataInstance, NodeGetParameter, NodeSetParameter,      NodeRemove,
    NodeFree,    NodeGetClone, NodeGetFirstTrack,   NodeFindTrack,    NodeInsertTrackSorted,
};

// ---- documents -----------------------------------------------------------------------------------------

BaseObject* DocumentGetFirstObject(const BaseDocument* doc) {
  Node* d = TakeNode(doc, Kind::Document, "GetFirstObject");
  return d ? Out<BaseObject>(d->firstObject) : nullptr;
}

BaseMaterial* DocumentGetFirstMaterial(const BaseDocument* doc) {
  Node* d = TakeNode(doc, Kind::Document, "GetFirstMaterial");
  return d ? Out<BaseMaterial>(d->firstMaterial) : nullptr;
}

// Walks the owner chain from node upwards. An ancestor without children can only contain itself,
// so no walk is needed in that case.
bool IsWithin(const Node* node, const Node* ancestor) {
  // Only objects have objects below them; an object without children has
  // only itself.
  if (!ancestor->firstChild) return node == ancestor;
  for (const Node* n = node; n; n = n->owner)
    if (n == ancestor) return true;
  return false;
}

void DocumentInsertObject(BaseDocument* doc, BaseObject* op, BaseObject* parent, BaseObject* pred) {
  Node* d = TakeNode(doc, Kind::Document, "InsertObject document");
  Node* o = TakeNode(op, Kind::Object, "InsertObject object");
  Node* up = TakeNode(parent, Kind::Object, "InsertObject parent");
  Node* before = TakeNode(pred, Kind::Object, "InsertObject predecessor");
  if (!d || !o) return;
  // Inserting an object under itself or below its own subtree would form a cycle, and a parent or
  // predecessor in another document would break that document's lists; both are refused.
  if ((up && (IsWithin(up, o) || DocumentOf(up) != d)) ||
      (before && (IsWithin(before, o) || DocumentOf(before) != d))) {
    H().Misuse("InsertObject: the parent or predecessor is the object itself, below it, or in no such document");
    return;
  }
  // A predecessor takes precedence over the parent: the object joins the predecessor's own list,
  // whether that is top level or some object's children. With neither, the object goes first at
  // top level.
  if (before) {
    Link(o, before->owner, before->list, before);
  } else if (up) {
    Link(o, up, ListKind::Children, nullptr);
  } else {
    Link(o, d, ListKind::Objects, nullptr);
  }
}

void DocumentInsertMaterial(BaseDocument* doc, BaseMaterial* mat, BaseMaterial* pred) {
  Node* d = TakeNode(doc, Kind::Document, "InsertMaterial document");
  Node* m = TakeNode(mat, Kind::Material, "InsertMaterial material");
  Node* before = TakeNode(pred, Kind::Material, "InsertMaterial predecessor");
  if (!d || !m) return;
  // A predecessor from another document is ignored, and the material is then inserted first.
  Link(m, d, ListKind::Materials, (before && before->owner == d) ? before : nullptr);
}

const HostDocumentTable kDocuments = {DocumentGetFirstObject, DocumentGetFirstMaterial, DocumentInsertObject,
                                      DocumentInsertMaterial};

// ---- objects ------------------------------------------------------------------------------------------------

BaseObject* ObjectAlloc(Int32 type) {
  if (H().FailAllocation("object", type)) return nullptr;
  return Out<BaseObject>(NewObject(A(), type));
}

PolygonObject* ObjectAllocPolygon(Int32 pointCount, Int32 polygonCount) {
  // Negative counts are refused before the allocation check.
  if (pointCount < 0 || polygonCount < 0 || H().FailAllocation("object", OBJECT_POLYGON)) return nullptr;
  return Out<PolygonObject>(NewObject(A(), OBJECT_POLYGON, pointCount, polygonCount));
}

Matrix ObjectGetMl(const BaseObject* op) {
  Node* o = TakeNode(op, Kind::Object, "GetMl");
  return o ? o->ml : kIdentityMatrix;
}

void ObjectSetMl(BaseObject* op, const Matrix* m) {
  Node* o = TakeNode(op, Kind::Object, "SetMl");
  if (o && m) o->ml = *m;
}

Matrix ObjectGetMg(const BaseObject* op) {
  Node* o = TakeNode(op, Kind::Object, "GetMg");
  return o ? GlobalMatrix(o) : kIdentityMatrix;
}

void ObjectSetMg(BaseObject* op, const Matrix* m) {
  Node* o = TakeNode(op, Kind::Object, "SetMg");
  if (!o || !m) return;
  Node* parent = ParentObject(o);
  // The local matrix becomes the inverse of the parent's global matrix times m, so that
  // GlobalMatrix, which multiplies the parent's global matrix by the local one, gives m back.
  o->ml = parent ? Multiply(Invert(GlobalMatrix(parent)), *m) : *m;
}

void ObjectSetRelPos(BaseObject* op, const Vector* position) {
  Node* o = TakeNode(op, Kind::Object, "SetRelPos");
  // Only the offset changes; the axes of the local matrix are kept.
  if (o && position) o->ml.off = *position;
}

BaseTag* ObjectGetFirstTag(const BaseObject* op) {
  Node* o = TakeNode(op, Kind::Object, "GetFirstTag");
  return o ? Out<BaseTag>(o->firstTag) : nullptr;
}

BaseTag* ObjectGetTag(const BaseObject* op, Int32 type, Int32 nr) {
  Node* o = TakeNode(op, Kind::Object, "GetTag");
  if (!o) return nullptr;
  for (Node* t = o->firstTag; t; t = t->next)
    if (t->type == type && nr-- == 0) return Out<BaseTag>(t);
  return nullptr;
}

void ObjectInsertTag(BaseObject* op, BaseTag* tag, BaseTag* pred) {
  Node* o = TakeNode(op, Kind::Object, "InsertTag object");
  Node* t = TakeNode(tag, Kind::Tag, "InsertTag tag");
  Node* before = TakeNode(pred, Kind::Tag, "InsertTag predecessor");
  if (!o || !t) return;
  Link(t, o, ListKind::Tags, (before && before->owner == o) ? before : nullptr);
}

Int32 ObjectGetIdSlot(const BaseObject* op) {
  Node* o = TakeNode(op, Kind::Object, "GetIdSlot");
  return o ? o->idSlot : 0;
}

void ObjectSetIdSlot(BaseObject* op, Int32 id) {
  Node* o = TakeNode(op, Kind::Object, "SetIdSlot");
  if (o) o->idSlot = id;
}

const HostObjectTable kObjects = {ObjectAlloc,  ObjectAllocPolygon, ObjectGetMl,     ObjectSetMl,
                                  ObjectGetMg,  ObjectSetMg,        ObjectSetRelPos, ObjectGetFirstTag,
                                  ObjectGetTag, ObjectInsertTag,    ObjectGetIdSlot, ObjectSetIdSlot};

// ---- tags --------------------------------------------------------------------------------------------------------

BaseTag* TagAlloc(Int32 type, Int32 count) {
  if (count < 0 || H().FailAllocation("tag", type)) return nullptr;
  return Out<BaseTag>(NewTag(A(), type, count));
}

BaseObject* TagGetObject(const BaseTag* tag) {
  Node* t = TakeNode(tag, Kind::Tag, "GetObject");
  // A tag that is not in an object's tag list gives null.
  return (t && t->list == ListKind::Tags) ? Out<BaseObject>(t->owner) : nullptr;
}

Int32 TagGetDataCount(const BaseTag* tag) {
  Node* t = TakeNode(tag, Kind::Tag, "GetDataCount");
  if (!t) return 0;
  switch (t->type) {
    case TAG_POINT:
      return Int32(t->points.size());
    case TAG_POLYGON:
      return Int32(t->polygons.size());
    case TAG_UVW:
      return Int32(t->uvw.size());
    default:
      return 0;
  }
}

void* TagGetDataAddress(BaseTag* tag) {
  Node* t = TakeNode(tag, Kind::Tag, "GetDataAddress");
  if (!t) return nullptr;
  // Gives the address of the tag's own vector storage, whose element count TagGetDataCount
  // reports; other tag types have no array.
  switch (t->type) {
    case TAG_POINT:
      return t->points.data();
    case TAG_POLYGON:
      return t->polygons.data();
    case TAG_UVW:
      return t->uvw.data();
    default:
      return nullptr;
  }
}

BaseMaterial* TagGetMaterial(const BaseTag* tag) {
  Node* t = TakeTag(tag, TAG_TEXTURE, "TextureTag GetMaterial");
  return (t && t->material && t->material->alive) ? Out<BaseMaterial>(t->material) : nullptr;
}

void TagSetMaterial(BaseTag* tag, BaseMaterial* mat) {
  Node* t = TakeTag(tag, TAG_TEXTURE, "TextureTag SetMaterial");
  Node* m = TakeNode(mat, Kind::Material, "TextureTag SetMaterial material");
  // A null material clears the link; a non-null handle that is refused leaves the tag unchanged.
  if (t && (m || !mat)) t->material = m;
}

BaseSelect* TagGetSelection(BaseTag* tag) {
  Node* t = TakeTag(tag, TAG_POLYGONSELECTION, "SelectionTag GetBaseSelect");
  return t ? Out<BaseSelect>(t->selection) : nullptr;
}

Bool SelectionSelect(BaseSelect* selection, Int32 index) {
  SelectionHandle* s = Take<SelectionHandle>(selection, Kind::Selection, "BaseSelect Select");
  return s && SelectionEdit::Select(s, index);
}

Bool SelectionIsSelected(const BaseSelect* selection, Int32 index) {
  SelectionHandle* s = Take<SelectionHandle>(selection, Kind::Selection, "BaseSelect IsSelected");
  return s && s->selected.count(index) != 0;
}

Int32 SelectionCount(const BaseSelect* selection) {
  SelectionHandle* s = Take<SelectionHandle>(selection, Kind::Selection, "BaseSelect GetCount");
  return s ? Int32(s->selected.size()) : 0;
}

Int32 SelectionSegmentCount(const BaseSelect* selection) {
  SelectionHandle* s = Take<SelectionHandle>(selection, Kind::Selection, "BaseSelect GetSegments");
  return s ? Int32(s->Segments().size()) : 0;
}

Bool SelectionGetRange(const BaseSelect* selection, Int32 seg, Int32 maxElements, Int32* first, Int32* last) {
  SelectionHandle* s = Take<SelectionHandle>(selection, Kind::Selection, "BaseSelect GetRange");
  if (!s || !first || !last) return false;
  const auto& segments = s->Segments();
  if (seg < 0 || size_t(seg) >= segments.size()) return false;
  const auto [a, b] = segments[size_t(seg)];
  // The last index is clipped to maxElements - 1, and a segment that starts at or beyond
  // maxElements fails: the segment (3, 9) with maxElements 6 gives 3 to 5.
  if (a >= maxElements) return false;
  *first = a;
  *last = std::min(b, maxElements - 1);
  return true;
}

const HostTagTable kTags = {
    TagAlloc,        TagGetObject,    TagGetDataCount,     TagGetDataAddress, TagGetMaterial,        TagSetMaterial,
    TagGetSelection, SelectionSelect, SelectionIsSelected, SelectionCount,    SelectionSegmentCount, SelectionGetRange};

// ---- materials ---------------------------------------------------------------------------------------------------

BaseMaterial* MaterialAlloc(Int32 type) {
  if (H().FailAllocation("material", type)) return nullptr;
  return Out<BaseMaterial>(NewMaterial(A(), type));
}

ChannelHandle* MaterialChannel(const BaseMaterial* mat, Int32 id, const char* what) {
  Node* m = TakeNode(mat, Kind::Material, what);
  if (!m || id < 0 || id >= MATERIAL_CHANNEL_COUNT) return nullptr;
  // The slot can be null, and then the channel handed out is null as well.
  return m->channels[size_t(id)];
}

BaseChannel* MaterialGetChannel(BaseMaterial* mat, Int32 id) {
  return Out<BaseChannel>(MaterialChannel(mat, id, "GetChannel"));
}

Bool MaterialGetChannelState(const BaseMaterial* mat, Int32 id) {
  ChannelHandle* c = MaterialChannel(mat, id, "GetChannelState");
  return c && c->on;
}

void MaterialSetChannelState(BaseMaterial* mat, Int32 id, Bool on) {
  ChannelHandle* c = MaterialChannel(mat, id, "SetChannelState");
  if (c) c->on = on;
}

void MaterialUpdate(BaseMaterial* mat, Bool, Bool) {
  Node* m = TakeNode(mat, Kind::Material, "Update");
  if (m) ++m->updates;
}

BaseContainer* ChannelGetData(const BaseChannel* channel) {
  ChannelHandle* c = Take<ChannelHandle>(channel, Kind::Channel, "BaseChannel GetData");
  if (!c || H().FailAllocation("container")) return nullptr;
  // The result is a new free copy of the channel's settings, which the caller frees; changing it
  // has no effect on the channel until ChannelSetData.
  ContainerHandle* copy = A().Make<ContainerHandle>();
  copy->values = c->values;
  return Out<BaseContainer>(copy);
}

void ChannelSetData(BaseChannel* channel, const BaseContainer* bc) {
  ChannelHandle* c = Take<ChannelHandle>(channel, Kind::Channel, "BaseChannel SetData");
  ContainerHandle* values = Take<ContainerHandle>(bc, Kind::Container, "BaseChannel SetData container");
  // The values are copied, so the container stays the caller's.
  if (c && values) c->values = values->values;
}

Int32 ChannelShaderType(const BaseChannel* channel) {
  ChannelHandle* c = Take<ChannelHandle>(channel, Kind::Channel, "BaseChannel GetShaderType");
  return c ? c->shaderType : 0;
}

Bool ChannelInitRender(BaseChannel* channel, const DocumentTime* time, Int32) {
  ChannelHandle* c = Take<ChannelHandle>(channel, Kind::Channel, "BaseChannel InitRender");
  // A channel without a shader cannot prepare a render state. InitRender and FreeRender calls are
  // counted separately, so their balance can be checked.
  if (!c || !time || c->shaderType == 0) return false;
  ++c->renderInits;
  return true;
}

void ChannelFreeRender(BaseChannel* channel) {
  ChannelHandle* c = Take<ChannelHandle>(channel, Kind::Channel, "BaseChannel FreeRender");
  if (c && c->shaderType != 0) ++c->renderFrees;
}

Bool ChannelBitmapSize(const BaseChannel* channel, Int32* width, Int32* height) {
  ChannelHandle* c = Take<ChannelHandle>(channel, Kind::Channel, "BaseChannel GetBitmapSize");
  if (!c || !width || !height || !c->hasBitmap) return false;
  *width = c->bitmapWidth;
  *height = c->bitmapHeight;
  return true;
}

Bool ChannelBitmapPixel(const BaseChannel* channel, Int32 x, Int32 y, Int32* r, Int32* g, Int32* b) {
  ChannelHandle* c = Take<ChannelHandle>(channel, Kind::Channel, "BaseChannel GetPixel");
  if (!c || !r || !g || !b || !c->hasBitmap || x < 0 || y < 0 || x >= c->bitmapWidth || y >= c->bitmapHeight)
    return false;
  // Rows run from the top at three bytes per pixel: with a width of 4, pixel (1, 2) starts at (2 *
  // 4 + 1) * 3 = 27. The check that follows refuses a pixel array shorter than its size implies.
  const size_t at = (size_t(y) * size_t(c->bitmapWidth) + size_t(x)) * 3;
  if (at + 3 > c->bitmapPixels.size()) return false;
  *r = c->bitmapPixels[at];
  *g = c->bitmapPixels[at + 1];
  *b = c->bitmapPixels[at + 2];
  return true;
}

const HostMaterialTable kMaterials = {MaterialAlloc,           MaterialGetChannel, MaterialGetChannelState,
                                      MaterialSetChannelState, MaterialUpdate,     ChannelGetData,
                                      ChannelSetData,          ChannelShaderType,  ChannelInitRender,
                                      ChannelFreeRender,       ChannelBitmapSize,  ChannelBitmapPixel};

// ---- tracks, curves and keys ----------------------------------------------------------------------------------------

CTrack* AnimationAllocTrack(GeListNode* owner, const DescIdData* id) {
  Node* n = TakeNode(owner, "CTrack Alloc owner");
  // The owner is only checked; the new track is not linked to it until it is inserted. The id must
  // have between one and kMaxDescIdDepth levels.
  if (!n || !id || id->depth < 1 || id->depth > kMaxDescIdDepth || H().FailAllocation("track")) return nullptr;
  return Out<CTrack>(NewTrack(A(), *id));
}

CCurve* AnimationGetCurve(CTrack* track) {
  Node* t = TakeNode(track, Kind::Track, "GetCurve");
  return t ? Out<CCurve>(t->curve) : nullptr;
}

Bool AnimationGetTrackId(const CTrack* track, DescIdData* out) {
  Node* t = TakeNode(track, Kind::Track, "GetDescriptionID");
  if (!t || !out) return false;
  *out = t->trackId;
  return true;
}

Int32 AnimationGetKeyCount(const CCurve* curve) {
  CurveHandle* c = Take<CurveHandle>(curve, Kind::Curve, "GetKeyCount");
  return c ? Int32(c->keys.size()) : 0;
}

CKey* AnimationGetKey(const CCurve* curve, Int32 index) {
  CurveHandle* c = Take<CurveHandle>(curve, Kind::Curve, "GetKey");
  if (!c || index < 0 || size_t(index) >= c->keys.size()) return nullptr;
  return Out<CKey>(c->keys[size_t(index)]);
}

CKey* AnimationAddKey(CCurve* curve, const DocumentTime* time) {
  CurveHandle* c = Take<CurveHandle>(curve, Kind::Curve, "AddKey");
  // The time needs a positive denominator; the negated test also refuses NaN.
  if (!c || !time || !(time->denominator > 0.0) || H().FailAllocation("key")) return nullptr;
  return Out<CKey>(AddKey(A(), c, *time));
}

DocumentTime AnimationGetKeyTime(const CKey* key) {
  KeyHandle* k = Take<KeyHandle>(key, Kind::Key, "CKey GetTime");
  return k ? k->time : DocumentTime{0.0, 1.0};
}

Float AnimationGetKeyValue(const CKey* key) {
  KeyHandle* k = Take<KeyHandle>(key, Kind::Key, "CKey GetValue");
  return k ? k->value : 0.0;
}

void AnimationSetKeyValue(CCurve* curve, CKey* key, Float value) {
  CurveHandle* c = Take<CurveHandle>(curve, Kind::Curve, "CKey SetValue curve");
  KeyHandle* k = Take<KeyHandle>(key, Kind::Key, "CKey SetValue");
  if (!c || !k) return;
  // A key can be changed only through the curve it sits on.
  if (k->curve != c) {
    H().Misuse("CKey SetValue: the key is not on that curve");
    return;
  }
  k->value = value;
}

const HostAnimationTable kAnimation = {AnimationAllocTrack,  AnimationGetCurve,    AnimationGetTrackId,
                                       AnimationGetKeyCount, AnimationGetKey,      AnimationAddKey,
                                       AnimationGetKeyTime,  AnimationGetKeyValue, AnimationSetKeyValue};

// ---- matrices
// ----------------------------------------------------------------------------------------------------------

Matrix MathMultiply(const Matrix* a, const Matrix* b) { return (a && b) ? Multiply(*a, *b) : kIdentityMatrix; }
Matrix MathInvert(const Matrix* m) { return m ? Invert(*m) : kIdentityMatrix; }

Vector MathMatrixToRotation(const Matrix* m, Int32 order) {
  // Only the HPB order is supported; any other order gives a zero vector here and an identity
  // matrix below.
  if (!m || order != ROTATIONORDER_HPB) return Vector{};
  return MatrixToHpb(*m);
}

Matrix MathRotationToMatrix(const Vector* angles, Int32 order) {
  if (!angles || order != ROTATIONORDER_HPB) return kIdentityMatrix;
  return HpbToMatrix(*angles);
}

const HostMathTable kMath = {MathMultiply, MathInvert,           RotationX,           RotationY,
                             RotationZ,    MathMatrixToRotation, MathRotationToMatrix};

// The host's own plain handler: records the call and answers its first
// argument.
void* HostOwnHandler(void* a, void* b, void* c, void* d) {
  // Every call is recorded with all four arguments.
  H().records().handlerCalls.push_back(HandlerCall{{a, b, c, d}});
  return a;
}

}  // namespace

// The tables are constants with static storage, so the pointers stay valid for the life of the
// program. The memory and string tables are shared between the interface record and the framework
// table.
void FillInterfaceRecord(HostInterfaceRecord& record, FrameworkTable& framework) {
  record.general = &kGeneral;
  record.fileNames = &kFileNames;
  record.containers = &kContainers;
  record.nodes = &kNodes;
  record.documents = &kDocuments;
  record.objects = &kObjects;
  record.tags = &kTags;
  record.materials = &kMaterials;
  record.animation = &kAnimation;
  record.math = &kMath;
  record.memory = &kMemory;
  record.strings = &kStrings;
  record.handler = HostOwnHandler;
  framework.memory = &kMemory;
  framework.strings = &kStrings;
}

}  // namespace standin
