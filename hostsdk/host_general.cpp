// The interface record, framework memory and the general host operations.
#include "hostsdk/host_access.h"

using namespace hostsdk;

namespace {
// File-local pointer to the interface record. It is null until SetHostInterfaceRecord runs, and
// each later call replaces it.
HostInterfaceRecord* g_hostInterfaceRecord = nullptr;
}  // namespace

void SetHostInterfaceRecord(HostInterfaceRecord* record) { g_hostInterfaceRecord = record; }
HostInterfaceRecord* GetHostInterfaceRecord() { return g_hostInterfaceRecord; }

// The host answers null when it has no library of this id, or only one smaller than minimumSize
// bytes. Null is also the default result handed to Call.
const void* FindHostLibrary(Int32 id, Int32 minimumSize) {
  return Call(General(), &HostGeneralTable::FindLibrary, static_cast<const void*>(nullptr), id, minimumSize);
}

// ---- framework memory -------------------------------------------------------

void* Alloc(Int64 size) {
  return Call(FrameworkMemory(), &FrameworkMemoryTable::Alloc, static_cast<void*>(nullptr), size);
}

void* AllocClear(Int64 size) {
  return Call(FrameworkMemory(), &FrameworkMemoryTable::AllocClear, static_cast<void*>(nullptr), size);
}

void* Realloc(void* block, Int64 size) {
  return Call(FrameworkMemory(), &FrameworkMemoryTable::Realloc, static_cast<void*>(nullptr), block, size);
}

// A null block is skipped here, so Free(nullptr) makes no host call at all.
void Free(void* block) {
  if (block) Run(FrameworkMemory(), &FrameworkMemoryTable::Free, block);
}

// The host runs destructor before freeing only when both pointers are set. A null block returns
// here without calling either.
void FreeWithDestructorI(void* block, void (*destructor)(void*)) {
  if (block) Run(FrameworkMemory(), &FrameworkMemoryTable::FreeWithDestructor, block, destructor);
}

// ---- general operations -------------------------------------------------------

void GePrint(const String& text) { Run(General(), &HostGeneralTable::Print, text.GetHandle()); }

void StatusSetBar(Int32 percent) { Run(General(), &HostGeneralTable::StatusSetBar, percent); }

void DrawViews(Int32 flags, BaseDraw* view) { Run(General(), &HostGeneralTable::DrawViews, flags, view); }

void EventAdd(Int32 flags) { Run(General(), &HostGeneralTable::EventAdd, flags); }

// data goes by address so the host can write into it. When data.result is null, the host makes a
// new result list that the caller must release, for example with AtomArray::Free.
Bool SendModelingCommand(Int32 command, ModelingCommandData& data) {
  return Call(General(), &HostGeneralTable::SendModelingCommand, false, command, &data);
}

// The UVW tag the host gives is not inserted on any object, so the caller either inserts it or
// frees it. Null means the projection could not be made.
UVWTag* GenerateUVW(BaseObject* op, const Matrix& opMatrix, TextureTag* tag, const Matrix& tagMatrix, BaseDraw* view) {
  return Call(General(), &HostGeneralTable::GenerateUVW, static_cast<UVWTag*>(nullptr), op, &opMatrix, tag, &tagMatrix,
              view);
}

namespace {

// Packs the arguments into a PluginRegistration on the stack and passes its address to the host's
// one RegisterPlugin entry. The kind field tells scene loaders from scene savers.
Bool Register(Int32 kind, Int32 id, const String& name, Int32 info, NodeData* (*allocate)(), const char* description,
              const char* suffix) {
  PluginRegistration registration{kind, id, name.GetHandle(), info, allocate, description, suffix};
  return Call(General(), &HostGeneralTable::RegisterPlugin, false, &registration);
}

}  // namespace

Bool RegisterSceneLoaderPlugin(Int32 id, const String& name, Int32 info, NodeData* (*allocate)(),
                               const char* description) {
  // Scene loaders carry no file suffix, so suffix is null, as PluginRegistration asks of
  // everything but savers.
  return Register(PLUGINTYPE_SCENELOADER, id, name, info, allocate, description, nullptr);
}

Bool RegisterSceneSaverPlugin(Int32 id, const String& name, Int32 info, NodeData* (*allocate)(),
                              const char* description, const char* suffix) {
  return Register(PLUGINTYPE_SCENESAVER, id, name, info, allocate, description, suffix);
}

// Loads the folder "res" inside directory, and gives null when that folder is missing.
HostResource* LoadResources(const Filename& directory) {
  return Call(General(), &HostGeneralTable::ResourceLoad, static_cast<HostResource*>(nullptr), directory.GetHandle());
}

// The host hands over a new string reference that its receiver must release. String::Adopt is
// given that reference rather than adding another one.
String LoadResourceString(const HostResource* resource, Int32 id) {
  return String::Adopt(
      Call(General(), &HostGeneralTable::ResourceString, static_cast<HostString*>(nullptr), resource, id));
}

// Takes the pointer by reference and nulls it in every case, so a second call sees null and makes
// no host call.
void FreeResources(HostResource*& resource) {
  if (resource) Run(General(), &HostGeneralTable::ResourceFree, resource);
  resource = nullptr;
}

// ---- matrices ---------------------------------------------------------------

namespace {
// The identity matrix: a zero first row followed by the three unit axes. It serves as Call's
// default result for the matrix operations below.
constexpr Matrix kIdentity{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}  // namespace

// The host multiplies a x b with b applied first, so MatrixMultiply(parent, local) transforms by
// local and then by parent.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
  return Call(Math(), &HostMathTable::Multiply, kIdentity, &a, &b);
}
// For a singular m the host gives the identity, which is also the default here. The result alone
// therefore cannot tell a singular input from an identity one.
Matrix MatrixInverse(const Matrix& m) { return Call(Math(), &HostMathTable::Invert, kIdentity, &m); }
Matrix MatrixRotationX(Float angle) { return Call(Math(), &HostMathTable::RotationX, kIdentity, angle); }
Matrix MatrixRotationY(Float angle) { return Call(Math(), &HostMathTable::RotationY, kIdentity, angle); }
Matrix MatrixRotationZ(Float angle) { return Call(Math(), &HostMathTable::RotationZ, kIdentity, angle); }

// m goes by address with order passed on unchanged. The default result is a value-initialised
// Vector.
Vector MatrixToRotation(const Matrix& m, Int32 order) {
  return Call(Math(), &HostMathTable::MatrixToRotation, Vector{}, &m, order);
}

Matrix RotationToMatrix(const Vector& angles, Int32 order) {
  return Call(Math(), &HostMathTable::RotationToMatrix, kIdentity, &angles, order);
}
