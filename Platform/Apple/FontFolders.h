#pragma once
// Where the installed fonts are: the folders the system-font lookup lists.
#include <string>
#include <vector>

namespace apple
{
// The folders of VELMO_FONT_PATH (colon-separated, empty pieces left out)
// when it names any; else Debian's "/usr/share/fonts/truetype/liberation2"
// and "/usr/share/fonts/truetype/dejavu", in that order. Read afresh on each
// call; the folders need not exist.
std::vector<std::string> GetSystemFontFolders();
} // namespace apple
