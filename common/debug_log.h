// The debug log. It is off unless switched on: by DebugLogSetPath, or by the
// environment variable QUILLBRIDGE_DEBUG_LOG ("1" for the default path
// C:\Cinema_R20\sdk\plugins\quillbridge\debug.log, any other value is the
// path itself). The first write of a process empties the file, later writes
// append. Failures are swallowed.
#pragma once

// Switches the log on with the given path, or off with null; the setting
// wins over the environment variable.
void DebugLogSetPath(const char16_t* path);

// Appends text, converted to ANSI, to the log.
void DebugLogWrite(const char16_t* text);

// Formats printf-style (at most 2047 bytes; longer output is cut) and appends
// the bytes as they are.
void DebugLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
