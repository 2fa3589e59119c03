// Containers, list nodes, documents, objects, tags, materials, tracks and node
// lists of the plug-in's side.
#include "hostsdk/host_access.h"

using namespace hostsdk;

namespace {

// Downcasts a node the host gave; the host only gives nodes of the kind
// asked for.
template <class T>
T* As(GeListNode* node) {
  // static_cast does no run-time check and keeps a null node null, so GetNext past the last object
  // still gives null.
  return static_cast<T*>(node);
}

}  // namespace

// ---- BaseContainer ------------------------------------------------------------

BaseContainer* BaseContainer::Alloc() {
  // A new empty container from the host. The caller owns it and releases it with
  // BaseContainer::Free.
  return Call(Containers(), &HostContainerTable::Alloc, static_cast<BaseContainer*>(nullptr));
}

// Nulls the caller's pointer whether or not it was set, so a repeated Free does nothing.
void BaseContainer::Free(BaseContainer*& bc) {
  if (bc) Run(Containers(), &HostContainerTable::Free, bc);
  bc = nullptr;
}

// The clone is a new container that the caller must free. Null is the default result.
BaseContainer* BaseContainer::GetClone() const {
  return Call(Containers(), &HostContainerTable::GetClone, static_cast<BaseContainer*>(nullptr), this);
}

// out.Reset() clears out and gives the record the host fills. The host answers false, with type
// DTYPE_NONE, when the container has no value under id.
Bool BaseContainer::GetData(Int32 id, GeData& out) const {
  return Call(Containers(), &HostContainerTable::GetData, false, this, id, out.Reset());
}

void BaseContainer::SetData(Int32 id, const GeData& value) {
  // The Bool the host gives back is dropped here, so callers cannot tell whether the value was
  // stored.
  Call(Containers(), &HostContainerTable::SetData, false, this, id, value.Record());
}

// Accepts DTYPE_BOOL and DTYPE_LONG entries; any other type, or a missing id, gives preset.
// Example: an id holding a DTYPE_VECTOR, read with preset true, returns true.
Bool BaseContainer::GetBool(Int32 id, Bool preset) const {
  GeData d;
  if (!GetData(id, d) || (d.GetType() != DTYPE_BOOL && d.GetType() != DTYPE_LONG)) return preset;
  return d.GetBool();
}

Int32 BaseContainer::GetInt32(Int32 id, Int32 preset) const {
  GeData d;
  if (!GetData(id, d) || (d.GetType() != DTYPE_BOOL && d.GetType() != DTYPE_LONG)) return preset;
  return d.GetInt32();
}

// Entries stored as DTYPE_LONG are accepted too. So a value written with SetInt32(id, 2) is read
// through GeData::GetFloat instead of falling back to preset.
Float BaseContainer::GetFloat(Int32 id, Float preset) const {
  GeData d;
  if (!GetData(id, d) || (d.GetType() != DTYPE_REAL && d.GetType() != DTYPE_LONG)) return preset;
  return d.GetFloat();
}

// Only an exact DTYPE_VECTOR entry is read. No conversion from other types is tried, and any other
// type gives preset.
Vector BaseContainer::GetVector(Int32 id, const Vector& preset) const {
  GeData d;
  if (!GetData(id, d) || d.GetType() != DTYPE_VECTOR) return preset;
  return d.GetVector();
}

// Only a DTYPE_STRING entry is read; otherwise preset is returned.
String BaseContainer::GetString(Int32 id, const String& preset) const {
  GeData d;
  if (!GetData(id, d) || d.GetType() != DTYPE_STRING) return preset;
  return d.GetString();
}

// Each setter wraps its value in a temporary GeData and goes through SetData, so every typed write
// uses the one host entry.
void BaseContainer::SetBool(Int32 id, Bool value) {
  GeData d;
  d.SetBool(value);
  SetData(id, d);
}

void BaseContainer::SetInt32(Int32 id, Int32 value) {
  GeData d;
  d.SetInt32(value);
  SetData(id, d);
}

void BaseContainer::SetFloat(Int32 id, Float value) {
  GeData d;
  d.SetFloat(value);
  SetData(id, d);
}

void BaseContainer::SetVector(Int32 id, const Vector& value) {
  GeData d;
  d.SetVector(value);
  SetData(id, d);
}

