// The plug-in's view of the host: thin classes over the interface record.
//
// Node classes (GeListNode and everything derived from it, BaseContainer,
// BaseChannel, BaseSelect, CCurve, CKey, AtomArray) are handles: the plug-in
// only holds pointers to them, which point at the host's records. String and
// Filename are values holding a reference to a host object. Every call goes
// through the record handed over at load; without it (or on a null handle)
// a call does nothing and gives its neutral answer.
#pragma once

#include "hostsdk/host_interface.h"

// ---- the interface record ---------------------------------------------------

// Keeps the record the host handed over (null forgets it).
void SetHostInterfaceRecord(HostInterfaceRecord* record);
HostInterfaceRecord* GetHostInterfaceRecord();

// The memory and string tables of the build's API generation: the framework
// record's tables in the current-API build, the interface record's in the
// classic builds. Defined by the plug-in's binding.
const FrameworkMemoryTable* FrameworkMemory();
const FrameworkStringTable* FrameworkStrings();

// The table of a host library, or null when the host has none.
const void* FindHostLibrary(Int32 id, Int32 minimumSize);
template <class Table>
const Table* FindHostLibrary(Int32 id) {
  return static_cast<const Table*>(FindHostLibrary(id, Int32(sizeof(Table))));
}

// ---- framework memory -------------------------------------------------------

void* Alloc(Int64 size);
void* AllocClear(Int64 size);
void* Realloc(void* block, Int64 size);
void Free(void* block);
// Runs destructor on block, then frees it.
void FreeWithDestructorI(void* block, void (*destructor)(void*));

// ---- strings and file names -------------------------------------------------

class String {
 public:
  String() = default;
  String(const String& other);
  String(String&& other) noexcept;
  ~String();
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;

  // Takes over a reference the host gave.
  static String Adopt(HostString* reference);

  void SetCString(const char* text, Int32 length = -1, Int32 encoding = STRINGENCODING_XBIT);
  void SetUtf16(const char16_t* text, Int32 length = -1);
  // The length in UTF-16 units; the text and its terminator are written only
  // when they fit in capacity.
  Int32 GetUtf16(char16_t* out, Int32 capacity) const;
  Int32 GetLength() const;
  // 8-bit copy released with Free; null when it cannot be made.
  char* GetCStringCopy(Int32 encoding = STRINGENCODING_XBIT) const;
  Int32 Compare(const String& other) const;
  Bool IsEmpty() const;
  const HostString* GetHandle() const { return handle_; }

 private:
  HostString* handle_ = nullptr;
};

class Filename {
 public:
  Filename() = default;
  Filename(const Filename& other);
  ~Filename();
  Filename& operator=(const Filename& other);

  String GetString() const;
  void SetString(const String& path);
  Filename GetDirectory() const;
  Bool CheckSuffix(const char* suffix) const;
  Bool IsEmpty() const { return handle_ == nullptr; }
  const HostFileName* GetHandle() const { return handle_; }

 private:
  HostFileName* handle_ = nullptr;
};
static_assert(sizeof(Filename) == sizeof(FilenameRecord));

// ---- values and description ids -----------------------------------------------

class GeData {
 public:
  GeData();
  GeData(const GeData& other);
  ~GeData();
  GeData& operator=(const GeData& other);

  Int32 GetType() const { return record_.type; }
  // Bool and Int32 values read as each other; an Int32 reads as a Float.
  // Any other mismatch gives 0.
  Bool GetBool() const;
  Int32 GetInt32() const;
  Float GetFloat() const;
  Vector GetVector() const;
  DocumentTime GetTime() const;
  String GetString() const;
  void SetBool(Bool value);
  void SetInt32(Int32 value);
  void SetFloat(Float value);
  void SetVector(const Vector& value);
  void SetTime(const DocumentTime& value);
  void SetString(const String& value);

  const GeDataRecord* Record() const { return &record_; }
  // For the host to fill; the previous value is released first.
  GeDataRecord* Reset();

 private:
  GeDataRecord record_;
};

class DescID {
 public:
  DescID() = default;
  explicit DescID(Int32 id);
  DescID(const DescLevel& first);
  DescID(const DescLevel& first, const DescLevel& second);
  explicit DescID(const DescIdData& data) : data_(data) {}

  Int32 GetDepth() const { return data_.depth; }
  const DescLevel& operator[](Int32 level) const { return data_.level[level]; }
  Bool operator==(const DescID& other) const;
  const DescIdData& Data() const { return data_; }

 private:
  void Push(const DescLevel& level);
  DescIdData data_{};
};

// ---- containers -----------------------------------------------------------

class BaseContainer {
 public:
  BaseContainer() = delete;
  BaseContainer(const BaseContainer&) = delete;

  static BaseContainer* Alloc();
  static void Free(BaseContainer*& bc);
  BaseContainer* GetClone() const;

