// Whole-file reads and writes of the stand-in host.
#pragma once

#include <string>

namespace standin {

// False when the file cannot be opened or read completely.
bool ReadWholeFile(const std::u16string& path, std::string& out);
// False when the file cannot be created or written completely.
bool WriteWholeFile(const std::u16string& path, const std::string& bytes);

}  // namespace standin
