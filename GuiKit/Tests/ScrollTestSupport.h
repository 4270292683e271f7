#pragma once
// Small helpers of the value controls' and containers' tests: pointer and key arguments aimed at a control's
// pixels, and handlers that count what they hear.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include <string>
#include <vector>

namespace scrolltest {

using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// The world point at pixel (x, y) of the control (from its upper-left corner, y down).
inline Vector3 WorldAt(const Ref<GuiKit::dfControl>& control, float x, float y)
{
    Ref<GuiKit::dfControl::Vector3Array> corners = control->GetCorners();
    const Vector3 ul = (*corners)[0], ur = (*corners)[1], bl = (*corners)[2];
    const Vector2 size = control->get_Size();
    const float u = size.x > 0.0f ? x / size.x : 0.0f;
    const float v = size.y > 0.0f ? y / size.y : 0.0f;
    return Vector3(ul.x + (ur.x - ul.x) * u + (bl.x - ul.x) * v, ul.y + (ur.y - ul.y) * u + (bl.y - ul.y) * v,
                   ul.z + (ur.z - ul.z) * u + (bl.z - ul.z) * v);
}

// Mouse arguments from source whose ray comes from the front onto pixel (x, y) of target.
inline Ref<GuiKit::dfMouseEventArgs> MouseAt(const Ref<GuiKit::dfControl>& source,
                                             const Ref<GuiKit::dfControl>& target, float x, float y,
                                             GuiKit::dfMouseButtons buttons = GuiKit::dfMouseButtons::Left,
                                             float wheel = 0.0f)
{
    const Vector3 point = WorldAt(target, x, y);
    const VelmoEngine::Ray ray(Vector3(point.x, point.y, point.z - 10.0f), Vector3(0.0f, 0.0f, 1.0f));
    return managed::New<GuiKit::dfMouseEventArgs>(source, buttons, 1, ray, Vector2(point.x, point.y), wheel);
}

inline Ref<GuiKit::dfKeyEventArgs> Key(const Ref<GuiKit::dfControl>& source, int32_t key)
{
    return managed::New<GuiKit::dfKeyEventArgs>(source, key, false, false, false);
}

// Engine key codes of the arrows.
inline constexpr int32_t kUp = 273;
inline constexpr int32_t kDown = 274;
inline constexpr int32_t kRight = 275;
inline constexpr int32_t kLeft = 276;

// Every value a property-changed event delivered.
template <class T>
struct Heard
{
    std::vector<T> values;
    Ref<GuiKit::dfPropertyChangedEventHandler<T>> Handler()
    {
        return GuiKit::dfPropertyChangedEventHandler<T>::FromCallable(
            [this](Ref<GuiKit::dfControl>, T value) { values.push_back(value); });
    }
};

// How often a mouse event was raised.
struct MouseHeard
{
    int count = 0;
    Ref<GuiKit::dfMouseEventHandler> Handler()
    {
        return GuiKit::dfMouseEventHandler::FromCallable(
            [this](Ref<GuiKit::dfControl>, Ref<GuiKit::dfMouseEventArgs>) { ++count; });
    }
};

// A script that records the value and scroll messages reaching its game object ("name value").
class ValueObserver : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", ValueObserver, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnValueChanged, OnScrollPositionChanged)
    void OnValueChanged(Ref<GuiKit::dfControl> control, float value)
    {
        heard.push_back(control->get_gameObject()->get_name()->ToUtf8() + " " + std::to_string(value));
    }
    void OnScrollPositionChanged(Ref<GuiKit::dfControl> control, Vector2 position)
    {
        heard.push_back(control->get_gameObject()->get_name()->ToUtf8() + " " + std::to_string(position.x) + "," +
                        std::to_string(position.y));
    }
    std::vector<std::string> heard;
};

} // namespace scrolltest