void BaseContainer::SetString(Int32 id, const String& value) {
  GeData d;
  d.SetString(value);
  SetData(id, d);
}

// ---- GeListNode and BaseList2D ----------------------------------------------------

Int32 GeListNode::GetType() const { return Call(Nodes(), &HostNodeTable::GetType, Int32(0), this); }

// These follow the host's list links. Null is given at the end of a list, and is also Call's
// default.
GeListNode* GeListNode::GetNext() const {
  return Call(Nodes(), &HostNodeTable::GetNext, static_cast<GeListNode*>(nullptr), this);
}

GeListNode* GeListNode::GetPred() const {
  return Call(Nodes(), &HostNodeTable::GetPred, static_cast<GeListNode*>(nullptr), this);
}

GeListNode* GeListNode::GetUp() const {
  return Call(Nodes(), &HostNodeTable::GetUp, static_cast<GeListNode*>(nullptr), this);
}

GeListNode* GeListNode::GetDown() const {
  return Call(Nodes(), &HostNodeTable::GetDown, static_cast<GeListNode*>(nullptr), this);
}

// id and data reach the host unchanged, and what data points at depends on id. For example,
// MSG_DESCRIPTION_COMMAND carries a DescriptionCommand.
Bool GeListNode::Message(Int32 id, void* data) { return Call(Nodes(), &HostNodeTable::Message, false, this, id, data); }

// This is the node's own settings container, not a copy. Writes to it change the node, and the
// caller does not own it.
BaseContainer* GeListNode::GetDataInstance() {
  return Call(Nodes(), &HostNodeTable::GetDataInstance, static_cast<BaseContainer*>(nullptr), this);
}

// The DescID's raw DescIdData goes by address. out is reset first, as in BaseContainer::GetData.
Bool GeListNode::GetParameter(const DescID& id, GeData& out) {
  return Call(Nodes(), &HostNodeTable::GetParameter, false, this, &id.Data(), out.Reset());
}

Bool GeListNode::SetParameter(const DescID& id, const GeData& value) {
  return Call(Nodes(), &HostNodeTable::SetParameter, false, this, &id.Data(), value.Record());
}

void GeListNode::Remove() { Run(Nodes(), &HostNodeTable::Remove, this); }

String BaseList2D::GetName() const {
  // The host gives a new string reference, and String::Adopt takes it over.
  return String::Adopt(Call(Nodes(), &HostNodeTable::GetName, static_cast<HostString*>(nullptr), this));
}

void BaseList2D::SetName(const String& name) { Run(Nodes(), &HostNodeTable::SetName, this, name.GetHandle()); }

CTrack* BaseList2D::GetFirstCTrack() const {
  return Call(Nodes(), &HostNodeTable::GetFirstTrack, static_cast<CTrack*>(nullptr), this);
}

CTrack* BaseList2D::FindCTrack(const DescID& id) const {
  // Finds the track for the parameter id by its description id. Null when the node has no such
  // track.
  return Call(Nodes(), &HostNodeTable::FindTrack, static_cast<CTrack*>(nullptr), this, &id.Data());
}

// The host inserts the track ordered by id. GetFirstCTrack followed by CTrack::GetNext therefore
// walks tracks in id order.
void BaseList2D::InsertTrackSorted(CTrack* track) { Run(Nodes(), &HostNodeTable::InsertTrackSorted, this, track); }

namespace {

// Shared by every typed Free below. The host first takes a node still in a list out of it, then
// releases it with everything below it, so one call frees a whole hierarchy.
void FreeNode(GeListNode* node) {
  if (node) Run(Nodes(), &HostNodeTable::Free, node);
}

// flags pass to the host unchanged. Each typed GetClone casts the result back to its own type with
// As.
GeListNode* CloneNode(const GeListNode* node, Int32 flags) {
  return Call(Nodes(), &HostNodeTable::GetClone, static_cast<GeListNode*>(nullptr), node, flags);
}

}  // namespace

// ---- BaseObject -----------------------------------------------------------------

BaseObject* BaseObject::Alloc(Int32 type) {
  return Call(Objects(), &HostObjectTable::Alloc, static_cast<BaseObject*>(nullptr), type);
}

