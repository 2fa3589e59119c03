// Plain value types and ids of the host interface, shared by the plug-in and
// the host. Everything here is a plain record or a constant; nothing calls
// the host.
#pragma once

#include <cmath>
#include <cstdint>

using Bool = bool;
using Int32 = int32_t;
using UInt32 = uint32_t;
using Int64 = int64_t;
using UInt64 = uint64_t;
using Float = double;
using UChar = unsigned char;

// A point or direction of the host: three doubles.
struct Vector {
  Float x, y, z;
};

// A host matrix: offset, then the X, Y and Z axes. A point p maps to
// off + p.x v1 + p.y v2 + p.z v3.
struct Matrix {
  Vector off, v1, v2, v3;
};

// A time of the host as a fraction: numerator / denominator seconds.
struct DocumentTime {
  Float numerator, denominator;
};

// One polygon of a polygon object: four point indices; a triangle repeats
// its third index in d.
struct CPolygon {
  Int32 a, b, c, d;
};

// The UVW coordinates of one polygon's four corners.
struct UVWStruct {
  Vector a, b, c, d;
};

// One level of a description id: parameter id, data type, creator.
struct DescLevel {
  Int32 id, dtype, creator;
};

// A description id of up to three levels.
inline constexpr Int32 kMaxDescIdDepth = 3;
struct DescIdData {
  Int32 depth;
  DescLevel level[kMaxDescIdDepth];
};

// A value the host hands over or takes in a settings container or as a
// parameter. `type` tells which member holds the value; a string is a host
// String reference owned by the record's holder.
struct HostString;
class GeListNode;
struct GeDataRecord {
  Int32 type;
  Int32 integer;       // DTYPE_BOOL (0 or 1) and DTYPE_LONG
  Float real;          // DTYPE_REAL
  Vector vector;       // DTYPE_VECTOR
  DocumentTime time;   // DTYPE_TIME
  HostString* string;  // DTYPE_STRING
  GeListNode* link;    // DTYPE_BASELISTLINK
};

// The rest state of one joint in a weight tag: four host matrices and a
// length.
struct JointRestState {
  Matrix bindMatrix;
  Matrix bindInverse;
  Matrix globalMatrix;
  Matrix globalInverse;
  Float length;
};

// The arguments of the host's command-line message (1002).
struct CommandLineArguments {
  Int32 count;
  const char* const* arguments;
};

// ---- ids ------------------------------------------------------------------

// Data types of values and description levels.
enum : Int32 {
  DTYPE_NONE = 0,
  DTYPE_BOOL = 1,
  DTYPE_LONG = 15,
  DTYPE_REAL = 19,
  DTYPE_TIME = 22,
  DTYPE_VECTOR = 23,
  DTYPE_STRING = 130,
  DTYPE_BASELISTLINK = 133,
};

// Object types.
enum : Int32 {
  OBJECT_POLYGON = 5100,
  OBJECT_LIGHT = 5102,
  OBJECT_CAMERA = 5103,
  OBJECT_NULL = 5140,
  OBJECT_JOINT = 1019362,
  OBJECT_SKIN = 1019363,
};

// Tag types.
enum : Int32 {
  TAG_POINT = 5600,
  TAG_POLYGON = 5604,
  TAG_PHONG = 5612,
  TAG_TEXTURE = 5616,
  TAG_UVW = 5671,
  TAG_POLYGONSELECTION = 5673,
  TAG_WEIGHTS = 1019365,
};

// Material type of the host's standard material, and its channels.
enum : Int32 {
  MATERIAL_STANDARD = 5703,
  CHANNEL_COLOR = 0,
  CHANNEL_BUMP = 6,
  CHANNEL_ALPHA = 7,
  CHANNEL_SPECULARCOLOR = 9,
  CHANNEL_NORMAL = 13,
  MATERIAL_CHANNEL_COUNT = 14,
  // Values of a channel's settings container.
  CHANNEL_DATA_COLOR = 1000,
  CHANNEL_DATA_TEXTURE = 1002,
};

// Document parameters.
enum : Int32 {
  DOCUMENT_TIME = 1000,
  DOCUMENT_FPS = 1001,
  DOCUMENT_MINTIME = 1002,
  DOCUMENT_MAXTIME = 1003,
};

