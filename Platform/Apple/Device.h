#pragma once
// The current device: its names, hardware model, system version, interface
// idiom, orientation, and the identifier for the vendor, which persists in
// the home's Library. The shell may set the model and system version before
// first use (its options); main thread.
#include <string>

namespace apple
{
class Device
{
public:
    enum Idiom
    {
        kIdiomPhone = 0,
        kIdiomPad = 1,
    };

    static Device& Current();

    // The hardware model (the system's "hw.machine"), "iPhone4,1" by default.
    const std::string& GetHardwareModel() const { return m_HardwareModel; }
    void SetHardwareModel(std::string model) { m_HardwareModel = std::move(model); }
    // "iPad", "iPod touch" or "iPhone" after the hardware model's start
    // (others: "iPhone").
    std::string GetModel() const;
    Idiom GetUserInterfaceIdiom() const;
    // The host's name.
    std::string GetName() const;
    std::string GetSystemName() const { return "iPhone OS"; }
    // "8.0" by default.
    const std::string& GetSystemVersion() const { return m_SystemVersion; }
    void SetSystemVersion(std::string version) { m_SystemVersion = std::move(version); }

    // An upper-case UUID text, made on first use and kept in
    // <Library>/Preferences/VendorIdentifier; when it cannot be stored the
    // run keeps it in memory and GetVendorIdentifierError says why.
    const std::string& GetIdentifierForVendor();
    const std::string& GetVendorIdentifierError() const { return m_VendorError; }

    // Orientation notifications ("UIDeviceOrientationDidChangeNotification"
    // on the default centre, sender this device) while generating them.
    bool IsGeneratingOrientationNotifications() const { return m_GeneratingOrientation; }
    void BeginGeneratingOrientationNotifications() { m_GeneratingOrientation = true; }
    void EndGeneratingOrientationNotifications() { m_GeneratingOrientation = false; }
    // 0 unknown, 1 portrait, 2 upside down, 3 landscape left, 4 landscape
    // right, 5 face up, 6 face down.
    int GetOrientation() const { return m_Orientation; }
    // The system's rotation: stores it and posts when generating and changed.
    void SetOrientation(int orientation);

    // Back to the defaults (tests).
    void Reset();

private:
    std::string m_HardwareModel = "iPhone4,1";
    std::string m_SystemVersion = "8.0";
    std::string m_VendorIdentifier;
    std::string m_VendorError;
    bool m_GeneratingOrientation = false;
    int m_Orientation = 0;
};

// Compares version texts number by number, as the platform's numeric string
// comparison does: "8.0" < "8.0.1" < "10.0"; answers -1, 0 or 1.
int CompareVersions(const std::string& a, const std::string& b);
}
