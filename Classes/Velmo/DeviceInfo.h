#pragma once
// The device and system answers of the shell: identifiers and names, the
// hardware model and its generation number, screen density, the rendering
// resolution the player settings ask for, the system language, standard
// folders, reachability, processor count, system version, the idle timer,
// uncaught-exception logging and MD5. Values are read from the platform on
// first use and kept for the process (owned copies). Main thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What DeviceInfo asks of the platform, one question each. The default
// (DefaultDevicePlatform) answers through the Platform/Apple stand-ins; tests
// install their own. Each answer is asked for once and cached above.
class DevicePlatform
{
public:
    enum StringProperty
    {
        kDeviceName,
        kSystemName,
        kSystemVersion,
        kIdentifierForVendor,
    };
    virtual ~DevicePlatform() = default;
    // The device object's text property; false when it does not answer it.
    virtual bool CopyDeviceStringProperty(StringProperty property, std::string& value) = 0;
    // The "hw.machine" system control value.
    virtual std::string HardwareModel() = 0;
    virtual int ProcessorCount() = 0;
    // The main screen's scale; 0 when the screen has none (counts as 1).
    virtual float MainScreenScale() = 0;
    // The user defaults' "AppleLanguages", most preferred first.
    virtual std::vector<std::string> PreferredLanguages() = 0;
    // The reachability flags of the zero IPv4 address; false when none.
    virtual bool ReachabilityFlags(uint32_t& flags) = 0;
    virtual bool IsIdleTimerDisabled() = 0;
    virtual void SetIdleTimerDisabled(bool disabled) = 0;
    // The first user-domain folder of the search-path kind (tilde expanded).
    virtual std::string UserDomainDirectory(int kind) = 0;
    virtual std::string MainBundlePath() = 0;
    // A string of the bundle's information dictionary; false when absent.
    virtual bool InfoDictionaryString(const char* key, std::string& value) = 0;
    // The player settings' targetResolution.
    virtual int TargetResolution() = 0;
};
DevicePlatform& DefaultDevicePlatform();
// Installs the platform (null: the default) and forgets every cached answer.
void SetDevicePlatform(DevicePlatform* platform);

// Identity and names: UTF-8 owned by the cache; null when the device does not
// answer (names, version) or nothing identifies it.
const char* GetDeviceUniqueIdentifier();
const char* GetVendorIdentifier();
const char* GetDeviceName();
const char* GetSystemName();
const char* GetSystemVersion();
const char* GetDeviceModel();
int GetDeviceGeneration();
// The generation table on one model text (0 for null or anything unknown).
int DeviceGenerationForModel(const char* model);

// Screen.
float GetScreenDPI();
// 160 for non-iPads; iPads 130, 163 on generation 15; times the scale (0: 1).
float ScreenDPIFor(const char* model, int generation, float scale);
// The rendering size that targetResolution asks for on the main screen of
// screenWidth x screenHeight pixels.
void QueryTargetResolutionScale(int screenWidth, int screenHeight, int& width, int& height);
void TargetResolutionFor(int targetResolution, int generation, int screenWidth, int screenHeight, int& width,
                         int& height);
bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);

// System.
int GetSystemLanguage();
// The first two characters of a language code through the language table; 40
// when it is not there.
int LanguageCodeToSystemLanguage(const char* code);
void GetDocumentsPath(std::string& path);
void GetLibraryPath(std::string& path);
void GetCachesPath(std::string& path);
void GetBundlePath(std::string& path);
// Sets the backup-exclusion attribute (apple::kExcludeFromBackupAttribute,
// one byte 1) on the file: 0 on success, -1 on failure.
int ExcludeFromBackup(const char* path);
void GetLaunchImageFileName(std::string& name);
// 0 not reachable, 1 carrier data network, 2 local area network.
int GetInternetReachability();
int ReachabilityFromFlags(bool haveFlags, uint32_t flags);
int QueryProcessorCount();
// The system version numerically at least min and below max.
bool IsSystemVersionInRange(const char* min, const char* max);
// Numeric comparison of dotted versions: negative, 0 or positive.
int CompareVersionNumbers(const char* a, const char* b);
// The shell's clock (seconds): Core's GetTimeSinceStartup, which the shell's
// virtual link may override (Runtime/Core/Misc/TimeSinceStartup.h).

// Diagnostics.
struct UncaughtException
{
    std::string name;
    std::string reason;
    std::vector<std::string> callStackSymbols;
};
// Keeps the installed terminate handler and installs one that logs an
// uncaught C++ exception (LogUncaughtException), then calls the kept one.
void InstallUncaughtExceptionLogger();
// "Uncaught exception: <name>: <reason>\n<symbols>" to the system log.
void LogUncaughtException(const UncaughtException& exception);
// The system log (syslog(3)); tests may catch what is written (null: syslog).
typedef void (*SystemLogWriter)(const char* text);
void WriteSystemLog(const char* text);
void SetSystemLogWriter(SystemLogWriter writer);
// The standard MD5 digest of the bytes; always true.
bool ComputeMD5(const void* data, size_t length, uint8_t out[16]);
