// Path and text helpers.
//
// Paths are NUL-terminated text; both '\' and '/' separate directories. A path
// splits into drive (a letter and a colon), directory (up to and including
// the last separator), file name and extension (the last dot of the final
// component and what follows it). A drive longer than 2 characters cannot
// occur; a directory, file name or extension longer than 255 characters is
// refused.
//
// Every operation that writes into a caller's buffer takes that buffer's
// capacity (in characters, terminator included) and returns 0 without
// writing anything when an argument is null, a piece is refused or the
// result does not fit.
#pragma once

// Longest directory, file name or extension a path operation accepts.
inline constexpr int kMaxPathPiece = 255;
// Capacity of the scene file's directory buffer (a Windows MAX_PATH).
inline constexpr int kMaxPath = 260;

// 1 when the system opens path as an existing file; 0 for a directory, a
// missing file, a file the system refuses to open, and a null path.
int FileExists(const char16_t* path);

// 1 when the drive and directory of path exist or are empty (a bare file
// name); 0 otherwise and for a null or refused path.
int DirectoryExists(const char16_t* path);

// Drive and directory of path, with a '\' appended when the result is not
// empty and does not already end in '\'.
int PathDirectoryW(const char16_t* path, char16_t* out, int capacity);
int PathDirectoryA(const char* path, char* out, int capacity);

// The file name without its extension.
int PathFileNameW(const char16_t* path, char16_t* out, int capacity);
int PathFileNameA(const char* path, char* out, int capacity);

// The extension without its dot; empty when there is none or the name ends
// in a dot.
int PathExtensionW(const char16_t* path, char16_t* out, int capacity);
int PathExtensionA(const char* path, char* out, int capacity);

// The last component: file name and extension with its dot.
int PathFileNameWithExtW(const char16_t* path, char16_t* out, int capacity);
int PathFileNameWithExtA(const char* path, char* out, int capacity);

// The last component as a view into path (it runs to path's terminator):
// what follows the last separator, or the drive when there is none. Unlike
// the operations above it refuses no piece for its length. Null for a null
// path.
const char16_t* PathLastComponentW(const char16_t* path);

// Copies source with its terminator into destination. Returns 1, or 0 (and
// writes nothing) for a null argument or a source that does not fit.
int CopyWideString(const char16_t* source, char16_t* destination, int capacity);

// Converts ANSI text to UTF-16; returns the units written with the
// terminator, 0 on failure (in particular when the result does not fit).
int AnsiToWide(const char* text, char16_t* out, int capacity);

// Converts UTF-16 text to ANSI; returns the bytes written with the
// terminator, 0 on failure (in particular when the result does not fit).
int WideToAnsi(const char16_t* text, char* out, int capacity);

// 1 when a and b are equal unit for unit (two empty strings are equal), else 0.
int WideStringsEqual(const char16_t* a, const char16_t* b);
