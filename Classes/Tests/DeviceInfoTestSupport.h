/*
 * Answers the device functions from public members that a test sets, so a test can play any model,
 * language or network state. It keeps no cache: a changed member shows at the next call, and a
 * value that stays the same in a test was kept by the device functions. SetIdleTimerDisabled
 * writes its member, which lets a test read back what was asked. The object must outlive its use
 * through SetDevicePlatform.
 */
#pragma once
// A device platform whose answers tests set.
#include <map>
#include <string>
#include <vector>
#include "Classes/Velmo/DeviceInfo.h"

namespace devicetest
{
class ScriptedDevicePlatform : public DevicePlatform
{
public:
    bool CopyDeviceStringProperty(StringProperty property, std::string& value) override
    {
        auto found = strings.find(property);
        // A property missing from the map means the device gives no answer; value is then left
        // untouched.
        if (found == strings.end())
            return false;
        value = found->second;
        return true;
    }
    std::string HardwareModel() override { return model; }
    int ProcessorCount() override { return processors; }
    float MainScreenScale() override { return scale; }
    std::vector<std::string> PreferredLanguages() override { return languages; }
    bool ReachabilityFlags(uint32_t& value) override
    {
        // The flags are written even when haveFlags is false; the return value alone tells whether
        // they count.
        value = flags;
        return haveFlags;
    }
    bool IsIdleTimerDisabled() override { return idleTimerDisabled; }
    void SetIdleTimerDisabled(bool disabled) override { idleTimerDisabled = disabled; }
    std::string UserDomainDirectory(int kind) override
    {
        auto found = directories.find(kind);
        // A folder kind that was not set gives an empty path.
        return found != directories.end() ? found->second : std::string();
    }
    std::string MainBundlePath() override { return bundle; }
    bool InfoDictionaryString(const char* key, std::string& value) override
    {
        auto found = info.find(key);
        if (found == info.end())
            return false;
        value = found->second;
        return true;
    }
    int TargetResolution() override { return targetResolution; }

    std::map<StringProperty, std::string> strings;
    std::string model;
    int processors = 2;
    float scale = 1.0f;
    std::vector<std::string> languages;
    uint32_t flags = 0;
    bool haveFlags = false;
    bool idleTimerDisabled = false;
    std::map<int, std::string> directories;
    std::string bundle;
    std::map<std::string, std::string> info;
    int targetResolution = 0;
};
} // namespace devicetest
