// The file systems the tests run on here do not let a Windows program deny
// itself new files in a directory; the guard stays inactive.
#include "tests/support/deny_new_files.h"

DenyNewFiles::DenyNewFiles(const std::u16string&) {}
DenyNewFiles::~DenyNewFiles() {}