  Bool GetData(Int32 id, GeData& out) const;
  void SetData(Int32 id, const GeData& value);
  Bool GetBool(Int32 id, Bool preset = false) const;
  Int32 GetInt32(Int32 id, Int32 preset = 0) const;
  Float GetFloat(Int32 id, Float preset = 0.0) const;
  Vector GetVector(Int32 id, const Vector& preset = Vector{}) const;
  String GetString(Int32 id, const String& preset = String()) const;
  void SetBool(Int32 id, Bool value);
  void SetInt32(Int32 id, Int32 value);
  void SetFloat(Int32 id, Float value);
  void SetVector(Int32 id, const Vector& value);
  void SetString(Int32 id, const String& value);
};

// ---- list nodes -----------------------------------------------------------

class CTrack;

class GeListNode {
 public:
  GeListNode() = delete;
  GeListNode(const GeListNode&) = delete;

  Int32 GetType() const;
  GeListNode* GetNext() const;
  GeListNode* GetPred() const;
  GeListNode* GetUp() const;
  GeListNode* GetDown() const;
  Bool Message(Int32 id, void* data = nullptr);
  BaseContainer* GetDataInstance();
  Bool GetParameter(const DescID& id, GeData& out);
  Bool SetParameter(const DescID& id, const GeData& value);
  void Remove();
};

class BaseList2D : public GeListNode {
 public:
  String GetName() const;
  void SetName(const String& name);
  CTrack* GetFirstCTrack() const;
  CTrack* FindCTrack(const DescID& id) const;
  void InsertTrackSorted(CTrack* track);
};

class BaseSceneLoader : public BaseList2D {};
class BaseSceneSaver : public BaseList2D {};

class BaseTag;
class BaseMaterial;

class BaseObject : public BaseList2D {
 public:
  static BaseObject* Alloc(Int32 type);
  static void Free(BaseObject*& op);
  BaseObject* GetClone(Int32 flags) const;

  BaseObject* GetNext() const;
  BaseObject* GetPred() const;
  BaseObject* GetUp() const;
  BaseObject* GetDown() const;

  Matrix GetMl() const;
  void SetMl(const Matrix& m);
  Matrix GetMg() const;
  void SetMg(const Matrix& m);
  void SetRelPos(const Vector& position);

  BaseTag* GetFirstTag() const;
  // The last tag, found by walking from the first through the next links.
  BaseTag* GetLastTag() const;
  BaseTag* GetTag(Int32 type, Int32 nr = 0) const;
  void InsertTag(BaseTag* tag, BaseTag* pred = nullptr);

  Int32 GetIdSlot() const;
  void SetIdSlot(Int32 id);
};

class PointObject : public BaseObject {
 public:
  Int32 GetPointCount() const;
  const Vector* GetPointR() const;
  Vector* GetPointW();
};

class PolygonObject : public PointObject {
 public:
  static PolygonObject* Alloc(Int32 pointCount, Int32 polygonCount);
  Int32 GetPolygonCount() const;
  const CPolygon* GetPolygonR() const;
  CPolygon* GetPolygonW();
};

class BaseDocument : public BaseList2D {
 public:
  // A copy of the document with its objects and materials (the copy's tags
  // refer to the copy's materials and joints), released with Free.
  BaseDocument* GetClone(Int32 flags) const;
  static void Free(BaseDocument*& doc);
  BaseObject* GetFirstObject() const;
  BaseMaterial* GetFirstMaterial() const;
  void InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred);
  void InsertMaterial(BaseMaterial* mat, BaseMaterial* pred = nullptr);

  DocumentTime GetTime();
  void SetTime(const DocumentTime& t);
  Int32 GetFps();
  void SetFps(Int32 fps);
  DocumentTime GetMinTime();
  void SetMinTime(const DocumentTime& t);
  DocumentTime GetMaxTime();
  void SetMaxTime(const DocumentTime& t);
};

// ---- tags -------------------------------------------------------------------

class BaseTag : public BaseList2D {
 public:
  static BaseTag* Alloc(Int32 type);
  static void Free(BaseTag*& tag);
  BaseTag* GetNext() const;
  BaseTag* GetPred() const;
  BaseObject* GetObject() const;
};

class VariableTag : public BaseTag {
 public:
  static VariableTag* Alloc(Int32 type, Int32 count);
  Int32 GetDataCount() const;
  const void* GetDataAddressR() const;
  void* GetDataAddressW();
};

class UVWTag : public VariableTag {
 public:
  static UVWTag* Alloc(Int32 count);
  // False for an index outside the tag.
  Bool Get(Int32 index, UVWStruct& out) const;
  Bool Set(Int32 index, const UVWStruct& value);
};

class TextureTag : public BaseTag {
 public:
  static TextureTag* Alloc();
  BaseMaterial* GetMaterial() const;
  void SetMaterial(BaseMaterial* mat);
};