// Frees op with everything below it. The pointer is nulled even when op was already null.
void BaseObject::Free(BaseObject*& op) {
  FreeNode(op);
  op = nullptr;
}

BaseObject* BaseObject::GetClone(Int32 flags) const { return As<BaseObject>(CloneNode(this, flags)); }

BaseObject* BaseObject::GetNext() const { return As<BaseObject>(GeListNode::GetNext()); }
BaseObject* BaseObject::GetPred() const { return As<BaseObject>(GeListNode::GetPred()); }
BaseObject* BaseObject::GetUp() const { return As<BaseObject>(GeListNode::GetUp()); }
BaseObject* BaseObject::GetDown() const { return As<BaseObject>(GeListNode::GetDown()); }

namespace {
// The identity matrix, used as Call's default result for GetMl and GetMg.
constexpr Matrix kIdentity{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}  // namespace

Matrix BaseObject::GetMl() const { return Call(Objects(), &HostObjectTable::GetMl, kIdentity, this); }
void BaseObject::SetMl(const Matrix& m) { Run(Objects(), &HostObjectTable::SetMl, this, &m); }
Matrix BaseObject::GetMg() const { return Call(Objects(), &HostObjectTable::GetMg, kIdentity, this); }
void BaseObject::SetMg(const Matrix& m) { Run(Objects(), &HostObjectTable::SetMg, this, &m); }
void BaseObject::SetRelPos(const Vector& position) { Run(Objects(), &HostObjectTable::SetRelPos, this, &position); }

BaseTag* BaseObject::GetFirstTag() const {
  return Call(Objects(), &HostObjectTable::GetFirstTag, static_cast<BaseTag*>(nullptr), this);
}

// Walks from the first tag along GetNext and stops at the tag whose successor is null. With tags
// A, B and C it visits A, then B, and returns C; with no tags it returns null. It costs one host
// call per tag.
BaseTag* BaseObject::GetLastTag() const {
  BaseTag* last = GetFirstTag();
  while (last) {
    BaseTag* next = last->GetNext();
    if (!next) break;
    last = next;
  }
  return last;
}

BaseTag* BaseObject::GetTag(Int32 type, Int32 nr) const {
  return Call(Objects(), &HostObjectTable::GetTag, static_cast<BaseTag*>(nullptr), this, type, nr);
}

// The host puts tag after pred when pred is given, otherwise first on the object.
void BaseObject::InsertTag(BaseTag* tag, BaseTag* pred) {
  Run(Objects(), &HostObjectTable::InsertTag, this, tag, pred);
}

Int32 BaseObject::GetIdSlot() const { return Call(Objects(), &HostObjectTable::GetIdSlot, Int32(0), this); }
void BaseObject::SetIdSlot(Int32 id) { Run(Objects(), &HostObjectTable::SetIdSlot, this, id); }

namespace {

// The variable tag of the given type on op (points or polygons).
VariableTag* StorageTag(const BaseObject* op, Int32 type) { return static_cast<VariableTag*>(op->GetTag(type)); }

}  // namespace

// Points live in the object's TAG_POINT variable tag. The count is that tag's entry count, and 0
// when the object has no such tag.
Int32 PointObject::GetPointCount() const {
  const VariableTag* tag = StorageTag(this, TAG_POINT);
  return tag ? tag->GetDataCount() : 0;
}

// A read-only view of the Vector array inside the point tag, holding GetPointCount entries. Null
// when the tag is missing.
const Vector* PointObject::GetPointR() const {
  const VariableTag* tag = StorageTag(this, TAG_POINT);
  return tag ? static_cast<const Vector*>(tag->GetDataAddressR()) : nullptr;
}

// A writable pointer into the same array, so writes change the object's points directly.
Vector* PointObject::GetPointW() {
  VariableTag* tag = StorageTag(this, TAG_POINT);
  return tag ? static_cast<Vector*>(tag->GetDataAddressW()) : nullptr;
}

// pointCount and polygonCount go to the host's AllocPolygonObject. GetPointCount and
// GetPolygonCount later read the sizes back from the storage tags.
PolygonObject* PolygonObject::Alloc(Int32 pointCount, Int32 polygonCount) {
  return Call(Objects(), &HostObjectTable::AllocPolygonObject, static_cast<PolygonObject*>(nullptr), pointCount,
              polygonCount);
}

// Follows the same scheme as the point accessors, but uses TAG_POLYGON, whose data is a CPolygon
// array.
Int32 PolygonObject::GetPolygonCount() const {
  const VariableTag* tag = StorageTag(this, TAG_POLYGON);
  return tag ? tag->GetDataCount() : 0;
}

const CPolygon* PolygonObject::GetPolygonR() const {
  const VariableTag* tag = StorageTag(this, TAG_POLYGON);
  return tag ? static_cast<const CPolygon*>(tag->GetDataAddressR()) : nullptr;
}

CPolygon* PolygonObject::GetPolygonW() {
  VariableTag* tag = StorageTag(this, TAG_POLYGON);
  return tag ? static_cast<CPolygon*>(tag->GetDataAddressW()) : nullptr;
}

// ---- BaseDocument -----------------------------------------------------------------

BaseDocument* BaseDocument::GetClone(Int32 flags) const { return As<BaseDocument>(CloneNode(this, flags)); }

// Frees the document with everything in it, then nulls the pointer.
void BaseDocument::Free(BaseDocument*& doc) {
  FreeNode(doc);
  doc = nullptr;
}

BaseObject* BaseDocument::GetFirstObject() const {
  return Call(Documents(), &HostDocumentTable::GetFirstObject, static_cast<BaseObject*>(nullptr), this);
}

BaseMaterial* BaseDocument::GetFirstMaterial() const {
  return Call(Documents(), &HostDocumentTable::GetFirstMaterial, static_cast<BaseMaterial*>(nullptr), this);
}

// The host puts op after pred when pred is given, else first below parent, else first at the top
// level. With parent set and pred null, op becomes parent's first child.
void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred) {
  Run(Documents(), &HostDocumentTable::InsertObject, this, op, parent, pred);
}

