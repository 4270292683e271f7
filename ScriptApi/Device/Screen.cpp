/*
 * Implements the screen settings as direct engine calls and keeps the list of displays that
 * scripts see. The list starts as one placeholder with handle 0 and is replaced whole when the
 * engine calls RecreateDisplayList; FireDisplaysUpdated is a separate call that notifies
 * subscribers. The display getters store no sizes or buffers but ask the engine with the display's
 * native handle.
 */
#include "ScriptApi/Device/Screen.h"

#include "ScriptApi/Device/ScreenCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
namespace ec = EngineCall;

void Screen::SetResolution(int32_t width, int32_t height, bool fullScreen)
{
    // The script signature carries no refresh rate, so the preferred rate is passed as 0.
    ec::Screen_SetResolution(width, height, fullScreen, 0);
}
int32_t Screen::get_width() { return ec::Screen_get_width(); }
int32_t Screen::get_height() { return ec::Screen_get_height(); }
bool Screen::get_fullScreen() { return ec::Screen_get_fullScreen(); }
void Screen::set_fullScreen(bool value) { ec::Screen_set_fullScreen(value); }
int32_t Screen::get_orientation() { return ec::Screen_get_orientation(); }
void Screen::set_sleepTimeout(int32_t value) { ec::Screen_set_sleepTimeout(value); }

// displays being null is what marks the list as not yet made. s_MainDisplay is assigned wherever
// displays is, and the two must stay in step.
Ref<managed::Array<Ref<Display>>> Display::displays;
Ref<Display> Display::s_MainDisplay;
Ref<Display::DisplaysUpdatedDelegate> Display::s_DisplaysUpdated;

namespace {
// The static constructor's state: one placeholder display, the main one.
void EnsureDisplayList()
{
    // Once a list exists, whether the placeholder or a rebuilt one, it is left alone.
    if (Display::displays.Get())
        return;
    Display::displays = managed::Array<Ref<Display>>::Create({managed::New<Display>()});
    // The main display is the same object as element 0, not a second Display with the same handle.
    Display::s_MainDisplay = (*Display::displays)[0];
}
} // namespace

Ref<Display> Display::get_main()
{
    EnsureDisplayList();
    return s_MainDisplay;
}

Ref<managed::Array<Ref<Display>>> Display::get_displays()
{
    EnsureDisplayList();
    return displays;
}

namespace {
struct Extent
{
    int32_t width = 0;
    int32_t height = 0;
};
// The two sizes start at 0 and the engine writes them.
Extent ExtentOf(const decltype(ec::Display_GetRenderingExtImpl)& call, intptr_t nativeDisplay)
{
    // The system and rendering size calls have the same signature, so one helper serves both, with
    // the stub passed as the parameter.
    Extent extent;
    call(nativeDisplay, &extent.width, &extent.height);
    return extent;
}

struct Buffers
{
    RenderBuffer color, depth;
};
// Both buffers come from one engine call, so a getter for one of them fetches the other too and
// drops it.
Buffers BuffersOf(intptr_t nativeDisplay)
{
    Buffers buffers;
    ec::Display_GetRenderingBuffersImpl(nativeDisplay, &buffers.color, &buffers.depth);
    return buffers;
}
} // namespace

// Reading width and then height makes two engine calls, so the pair is not guaranteed to come from
// one moment.
int32_t Display::get_renderingWidth() const { return ExtentOf(ec::Display_GetRenderingExtImpl, m_NativeDisplay).width; }
int32_t Display::get_renderingHeight() const { return ExtentOf(ec::Display_GetRenderingExtImpl, m_NativeDisplay).height; }
int32_t Display::get_systemWidth() const { return ExtentOf(ec::Display_GetSystemExtImpl, m_NativeDisplay).width; }
int32_t Display::get_systemHeight() const { return ExtentOf(ec::Display_GetSystemExtImpl, m_NativeDisplay).height; }
RenderBuffer Display::get_colorBuffer() const { return BuffersOf(m_NativeDisplay).color; }
RenderBuffer Display::get_depthBuffer() const { return BuffersOf(m_NativeDisplay).depth; }

// Every connected screen is active already: no size or refresh rate to ask for.
void Display::Activate() { ec::Display_ActivateDisplayImpl(m_NativeDisplay, 0, 0, 0); }

void Display::SetRenderingResolution(int32_t width, int32_t height)
{
    ec::Display_SetRenderingResolutionImpl(m_NativeDisplay, width, height);
}

void Display::add_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> callback)
{
    // Combine returns the joined delegate, so the result has to be stored back.
    s_DisplaysUpdated = DisplaysUpdatedDelegate::Combine(s_DisplaysUpdated, callback);
}

void Display::remove_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> callback)
{
    s_DisplaysUpdated = DisplaysUpdatedDelegate::Remove(s_DisplaysUpdated, callback);
}

void Display::RecreateDisplayList(Ref<managed::Array<intptr_t>> nativeDisplays)
{
    // The null check comes before any state changes, so the old list survives this exception.
    if (!nativeDisplays.Get())
        managed::Throw(managed::New<managed::NullReferenceException>("nativeDisplays"));
    const int32_t count = nativeDisplays->GetLength();
    Ref<managed::Array<Ref<Display>>> list = managed::Array<Ref<Display>>::Create(count);
    // Fresh objects are made even for a handle that was listed before, so a Display a script kept
    // is not the one in the new list. Handles 5 and 9 give two displays, with 5 as the main one.
    for (int32_t i = 0; i < count; ++i)
        (*list)[i] = managed::New<Display>((*nativeDisplays)[i]);
    // Published after the loop, so the static list never holds unfilled elements.
    displays = list;
    // An empty list raises here, the list already replaced.
    s_MainDisplay = (*list)[0];
}

void Display::FireDisplaysUpdated()
{
    // The local Ref keeps the delegate alive while it runs, even if a callback subscribes or
    // unsubscribes and so replaces the static one.
    Ref<DisplaysUpdatedDelegate> callback = s_DisplaysUpdated;
    if (callback.Get())
        callback->Invoke();
}

void DeclareScreen(managed::Image& image)
{
    using S = Screen;
    managed::ClassBuilder<S>(image, kNs, "Screen", managed::kClassSealed).Members();
    managed::ClassBuilder<RenderBuffer>(image, kNs, "RenderBuffer").Members();
    managed::ClassBuilder<Display::DisplaysUpdatedDelegate>(image, kNs, "Display+DisplaysUpdatedDelegate")
        .Parent<managed::MulticastDelegate>();
    using D = Display;
    // Scripts can read the public static field displays directly, bypassing the getters, so the
    // placeholder is created before the class is declared.
    EnsureDisplayList();
    managed::ClassBuilder<D>(image, kNs, "Display").Members();
}

} // namespace VelmoEngine