class BaseSelect {
 public:
  BaseSelect() = delete;
  BaseSelect(const BaseSelect&) = delete;
  Bool Select(Int32 index);
  Bool IsSelected(Int32 index) const;
  Int32 GetCount() const;
  Int32 GetSegments() const;
  Bool GetRange(Int32 seg, Int32 maxElements, Int32* first, Int32* last) const;
};

class SelectionTag : public BaseTag {
 public:
  static SelectionTag* Alloc(Int32 type);
  BaseSelect* GetBaseSelect();
};

// A weight tag; its joints and weights are reached through the host's joint
// library, and every operation gives its neutral answer (-1, 0, false, null)
// when the library is absent.
class WeightTag : public BaseTag {
 public:
  static WeightTag* Alloc();
  Int32 AddJoint(BaseObject* joint);
  Int32 GetJointCount() const;
  BaseObject* GetJoint(Int32 index, const BaseDocument* doc) const;
  Float GetWeight(Int32 joint, Int32 point) const;
  Bool SetWeight(Int32 joint, Int32 point, Float weight);
  Bool GetJointRestState(Int32 index, JointRestState& out) const;
  Bool SetJointRestState(Int32 index, const JointRestState& state);
  Bool BindJoint(Int32 index);
};

// ---- materials --------------------------------------------------------------

class BaseChannel {
 public:
  BaseChannel() = delete;
  BaseChannel(const BaseChannel&) = delete;
  // A copy of the channel's settings; the caller frees it.
  BaseContainer* GetData() const;
  void SetData(const BaseContainer* bc);
  // The channel's shader: its type (0 for none), its render state, and for
  // a bitmap shader the bitmap's size and pixels.
  Int32 GetShaderType() const;
  Bool InitRender(const DocumentTime& time, Int32 fps);
  void FreeRender();
  Bool GetBitmapSize(Int32& width, Int32& height) const;
  Bool GetPixel(Int32 x, Int32 y, Int32& r, Int32& g, Int32& b) const;
};

class BaseMaterial : public BaseList2D {
 public:
  static BaseMaterial* Alloc(Int32 type);
  static void Free(BaseMaterial*& mat);
  BaseMaterial* GetNext() const;
  BaseMaterial* GetPred() const;
  BaseChannel* GetChannel(Int32 id);
  Bool GetChannelState(Int32 id) const;
  void SetChannelState(Int32 id, Bool on);
  void Update(Bool preview, Bool renderer);
};

// ---- tracks, curves and keys --------------------------------------------------

class CCurve;

class CKey {
 public:
  CKey() = delete;
  CKey(const CKey&) = delete;
  DocumentTime GetTime() const;
  Float GetValue() const;
  void SetValue(CCurve* curve, Float value);
};

class CCurve {
 public:
  CCurve() = delete;
  CCurve(const CCurve&) = delete;
  Int32 GetKeyCount() const;
  CKey* GetKey(Int32 index) const;
  CKey* AddKey(const DocumentTime& time);
};

class CTrack : public BaseList2D {
 public:
  static CTrack* Alloc(BaseList2D* owner, const DescID& id);
  static void Free(CTrack*& track);
  CTrack* GetNext() const;
  CCurve* GetCurve();
  DescID GetDescriptionID() const;
};

// ---- node lists ---------------------------------------------------------------

class AtomArray {
 public:
  AtomArray() = delete;
  AtomArray(const AtomArray&) = delete;
  static AtomArray* Alloc();
  static void Free(AtomArray*& list);
  Int32 GetCount() const;
  GeListNode* GetIndex(Int32 index) const;
};

// ---- general host operations ------------------------------------------------------

// Writes a line to the host console.
void GePrint(const String& text);
// Shows progress in percent.
void StatusSetBar(Int32 percent);
void DrawViews(Int32 flags, BaseDraw* view = nullptr);
// Posts the host's change notice.
void EventAdd(Int32 flags = 0);
Bool SendModelingCommand(Int32 command, ModelingCommandData& data);
UVWTag* GenerateUVW(BaseObject* op, const Matrix& opMatrix, TextureTag* tag, const Matrix& tagMatrix,
                    BaseDraw* view = nullptr);

Bool RegisterSceneLoaderPlugin(Int32 id, const String& name, Int32 info, NodeData* (*allocate)(),
                               const char* description);
Bool RegisterSceneSaverPlugin(Int32 id, const String& name, Int32 info, NodeData* (*allocate)(),
                              const char* description, const char* suffix);

// Resources of the folder "res" in a directory.
HostResource* LoadResources(const Filename& directory);
// The string resource id; empty when there is none.
String LoadResourceString(const HostResource* resource, Int32 id);
void FreeResources(HostResource*& resource);

// Host matrix operations.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixInverse(const Matrix& m);
Matrix MatrixRotationX(Float angle);
Matrix MatrixRotationY(Float angle);
Matrix MatrixRotationZ(Float angle);
Vector MatrixToRotation(const Matrix& m, Int32 order);
Matrix RotationToMatrix(const Vector& angles, Int32 order);
