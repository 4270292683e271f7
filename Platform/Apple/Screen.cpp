/*
 * Keeps one process-wide list of screens, main screen first, and tells observers when an external
 * screen comes or goes. MainScreen creates the main screen on first use, and the calls that read
 * or edit the list rely on it. Connect and Disconnect both go through Notify, which runs the
 * observers on the caller's thread before the call returns. Nothing here takes a lock.
 */
#include "Platform/Apple/Screen.h"
#include <algorithm>
#include <map>

namespace apple
{
namespace
{
struct ScreenState
{
    std::vector<Screen*> screens;
    std::map<int, Screen::Observer> observers;
    int nextObserver = 1;
};

ScreenState& ScreenRegistry()
{
    static ScreenState state;
    return state;
}

// Observers run in ascending id order, the order they were added in. One that is removed during a
// round is still called in that round, and one that is added waits for the next.
void Notify(Screen* screen, bool connected)
{
    // Copied: an observer may remove itself.
    const auto observers = ScreenRegistry().observers;
    for (const auto& entry : observers)
        entry.second(screen, connected);
}
} // namespace

Screen::Screen(Size points, float scale) : m_Points(points), m_Scale(scale)
{
    // Modes are in pixels: 320 x 480 points at scale 2 give 640 x 960.
    m_CurrentMode.size = Size{points.width * scale, points.height * scale};
    m_PreferredMode = m_CurrentMode;
}

Screen* Screen::MainScreen()
{
    static Screen* main = nullptr;
    if (main == nullptr)
    {
        main = new Screen(Size{320, 480}, 1);
        ScreenRegistry().screens.insert(ScreenRegistry().screens.begin(), main);
    }
    return main;
}

const std::vector<Screen*>& Screen::Screens()
{
    MainScreen();
    return ScreenRegistry().screens;
}

bool Screen::ConfigureMainScreen(float widthPoints, float heightPoints, float scale)
{
    // Written as !(x > 0) so that NaN is refused too, before anything changes.
    if (!(widthPoints > 0) || !(heightPoints > 0) || !(scale > 0))
        return false;
    Screen* main = MainScreen();
    main->m_Points = Size{widthPoints, heightPoints};
    main->m_Scale = scale;
    main->m_CurrentMode.size = Size{widthPoints * scale, heightPoints * scale};
    main->m_PreferredMode = main->m_CurrentMode;
    return true;
}

Screen* Screen::Connect(float widthPixels, float heightPixels)
{
    if (!(widthPixels > 0) || !(heightPixels > 0))
        return nullptr;
    MainScreen();
    Screen* screen = new Screen(Size{widthPixels, heightPixels}, 1);
    ScreenRegistry().screens.push_back(screen);
    Notify(screen, true);
    return screen;
}

bool Screen::Disconnect(Screen* screen)
{
    auto& screens = ScreenRegistry().screens;
    auto found = std::find(screens.begin(), screens.end(), screen);
    if (screen == nullptr || screen == MainScreen() || found == screens.end())
        return false;
    // Off the list before the observers hear of it and deleted only after they have run, so the
    // pointer they get is still valid.
    screens.erase(found);
    Notify(screen, false);
    delete screen;
    return true;
}

Screen* Screen::LastExternalScreen()
{
    const auto& screens = Screens();
    return screens.size() > 1 ? screens.back() : nullptr;
}

int Screen::AddObserver(Observer observer)
{
    // The counter goes on even after ResetForTests, so a stale id does not remove a newer
    // observer.
    const int id = ScreenRegistry().nextObserver++;
    ScreenRegistry().observers[id] = std::move(observer);
    return id;
}

void Screen::RemoveObserver(int id)
{
    ScreenRegistry().observers.erase(id);
}

Rect Screen::GetBounds() const
{
    return MakeRect(0, 0, m_Points.width, m_Points.height);
}

void Screen::ResetForTests()
{
    auto& screens = ScreenRegistry().screens;
    Screen* main = MainScreen();
    for (Screen* screen : screens)
        if (screen != main)
            delete screen;
    screens.assign(1, main);
    ScreenRegistry().observers.clear();
    ConfigureMainScreen(320, 480, 1);
    main->m_Overscan = 0;
}
} // namespace apple
