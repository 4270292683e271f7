// Device and system answers, cached on first use (see DeviceInfo.h).
#include "Classes/Velmo/DeviceInfo.h"
#include <cxxabi.h>
#include <execinfo.h>
#include <syslog.h>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <typeinfo>
#include "Platform/Apple/Application.h"
#include "Platform/Apple/Bundle.h"
#include "Platform/Apple/Device.h"
#include "Platform/Apple/InfoPlist.h"
#include "Platform/Apple/Languages.h"
#include "Platform/Apple/ProcessorInfo.h"
#include "Platform/Apple/Reachability.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/UserDirectories.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
// The platform over the stand-ins.
class StandInDevicePlatform final : public DevicePlatform
{
public:
    // Leaves value untouched when it returns false; DeviceString and GetVendorIdentifier rely on
    // the result, not on the text.
    bool CopyDeviceStringProperty(StringProperty property, std::string& value) override
    {
        apple::Device& device = apple::Device::Current();
        switch (property)
        {
        case kDeviceName:
            value = device.GetName();
            return true;
        case kSystemName:
            value = device.GetSystemName();
            return true;
        case kSystemVersion:
            value = device.GetSystemVersion();
            return true;
        case kIdentifierForVendor:
            value = device.GetIdentifierForVendor();
            return true;
        }
        return false;
    }
    std::string HardwareModel() override { return apple::Device::Current().GetHardwareModel(); }
    int ProcessorCount() override { return apple::GetProcessorCount(); }
    // Without a main screen this answers 0, which ScreenDPIFor then counts as a scale of 1.
    float MainScreenScale() override
    {
        const apple::Screen* screen = apple::Screen::MainScreen();
        return screen != nullptr ? screen->GetScale() : 0.0f;
    }
    std::vector<std::string> PreferredLanguages() override { return apple::GetPreferredLanguages(); }
    bool ReachabilityFlags(uint32_t& flags) override { return apple::GetInternetReachabilityFlags(flags); }
    bool IsIdleTimerDisabled() override { return apple::Application::Shared().IsIdleTimerDisabled(); }
    void SetIdleTimerDisabled(bool disabled) override { apple::Application::Shared().SetIdleTimerDisabled(disabled); }
    std::string UserDomainDirectory(int kind) override { return apple::GetUserDomainDirectory(kind); }
    std::string MainBundlePath() override { return apple::GetMainBundlePath(); }
    // An entry that exists but is not text counts as absent, and value then keeps what the caller
    // had in it.
    bool InfoDictionaryString(const char* key, std::string& value) override
    {
        const apple::PropertyValue* found = apple::FindMainBundleInfoValue(key);
        if (found == nullptr || !found->IsText())
            return false;
        value = found->GetText();
        return true;
    }
    // Without player settings the answer is 0, for which TargetResolutionFor takes the full screen
    // size.
    int TargetResolution() override
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? settings->targetResolution : 0;
    }
};

// Each field starts in a state that means "not read yet": an empty optional, a false flag,
// generation 0, or a negative dpi or language. SetDevicePlatform forgets everything by assigning a
// fresh object, so a new field needs such a default too.
struct Caches
{
    std::optional<std::string> uniqueIdentifier, vendorIdentifier, deviceName, systemName, systemVersion, model,
        bundlePath;
    // These tell "not asked yet" from "asked, and the device gave no answer"; the empty optional
    // alone could not.
    bool deviceNameRead = false, systemNameRead = false, systemVersionRead = false;
    int generation = 0;
    float dpi = -1.0f;
    // Must be negative, because 0 is a valid entry of the language table.
    int language = -1;
};

// Not owned: an installed platform has to outlive its use here. Null selects the default one.
DevicePlatform* s_Platform = nullptr;
Caches s_Caches;
SystemLogWriter s_LogWriter = nullptr;
std::terminate_handler s_KeptTerminateHandler = nullptr;

// Resolved again on every call, so a platform installed later takes effect at once.
DevicePlatform& Platform()
{
    return s_Platform != nullptr ? *s_Platform : DefaultDevicePlatform();
}

// A text shorter than the prefix compares unequal at its terminator, so nothing is read past its
// end. Neither pointer may be null.
bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A device text property read once: null when the device does not answer.
const char* DeviceString(DevicePlatform::StringProperty property, bool& read, std::optional<std::string>& value)
{
    if (!read)
    {
        // Set before the question is asked, so a refusal is remembered as well: later calls return
        // null without asking again.
        read = true;
        std::string text;
        if (Platform().CopyDeviceStringProperty(property, text))
            value = std::move(text);
    }
    // Points into the cache; the pointer holds until SetDevicePlatform replaces the caches.
    return value ? value->c_str() : nullptr;
}