void BaseDocument::InsertMaterial(BaseMaterial* mat, BaseMaterial* pred) {
  Run(Documents(), &HostDocumentTable::InsertMaterial, this, mat, pred);
}

namespace {

// Wraps id in a DescID, reads the document parameter into d and converts it with GeData::GetTime.
// The Bool from GetParameter is not looked at.
DocumentTime GetTimeParameter(BaseDocument* doc, Int32 id) {
  GeData d;
  doc->GetParameter(DescID(id), d);
  return d.GetTime();
}

void SetTimeParameter(BaseDocument* doc, Int32 id, const DocumentTime& t) {
  GeData d;
  d.SetTime(t);
  doc->SetParameter(DescID(id), d);
}

}  // namespace

// Document times are document parameters, so each accessor goes through GetParameter or
// SetParameter with its DOCUMENT_ id.
DocumentTime BaseDocument::GetTime() { return GetTimeParameter(this, DOCUMENT_TIME); }
void BaseDocument::SetTime(const DocumentTime& t) { SetTimeParameter(this, DOCUMENT_TIME, t); }
DocumentTime BaseDocument::GetMinTime() { return GetTimeParameter(this, DOCUMENT_MINTIME); }
void BaseDocument::SetMinTime(const DocumentTime& t) { SetTimeParameter(this, DOCUMENT_MINTIME, t); }
DocumentTime BaseDocument::GetMaxTime() { return GetTimeParameter(this, DOCUMENT_MAXTIME); }
void BaseDocument::SetMaxTime(const DocumentTime& t) { SetTimeParameter(this, DOCUMENT_MAXTIME, t); }

// The frame rate is read as an Int32 parameter. The Bool from GetParameter is not looked at.
Int32 BaseDocument::GetFps() {
  GeData d;
  GetParameter(DescID(DOCUMENT_FPS), d);
  return d.GetInt32();
}

void BaseDocument::SetFps(Int32 fps) {
  GeData d;
  d.SetInt32(fps);
  SetParameter(DescID(DOCUMENT_FPS), d);
}

// ---- tags ---------------------------------------------------------------------------

BaseTag* BaseTag::Alloc(Int32 type) {
  // Plain tags pass 0 as count, which the host ignores for tags without variable data.
  return Call(Tags(), &HostTagTable::Alloc, static_cast<BaseTag*>(nullptr), type, Int32(0));
}

