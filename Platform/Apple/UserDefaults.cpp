/*
 * Keeps an application's preferences in memory and saves them to one file. Construction fills a
 * global fallback domain and loads the file; reads try the application's domain first, then the
 * fallback. Setters reject what could not be saved, then change the domain and mark it. Only
 * Synchronize writes, and only when marked. One mutex guards the domain and the mark.
 */
#include "Platform/Apple/UserDefaults.h"
#include <memory>
#include "Platform/Apple/AtomicFile.h"
#include "Platform/Apple/InfoPlist.h"
#include "Platform/Apple/Languages.h"
#include "Platform/Apple/UserDirectories.h"

namespace apple
{
namespace
{
std::unique_ptr<UserDefaults> s_Standard;

// Whether every key and text of the value is well-formed UTF-8.
bool HoldsOnlyUTF8(const PropertyValue& value)
{
    switch (value.GetKind())
    {
    case PropertyValue::kText: return IsWellFormedUTF8(value.GetText().data(), value.GetText().size());
    case PropertyValue::kNumber: return true;
    case PropertyValue::kArray:
        for (const PropertyValue& item : value.GetArray())
            if (!HoldsOnlyUTF8(item))
                return false;
        return true;
    case PropertyValue::kDictionary:
        for (const auto& [key, item] : value.GetDictionary())
            if (!IsWellFormedUTF8(key.data(), key.size()) || !HoldsOnlyUTF8(item))
                return false;
        return true;
    }
    return false;
}
} // namespace

UserDefaults& UserDefaults::Standard()
{
    if (!s_Standard)
        s_Standard = std::make_unique<UserDefaults>(GetPreferencesDirectory() + "/" + GetMainBundleIdentifier() + ".json");
    return *s_Standard;
}

// Ends references obtained from Standard and drops changes not yet synchronized, since destruction
// writes nothing.
void UserDefaults::ResetStandard() { s_Standard.reset(); }

UserDefaults::UserDefaults(std::string path) : m_Path(std::move(path))
{
    PropertyValue::Array languages;
    for (std::string& language : GetPreferredLanguages())
        languages.push_back(PropertyValue::Text(std::move(language)));
    m_GlobalDomain.GetDictionary().emplace("AppleLanguages", PropertyValue::MakeArray(std::move(languages)));

    std::string bytes;
    bool missing = false;
    // A missing file leaves the load error empty, as on a first run.
    if (!ReadWholeFile(m_Path, bytes, missing))
    {
        if (!missing)
            m_LoadError = m_Path + " cannot be read";
        return;
    }
    std::string error;
    if (!ReadTypedPropertyList(bytes.data(), bytes.size(), m_Domain, error))
        m_LoadError = m_Path + " is damaged (" + error + "); the preferences start empty";
}

bool UserDefaults::CopyValue(const std::string& key, PropertyValue& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const PropertyValue* value = m_Domain.Find(key);
    if (value == nullptr)
        value = m_GlobalDomain.Find(key);
    if (value == nullptr)
        return false;
    // Copied under the lock, so the caller holds no reference into the domain. out stays untouched
    // when the key is missing.
    out = *value;
    return true;
}

bool UserDefaults::SetValue(const std::string& key, PropertyValue value)
{
    if (!IsWellFormedUTF8(key.data(), key.size()) || !HoldsOnlyUTF8(value))
        return false;
    // Refuses what the file could not hold (too deep, or a dictionary that
    // would read back as a number).
    PropertyValue probe = PropertyValue::MakeDictionary({{key, value}});
    std::string bytes, error;
    if (!value.IsText() && !value.IsNumber() && !WriteTypedPropertyList(probe, bytes, error))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Domain.GetDictionary()[key] = std::move(value);
    m_Changed = true;
    return true;
}

void UserDefaults::RemoveValue(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Removing a missing key causes no later write.
    if (m_Domain.GetDictionary().erase(key) != 0)
        m_Changed = true;
}

PropertyValue UserDefaults::CopyDomain() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Domain;
}

// The lock is held through the write, so no change can slip in between writing and clearing the
// mark. After a failure the mark stays set and the next call tries again.
bool UserDefaults::Synchronize(std::string* error)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Changed)
        return true;
    std::string bytes, reason;
    if (!WriteTypedPropertyList(m_Domain, bytes, reason) || !WriteFileAtomically(m_Path, bytes, reason))
    {
        if (error != nullptr)
            *error = reason;
        return false;
    }
    m_Changed = false;
    return true;
}
}
