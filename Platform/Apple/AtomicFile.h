#pragma once
// Whole-file writes that never leave a half-written file in place.
#include <string>

namespace apple
{
// Writes the bytes to path through path + ".tmp": write, fsync, rename, then
// fsync of the folder. The folders are created first. False with the reason
// when any step fails; the earlier file is then unchanged.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);
// Reads a whole file. False when it cannot be opened or read; missing is set
// when it does not exist.
bool ReadWholeFile(const std::string& path, std::string& bytes, bool& missing);
// Creates the folder and its parents (mode 0755).
bool CreateFolders(const std::string& path);
}
