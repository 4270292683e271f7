#pragma once
// The managed controls' fixture for toolbars, grids, sliders and scrollbars:
// every style draw is recorded with its rectangle and flags, the GUI's clock
// is a test clock in milliseconds, and the scroll statics start cleared.
#include "Runtime/IMGUI/Bindings/Tests/ManagedGUITestSupport.h"

#include "Runtime/IMGUI/GUIStyle.h"

namespace managedguitest
{

// One recorded draw, from either style-draw row (the control-ID form has no flags).
struct ControlDraw
{
    intptr_t style = 0;
    VE::Rect rect;
    bool hover = false;
    bool active = false;
    bool on = false;
};

class GUIControlTest : public ManagedGUITest
{
protected:
    void SetUp() override
    {
        ManagedGUITest::SetUp();
        s_Drawn.clear();
        s_Ms = 0;
        EC::RegisterEngineCall(EC::GUIStyle_Internal_Draw,
                               [](managed::Object*, const VE::Internal_DrawArguments* a) {
                                   s_Drawn.push_back({a->target, a->position, a->isHover != 0, a->isActive != 0,
                                                      a->on != 0});
                               });
        EC::RegisterEngineCall(EC::GUIStyle_INTERNAL_CALL_Internal_Draw2,
                               [](intptr_t style, const VE::Rect* rect, managed::Object*, int32_t, bool on) {
                                   s_Drawn.push_back({style, *rect, false, false, on});
                               });
        VE::GUI::set_nowSource(VE::GUI::NowSource::FromCallable(
            [] { return managed::DateTime(kClockBase + s_Ms * 10'000, managed::DateTimeKind::Local); }));
        VE::GUI::s_ScrollControlID = 0;
        VE::GUI::s_ScrollRepeatSide = 0;
        VE::GUI::s_ScrollRepeatTime = VE::GUI::Now();
    }
    void TearDown() override
    {
        VE::GUI::set_nowSource(nullptr);
        ManagedGUITest::TearDown();
    }

    // A style of the test skin's, by its managed getter.
    Ref<VE::GUIStyle> SkinStyle(Ref<VE::GUIStyle> (VE::GUISkin::*getter)() const) { return ((*m_Skin).*getter)(); }

    static GUIStyle& Native(const Ref<VE::GUIStyle>& style) { return *static_cast<GUIStyle*>(style->m_Ptr); }
    static intptr_t Id(const Ref<VE::GUIStyle>& style) { return reinterpret_cast<intptr_t>(style->m_Ptr); }

    // A new style named name, with the given margins (left, right, top, bottom).
    static Ref<VE::GUIStyle> NamedStyle(const char* name, int left = 0, int right = 0, int top = 0, int bottom = 0)
    {
        Ref<VE::GUIStyle> style = VE::GUIStyle::Create();
        style->set_name(Str(name));
        style->set_margin(VE::RectOffset::Create(left, right, top, bottom));
        return style;
    }

    // The draws of one style, in order.
    static std::vector<ControlDraw> DrawsOf(const Ref<VE::GUIStyle>& style)
    {
        std::vector<ControlDraw> draws;
        for (const ControlDraw& d : s_Drawn)
            if (d.style == Id(style))
                draws.push_back(d);
        return draws;
    }

    static constexpr int64_t kClockBase = 638'000'000'000'000'000;  // a day in 2022, in ticks
    static inline std::vector<ControlDraw> s_Drawn;
    static inline int64_t s_Ms = 0;  // the test clock, in milliseconds after kClockBase
};

inline bool SameRect(const VE::Rect& a, const VE::Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

inline std::string RectText(const VE::Rect& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + ")";
}

} // namespace managedguitest