void BaseTag::Free(BaseTag*& tag) {
  FreeNode(tag);
  tag = nullptr;
}

BaseTag* BaseTag::GetNext() const { return As<BaseTag>(GeListNode::GetNext()); }
BaseTag* BaseTag::GetPred() const { return As<BaseTag>(GeListNode::GetPred()); }

// The object the tag sits on, with null as the default.
BaseObject* BaseTag::GetObject() const {
  return Call(Tags(), &HostTagTable::GetObject, static_cast<BaseObject*>(nullptr), this);
}

// count sets the number of entries for point, polygon or UVW tags. The result is cast to
// VariableTag without a check.
VariableTag* VariableTag::Alloc(Int32 type, Int32 count) {
  return static_cast<VariableTag*>(Call(Tags(), &HostTagTable::Alloc, static_cast<BaseTag*>(nullptr), type, count));
}

// Counts entries, not bytes.
Int32 VariableTag::GetDataCount() const { return Call(Tags(), &HostTagTable::GetDataCount, Int32(0), this); }

// The host's table takes a non-const tag, so const is cast away here. This read form hands back
// only a const pointer.
const void* VariableTag::GetDataAddressR() const {
  return Call(Tags(), &HostTagTable::GetDataAddress, static_cast<void*>(nullptr), const_cast<VariableTag*>(this));
}

void* VariableTag::GetDataAddressW() {
  return Call(Tags(), &HostTagTable::GetDataAddress, static_cast<void*>(nullptr), this);
}

// UVW tags are variable tags of type TAG_UVW, holding count UVWStruct entries.
UVWTag* UVWTag::Alloc(Int32 count) { return static_cast<UVWTag*>(VariableTag::Alloc(TAG_UVW, count)); }

// Checks index against the entry count before copying. With 4 entries, index 3 is the last valid
// one; index 4 or -1 gives false and leaves out unchanged. A tag without data also gives false.
Bool UVWTag::Get(Int32 index, UVWStruct& out) const {
  const auto* data = static_cast<const UVWStruct*>(GetDataAddressR());
  if (!data || index < 0 || index >= GetDataCount()) return false;
  out = data[index];
  return true;
}

// Uses the same bounds rule as Get. The value is written straight into the host's array.
Bool UVWTag::Set(Int32 index, const UVWStruct& value) {
  auto* data = static_cast<UVWStruct*>(GetDataAddressW());
  if (!data || index < 0 || index >= GetDataCount()) return false;
  data[index] = value;
  return true;
}

// Like the other plain tags, this goes through BaseTag::Alloc with count 0.
TextureTag* TextureTag::Alloc() { return static_cast<TextureTag*>(BaseTag::Alloc(TAG_TEXTURE)); }

BaseMaterial* TextureTag::GetMaterial() const {
  return Call(Tags(), &HostTagTable::GetMaterial, static_cast<BaseMaterial*>(nullptr), this);
}

void TextureTag::SetMaterial(BaseMaterial* mat) { Run(Tags(), &HostTagTable::SetMaterial, this, mat); }

// The caller picks the selection tag's type, which is passed on unchanged.
SelectionTag* SelectionTag::Alloc(Int32 type) { return static_cast<SelectionTag*>(BaseTag::Alloc(type)); }

// The selection belongs to the tag, with null as the default.
BaseSelect* SelectionTag::GetBaseSelect() {
  return Call(Tags(), &HostTagTable::GetSelection, static_cast<BaseSelect*>(nullptr), this);
}

Bool BaseSelect::Select(Int32 index) { return Call(Tags(), &HostTagTable::Select, false, this, index); }
Bool BaseSelect::IsSelected(Int32 index) const { return Call(Tags(), &HostTagTable::IsSelected, false, this, index); }
Int32 BaseSelect::GetCount() const { return Call(Tags(), &HostTagTable::GetSelectedCount, Int32(0), this); }
Int32 BaseSelect::GetSegments() const { return Call(Tags(), &HostTagTable::GetSegmentCount, Int32(0), this); }

// Segment seg comes back as an inclusive range from *first to *last, for a list of maxElements
// elements. A segment with first 3 and last 5 covers indices 3, 4 and 5.
Bool BaseSelect::GetRange(Int32 seg, Int32 maxElements, Int32* first, Int32* last) const {
  return Call(Tags(), &HostTagTable::GetRange, false, this, seg, maxElements, first, last);
}

