/*
 * Reports on the one shared device: the model and idiom come from the hardware model's text, the
 * name from the host, and the vendor identifier from memory, a stored copy or fresh random bytes,
 * in that order. SetOrientation keeps the latest rotation and posts a notification for a change
 * while generation is on. CompareVersions stands apart and uses no device state.
 */
#include "Platform/Apple/Device.h"
#include <cctype>
#include <cstdio>
#include <sys/random.h>
#include <unistd.h>
#include "Platform/Apple/AtomicFile.h"
#include "Platform/Apple/NotificationCenter.h"
#include "Platform/Apple/UserDirectories.h"

namespace apple
{
Device& Device::Current()
{
    static Device device;
    return device;
}

static bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string Device::GetModel() const
{
    if (StartsWith(m_HardwareModel, "iPad"))
        return "iPad";
    if (StartsWith(m_HardwareModel, "iPod"))
        return "iPod touch";
    return "iPhone";
}

Device::Idiom Device::GetUserInterfaceIdiom() const
{
    return StartsWith(m_HardwareModel, "iPad") ? kIdiomPad : kIdiomPhone;
}

std::string Device::GetName() const
{
    char name[256] = {};
    // One byte less than the buffer is offered, so the last zero stays in place and a cut-off name
    // is still terminated.
    if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
        return "Velmo";
    return name;
}

// xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx in upper-case hex.
static bool IsUuidText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Dashes must stand at exactly these four places. isxdigit also takes a to f, so
        // lower-case letters are refused separately.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])) || std::islower(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// A random (version 4) UUID.
static std::string MakeUuidText()
{
    unsigned char bytes[16] = {};
    if (getrandom(bytes, sizeof(bytes), 0) != static_cast<ssize_t>(sizeof(bytes)))
    {
        // Without the system's randomness the identifier still differs per run.
        unsigned seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(reinterpret_cast<uintptr_t>(&bytes));
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(rand_r(&seed));
    }
    // The high half of byte 6 becomes 4, the version, and the top two bits of byte 8 become 10,
    // the variant. For example 0xAB turns into 0x4B, and 0xFF into 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // 32 hex digits, 4 dashes and the closing zero.
    char text[37];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// A stored text that cannot be read or fails IsUuidText is replaced by a new identifier, which is
// then written to the same path.
const std::string& Device::GetIdentifierForVendor()
{
    if (!m_VendorIdentifier.empty())
        return m_VendorIdentifier;
    const std::string folder = GetPreferencesDirectory();
    const std::string path = folder + "/VendorIdentifier";
    std::string bytes;
    bool missing = false;
    if (!folder.empty() && ReadWholeFile(path, bytes, missing))
    {
        // The stored form ends in a newline, which would make 37 characters and fail the length
        // check.
        while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
            bytes.pop_back();
        if (IsUuidText(bytes))
        {
            m_VendorIdentifier = bytes;
            return m_VendorIdentifier;
        }
    }
    // Set before the write, so later calls in this run return the same text even when storing
    // fails.
    m_VendorIdentifier = MakeUuidText();
    if (folder.empty())
        m_VendorError = "no home folder: the vendor identifier lasts for this run only";
    else if (!WriteFileAtomically(path, m_VendorIdentifier + "\n", m_VendorError))
        m_VendorError += "; the vendor identifier lasts for this run only";
    return m_VendorIdentifier;
}

void Device::SetOrientation(int orientation)
{
    if (orientation == m_Orientation)
        return;
    // Stored before posting, so an observer that asks GetOrientation gets the new value. A change
    // made while generation is off is stored too, but is not posted later.
    m_Orientation = orientation;
    if (m_GeneratingOrientation)
        NotificationCenter::Default().Post("UIDeviceOrientationDidChangeNotification", this);
}

// The stored identifier is left alone, so the next GetIdentifierForVendor call reads the same one
// back if it was saved.
void Device::Reset() { *this = Device(); }

int CompareVersions(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size())
    {
        const bool digitA = i < a.size() && std::isdigit(static_cast<unsigned char>(a[i]));
        const bool digitB = j < b.size() && std::isdigit(static_cast<unsigned char>(b[j]));
        if (digitA && digitB)
        {
            // Runs of digits compare as numbers: skip leading zeros, then the
            // longer run is the larger, then the first differing digit.
            while (i + 1 < a.size() && a[i] == '0' && std::isdigit(static_cast<unsigned char>(a[i + 1])))
                ++i;
            // The last digit of a run is kept, so a lone "0" remains a number and "8.00" equals
            // "8.0".
            while (j + 1 < b.size() && b[j] == '0' && std::isdigit(static_cast<unsigned char>(b[j + 1])))
                ++j;
            size_t endA = i, endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA])))
                ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB])))
                ++endB;
            // "8.0" against "10.0" is settled here: one digit against two. Nothing is converted to
            // an integer, so long runs cannot overflow.
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            const int order = a.compare(i, endA - i, b, j, endB - j);
            if (order != 0)
                return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        // One text ran out with all before it equal, so the shorter is the smaller: "8.0" comes
        // before "8.0.1".
        if (i >= a.size())
            return -1;
        if (j >= b.size())
            return 1;
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    return 0;
}
}
