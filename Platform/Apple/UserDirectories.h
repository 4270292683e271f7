#pragma once
// Folders of the user domain, by the platform's search-path kind.
#include <string>

namespace apple
{
enum SearchPathDirectory
{
    kDocumentDirectory = 9,
    kCachesDirectory = 13,
};

// The first user-domain folder of the kind, as UTF-8 text; empty for any other
// kind or when no home folder is known. The folder is not created.
//   documents: VELMO_DOCUMENTS_PATH, else $XDG_DATA_HOME/Velmo/Documents
//              (XDG_DATA_HOME defaulting to $HOME/.local/share);
//   caches:    VELMO_CACHES_PATH, else $XDG_CACHE_HOME/Velmo
//              (XDG_CACHE_HOME defaulting to $HOME/.cache).
std::string GetUserDomainDirectory(int kind);
}
