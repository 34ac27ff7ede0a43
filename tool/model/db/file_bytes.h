// Reading a whole file without exceptions (a folder or an unreadable file is simply a failure).
#pragma once

#include <string>

namespace jet {

bool ReadFileBytes(const std::string& path, std::string& bytes);

}  // namespace jet
