// "VelmoEngine.Screen::..." bindings: the player's screen manager (the
// platform's, else the base one). Changes are requests applied at the frame's
// resolution update.
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Scene/ScreenManager.h"
#include "ScriptApi/Device/ScreenCalls.h"

namespace
{
// Size and refresh rate go on as the script gave them, with no range check here; the bool becomes
// the int 1 or 0.
void Screen_SetResolution(int32_t width, int32_t height, bool fullScreen, int32_t preferredRefreshRate)
{
    GetScreenManager().RequestResolution(width, height, fullScreen ? 1 : 0, preferredRefreshRate);
}

// Each getter asks the manager again on every call. Nothing is cached in the binding, so the
// answer follows whichever manager is current.
int32_t Screen_get_width() { return GetScreenManager().GetWidth(); }
int32_t Screen_get_height() { return GetScreenManager().GetHeight(); }
bool Screen_get_fullScreen() { return GetScreenManager().IsFullscreen(); }
void Screen_set_fullScreen(bool value) { GetScreenManager().RequestSetFullscreen(value ? 1 : 0); }
int32_t Screen_get_orientation() { return GetScreenManager().GetScreenOrientation(); }
void Screen_set_sleepTimeout(int32_t value) { GetScreenManager().SetScreenTimeout(value); }
} // namespace

void RegisterScreenBindings()
{
    // Properties are bound by their accessor names, so reading and writing are separate entries:
    // fullScreen has both, while width, height and orientation are bound for reading only.
    VELMO_BIND(Screen, SetResolution, &Screen_SetResolution);
    VELMO_BIND(Screen, get_width, &Screen_get_width);
    VELMO_BIND(Screen, get_height, &Screen_get_height);
    VELMO_BIND(Screen, get_fullScreen, &Screen_get_fullScreen);
    VELMO_BIND(Screen, set_fullScreen, &Screen_set_fullScreen);
    VELMO_BIND(Screen, get_orientation, &Screen_get_orientation);
    VELMO_BIND(Screen, set_sleepTimeout, &Screen_set_sleepTimeout);
}
