#pragma once
// The device's screens as a state model: the main screen (its size and scale
// set by the shell's --screen option) and external screens that tests and
// scripts connect and disconnect. Observers hear of connections the way the
// platform's connect/disconnect notifications would tell them.
#include "Platform/Apple/Geometry.h"
#include <functional>
#include <vector>

namespace apple
{
struct ScreenMode
{
    Size size; // pixels
};

class Screen
{
public:
    // The built-in screen; 320 x 480 points at scale 1 until configured.
    static Screen* MainScreen();
    // Connected screens, main screen first, then in connection order.
    static const std::vector<Screen*>& Screens();

    // Sets the main screen's size in points and its scale (scale > 0, sizes
    // > 0; false and no change otherwise).
    static bool ConfigureMainScreen(float widthPoints, float heightPoints, float scale);

    // A new external screen of the given pixel size (scale 1); observers are
    // told. Null for non-positive sizes.
    static Screen* Connect(float widthPixels, float heightPixels);
    // Removes an external screen: observers are told first, then it is
    // deleted. The main screen cannot be disconnected (false).
    static bool Disconnect(Screen* screen);
    // The last connected external screen, or null.
    static Screen* LastExternalScreen();

    // Observers of connections: connected true/false. Answers an id for
    // RemoveObserver.
    using Observer = std::function<void(Screen* screen, bool connected)>;
    static int AddObserver(Observer observer);
    static void RemoveObserver(int id);

    Rect GetBounds() const; // points, origin 0
    float GetScale() const { return m_Scale; }
    const ScreenMode& GetCurrentMode() const { return m_CurrentMode; }
    void SetCurrentMode(const ScreenMode& mode) { m_CurrentMode = mode; }
    const ScreenMode& GetPreferredMode() const { return m_PreferredMode; }
    // 0 scale, 1 insets, 2 none (overscan compensation).
    int GetOverscanCompensation() const { return m_Overscan; }
    void SetOverscanCompensation(int value) { m_Overscan = value; }
    bool IsMain() const { return this == MainScreen(); }

    // Resets to one main screen of 320 x 480 at scale 1 (tests).
    static void ResetForTests();

private:
    Screen(Size points, float scale);
    Size m_Points;
    float m_Scale;
    ScreenMode m_CurrentMode;
    ScreenMode m_PreferredMode;
    int m_Overscan = 0;
};
} // namespace apple
