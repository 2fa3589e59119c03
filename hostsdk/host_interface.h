// The interface between the host and the plug-in: the interface record the
// host hands over at load, its function sub-tables, the tables of the host
// libraries looked up by id, and the framework module record of the
// current-API build.
//
// The plug-in reaches the host only through these tables. Handles are
// pointers to the plug-in's class names (BaseDocument, BaseObject, ...);
// they point at the host's own records and are never dereferenced by the
// plug-in. A null handle is always allowed and means "none": operations on
// it do nothing and give their neutral answer.
#pragma once

#include "hostsdk/host_types.h"

class GeListNode;
class BaseList2D;
class BaseDocument;
class BaseObject;
class PolygonObject;
class BaseTag;
class UVWTag;
class TextureTag;
class BaseMaterial;
class BaseChannel;
class BaseContainer;
class BaseSelect;
class CTrack;
class CCurve;
class CKey;
class AtomArray;
class BaseDraw;
class NodeData;
struct HostString;
struct HostFileName;
struct HostResource;

// ---- framework memory and strings ----------------------------------------

// Memory of the host's framework. Blocks are released with Free; a null
// pointer is ignored.
struct FrameworkMemoryTable {
  void* (*Alloc)(Int64 size);
  void* (*AllocClear)(Int64 size);
  void* (*Realloc)(void* block, Int64 size);
  void (*Free)(void* block);
  // Runs destructor on block (when both are set), then frees it.
  void (*FreeWithDestructor)(void* block, void (*destructor)(void*));
};

// Reference-counted, immutable host strings. Every function that gives a
// HostString* gives a new reference that its receiver releases; null is the
// empty string.
struct FrameworkStringTable {
  // length -1: up to the terminator.
  HostString* (*FromCString)(const char* text, Int32 length, Int32 encoding);
  HostString* (*FromUtf16)(const char16_t* text, Int32 length);
  HostString* (*AddReference)(HostString* text);
  void (*Release)(HostString* text);
  // Gives the length in UTF-16 units (without terminator); writes the text
  // with its terminator only when it fits in capacity.
  Int32 (*GetUtf16)(const HostString* text, char16_t* out, Int32 capacity);
  // 8-bit copy with terminator, allocated with the memory table's Alloc; the
  // caller releases it with Free. Null when no memory.
  char* (*GetCStringCopy)(const HostString* text, Int32 encoding);
  // Negative, 0 or positive like strcmp (by UTF-16 units).
  Int32 (*Compare)(const HostString* a, const HostString* b);
};

// ---- registration and resources -------------------------------------------

// One plug-in registration.
struct PluginRegistration {
  Int32 kind;  // PLUGINTYPE_SCENELOADER or PLUGINTYPE_SCENESAVER
  Int32 id;
  const HostString* name;
  Int32 info;
  NodeData* (*allocate)();
  const char* description;  // name of the description resource
  const char* suffix;       // scene savers: the file-name suffix, else null
};

// ---- modelling commands -----------------------------------------------------

// The record of one modelling command. When result is null the host makes a
// new list for the command's result objects; the caller releases the list.
struct ModelingCommandData {
  BaseDocument* doc;
  BaseObject* op;
  BaseContainer* bc;
  Int32 mode;
  Int32 flags;
  AtomArray* result;
};

// The data of message MSG_DESCRIPTION_COMMAND: the description id of the
// command (a button of the node's settings) that is pressed.
struct DescriptionCommand {
  DescIdData id;
};

// ---- the sub-tables of the interface record ---------------------------------

struct HostGeneralTable {
  void (*Print)(const HostString* text);
  void (*StatusSetBar)(Int32 percent);
  void (*DrawViews)(Int32 flags, BaseDraw* view);
  void (*EventAdd)(Int32 flags);
  Bool (*RegisterPlugin)(const PluginRegistration* registration);
  // The resources of the folder "res" inside directory; null when missing.
  HostResource* (*ResourceLoad)(const HostFileName* directory);
  HostString* (*ResourceString)(const HostResource* resource, Int32 id);
  void (*ResourceFree)(HostResource* resource);
  // The function table of a host library, or null when the host has none
  // of that id or of at least minimumSize bytes.
  const void* (*FindLibrary)(Int32 id, Int32 minimumSize);
  Bool (*SendModelingCommand)(Int32 command, ModelingCommandData* data);
  // New UVW tag (not inserted) with the coordinates the texture tag's
  // projection gives for op; null when it cannot be made.
  UVWTag* (*GenerateUVW)(BaseObject* op, const Matrix* opMatrix, TextureTag* tag, const Matrix* tagMatrix,
                         BaseDraw* view);
  // Lists of nodes (the results of modelling commands). Releasing a list
  // releases the objects in it that are in no document.
  AtomArray* (*AllocAtomArray)();
  void (*FreeAtomArray)(AtomArray* list);
  Int32 (*GetAtomCount)(const AtomArray* list);
  GeListNode* (*GetAtom)(const AtomArray* list, Int32 index);
};