// Asks the platform on every call; the folder getters built on it keep no cached copy.
void GetSearchPath(std::string& path, int kind)
{
    path = Platform().UserDomainDirectory(kind);
    // Replaces just the leading tilde: "~/Documents" with HOME "/var/a" becomes
    // "/var/a/Documents", and without HOME it becomes "/Documents".
    if (!path.empty() && path[0] == '~')
    {
        const char* home = std::getenv("HOME");
        path = std::string(home != nullptr ? home : "") + path.substr(1);
    }
}
} // namespace

DevicePlatform& DefaultDevicePlatform()
{
    static StandInDevicePlatform s_Default;
    return s_Default;
}

// Dropping the caches also ends the life of the strings behind pointers that the identifier, name,
// version and model getters returned earlier. The log writer and the terminate handler are not
// touched.
void SetDevicePlatform(DevicePlatform* platform)
{
    s_Platform = platform;
    s_Caches = Caches();
}

const char* GetVendorIdentifier()
{
    // Has no read flag: a refusal or an empty text is not stored, so the next call asks the
    // platform again.
    if (!s_Caches.vendorIdentifier)
    {
        std::string identifier;
        if (Platform().CopyDeviceStringProperty(DevicePlatform::kIdentifierForVendor, identifier) && !identifier.empty())
            s_Caches.vendorIdentifier = std::move(identifier);
    }
    return s_Caches.vendorIdentifier ? s_Caches.vendorIdentifier->c_str() : nullptr;
}

// There is no network interface identifier to hash on any system version:
// the vendor identifier serves everywhere.
const char* GetDeviceUniqueIdentifier()
{
    // Stays empty as long as GetVendorIdentifier returns null, so an identifier that becomes
    // available later is still picked up.
    if (!s_Caches.uniqueIdentifier)
    {
        if (const char* vendor = GetVendorIdentifier())
            s_Caches.uniqueIdentifier = vendor;
    }
    return s_Caches.uniqueIdentifier ? s_Caches.uniqueIdentifier->c_str() : nullptr;
}

const char* GetDeviceName()
{
    return DeviceString(DevicePlatform::kDeviceName, s_Caches.deviceNameRead, s_Caches.deviceName);
}

const char* GetSystemName()
{
    return DeviceString(DevicePlatform::kSystemName, s_Caches.systemNameRead, s_Caches.systemName);
}

const char* GetSystemVersion()
{
    return DeviceString(DevicePlatform::kSystemVersion, s_Caches.systemVersionRead, s_Caches.systemVersion);
}

const char* GetDeviceModel()
{
    // An empty model text is cached too, so the result is never null.
    if (!s_Caches.model)
        s_Caches.model = Platform().HardwareModel();
    return s_Caches.model->c_str();
}

// Three stages, first match wins: the fixed rows, then the families split by number, then the bare
// family names. The last stage must stay last, since its prefixes also match the models listed in
// the first two.
int DeviceGenerationForModel(const char* model)
{
    if (model == nullptr)
        return 0;
    struct Row
    {
        const char* text;
        bool exact;
        int generation;
    };
    // The comma in a prefix ends the family number, so "iPhone3," takes "iPhone3,3" (8) but not
    // "iPhone30,1". Exact rows accept no other variant: "iPad1,2" falls through to 10002.
    static const Row kRows[] = {
        {"iPhone2,1", true, 3},   {"iPhone3,", false, 8},  {"iPhone4,", false, 11}, {"iPhone6,", false, 18},
        {"iPhone7,2", false, 21}, {"iPhone7,1", false, 22}, {"iPod1,1", true, 4},    {"iPod2,1", true, 5},
        {"iPod3,1", true, 6},     {"iPod4,1", true, 9},     {"iPod5,", false, 14},   {"iPad1,1", true, 7},
    };
    for (const Row& row : kRows)
        if (row.exact ? std::strcmp(model, row.text) == 0 : StartsWith(model, row.text))
            return row.generation;
    // A prefix whose number after it splits the family.
    struct SplitRow
    {
        const char* prefix;
        int below, low, high;
    };
    // below is the first number that belongs to the high generation: "iPad2,4" gives 10 and
    // "iPad2,5" gives 15. A suffix without digits reads as 0 and so gives the low one.
    static const SplitRow kSplitRows[] = {
        {"iPhone5,", 3, 13, 17},
        {"iPad2,", 5, 10, 15},
        {"iPad3,", 4, 12, 16},
        {"iPad4,", 4, 19, 20},
    };
    for (const SplitRow& row : kSplitRows)
        if (StartsWith(model, row.prefix))
            return std::atoi(model + std::strlen(row.prefix)) < row.below ? row.low : row.high;
    if (StartsWith(model, "iPhone"))
        return 10001;
    if (StartsWith(model, "iPad"))
        return 10002;
    if (StartsWith(model, "iPod"))
        return 10003;
    return 0;
}

