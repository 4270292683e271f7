/*
 * Carries calls between the scripts' Display class and the installed ScriptDisplays, in both
 * directions. A script call brings its screen as an integer, goes through the shared s_Displays
 * pointer and gets its answers in the caller's own variables. The other way, the screen list and
 * the update notice are sent by invoking managed methods looked up in the scripting manager's
 * common classes. A failed lookup or a raised exception is logged and becomes false, so the caller
 * only has to test the result.
 */
#include "Classes/Bindings/DisplayBindings.h"

#include "Classes/Velmo/DisplayManager.h"

#include "Platform/Managed/Array.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "ScriptApi/Device/ScreenCalls.h"

#include <cstdint>

namespace
{
// Borrowed, not owned: nothing here deletes it. It may be null, so the bindings test it before
// each use.
ScriptDisplays* s_Displays = nullptr;

class DisplayManagerDisplays final : public ScriptDisplays
{
public:
    void GetSystemSize(void* screen, int& width, int& height) override
    {
        GetDisplaySystemSize(screen, &width, &height);
    }
    void GetRenderingBuffers(void* screen, void*& colorBuffer, void*& depthBuffer) override
    {
        // The handles start from the incoming pointers, so one that the display manager leaves
        // alone goes back unchanged.
        RenderSurfaceHandle color(static_cast<RenderSurfaceBase*>(colorBuffer));
        RenderSurfaceHandle depth(static_cast<RenderSurfaceBase*>(depthBuffer));
        GetDisplayRenderingBuffers(screen, &color, &depth);
        colorBuffer = color.object;
        depthBuffer = depth.object;
    }
    void SetRenderingResolution(void* screen, int width, int height) override
    {
        SetDisplayRenderingResolution(screen, width, height);
    }
};

// Scripts hold a screen as a pointer-sized integer; zero becomes the null screen.
void* ScreenOf(intptr_t nativeDisplay)
{
    return reinterpret_cast<void*>(nativeDisplay);
}

void Display_GetSystemExtImpl(intptr_t nativeDisplay, int32_t* width, int32_t* height)
{
    // Starting from the caller's values means an unanswered query changes nothing: with no
    // displays installed, 640 and 480 come back as 640 and 480.
    int w = *width, h = *height;
    if (s_Displays)
        s_Displays->GetSystemSize(ScreenOf(nativeDisplay), w, h);
    *width = w;
    *height = h;
}

// The display record holds one size: the rendering size is the system size.
void Display_GetRenderingExtImpl(intptr_t nativeDisplay, int32_t* width, int32_t* height)
{
    Display_GetSystemExtImpl(nativeDisplay, width, height);
}

void Display_GetRenderingBuffersImpl(intptr_t nativeDisplay, VelmoEngine::RenderBuffer* colorBuffer,
                                     VelmoEngine::RenderBuffer* depthBuffer)
{
    // Only m_BufferPtr is read and written back; the other contents of both buffers stay as the
    // script passed them.
    void* color = reinterpret_cast<void*>(colorBuffer->m_BufferPtr);
    void* depth = reinterpret_cast<void*>(depthBuffer->m_BufferPtr);
    if (s_Displays)
        s_Displays->GetRenderingBuffers(ScreenOf(nativeDisplay), color, depth);
    colorBuffer->m_BufferPtr = reinterpret_cast<intptr_t>(color);
    depthBuffer->m_BufferPtr = reinterpret_cast<intptr_t>(depth);
}

void Display_SetRenderingResolutionImpl(intptr_t nativeDisplay, int32_t width, int32_t height)
{
    // Without installed displays the request is dropped and nothing is logged.
    if (s_Displays)
        s_Displays->SetRenderingResolution(ScreenOf(nativeDisplay), width, height);
}

// Every connected screen is active already.
void Display_ActivateDisplayImpl(intptr_t, int32_t, int32_t, int32_t) {}

// The managed method of the common classes, or null with an error.
ScriptingMethodPtr DisplayMethod(ScriptingMethodPtr CommonScriptingClasses::*member, const char* name)
{
    // The member pointer selects which common method to read, so one lookup serves both calls into
    // the scripts. A missing manager and an unset method end in the same error.
    ScriptingManager* scripting = GetScriptingManagerPtr();
    ScriptingMethodPtr method = scripting ? scripting->GetCommonClasses().*member : nullptr;
    if (!method)
        ErrorString(FormatString("Display.%s: the scripts' Display class is not loaded", name).c_str());
    return method;
}

bool InvokeDisplayMethod(ScriptingMethodPtr method, const char* name, std::span<const managed::Value> arguments)
{
    // Passing this reference makes the invocation hand back a raised exception, which is then
    // logged under the given name.
    ScriptingExceptionRef exception;
    InvokeScriptingMethod(*method, nullptr, arguments, &exception);
    if (!exception.Get())
        return true;
    LogScriptingException(exception, nullptr, name);
    return false;
}
} // namespace

void SetScriptDisplays(ScriptDisplays* displays)
{
    s_Displays = displays;
}

ScriptDisplays* GetScriptDisplays()
{
    return s_Displays;
}

void InstallDisplayManagerForScripts()
{
    // Built on the first call and kept until the program ends, so the stored pointer stays valid.
    // A later call installs the same object again, replacing any other.
    static DisplayManagerDisplays s_Manager;
    SetScriptDisplays(&s_Manager);
}

void RegisterDisplayBindings()
{
    VELMO_BIND(Display, GetSystemExtImpl, &Display_GetSystemExtImpl);
    VELMO_BIND(Display, GetRenderingExtImpl, &Display_GetRenderingExtImpl);
    VELMO_BIND(Display, GetRenderingBuffersImpl, &Display_GetRenderingBuffersImpl);
    VELMO_BIND(Display, SetRenderingResolutionImpl, &Display_SetRenderingResolutionImpl);
    VELMO_BIND(Display, ActivateDisplayImpl, &Display_ActivateDisplayImpl);
}

bool RecreateDisplayListInScripts(std::span<void* const> screens)
{
    ScriptingMethodPtr method = DisplayMethod(&CommonScriptingClasses::recreateDisplayList, "RecreateDisplayList");
    if (!method)
        return false;
    // The array keeps the order of screens, and an empty span gives an array of length zero. It
    // holds bare addresses, so it does not keep the screens alive.
    managed::Ref<managed::Array<intptr_t>> pointers = managed::Array<intptr_t>::Create(int32_t(screens.size()));
    for (size_t i = 0; i < screens.size(); ++i)
        (*pointers)[int32_t(i)] = reinterpret_cast<intptr_t>(screens[i]);
    const managed::Value argument = managed::Value::FromObject(pointers);
    return InvokeDisplayMethod(method, "Display.RecreateDisplayList: ", std::span<const managed::Value>(&argument, 1));
}

bool FireDisplaysUpdatedInScripts()
{
    ScriptingMethodPtr method = DisplayMethod(&CommonScriptingClasses::fireDisplaysUpdated, "FireDisplaysUpdated");
    // A null method skips the invocation; DisplayMethod has logged the error by then.
    return method && InvokeDisplayMethod(method, "Display.FireDisplaysUpdated: ", {});
}