// How the host passes a file name to the plug-in (the plug-in's Filename
// holds exactly this).
struct FilenameRecord {
  HostFileName* name;
};

struct HostFileNameTable {
  HostFileName* (*FromString)(const HostString* path);
  HostFileName* (*AddReference)(HostFileName* name);
  void (*Release)(HostFileName* name);
  HostString* (*GetString)(const HostFileName* name);
  HostFileName* (*GetDirectory)(const HostFileName* name);
  // Case-insensitive test of the name's suffix (without the dot).
  Bool (*CheckSuffix)(const HostFileName* name, const char* suffix);
};

struct HostContainerTable {
  BaseContainer* (*Alloc)();
  void (*Free)(BaseContainer* bc);
  BaseContainer* (*GetClone)(const BaseContainer* bc);
  // False (and out->type DTYPE_NONE) when the container holds no value id.
  Bool (*GetData)(const BaseContainer* bc, Int32 id, GeDataRecord* out);
  Bool (*SetData)(BaseContainer* bc, Int32 id, const GeDataRecord* value);
};

// Operations every list node has: documents, objects, tags, materials,
// tracks and filter nodes.
struct HostNodeTable {
  Int32 (*GetType)(const GeListNode* node);
  HostString* (*GetName)(const GeListNode* node);
  void (*SetName)(GeListNode* node, const HostString* name);
  GeListNode* (*GetNext)(const GeListNode* node);
  GeListNode* (*GetPred)(const GeListNode* node);
  GeListNode* (*GetUp)(const GeListNode* node);
  GeListNode* (*GetDown)(const GeListNode* node);
  Bool (*Message)(GeListNode* node, Int32 id, void* data);
  // The node's own settings container (not a copy); null when it has none.
  BaseContainer* (*GetDataInstance)(GeListNode* node);
  Bool (*GetParameter)(GeListNode* node, const DescIdData* id, GeDataRecord* out);
  Bool (*SetParameter)(GeListNode* node, const DescIdData* id, const GeDataRecord* value);
  void (*Remove)(GeListNode* node);
  // Releases the node with everything below it; a node still in a list is
  // taken out first.
  void (*Free)(GeListNode* node);
  GeListNode* (*GetClone)(const GeListNode* node, Int32 flags);
  CTrack* (*GetFirstTrack)(const GeListNode* node);
  CTrack* (*FindTrack)(const GeListNode* node, const DescIdData* id);
  // Inserts the track into the node's track list, ordered by id.
  void (*InsertTrackSorted)(GeListNode* node, CTrack* track);
};

struct HostDocumentTable {
  BaseObject* (*GetFirstObject)(const BaseDocument* doc);
  BaseMaterial* (*GetFirstMaterial)(const BaseDocument* doc);
  // After pred when it is given, else first below parent, else first at the
  // top level.
  void (*InsertObject)(BaseDocument* doc, BaseObject* op, BaseObject* parent, BaseObject* pred);
  void (*InsertMaterial)(BaseDocument* doc, BaseMaterial* mat, BaseMaterial* pred);
};

struct HostObjectTable {
  BaseObject* (*Alloc)(Int32 type);
  PolygonObject* (*AllocPolygonObject)(Int32 pointCount, Int32 polygonCount);
  Matrix (*GetMl)(const BaseObject* op);
  void (*SetMl)(BaseObject* op, const Matrix* m);
  Matrix (*GetMg)(const BaseObject* op);
  void (*SetMg)(BaseObject* op, const Matrix* m);
  void (*SetRelPos)(BaseObject* op, const Vector* position);
  BaseTag* (*GetFirstTag)(const BaseObject* op);
  BaseTag* (*GetTag)(const BaseObject* op, Int32 type, Int32 nr);
  // After pred when it is given, else first.
  void (*InsertTag)(BaseObject* op, BaseTag* tag, BaseTag* pred);
  Int32 (*GetIdSlot)(const BaseObject* op);
  void (*SetIdSlot)(BaseObject* op, Int32 id);
};

