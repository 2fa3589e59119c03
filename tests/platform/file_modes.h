// What the system keeps of a file besides its bytes, as the save tests look
// at it: the permissions (POSIX: the permission bits; Windows: the read-only,
// hidden and system attributes), read-only files and symbolic links.
#pragma once

#include <string>

namespace file_modes {

// The permissions of a file, or -1 when it does not exist.
int Permissions(const std::u16string& path);
// Sets them; true on success.
bool SetPermissions(const std::u16string& path, int permissions);
// Permissions other than those of a new file, that a replaced file keeps
// (POSIX: 0640; Windows: hidden).
int Unusual();
// Permissions that make a file read-only (POSIX: 0444; Windows: the
// attribute).
int ReadOnly();

// Sets the mask of permissions new files do not get (POSIX: the umask) and
// answers the one before; Windows has none and answers -1.
int SetNewFileMask(int mask);
// The permissions of a file created under that mask.
int NewFilePermissions(int mask);

// Makes link a symbolic link whose text is target; false where the system
// does not let the test make one.
bool MakeLink(const std::u16string& link, const std::u16string& target);
bool IsLink(const std::u16string& path);

}  // namespace file_modes