// Animated parameters of an object and their components.
enum : Int32 {
  OBJECT_PARAM_POSITION = 903,
  OBJECT_PARAM_ROTATION = 904,
  OBJECT_PARAM_SCALE = 905,
  VECTOR_X = 1000,
  VECTOR_Y = 1001,
  VECTOR_Z = 1002,
};

// Host libraries looked up by id.
enum : Int32 {
  LIBRARY_DESCRIPTION_ID = 1000467,
  LIBRARY_JOINT_WEIGHTS = 1019742,
};

// Modelling commands.
enum : Int32 {
  MCOMMAND_OPTIMIZE = 227,
  MCOMMAND_CURRENTSTATE = 230,
  MCOMMAND_CONVERT = 245,
};

// Messages to list nodes, and the plug-in messages of c4d_main action 6.
enum : Int32 {
  MSG_UPDATE = 5,
  MSG_DESCRIPTION_COMMAND = 18,
  PLUGINMSG_QUERY = 0,
  PLUGINMSG_LOAD_RESOURCES = 1,
  PLUGINMSG_COMMANDLINE_ARGUMENTS = 1002,
};

// Plug-in kinds of a registration.
enum : Int32 {
  PLUGINTYPE_SCENELOADER = 15,
  PLUGINTYPE_SCENESAVER = 16,
};

// Scene filter flags the host passes to Load and Save.
using SCENEFILTER = Int32;
enum : Int32 {
  SCENEFILTER_NONE = 0,
  SCENEFILTER_OBJECTS = 1,
  SCENEFILTER_MATERIALS = 2,
  SCENEFILTER_MERGESCENE = 4,
  SCENEFILTER_PROGRESSALLOWED = 16,
};

// Results of Load and Save.
using FILEERROR = Int32;
enum : Int32 {
  FILEERROR_NONE = 0,
  FILEERROR_OPEN = -1,
  FILEERROR_READ = -3,
  FILEERROR_WRITE = -4,
};

// Encodings of 8-bit text: 0 is the system's narrow encoding (UTF-8 on
// POSIX, the ANSI code page on Windows); it is also the default.
enum : Int32 {
  STRINGENCODING_XBIT = 0,
  STRINGENCODING_UTF8 = 1,
};

// Redraw flags the exporter passes.
enum : Int32 {
  DRAWFLAGS_NONE = 0,
  DRAWFLAGS_FORCEFULLREDRAW = 0x2,
  DRAWFLAGS_NO_THREAD = 0x4,
  DRAWFLAGS_NO_REDUCTION = 0x8000,
  DRAWFLAGS_STATICBREAK = 0x80000,
};

// Rotation orders of the host's matrix-to-angles conversion.
enum : Int32 {
  ROTATIONORDER_HPB = 6,
};

// Copy flags.
enum : Int32 {
  COPYFLAGS_NONE = 0,
  COPYFLAGS_DOCUMENT = 1024,
};

// ---- document times -------------------------------------------------------

// The time of a frame at a frame rate: both rounded to whole numbers, a
// denominator below 1 made 1, the fraction reduced.
inline DocumentTime MakeDocumentTime(Float frame, Float fps) {
  Float num = std::round(frame);
  Float den = std::round(fps);
  if (!(den >= 1.0)) den = 1.0;
  if (std::fabs(num) < 9.0e15 && den < 9.0e15) {
    int64_t a = int64_t(std::fabs(num)), b = int64_t(den);
    while (b != 0) {
      int64_t t = a % b;
      a = b;
      b = t;
    }
    if (a > 1) {
      num /= Float(a);
      den /= Float(a);
    }
  }
  return DocumentTime{num, den};
}

// The frame of a time at a frame rate: trunc(floor(fps x numerator) /
// floor(denominator)).
inline Int32 DocumentTimeFrame(const DocumentTime& t, Int32 fps) {
  Float v = std::floor(Float(fps) * t.numerator) / std::floor(t.denominator);
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
  return Int32(v);
}

// The time in seconds.
inline Float DocumentTimeSeconds(const DocumentTime& t) {
  return t.denominator != 0.0 ? t.numerator / t.denominator : 0.0;
}