struct HostTagTable {
  // count: entries of a variable tag (points, polygons, UVW), else ignored.
  BaseTag* (*Alloc)(Int32 type, Int32 count);
  BaseObject* (*GetObject)(const BaseTag* tag);
  Int32 (*GetDataCount)(const BaseTag* tag);
  // Points: Vector[count]; polygons: CPolygon[count]; UVW: UVWStruct[count];
  // null for other tags.
  void* (*GetDataAddress)(BaseTag* tag);
  BaseMaterial* (*GetMaterial)(const BaseTag* tag);
  void (*SetMaterial)(BaseTag* tag, BaseMaterial* mat);
  BaseSelect* (*GetSelection)(BaseTag* tag);
  Bool (*Select)(BaseSelect* selection, Int32 index);
  Bool (*IsSelected)(const BaseSelect* selection, Int32 index);
  Int32 (*GetSelectedCount)(const BaseSelect* selection);
  Int32 (*GetSegmentCount)(const BaseSelect* selection);
  // Segment seg as an inclusive range, given for maxElements elements.
  Bool (*GetRange)(const BaseSelect* selection, Int32 seg, Int32 maxElements, Int32* first, Int32* last);
};

struct HostMaterialTable {
  BaseMaterial* (*Alloc)(Int32 type);
  BaseChannel* (*GetChannel)(BaseMaterial* mat, Int32 id);
  Bool (*GetChannelState)(const BaseMaterial* mat, Int32 id);
  void (*SetChannelState)(BaseMaterial* mat, Int32 id, Bool on);
  void (*Update)(BaseMaterial* mat, Bool preview, Bool renderer);
  // A copy of the channel's settings container; the caller frees it.
  BaseContainer* (*GetChannelData)(const BaseChannel* channel);
  void (*SetChannelData)(BaseChannel* channel, const BaseContainer* bc);
  // The type of the channel's shader, 0 when it has none.
  Int32 (*GetChannelShaderType)(const BaseChannel* channel);
  // Prepares the shader's render state for a time and frame rate, and
  // releases it.
  Bool (*ChannelInitRender)(BaseChannel* channel, const DocumentTime* time, Int32 fps);
  void (*ChannelFreeRender)(BaseChannel* channel);
  // The size of a bitmap shader's bitmap; false when there is no bitmap.
  Bool (*GetChannelBitmapSize)(const BaseChannel* channel, Int32* width, Int32* height);
  // One pixel of that bitmap (row y from the top), 0 to 255 each; false
  // outside it.
  Bool (*GetChannelBitmapPixel)(const BaseChannel* channel, Int32 x, Int32 y, Int32* r, Int32* g, Int32* b);
};

struct HostAnimationTable {
  // A new track (not inserted) for the parameter id of owner.
  CTrack* (*AllocTrack)(GeListNode* owner, const DescIdData* id);
  CCurve* (*GetCurve)(CTrack* track);
  Bool (*GetTrackId)(const CTrack* track, DescIdData* out);
  Int32 (*GetKeyCount)(const CCurve* curve);
  CKey* (*GetKey)(const CCurve* curve, Int32 index);
  // A key at time (an existing key at that time is given back).
  CKey* (*AddKey)(CCurve* curve, const DocumentTime* time);
  DocumentTime (*GetKeyTime)(const CKey* key);
  Float (*GetKeyValue)(const CKey* key);
  void (*SetKeyValue)(CCurve* curve, CKey* key, Float value);
};

struct HostMathTable {
  // a x b: applies b first.
  Matrix (*Multiply)(const Matrix* a, const Matrix* b);
  // The inverse; the identity when m is singular.
  Matrix (*Invert)(const Matrix* m);
  Matrix (*RotationX)(Float angle);
  Matrix (*RotationY)(Float angle);
  Matrix (*RotationZ)(Float angle);
  Vector (*MatrixToRotation)(const Matrix* m, Int32 order);
  Matrix (*RotationToMatrix)(const Vector* angles, Int32 order);
};