int GetDeviceGeneration()
{
    // Generation 0 is both "unread" and "unknown model", so an unknown model is looked up again on
    // each call; the model text itself comes from the cache.
    if (s_Caches.generation == 0)
        s_Caches.generation = DeviceGenerationForModel(GetDeviceModel());
    return s_Caches.generation;
}

float ScreenDPIFor(const char* model, int generation, float scale)
{
    float dpi = 160.0f;
    // For example, an iPad of generation 16 at scale 2 gives 260, an iPhone at scale 2 gives 320.
    // A null model counts as a non-iPad.
    if (model != nullptr && StartsWith(model, "iPad"))
        dpi = generation == 15 ? 163.0f : 130.0f;
    return dpi * (scale > 0.0f ? scale : 1.0f);
}

float GetScreenDPI()
{
    if (s_Caches.dpi < 0.0f)
        s_Caches.dpi = ScreenDPIFor(GetDeviceModel(), GetDeviceGeneration(), Platform().MainScreenScale());
    return s_Caches.dpi;
}

// Values 3 and 4 scale the screen by a factor that depends on the generation, 5 to 7 set a fixed
// size and ignore the screen, and anything else keeps the screen's size.
void TargetResolutionFor(int targetResolution, int generation, int screenWidth, int screenHeight, int& width,
                         int& height)
{
    float scale = 1.0f;
    switch (targetResolution)
    {
    case 3:
        // On generation 8 a 640 x 960 screen becomes 384 x 576; on generation 7 a 768 x 1024
        // screen becomes 384 x 512.
        scale = generation == 8 ? 0.6f : generation == 7 ? 0.5f : 0.75f;
        break;
    case 4:
        scale = generation == 8 ? 0.8f : generation == 7 ? 0.75f : 1.0f;
        break;
    case 5:
        width = 320;
        height = 480;
        return;
    case 6:
        width = 640;
        height = 960;
        return;
    case 7:
        width = 768;
        height = 1024;
        return;
    default:
        break;
    }
    // The casts drop the fraction: 750 x 1334 at 0.75 gives 562 x 1000.
    width = static_cast<int>(scale * static_cast<float>(screenWidth));
    height = static_cast<int>(scale * static_cast<float>(screenHeight));
}

// Only the generation is cached here; the setting is read on every call, so a change to it shows
// in the next result.
void QueryTargetResolutionScale(int screenWidth, int screenHeight, int& width, int& height)
{
    TargetResolutionFor(Platform().TargetResolution(), GetDeviceGeneration(), screenWidth, screenHeight, width, height);
}

bool IsIdleTimerEnabled()
{
    // The platform's flag has the opposite sense, hence the negation here and in
    // SetIdleTimerEnabled.
    return !Platform().IsIdleTimerDisabled();
}

void SetIdleTimerEnabled(bool enabled)
{
    Platform().SetIdleTimerDisabled(!enabled);
}

