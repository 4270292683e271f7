// The installed fonts' folders.
#include "Platform/Apple/FontFolders.h"
#include <cstdlib>

namespace apple
{
std::vector<std::string> GetSystemFontFolders()
{
    std::vector<std::string> folders;
    if (const char* path = std::getenv("VELMO_FONT_PATH"))
    {
        const std::string text = path;
        size_t start = 0;
        // For "/a::/b" the pieces end at 2, 3 and 6: "/a" is kept, the empty one at 3 skipped,
        // "/b" kept, and start becomes 7, past the size of 6.
        while (start <= text.size())
        {
            size_t end = text.find(':', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                folders.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    // Also reached when the variable holds nothing but colons.
    if (folders.empty())
        folders = {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/dejavu"};
    return folders;
}
} // namespace apple