// The record the host hands over with the first load: its API version, the
// sub-tables, and one plain function slot that the plug-in may replace and
// chain.
using HostHandler = void* (*)(void*, void*, void*, void*);

struct HostInterfaceRecord {
  Int32 apiVersion;
  const HostGeneralTable* general;
  const HostFileNameTable* fileNames;
  const HostContainerTable* containers;
  const HostNodeTable* nodes;
  const HostDocumentTable* documents;
  const HostObjectTable* objects;
  const HostTagTable* tags;
  const HostMaterialTable* materials;
  const HostAnimationTable* animation;
  const HostMathTable* math;
  // Memory and strings of the classic API.
  const FrameworkMemoryTable* memory;
  const FrameworkStringTable* strings;
  HostHandler handler;
};

// ---- host libraries ---------------------------------------------------------

// Library LIBRARY_DESCRIPTION_ID: building and comparing description ids.
struct DescriptionIdLibrary {
  void (*Clear)(DescIdData* id);
  Bool (*PushLevel)(DescIdData* id, const DescLevel* level);
  Bool (*IsEqual)(const DescIdData* a, const DescIdData* b);
};

// Library LIBRARY_JOINT_WEIGHTS: the joints and weights of a weight tag.
struct JointWeightLibrary {
  // The joint's index in the tag (an existing entry is given back); -1 when
  // tag or joint is not usable.
  Int32 (*AddJoint)(BaseTag* tag, BaseObject* joint);
  Int32 (*GetJointCount)(const BaseTag* tag);
  BaseObject* (*GetJoint)(const BaseTag* tag, Int32 index, const BaseDocument* doc);
  Float (*GetWeight)(const BaseTag* tag, Int32 joint, Int32 point);
  Bool (*SetWeight)(BaseTag* tag, Int32 joint, Int32 point, Float weight);
  Bool (*GetJointRestState)(const BaseTag* tag, Int32 index, JointRestState* out);
  Bool (*SetJointRestState)(BaseTag* tag, Int32 index, const JointRestState* state);
  // Takes the joint's rest state as its bind pose.
  Bool (*BindJoint)(BaseTag* tag, Int32 index);
};

// ---- the framework module record (current API) ------------------------------

// The framework tables a host hands to a module before calling c4d_main.
struct FrameworkTable {
  const FrameworkMemoryTable* memory;
  const FrameworkStringTable* strings;
};

struct FrameworkUnit {
  const char* name;
  UInt32 flags;
};

struct FrameworkDependency {
  const char* identifier;
  UInt64 value;
  Bool ownsIdentifier;  // identifier was allocated for the entry
};

inline constexpr UInt32 kFrameworkModuleMagic = 0x4D4F4455u;  // "UDOM" once declared
inline constexpr UInt32 kFrameworkUnitPrimary = 0x2000000u;
inline constexpr UInt32 kFrameworkUnitGenerated = 256u;

// Exported by a module of the framework as g_maxon. Zero until the module's
// static initialisation declares it; the host fills framework.
struct FrameworkModuleRecord {
  UInt32 magic;
  const char* moduleId;
  const FrameworkUnit* units;
  Int32 unitCount;
  const FrameworkUnit* const* declarations;
  Int32 declarationCount;
  FrameworkDependency* dependencies;
  Int32 dependencyCount;
  const FrameworkTable* framework;
};

// The host framework modules a module of the current API depends on.
inline constexpr const char* kFrameworkModuleClassicApi = "net.standin.host.classicapi";
inline constexpr const char* kFrameworkModuleCore = "net.standin.host.core";

// The 64-bit identifier value of a module identifier: its length shifted
// left by 44, plus the low 43 bits of the byte hash h = h x 31 + byte.
inline constexpr UInt64 FrameworkIdentifierValue(const char* text) {
  UInt64 h = 0, length = 0;
  for (const char* p = text; *p; ++p, ++length) h = h * 31u + UInt64(static_cast<unsigned char>(*p));
  return (length << 44) + (h & ((UInt64(1) << 43) - 1));
}

// The exported entry of every plug-in.
using PluginMainFunction = Int32 (*)(Int32 action, void* p1, void* p2, void* p3);