int LanguageCodeToSystemLanguage(const char* code)
{
    struct Row
    {
        char code[3];
        int value;
    };
    // Some languages have two codes with one value: "he" and "iw", "id" and "in", "no" and "nb".
    static const Row kLanguages[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
        {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
        {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
        {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
        {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    if (code == nullptr)
        return 40;
    // Comparing two characters ignores a region or script suffix: "pt-BR" gives 28 and "zh-Hans"
    // gives 6. Case matters, so "EN" gives 40.
    for (const Row& row : kLanguages)
        if (std::strncmp(code, row.code, 2) == 0)
            return row.value;
    return 40;
}

int GetSystemLanguage()
{
    // Looks at the first preferred language alone, even if a later one is in the table. The result
    // 40 is cached like any other.
    if (s_Caches.language < 0)
    {
        const std::vector<std::string> languages = Platform().PreferredLanguages();
        s_Caches.language = languages.empty() ? 40 : LanguageCodeToSystemLanguage(languages.front().c_str());
    }
    return s_Caches.language;
}

void GetDocumentsPath(std::string& path)
{
    GetSearchPath(path, apple::kDocumentDirectory);
}

void GetLibraryPath(std::string& path)
{
    GetSearchPath(path, apple::kLibraryDirectory);
}

void GetCachesPath(std::string& path)
{
    GetSearchPath(path, apple::kCachesDirectory);
}

void GetBundlePath(std::string& path)
{
    if (!s_Caches.bundlePath)
        s_Caches.bundlePath = Platform().MainBundlePath();
    path = *s_Caches.bundlePath;
}

int ExcludeFromBackup(const char* path)
{
    // Goes straight to the platform library, not through DevicePlatform, so an installed platform
    // does not see this call.
    return apple::ExcludeFromBackup(path);
}

void GetLaunchImageFileName(std::string& name)
{
    // The platform may leave name untouched on failure; clearing it keeps the caller's old text
    // from passing as an answer.
    if (!Platform().InfoDictionaryString("UILaunchImageFile", name))
        name.clear();
}

// A connection that must still be established counts as unreachable, except on the carrier
// network: reachable with connection required gives 0, the same with the WWAN flag gives 1, and
// reachable alone gives 2.
int ReachabilityFromFlags(bool haveFlags, uint32_t flags)
{
    if (!haveFlags || (flags & apple::kReachabilityReachable) == 0)
        return 0;
    if ((flags & apple::kReachabilityConnectionRequired) != 0 && (flags & apple::kReachabilityIsWWAN) == 0)
        return 0;
    return (flags & apple::kReachabilityIsWWAN) != 0 ? 1 : 2;
}

int GetInternetReachability()
{
    // Asked afresh on each call, as the network can change while the process runs.
    uint32_t flags = 0;
    const bool haveFlags = Platform().ReachabilityFlags(flags);
    return ReachabilityFromFlags(haveFlags, flags);
}

int QueryProcessorCount()
{
    return Platform().ProcessorCount();
}

int CompareVersionNumbers(const char* a, const char* b)
{
    // Component by component as whole numbers; a missing component is 0.
    while ((a != nullptr && *a != '\0') || (b != nullptr && *b != '\0'))
    {
        char* endA = nullptr;
        char* endB = nullptr;
        // Whole numbers, not text, so "10.0" is above "9.3". An exhausted or null side counts as
        // 0, which makes "7" equal to "7.0".
        const long x = a != nullptr && *a != '\0' ? std::strtol(a, &endA, 10) : 0;
        const long y = b != nullptr && *b != '\0' ? std::strtol(b, &endB, 10) : 0;
        if (x != y)
            return x < y ? -1 : 1;
        const auto next = [](const char* text, char* end) -> const char* {
            if (text == nullptr || *text == '\0')
                return text;
            // Moves on by at least one character when no number was read, so the loop always ends.
            // Text between the digits and the next dot is skipped: "7.0b2" compares like "7.0".
            const char* p = end != nullptr && end != text ? end : text + 1;
            while (*p != '\0' && *p != '.')
                ++p;
            return *p == '.' ? p + 1 : p;
        };
        a = next(a, endA);
        b = next(b, endB);
    }
    return 0;
}

bool IsSystemVersionInRange(const char* min, const char* max)
{
    // An unknown version is in no range. With min "7.0" and max "8.0", "7.1.2" is inside and "8.0"
    // is not.
    const char* version = GetSystemVersion();
    if (version == nullptr)
        return false;
    return CompareVersionNumbers(version, min) >= 0 && CompareVersionNumbers(version, max) < 0;
}

void WriteSystemLog(const char* text)
{
    // Passing the text as an argument of "%s" keeps percent signs in it from being read as format
    // directives.
    if (s_LogWriter != nullptr)
        s_LogWriter(text);
    else
        syslog(LOG_USER | LOG_ERR, "%s", text);
}

void SetSystemLogWriter(SystemLogWriter writer)
{
    s_LogWriter = writer;
}

void LogUncaughtException(const UncaughtException& exception)
{
    std::string symbols;
    // Puts a line break between symbols but none after the last: "a" and "b" become "a\nb".
    for (const std::string& symbol : exception.callStackSymbols)
        symbols += (symbols.empty() ? "" : "\n") + symbol;
    const std::string text = "Uncaught exception: " + exception.name + ": " + exception.reason + "\n" + symbols;
    WriteSystemLog(text.c_str());
}

namespace
{
std::string DemangledName(const std::type_info* type)
{
    if (type == nullptr)
        return "unknown";
    int status = 0;
    // The returned name is allocated with malloc and belongs to the caller, so it is copied into
    // result before the free. If demangling fails, the raw type name is used; freeing null is
    // harmless.
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name != nullptr ? name : type->name();
    std::free(name);
    return result;
}

// The terminate handler: the uncaught exception (if any) to the system log,
// then the handler that was installed before.
[[noreturn]] void TerminateWithLog()
{
    // Null when terminate was reached without an exception in flight, for example by a direct
    // std::terminate call; nothing is logged then.
    if (std::exception_ptr current = std::current_exception())
    {
        UncaughtException report;
        report.name = DemangledName(abi::__cxa_current_exception_type());
        // Rethrowing is the way to reach what() from an exception_ptr. The empty catch-all is
        // needed for other types, as nothing may escape this handler: a thrown int is reported as
        // "int" with an empty reason.
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& e)
        {
            report.reason = e.what();
        }
        catch (...)
        {
        }
        void* frames[64];
        const int count = backtrace(frames, 64);
        // The array and its strings are one allocation, so a single free releases them, after
        // assign has copied the strings. On null the report goes out without symbols.
        if (char** names = backtrace_symbols(frames, count))
        {
            report.callStackSymbols.assign(names, names + count);
            std::free(names);
        }
        LogUncaughtException(report);
    }
    // A terminate handler must not return; the abort covers both a missing kept handler and one
    // that returns anyway.
    if (s_KeptTerminateHandler != nullptr)
        s_KeptTerminateHandler();
    std::abort();
}
} // namespace

void InstallUncaughtExceptionLogger()
{
    std::terminate_handler previous = std::set_terminate(&TerminateWithLog);
    // On a second call the previous handler is TerminateWithLog itself; keeping it would make the
    // handler call itself without end.
    if (previous != &TerminateWithLog)
        s_KeptTerminateHandler = previous;
}

// RFC 1321.
bool ComputeMD5(const void* data, size_t length, uint8_t out[16])
{
    static const uint32_t kSines[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
    };
    // Indexed by step like kSines; each row serves one round of 16 steps.
    static const uint8_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The message, a 1 bit, zeros to 56 mod 64, then the bit length (little endian).
    const size_t padded = ((length + 8) / 64 + 1) * 64;
    // Widened before the multiplication, so the bit count does not wrap where size_t has 32 bits.
    const uint64_t bits = static_cast<uint64_t>(length) * 8;
    // The padding needs at least 9 bytes, the 0x80 and the 8 length bytes: 55 bytes still fit one
    // block, 56 need two, and an empty message takes one. With length 0 data is never read and may
    // be null.
    for (size_t offset = 0; offset < padded; offset += 64)
    {
        uint8_t block[64];
        for (size_t i = 0; i < 64; ++i)
        {
            const size_t at = offset + i;
            if (at < length)
                block[i] = bytes[at];
            else if (at == length)
                block[i] = 0x80;
            else if (at >= padded - 8)
                block[i] = static_cast<uint8_t>(bits >> (8 * (at - (padded - 8))));
            else
                block[i] = 0;
        }
        uint32_t words[16];
        // Builds little-endian words whatever the host's byte order. The casts come before the
        // shifts because a byte of 0x80 or more shifted by 24 as a signed int would overflow.
        for (int i = 0; i < 16; ++i)
            words[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
                       uint32_t(block[i * 4 + 3]) << 24;
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        for (int i = 0; i < 64; ++i)
        {
            // f mixes the three other words and g picks the message word, both by a rule that
            // changes every 16 steps: step 16 uses word 1, step 32 word 5, step 48 word 0.
            uint32_t f;
            int g;
            if (i < 16)
                f = (b & c) | (~b & d), g = i;
            else if (i < 32)
                f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
            else if (i < 48)
                f = b ^ c ^ d, g = (3 * i + 5) % 16;
            else
                f = c ^ (b | ~d), g = (7 * i) % 16;
            // Relies on unsigned arithmetic wrapping modulo 2^32, as do the additions below.
            const uint32_t sum = a + f + kSines[i] + words[g];
            // The order matters: each word takes its neighbour's old value, and b is overwritten
            // last, once c holds its old value. The shifts lie between 4 and 23, so neither half
            // of the rotation shifts by 0 or 32.
            a = d;
            d = c;
            c = b;
            b = b + ((sum << kShifts[i]) | (sum >> (32 - kShifts[i])));
        }
        // Adding to the previous state, not replacing it, chains the blocks together.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
    // Lowest byte first: a state word 0x67452301 is written as 01 23 45 67.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i * 4 + j] = static_cast<uint8_t>(state[i] >> (8 * j));
    return true;
}
