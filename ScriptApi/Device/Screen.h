#pragma once

// The screen settings (Screen, static) and the attached displays (Display): the device screen is the main display,
// element 0 of the list the engine rebuilds.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class Screen : public managed::Object
{
    VELMO_MEMBERS(Screen)
    VELMO_METHODS(SetResolution)
    VELMO_GETTERS(width, height)
    VELMO_PROPERTIES(fullScreen)
    VELMO_GETTERS(orientation)
    VELMO_SETTERS(sleepTimeout)

public:
    static void SetResolution(int32_t width, int32_t height, bool fullScreen);
    static int32_t get_width();
    static int32_t get_height();
    static bool get_fullScreen();
    static void set_fullScreen(bool value);
    static int32_t get_orientation();
    static void set_sleepTimeout(int32_t value);
};

// One colour or depth buffer of a display: a render texture's instance ID (0 here) and the native handle.
struct RenderBuffer
{
    VELMO_MEMBERS(RenderBuffer)
    VELMO_FIELDS(0, m_RenderTextureInstanceID, m_BufferPtr)
    int32_t m_RenderTextureInstanceID = 0;
    intptr_t m_BufferPtr = 0;
};

class Display : public managed::Object
{
    VELMO_MEMBERS(Display)
    VELMO_FIELD_AS(0, m_NativeDisplay, "nativeDisplay")
    VELMO_STATIC_FIELDS(managed::kFieldPublic, displays)
    VELMO_STATIC_FIELD_AS(0, s_MainDisplay, "_mainDisplay")
    VELMO_STATIC_FIELD_AS(0, s_DisplaysUpdated, "onDisplaysUpdated")
    VELMO_GETTERS(main, renderingWidth, renderingHeight, systemWidth, systemHeight, colorBuffer, depthBuffer)
    VELMO_METHODS(Activate, SetRenderingResolution)
    VELMO_EVENTS(onDisplaysUpdated)
    VELMO_METHODS(RecreateDisplayList, FireDisplaysUpdated)

public:
    intptr_t m_NativeDisplay = 0;  // the shell's display handle (0: the placeholder); the first member

    Display() = default;
    explicit Display(intptr_t nativeDisplay) : m_NativeDisplay(nativeDisplay) {}

    static managed::Ref<Display> get_main();
    static managed::Ref<managed::Array<managed::Ref<Display>>> get_displays();

    int32_t get_renderingWidth() const;
    int32_t get_renderingHeight() const;
    int32_t get_systemWidth() const;
    int32_t get_systemHeight() const;
    RenderBuffer get_colorBuffer() const;
    RenderBuffer get_depthBuffer() const;
    void Activate();
    void SetRenderingResolution(int32_t width, int32_t height);

    // "Display+DisplaysUpdatedDelegate".
    using DisplaysUpdatedDelegate = managed::Func<void()>;
    static void add_onDisplaysUpdated(managed::Ref<DisplaysUpdatedDelegate> callback);
    static void remove_onDisplaysUpdated(managed::Ref<DisplaysUpdatedDelegate> callback);

    // Called by the engine: a new Display per native pointer, in order; the main display is element 0.
    static void RecreateDisplayList(managed::Ref<managed::Array<intptr_t>> nativeDisplays);
    // Called by the engine: runs the displays-updated callback when one is subscribed.
    static void FireDisplaysUpdated();

    // The static state (traced static fields): until the first rebuild one placeholder display, the main one.
    static managed::Ref<managed::Array<managed::Ref<Display>>> displays;
    static managed::Ref<Display> s_MainDisplay;
    static managed::Ref<DisplaysUpdatedDelegate> s_DisplaysUpdated;
};

} // namespace VelmoEngine
