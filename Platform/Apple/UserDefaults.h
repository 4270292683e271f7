#pragma once
// The user defaults: the application's persistent key/value domain, kept as
// typed JSON (every number keeps its encoding) in one file, read when the
// defaults are made and written on Synchronize by a temporary file, fsync and
// rename, so an interrupted save leaves the earlier file whole. Under the
// application's domain a read also finds the global domain's values, which are
// never stored: "AppleLanguages", the preferred languages from LANG. From any
// thread.
#include <mutex>
#include <string>
#include "Platform/Apple/PropertyValue.h"

namespace apple
{
class UserDefaults
{
public:
    // The application's defaults: <Library>/Preferences/<bundle identifier>.json.
    static UserDefaults& Standard();
    // Forgets the standard defaults; the next Standard() reads the file again
    // (tests, a changed home).
    static void ResetStandard();

    // Defaults kept in the file at path (read now; a missing file is an empty
    // domain; a damaged one is reported by GetLoadError and the domain starts
    // empty). The global domain comes from LANG.
    explicit UserDefaults(std::string path);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& GetPath() const { return m_Path; }
    // Empty when the file was read or did not exist.
    const std::string& GetLoadError() const { return m_LoadError; }

    // The value under key in the application's domain, else the global one.
    // False when there is none.
    bool CopyValue(const std::string& key, PropertyValue& out) const;
    // The setters refuse (false) a key or text that is not well-formed UTF-8.
    bool SetValue(const std::string& key, PropertyValue value);
    bool SetInteger(const std::string& key, int64_t value) { return SetValue(key, PropertyValue::Integer(PropertyValue::kLongLong, value)); }
    bool SetFloat(const std::string& key, float value) { return SetValue(key, PropertyValue::Real(PropertyValue::kFloat, value)); }
    bool SetDouble(const std::string& key, double value) { return SetValue(key, PropertyValue::Real(PropertyValue::kDouble, value)); }
    bool SetBool(const std::string& key, bool value) { return SetValue(key, PropertyValue::Bool(value)); }
    bool SetText(const std::string& key, std::string text) { return SetValue(key, PropertyValue::Text(std::move(text))); }
    // Removes the application domain's value; a missing key does nothing.
    void RemoveValue(const std::string& key);
    // The application's domain (a copy).
    PropertyValue CopyDomain() const;

    // Writes the application's domain when it changed since the last write,
    // creating the folders. False with the reason when the file could not be
    // written (the earlier file is then unchanged).
    bool Synchronize(std::string* error = nullptr);

private:
    mutable std::mutex m_Mutex;
    std::string m_Path;
    std::string m_LoadError;
    PropertyValue m_Domain;
    PropertyValue m_GlobalDomain;
    bool m_Changed = false;
};
}
