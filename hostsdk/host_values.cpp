// Strings, file names, values and description ids of the plug-in's side.
#include "hostsdk/host_access.h"

using namespace hostsdk;

// ---- references -------------------------------------------------------------

namespace {

// The host's reference counting of strings and file names.
HostString* AddHostReference(HostString* s) {
  // Each string or file-name handle is reference counted by the host: these four wrappers route
  // the add and release calls to the framework string table or the file-name table, so the
  // templates below can serve both handle kinds by overload.
  return Call(FrameworkStrings(), &FrameworkStringTable::AddReference, static_cast<HostString*>(nullptr), s);
}
void ReleaseHostReference(HostString* s) { Run(FrameworkStrings(), &FrameworkStringTable::Release, s); }
HostFileName* AddHostReference(HostFileName* name) {
  return Call(FileNames(), &HostFileNameTable::AddReference, static_cast<HostFileName*>(nullptr), name);
}
void ReleaseHostReference(HostFileName* name) { Run(FileNames(), &HostFileNameTable::Release, name); }

// A null handle yields null without calling the host, so the host is only asked to count real
// handles.
template <class T>
T* AddReference(T* handle) {
  return handle ? AddHostReference(handle) : nullptr;
}

// Takes the pointer by reference and clears it, so a later Release or destructor on the same
// holder does nothing instead of releasing twice.
template <class T>
void Release(T*& handle) {
  if (handle) ReleaseHostReference(handle);
  handle = nullptr;
}

// target = a new reference to source.
template <class T>
void Assign(T*& target, T* source) {
  // The new reference is taken before the old one is dropped; when target and source are the same
  // handle with one reference left, releasing first could end it before it is counted again.
  T* copy = AddReference(source);
  Release(target);
  target = copy;
}

}  // namespace

// ---- String -------------------------------------------------------------------

String::String(const String& other) : handle_(AddReference(other.handle_)) {}