// ---- weight tags --------------------------------------------------------------------

namespace {
// Looks the library up by LIBRARY_JOINT_WEIGHTS on every call; nothing is cached.
const JointWeightLibrary* Joints() { return FindHostLibrary<JointWeightLibrary>(LIBRARY_JOINT_WEIGHTS); }
}  // namespace

WeightTag* WeightTag::Alloc() { return static_cast<WeightTag*>(BaseTag::Alloc(TAG_WEIGHTS)); }

Int32 WeightTag::AddJoint(BaseObject* joint) {
  // -1 is also what the library gives when the tag or joint is not usable, so callers test one
  // value. A joint already in the tag gives back its existing index.
  return Call(Joints(), &JointWeightLibrary::AddJoint, Int32(-1), this, joint);
}

Int32 WeightTag::GetJointCount() const { return Call(Joints(), &JointWeightLibrary::GetJointCount, Int32(0), this); }

BaseObject* WeightTag::GetJoint(Int32 index, const BaseDocument* doc) const {
  return Call(Joints(), &JointWeightLibrary::GetJoint, static_cast<BaseObject*>(nullptr), this, index, doc);
}

Float WeightTag::GetWeight(Int32 joint, Int32 point) const {
  return Call(Joints(), &JointWeightLibrary::GetWeight, Float(0.0), this, joint, point);
}

Bool WeightTag::SetWeight(Int32 joint, Int32 point, Float weight) {
  return Call(Joints(), &JointWeightLibrary::SetWeight, false, this, joint, point, weight);
}

Bool WeightTag::GetJointRestState(Int32 index, JointRestState& out) const {
  return Call(Joints(), &JointWeightLibrary::GetJointRestState, false, this, index, &out);
}

Bool WeightTag::SetJointRestState(Int32 index, const JointRestState& state) {
  return Call(Joints(), &JointWeightLibrary::SetJointRestState, false, this, index, &state);
}

// Takes the joint's current rest state as its bind pose, so any SetJointRestState for that joint
// comes before this call.
Bool WeightTag::BindJoint(Int32 index) { return Call(Joints(), &JointWeightLibrary::BindJoint, false, this, index); }

// ---- materials ----------------------------------------------------------------------

BaseContainer* BaseChannel::GetData() const {
  // The host gives a copy of the channel's settings that the caller frees with
  // BaseContainer::Free. Edits to the copy reach the channel only through SetData.
  return Call(Materials(), &HostMaterialTable::GetChannelData, static_cast<BaseContainer*>(nullptr), this);
}

void BaseChannel::SetData(const BaseContainer* bc) { Run(Materials(), &HostMaterialTable::SetChannelData, this, bc); }

Int32 BaseChannel::GetShaderType() const {
  return Call(Materials(), &HostMaterialTable::GetChannelShaderType, Int32(0), this);
}

// Prepares the shader's render state for time and fps; FreeRender releases it again.
Bool BaseChannel::InitRender(const DocumentTime& time, Int32 fps) {
  return Call(Materials(), &HostMaterialTable::ChannelInitRender, false, this, &time, fps);
}

void BaseChannel::FreeRender() { Run(Materials(), &HostMaterialTable::ChannelFreeRender, this); }

// The outputs start at 0, so they read 0 whenever the host does not write them. False means the
// channel has no bitmap.
Bool BaseChannel::GetBitmapSize(Int32& width, Int32& height) const {
  width = height = 0;
  return Call(Materials(), &HostMaterialTable::GetChannelBitmapSize, false, this, &width, &height);
}

// Reads pixel (x, y), with row y counted from the top and each channel from 0 to 255. False
// outside the bitmap, with the outputs left at 0 unless the host writes them.
Bool BaseChannel::GetPixel(Int32 x, Int32 y, Int32& r, Int32& g, Int32& b) const {
  r = g = b = 0;
  return Call(Materials(), &HostMaterialTable::GetChannelBitmapPixel, false, this, x, y, &r, &g, &b);
}

BaseMaterial* BaseMaterial::Alloc(Int32 type) {
  return Call(Materials(), &HostMaterialTable::Alloc, static_cast<BaseMaterial*>(nullptr), type);
}

