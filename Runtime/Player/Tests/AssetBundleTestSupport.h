#pragma once
// Test support of asset bundles: serialized files built from descriptions and
// laid out one after the other in a payload of 102400-byte blocks, as a web
// stream holds them; the bundle's entries point into those blocks.
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/Tests/LevelTestSupport.h"

namespace bundletest
{
constexpr UInt32 kBlockSize = 102400;

// Files' bytes in memory blocks; kept alive while the bundle's files are open.
class BundlePayload
{
public:
    // (name, serialized bytes) in directory order.
    explicit BundlePayload(const std::vector<std::pair<std::string, std::vector<UInt8>>>& files)
    {
        UInt32 total = 0;
        for (const auto& file : files)
            total += static_cast<UInt32>(file.second.size());
        m_Storage.resize((total / kBlockSize + 1) * static_cast<size_t>(kBlockSize));
        for (size_t i = 0; i * kBlockSize < m_Storage.size(); ++i)
            m_Blocks.push_back(m_Storage.data() + i * kBlockSize);
        UInt32 position = 0;
        for (const auto& [name, bytes] : files)
        {
            std::copy(bytes.begin(), bytes.end(), m_Storage.begin() + position);
            AssetBundleFile entry;
            entry.name = name.c_str();
            entry.blocks = m_Blocks.data();
            entry.offset = position;
            entry.end = position + static_cast<UInt32>(bytes.size());
            m_Files.push_back(entry);
            position = entry.end;
        }
    }
    const std::vector<AssetBundleFile>& Files() const { return m_Files; }
    const std::vector<UInt8>& Storage() const { return m_Storage; }

private:
    std::vector<UInt8> m_Storage;
    std::vector<void*> m_Blocks;
    std::vector<AssetBundleFile> m_Files;
};

// The AssetBundle object's description (local identifier 1) with the given
// fields, followed by the other objects of the file.
inline std::string BundleFile(const std::string& bundleFields, const std::string& objects)
{
    return R"({"objects": [{"class": "AssetBundle", "id": 1, "fields": {)" + bundleFields + "}}" +
           (objects.empty() ? "" : ", " + objects) + "]}";
}

inline std::string TextAssetObject(int id, const std::string& name)
{
    return R"({"class": "TextAsset", "id": )" + std::to_string(id) + R"(, "fields": {"m_Name": ")" + name +
           R"(", "m_Script": "text of )" + name + R"("}})";
}
} // namespace bundletest