// The moved-from String is left with a null handle, so exactly one of the two releases the
// reference.
String::String(String&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

String::~String() { Release(handle_); }

String& String::operator=(const String& other) {
  if (this != &other) Assign(handle_, other.handle_);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    // The own reference is dropped before taking over the other's handle; the self check keeps a
    // string from releasing the handle it is about to keep.
    Release(handle_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

// Takes ownership of a reference the caller already holds, without adding one; the destructor
// releases it later.
String String::Adopt(HostString* reference) {
  String s;
  s.handle_ = reference;
  return s;
}

// The new host string is made before the old handle is released; null text leaves the String with
// a null handle, which the other methods treat as empty.
void String::SetCString(const char* text, Int32 length, Int32 encoding) {
  HostString* made = text ? Call(FrameworkStrings(), &FrameworkStringTable::FromCString,
                                 static_cast<HostString*>(nullptr), text, length, encoding)
                          : nullptr;
  Release(handle_);
  handle_ = made;
}

void String::SetUtf16(const char16_t* text, Int32 length) {
  HostString* made =
      text ? Call(FrameworkStrings(), &FrameworkStringTable::FromUtf16, static_cast<HostString*>(nullptr), text, length)
           : nullptr;
  Release(handle_);
  handle_ = made;
}

// With a null handle nothing is asked of the host: a zero terminator is written when the buffer
// has room for one, and the length is 0.
Int32 String::GetUtf16(char16_t* out, Int32 capacity) const {
  if (!handle_) {
    if (out && capacity >= 1) out[0] = 0;
    return 0;
  }
  return Call(FrameworkStrings(), &FrameworkStringTable::GetUtf16, Int32(-1), handle_, out, capacity);
}

// Asks for the UTF-16 text with no buffer and zero capacity and takes the count the host gives
// back as the length.
Int32 String::GetLength() const { return GetUtf16(nullptr, 0); }

char* String::GetCStringCopy(Int32 encoding) const {
  return Call(FrameworkStrings(), &FrameworkStringTable::GetCStringCopy, static_cast<char*>(nullptr), handle_,
              encoding);
}

Int32 String::Compare(const String& other) const {
  return Call(FrameworkStrings(), &FrameworkStringTable::Compare, Int32(0), handle_, other.handle_);
}

// A null handle gives length 0 and a negative result also counts as empty.
Bool String::IsEmpty() const { return GetLength() <= 0; }

// ---- Filename -----------------------------------------------------------------

Filename::Filename(const Filename& other) : handle_(AddReference(other.handle_)) {}

Filename::~Filename() { Release(handle_); }

Filename& Filename::operator=(const Filename& other) {
  if (this != &other) Assign(handle_, other.handle_);
  return *this;
}

// The host's returned string is adopted as it stands, so the String owns that reference and no
// count is added.
String Filename::GetString() const {
  return String::Adopt(Call(FileNames(), &HostFileNameTable::GetString, static_cast<HostString*>(nullptr), handle_));
}

void Filename::SetString(const String& path) {
  HostFileName* made =
      Call(FileNames(), &HostFileNameTable::FromString, static_cast<HostFileName*>(nullptr), path.GetHandle());
  Release(handle_);
  handle_ = made;
}

Filename Filename::GetDirectory() const {
  Filename directory;
  // The host's result becomes the new Filename's handle without an added reference; returning it
  // goes through the counted copy or a move.
  directory.handle_ = Call(FileNames(), &HostFileNameTable::GetDirectory, static_cast<HostFileName*>(nullptr), handle_);
  return directory;
}

Bool Filename::CheckSuffix(const char* suffix) const {
  return Call(FileNames(), &HostFileNameTable::CheckSuffix, false, handle_, suffix);
}

// ---- GeData -------------------------------------------------------------------

GeData::GeData() : record_{} {}

// The record is copied whole, then the string pointer is replaced by a reference of this object's
// own, so both GeData release independently.
GeData::GeData(const GeData& other) : record_(other.record_) { record_.string = AddReference(other.record_.string); }

GeData::~GeData() { Release(record_.string); }

GeData& GeData::operator=(const GeData& other) {
  if (this != &other) {
    // The own string pointer is put back after the plain copy so that Assign releases this
    // object's old string and adds a reference to the other's; without it the other's string would
    // be released instead.
    HostString* string = record_.string;
    record_ = other.record_;
    record_.string = string;
    Assign(record_.string, other.record_.string);
  }
  return *this;
}

// Releases any held string and zeroes every field, which leaves type 0 (DTYPE_NONE); the returned
// pointer lets a setter set the type in one expression.
GeDataRecord* GeData::Reset() {
  Release(record_.string);
  record_ = GeDataRecord{};
  return &record_;
}

Bool GeData::GetBool() const { return GetInt32() != 0; }

// Only bool and long records answer; any other type, including an empty record, gives 0.
Int32 GeData::GetInt32() const {
  return (record_.type == DTYPE_BOOL || record_.type == DTYPE_LONG) ? record_.integer : 0;
}

// A long converts, so integer 3 reads as 3.0; any other type gives 0.0.
Float GeData::GetFloat() const {
  if (record_.type == DTYPE_REAL) return record_.real;
  if (record_.type == DTYPE_LONG) return Float(record_.integer);
  return 0.0;
}

Vector GeData::GetVector() const { return record_.type == DTYPE_VECTOR ? record_.vector : Vector{}; }

// A non-time record gives 0/1, not 0/0; DocumentTimeFrame then computes floor(fps x 0) / floor(1)
// = frame 0.
DocumentTime GeData::GetTime() const { return record_.type == DTYPE_TIME ? record_.time : DocumentTime{0.0, 1.0}; }

String GeData::GetString() const {
  // A reference is added before adopting, so both the returned String and this GeData hold one.
  return record_.type == DTYPE_STRING ? String::Adopt(AddReference(record_.string)) : String();
}

void GeData::SetBool(Bool value) {
  Reset()->type = DTYPE_BOOL;
  record_.integer = value ? 1 : 0;
}

void GeData::SetInt32(Int32 value) {
  Reset()->type = DTYPE_LONG;
  record_.integer = value;
}

void GeData::SetFloat(Float value) {
  Reset()->type = DTYPE_REAL;
  record_.real = value;
}

void GeData::SetVector(const Vector& value) {
  Reset()->type = DTYPE_VECTOR;
  record_.vector = value;
}

void GeData::SetTime(const DocumentTime& value) {
  Reset()->type = DTYPE_TIME;
  record_.time = value;
}

void GeData::SetString(const String& value) {
  // The reference is added before Reset releases the old string, so setting a GeData to the string
  // it already holds keeps that string alive.
  HostString* copy = AddReference(const_cast<HostString*>(value.GetHandle()));
  Reset()->type = DTYPE_STRING;
  record_.string = copy;
}

// ---- DescID -------------------------------------------------------------------

DescID::DescID(Int32 id) { Push(DescLevel{id, 0, 0}); }

DescID::DescID(const DescLevel& first) { Push(first); }

DescID::DescID(const DescLevel& first, const DescLevel& second) {
  Push(first);
  Push(second);
}

void DescID::Push(const DescLevel& level) {
  // When the host's description id library or its PushLevel entry is missing, the level is not
  // added and data_ stays as it was.
  const auto* library = FindHostLibrary<DescriptionIdLibrary>(LIBRARY_DESCRIPTION_ID);
  if (library && library->PushLevel) library->PushLevel(&data_, &level);
}

Bool DescID::operator==(const DescID& other) const {
  // Without the library or its IsEqual entry, every comparison is false, even of an id with
  // itself.
  const auto* library = FindHostLibrary<DescriptionIdLibrary>(LIBRARY_DESCRIPTION_ID);
  return library && library->IsEqual && library->IsEqual(&data_, &other.data_);
}