void BaseMaterial::Free(BaseMaterial*& mat) {
  FreeNode(mat);
  mat = nullptr;
}

BaseMaterial* BaseMaterial::GetNext() const { return As<BaseMaterial>(GeListNode::GetNext()); }
BaseMaterial* BaseMaterial::GetPred() const { return As<BaseMaterial>(GeListNode::GetPred()); }

BaseChannel* BaseMaterial::GetChannel(Int32 id) {
  return Call(Materials(), &HostMaterialTable::GetChannel, static_cast<BaseChannel*>(nullptr), this, id);
}

Bool BaseMaterial::GetChannelState(Int32 id) const {
  return Call(Materials(), &HostMaterialTable::GetChannelState, false, this, id);
}

void BaseMaterial::SetChannelState(Int32 id, Bool on) {
  Run(Materials(), &HostMaterialTable::SetChannelState, this, id, on);
}

void BaseMaterial::Update(Bool preview, Bool renderer) {
  Run(Materials(), &HostMaterialTable::Update, this, preview, renderer);
}

// ---- tracks, curves and keys ------------------------------------------------------------

CTrack* CTrack::Alloc(BaseList2D* owner, const DescID& id) {
  // Makes a new track for owner's parameter id, not inserted anywhere. Add it with
  // BaseList2D::InsertTrackSorted or release it with CTrack::Free.
  return Call(Animation(), &HostAnimationTable::AllocTrack, static_cast<CTrack*>(nullptr), owner, &id.Data());
}

void CTrack::Free(CTrack*& track) {
  FreeNode(track);
  track = nullptr;
}

CTrack* CTrack::GetNext() const { return As<CTrack>(GeListNode::GetNext()); }

CCurve* CTrack::GetCurve() {
  return Call(Animation(), &HostAnimationTable::GetCurve, static_cast<CCurve*>(nullptr), this);
}

// data starts value-initialised and the host's Bool is dropped. A track whose id the host cannot
// give yields a DescID built from that starting data.
DescID CTrack::GetDescriptionID() const {
  DescIdData data{};
  Call(Animation(), &HostAnimationTable::GetTrackId, false, this, &data);
  return DescID(data);
}

Int32 CCurve::GetKeyCount() const { return Call(Animation(), &HostAnimationTable::GetKeyCount, Int32(0), this); }

CKey* CCurve::GetKey(Int32 index) const {
  return Call(Animation(), &HostAnimationTable::GetKey, static_cast<CKey*>(nullptr), this, index);
}

// Gives back the existing key when one is already at time, so repeated calls at one time add no
// further keys.
CKey* CCurve::AddKey(const DocumentTime& time) {
  return Call(Animation(), &HostAnimationTable::AddKey, static_cast<CKey*>(nullptr), this, &time);
}

DocumentTime CKey::GetTime() const {
  return Call(Animation(), &HostAnimationTable::GetKeyTime, DocumentTime{0.0, 1.0}, this);
}

Float CKey::GetValue() const { return Call(Animation(), &HostAnimationTable::GetKeyValue, Float(0.0), this); }

// The host's setter needs the curve as well as the key, so the caller passes the curve that holds
// this key.
void CKey::SetValue(CCurve* curve, Float value) {
  Run(Animation(), &HostAnimationTable::SetKeyValue, curve, this, value);
}

// ---- node lists -----------------------------------------------------------------------

AtomArray* AtomArray::Alloc() {
  // A new empty list. It can serve as ModelingCommandData::result, or result can stay null so the
  // host makes one.
  return Call(General(), &HostGeneralTable::AllocAtomArray, static_cast<AtomArray*>(nullptr));
}

// The host releases the objects in the list that are in no document, while objects already
// inserted into a document remain. The pointer is nulled in every case.
void AtomArray::Free(AtomArray*& list) {
  if (list) Run(General(), &HostGeneralTable::FreeAtomArray, list);
  list = nullptr;
}

Int32 AtomArray::GetCount() const { return Call(General(), &HostGeneralTable::GetAtomCount, Int32(0), this); }

GeListNode* AtomArray::GetIndex(Int32 index) const {
  return Call(General(), &HostGeneralTable::GetAtom, static_cast<GeListNode*>(nullptr), this, index);
}
