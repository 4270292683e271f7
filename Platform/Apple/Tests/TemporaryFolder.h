#pragma once
// Test helper: a fresh folder "/tmp/velmo-<name>-XXXXXX". The class removes
// it with its contents at the end of the scope; the functions serve
// fixtures that make it in SetUp and remove it in TearDown. The engine's
// tests use it too: it stands alone, below every layer that makes folders.
#include <cstdlib>
#include <filesystem>
#include <string>

// Empty when no folder could be made.
inline std::string MakeTemporaryFolder(const char* name)
{
    // Appended piecewise: GCC 12 warns falsely on the concatenated form.
    std::string pattern = "/tmp/velmo-";
    pattern += name;
    pattern += "-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made != nullptr ? pattern : std::string();
}

// The folder and its contents; nothing for an empty path.
inline void RemoveTemporaryFolder(const std::string& path)
{
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}

class TemporaryFolder
{
public:
    explicit TemporaryFolder(const char* name = "apple") : m_Path(MakeTemporaryFolder(name)) {}
    ~TemporaryFolder() { RemoveTemporaryFolder(m_Path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& leaf) const { return m_Path + "/" + leaf; }

private:
    std::string m_Path;
};
