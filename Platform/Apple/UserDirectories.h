#pragma once
// Folders of the user domain, by the platform's search-path kind.
#include <string>

namespace apple
{
enum SearchPathDirectory
{
    kLibraryDirectory = 5,
    kDocumentDirectory = 9,
    kCachesDirectory = 13,
};

// The application's home folder: the one given by SetHomeDirectory, else
// $XDG_DATA_HOME/Velmo (XDG_DATA_HOME defaulting to $HOME/.local/share).
// Empty when no home folder is known.
std::string GetHomeDirectory();
// Empty goes back to the default. With a home given, its Documents, Library
// and Library/Caches are the folders below (the override variables still win).
void SetHomeDirectory(const std::string& home);

// The first user-domain folder of the kind, as UTF-8 text; empty for any other
// kind or when no home folder is known. The folder is not created.
//   documents: VELMO_DOCUMENTS_PATH, else <home>/Documents;
//   library:   VELMO_LIBRARY_PATH, else <home>/Library;
//   caches:    VELMO_CACHES_PATH, else <home>/Library/Caches with a home
//              given, else $XDG_CACHE_HOME/Velmo (XDG_CACHE_HOME defaulting
//              to $HOME/.cache).
std::string GetUserDomainDirectory(int kind);
// <library>/Preferences, where the user defaults live; empty without a library.
std::string GetPreferencesDirectory();

// The extended attribute that keeps a file out of backups (Linux keeps
// unprivileged attributes under "user.").
extern const char* const kExcludeFromBackupAttribute;
// Sets that attribute (one byte 1) on the file: setxattr's result, 0 or -1.
int ExcludeFromBackup(const char* path);
}
