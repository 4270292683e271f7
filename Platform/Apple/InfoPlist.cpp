/*
 * Reads the main bundle's information file once and answers lookups from the cached dictionary.
 * The getters go through LoadMainBundleInfo, directly or by way of GetMainBundleInfo, so no
 * explicit load call is needed. ResetMainBundleInfo drops the cache, and pointers found in it
 * earlier die with it.
 */
#include "Platform/Apple/InfoPlist.h"
#include <unistd.h>
#include "Platform/Apple/AtomicFile.h"
#include "Platform/Apple/Bundle.h"

namespace apple
{
bool ReadInfoFile(const std::string& path, PropertyValue& out, std::string& error)
{
    out = PropertyValue::MakeDictionary();
    std::string bytes;
    bool missing = false;
    if (!ReadWholeFile(path, bytes, missing))
    {
        error = missing ? path + " does not exist" : path + " cannot be read";
        return false;
    }
    if (!ReadPlainPropertyList(bytes.data(), bytes.size(), out, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

namespace
{
struct MainBundleInfo
{
    bool loaded = false;
    PropertyValue values;
    std::string error;
};
MainBundleInfo s_Info;

void LoadMainBundleInfo()
{
    if (s_Info.loaded)
        return;
    // Set before the read, so a failed read is remembered too and not repeated on every lookup.
    s_Info.loaded = true;
    const std::string path = GetMainBundlePath() + "/Info.json";
    // ReadInfoFile fails for a missing file as well; access tells that case from a damaged or
    // unreadable one, whose reason is kept.
    if (!ReadInfoFile(path, s_Info.values, s_Info.error) && access(path.c_str(), F_OK) != 0)
        s_Info.error.clear(); // no information file: no information, no error
}
} // namespace

const PropertyValue& GetMainBundleInfo()
{
    LoadMainBundleInfo();
    return s_Info.values;
}

const std::string& GetMainBundleInfoError()
{
    LoadMainBundleInfo();
    return s_Info.error;
}

const PropertyValue* FindMainBundleInfoValue(const char* key)
{
    return key != nullptr ? GetMainBundleInfo().Find(key) : nullptr;
}

void ResetMainBundleInfo() { s_Info = MainBundleInfo(); }

std::string GetMainBundleIdentifier()
{
    const PropertyValue* identifier = FindMainBundleInfoValue("CFBundleIdentifier");
    // A value that is not text, or is empty, counts as absent.
    if (identifier != nullptr && identifier->IsText() && !identifier->GetText().empty())
        return identifier->GetText();
    return "com.velmo.player";
}
}
