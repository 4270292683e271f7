#pragma once
// The text controls' tests: the kit's root fixture plus small makers of texts, event arguments at a control's
// pixel, recorders of the value events, and the extent of drawn quads.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfEventArgs.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/RenderTestSupport.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Geometry.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace GuiKit::TextTests {

using managed::Ref;

inline Ref<managed::String> Text(const char* text) { return managed::String::FromUtf8(text); }
inline std::string Utf8(const Ref<managed::String>& text) { return text ? text->ToUtf8() : std::string(); }

inline Ref<managed::Array<Ref<managed::String>>> Strings(const std::vector<std::string>& texts)
{
    Ref<managed::Array<Ref<managed::String>>> array =
        managed::Array<Ref<managed::String>>::Create(static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = Text(texts[i].c_str());
    return array;
}

inline Ref<VelmoEngine::RectOffset> Offset(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    Ref<VelmoEngine::RectOffset> offset = VelmoEngine::RectOffset::Create();
    offset->set_left(left);
    offset->set_right(right);
    offset->set_top(top);
    offset->set_bottom(bottom);
    return offset;
}

// How far a run of quads spans, in pixels, and how much of an atlas item's texture width it samples.
struct QuadExtent
{
    float width = 0.0f;
    float uvFraction = 0.0f;
    int32_t vertices = 0;
};

class TextControlsTest : public guikittest::GuiKitTest
{
protected:
    Ref<dfAtlas> TestAtlas() { return m_Root->get_DefaultAtlas(); }
    // The root's recording font's log of obtains, releases and calls.
    RenderTest::RecordingLog& FontLog()
    {
        Ref<RenderTest::RecordingFont> font = managed::As<RenderTest::RecordingFont>(m_Root->get_DefaultFont());
        EXPECT_TRUE(font) << "the root's default font is no recording font";
        static RenderTest::RecordingLog none;
        return font ? font->log : none;
    }

    // A handler appending each value it is given.
    template <class T>
    static Ref<dfPropertyChangedEventHandler<T>> Recorder(std::vector<T>& seen)
    {
        return dfPropertyChangedEventHandler<T>::FromCallable([&seen](Ref<dfControl>, T value) { seen.push_back(value); });
    }
    static Ref<dfPropertyChangedEventHandler<int32_t>> IndexRecorder(std::vector<int32_t>& seen) { return Recorder(seen); }
    static Ref<dfPropertyChangedEventHandler<float>> FloatRecorder(std::vector<float>& seen) { return Recorder(seen); }

    // TextChanged events the control has raised since the first count of it.
    template <class C>
    int CountTextChanged(const Ref<C>& control)
    {
        auto found = m_TextChanges.find(control.Get());
        if (found == m_TextChanges.end())
        {
            int* counter = &m_TextChanges[control.Get()];
            control->add_TextChanged(dfPropertyChangedEventHandler<Ref<managed::String>>::FromCallable(
                [counter](Ref<dfControl>, Ref<managed::String>) { ++*counter; }));
            return 0;
        }
        return found->second;
    }

    static Ref<dfKeyEventArgs> KeyArgs(const Ref<dfControl>& source, int32_t key, char16_t character)
    {
        Ref<dfKeyEventArgs> args = managed::New<dfKeyEventArgs>(source, key, false, false, false);
        args->set_Character(character);
        return args;
    }

    // A ray straight into the control at a pixel from its upper-left corner (y down).
    static VelmoEngine::Ray RayAt(const Ref<dfControl>& control, VelmoEngine::Vector2 pixel)
    {
        using VelmoEngine::Vector3;
        Ref<managed::Array<Vector3>> corners = control->GetCorners();
        const Vector3 c0 = (*corners)[0], c1 = (*corners)[1], c2 = (*corners)[2];
        const VelmoEngine::Vector2 size = control->get_Size();
        const Vector3 across = Vector3::op_Multiply(Vector3::op_Subtraction(c1, c0), pixel.x / size.x);
        const Vector3 down = Vector3::op_Multiply(Vector3::op_Subtraction(c2, c0), pixel.y / size.y);
        const Vector3 point = Vector3::op_Addition(Vector3::op_Addition(c0, across), down);
        return VelmoEngine::Ray(Vector3(point.x, point.y, point.z - 10.0f), Vector3(0.0f, 0.0f, 1.0f));
    }

    static Ref<dfMouseEventArgs> MouseArgsAt(const Ref<dfControl>& control, VelmoEngine::Vector2 pixel,
                                             int32_t buttons = 1)
    {
        return managed::New<dfMouseEventArgs>(control, static_cast<dfMouseButtons>(buttons), 1, RayAt(control, pixel),
                                              pixel, 0.0f);
    }

    static Ref<dfMouseEventArgs> TouchArgsAt(const Ref<dfControl>& control, VelmoEngine::Vector2 pixel,
                                             VelmoEngine::Vector2 moveDelta)
    {
        Ref<dfTouchEventArgs> args = managed::New<dfTouchEventArgs>(control);
        args->set_Buttons(dfMouseButtons::Left);
        args->set_Clicks(1);
        args->set_Ray(RayAt(control, pixel));
        args->set_Position(pixel);
        args->set_MoveDelta(moveDelta);
        return args;
    }

    static Ref<dfMouseEventArgs> WheelArgs(const Ref<dfControl>& control, float delta)
    {
        Ref<dfMouseEventArgs> args = MouseArgsAt(control, VelmoEngine::Vector2::op_Multiply(control->get_Size(), 0.5f), 0);
        args->set_WheelDelta(delta);
        return args;
    }

    // The quads of a buffer from a vertex on: their x span in pixels, and their u span as a share of the named
    // atlas item's region width.
    QuadExtent Extent(const Ref<dfRenderData>& buffer, int32_t firstVertex, const char* item)
    {
        QuadExtent extent;
        if (!buffer)
            return extent;
        float minX = std::numeric_limits<float>::max(), maxX = -minX, minU = minX, maxU = -minX;
        const int32_t count = buffer->Vertices->get_Count();
        for (int32_t i = firstVertex; i < count; ++i)
        {
            minX = std::min(minX, (*buffer->Vertices)[i].x);
            maxX = std::max(maxX, (*buffer->Vertices)[i].x);
            minU = std::min(minU, (*buffer->UV)[i].x);
            maxU = std::max(maxU, (*buffer->UV)[i].x);
        }
        extent.vertices = count - firstVertex;
        if (extent.vertices <= 0)
            return extent;
        const float units = m_Root->PixelsToUnits();
        extent.width = (maxX - minX) / units;
        Ref<dfAtlas::ItemInfo> info = TestAtlas()->GetItem(std::string_view(item));
        extent.uvFraction = info ? (maxU - minU) / info->Region.width : 0.0f;
        return extent;
    }

private:
    std::map<const void*, int> m_TextChanges;
};

} // namespace GuiKit::TextTests
