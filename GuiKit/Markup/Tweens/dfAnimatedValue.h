/*
 * Computes a value between two ends from the time passed since a stored start moment. The generic
 * base holds the ends, the duration, the curve and the done flag; a concrete class per value type
 * supplies the blend. Setting either end or the duration starts the run again from the current
 * moment, while changing the curve leaves the clock alone. Reading the value is what moves the
 * done flag, so a caller that waits on it has to keep reading.
 */
#pragma once
// Animated values: a start and an end value blended over real time when read. Nothing runs per frame; a read
// asks the clock once, eases and blends through the virtual Lerp of the concrete class.

#include "GuiKit/Markup/Tweens/dfEasingFunctions.h"
#include "Platform/Managed/Delegate.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include <cstdint>
#include <utility>

namespace GuiKit {

// Abstract because of the pure virtual Lerp: code holds the concrete classes below, or refers to
// them through this base. T needs a default value and copying, nothing more, since arithmetic on
// it is left to Lerp.
template <class T>
class dfAnimatedValue : public managed::Object
{
    // The quoted texts are the field names given to the managed side and differ from the C++ ones:
    // m_EaseStyle, for example, goes by "easingType". Renaming a C++ member should leave its text
    // as it is.
    VELMO_SCRIPT("", dfAnimatedValue, managed::Object)
    VELMO_FIELD_AS(0, m_StartValue, "startValue")
    VELMO_FIELD_AS(0, m_EndValue, "endValue")
    VELMO_FIELD_AS(0, m_EasingFunction, "easingFunction")
    VELMO_FIELD_AS(0, m_Duration, "duration")
    VELMO_FIELD_AS(0, m_StartTime, "startTime")
    VELMO_FIELD_AS(0, m_IsDone, "isDone")
    VELMO_FIELD_AS(0, m_EaseStyle, "easingType")
    VELMO_METHODS(Lerp)
    VELMO_GETTERS(IsDone, Value)
    VELMO_PROPERTIES(StartValue, EndValue, Duration, EaseStyle)
    VELMO_METHODS(op_Implicit)

public:
    // The clock starts at construction, not at the first read. An object made this way runs from
    // T{} to T{} with a duration of 1 until its properties are set.
    dfAnimatedValue()
        : m_EasingFunction(dfEaseLibrary::GetFunction(dfEaseStyle::Linear)),
          m_StartTime(VelmoEngine::Time::get_realtimeSinceStartup())
    {
    }
    // No check of the duration: zero or less gives the end value on the first read.
    dfAnimatedValue(const T& start, const T& end, float duration) : dfAnimatedValue()
    {
        // The fields are written directly, not through the setters, because the delegated
        // constructor has just taken the start time and no restart is needed.
        m_StartValue = start;
        m_EndValue = end;
        m_Duration = duration;
    }

    // time is the curve's output, not the raw fraction, and a curve such as BackOut may pass
    // outside 0..1. An implementation must accept such input; the ones in this kit clamp it.
    virtual T Lerp(T start, T end, float time) = 0;

    // Tells what the last read found and does not look at the clock.
    bool get_IsDone() const { return m_IsDone; }

    // Done is set here only: a value never read stays running however long ago it ended.
    T get_Value()
    {
        // With start 10, end 20, duration 2, a linear curve and a start moment of 5, a read at 6
        // has elapsed 1, fraction 0.5 and result 15. A read at 7 has elapsed 2, so it returns 20
        // and sets done.
        const float elapsed = VelmoEngine::Time::get_realtimeSinceStartup() - m_StartTime;
        // Tested before the division below, so a duration of zero ends here and is never divided
        // by.
        if (elapsed >= m_Duration)
        {
            m_IsDone = true;
            // Returned as stored, without curve or blend, so the final value is exact whatever the
            // curve yields at its end.
            return m_EndValue;
        }
        float time = VelmoEngine::Mathf::Clamp01(elapsed / m_Duration);
        // The curve is run over 0..1 rather than over the values themselves, so one float function
        // serves every T.
        time = m_EasingFunction->Invoke(0.0f, 1.0f, time);
        return Lerp(m_StartValue, m_EndValue, time);
    }

    T get_StartValue() const { return m_StartValue; }
    // Restarts even when the value is unchanged, and also after the run was done.
    void set_StartValue(T value)
    {
        m_StartValue = value;
        Restart();
    }
    T get_EndValue() const { return m_EndValue; }
    // The new run begins at the stored start value, not at the value last read. Halfway from 0 to
    // 10 a linear read gives 5; after setting the end to 20 the next read starts again near 0. To
    // go on from the present value, read it first and store it as the start value as well.
    void set_EndValue(T value)
    {
        m_EndValue = value;
        Restart();
    }
    float get_Duration() const { return m_Duration; }
    // The time already elapsed is dropped, so the new length counts in full from this call.
    void set_Duration(float value)
    {
        m_Duration = value;
        Restart();
    }
    dfEaseStyle get_EaseStyle() const { return m_EaseStyle; }
    // Changes the curve from the next read on, without a restart. A style outside 0..26 raises before anything
    // changes, so the stored style always names the curve.
    void set_EaseStyle(dfEaseStyle value)
    {
        // Held in a local first, because GetFunction may raise; both members are then assigned
        // together.
        managed::Ref<dfEaseFunction> function = dfEaseLibrary::GetFunction(value);
        m_EaseStyle = value;
        m_EasingFunction = std::move(function);
    }

    // The value's current Value (a null value raises, as reading its Value would).
    static T op_Implicit(const managed::Ref<dfAnimatedValue>& animated) { return animated->get_Value(); }

private:
    // The two assignments belong together: a new start moment with the old done flag would report
    // a running value as finished until the end of time's next run was read.
    void Restart()
    {
        m_StartTime = VelmoEngine::Time::get_realtimeSinceStartup();
        m_IsDone = false;
    }

    T m_StartValue{};
    T m_EndValue{};
    // Kept in step with m_EaseStyle: the constructor sets both to Linear and set_EaseStyle
    // replaces both.
    managed::Ref<dfEaseFunction> m_EasingFunction;
    // In the unit of the realtime clock, as it is compared directly with a difference of two clock
    // readings.
    float m_Duration = 1.0f;
    // The zero is replaced in the constructor's initializer list by the current clock reading.
    float m_StartTime = 0.0f;
    bool m_IsDone = false;
    dfEaseStyle m_EaseStyle = dfEaseStyle::Linear;
};

// The concrete values: a constructor, the blend of their type, and a constant made from a plain value (start =
// end, duration 0: done after its first read).
class dfAnimatedFloat : public dfAnimatedValue<float>
{
    // The third argument names the generic instance as the script parent, matching the C++ base.
    // The overload entry spells out the full signature because the base has an op_Implicit of its
    // own in the other direction.
    VELMO_SCRIPT("", dfAnimatedFloat, dfAnimatedValue<float>)
    VELMO_METHODS(Lerp)
    VELMO_OVERLOADS(op_Implicit, managed::Ref<dfAnimatedFloat>(const float&))

public:
    dfAnimatedFloat() = default;
    dfAnimatedFloat(const float& start, const float& end, float duration) : dfAnimatedValue(start, end, duration) {}
    float Lerp(float start, float end, float time) override;
    // Hides the base's op_Implicit in C++ name lookup, so converting back to a plain value takes
    // the base class's name or get_Value. A constant made from 7 has 7 at both ends, and its first
    // read returns 7 at once.
    static managed::Ref<dfAnimatedFloat> op_Implicit(const float& value)
    {
        return managed::New<dfAnimatedFloat>(value, value, 0.0f);
    }
};

// Rounds the blend half to even.
class dfAnimatedInt : public dfAnimatedValue<int32_t>
{
    VELMO_SCRIPT("", dfAnimatedInt, dfAnimatedValue<int32_t>)
    VELMO_METHODS(Lerp)
    VELMO_OVERLOADS(op_Implicit, managed::Ref<dfAnimatedInt>(const int32_t&))

public:
    dfAnimatedInt() = default;
    dfAnimatedInt(const int32_t& start, const int32_t& end, float duration) : dfAnimatedValue(start, end, duration) {}
    // Whole steps come from rounding after the blend, so with a linear curve from 0 to 2 the value
    // reads 1 around the middle half of the run.
    int32_t Lerp(int32_t start, int32_t end, float time) override;
    static managed::Ref<dfAnimatedInt> op_Implicit(const int32_t& value)
    {
        return managed::New<dfAnimatedInt>(value, value, 0.0f);
    }
};

// Both components share one eased fraction: from (0, 0) to (10, 20) at 0.25 the value is (2.5, 5).
class dfAnimatedVector2 : public dfAnimatedValue<VelmoEngine::Vector2>
{
    VELMO_SCRIPT("", dfAnimatedVector2, dfAnimatedValue<VelmoEngine::Vector2>)
    VELMO_METHODS(Lerp)
    VELMO_OVERLOADS(op_Implicit, managed::Ref<dfAnimatedVector2>(const VelmoEngine::Vector2&))

public:
    dfAnimatedVector2() = default;
    dfAnimatedVector2(const VelmoEngine::Vector2& start, const VelmoEngine::Vector2& end, float duration)
        : dfAnimatedValue(start, end, duration)
    {
    }
    VelmoEngine::Vector2 Lerp(VelmoEngine::Vector2 start, VelmoEngine::Vector2 end, float time) override;
    static managed::Ref<dfAnimatedVector2> op_Implicit(const VelmoEngine::Vector2& value)
    {
        return managed::New<dfAnimatedVector2>(value, value, 0.0f);
    }
};

// Moves along the straight line between the two points; the curve changes the pace, not the path.
class dfAnimatedVector3 : public dfAnimatedValue<VelmoEngine::Vector3>
{
    VELMO_SCRIPT("", dfAnimatedVector3, dfAnimatedValue<VelmoEngine::Vector3>)
    VELMO_METHODS(Lerp)
    VELMO_OVERLOADS(op_Implicit, managed::Ref<dfAnimatedVector3>(const VelmoEngine::Vector3&))

public:
    dfAnimatedVector3() = default;
    dfAnimatedVector3(const VelmoEngine::Vector3& start, const VelmoEngine::Vector3& end, float duration)
        : dfAnimatedValue(start, end, duration)
    {
    }
    VelmoEngine::Vector3 Lerp(VelmoEngine::Vector3 start, VelmoEngine::Vector3 end, float time) override;
    static managed::Ref<dfAnimatedVector3> op_Implicit(const VelmoEngine::Vector3& value)
    {
        return managed::New<dfAnimatedVector3>(value, value, 0.0f);
    }
};

// Follows the same pattern as the smaller vectors, with all four components blended by one
// fraction.
class dfAnimatedVector4 : public dfAnimatedValue<VelmoEngine::Vector4>
{
    VELMO_SCRIPT("", dfAnimatedVector4, dfAnimatedValue<VelmoEngine::Vector4>)
    VELMO_METHODS(Lerp)
    VELMO_OVERLOADS(op_Implicit, managed::Ref<dfAnimatedVector4>(const VelmoEngine::Vector4&))

public:
    dfAnimatedVector4() = default;
    dfAnimatedVector4(const VelmoEngine::Vector4& start, const VelmoEngine::Vector4& end, float duration)
        : dfAnimatedValue(start, end, duration)
    {
    }
    VelmoEngine::Vector4 Lerp(VelmoEngine::Vector4 start, VelmoEngine::Vector4 end, float time) override;
    static managed::Ref<dfAnimatedVector4> op_Implicit(const VelmoEngine::Vector4& value)
    {
        return managed::New<dfAnimatedVector4>(value, value, 0.0f);
    }
};

// The engine's normalised linear blend, not a spherical one.
class dfAnimatedQuaternion : public dfAnimatedValue<VelmoEngine::Quaternion>
{
    VELMO_SCRIPT("", dfAnimatedQuaternion, dfAnimatedValue<VelmoEngine::Quaternion>)
    VELMO_METHODS(Lerp)
    VELMO_OVERLOADS(op_Implicit, managed::Ref<dfAnimatedQuaternion>(const VelmoEngine::Quaternion&))

public:
    dfAnimatedQuaternion() = default;
    dfAnimatedQuaternion(const VelmoEngine::Quaternion& start, const VelmoEngine::Quaternion& end, float duration)
        : dfAnimatedValue(start, end, duration)
    {
    }
    // The curve's fraction is applied to the linear blend, so even a Linear style does not give a
    // strictly constant turning speed.
    VelmoEngine::Quaternion Lerp(VelmoEngine::Quaternion start, VelmoEngine::Quaternion end, float time) override;
    static managed::Ref<dfAnimatedQuaternion> op_Implicit(const VelmoEngine::Quaternion& value)
    {
        return managed::New<dfAnimatedQuaternion>(value, value, 0.0f);
    }
};

// Keeps float channels throughout, so unlike dfAnimatedColor32 no step to whole bytes occurs
// between reads.
class dfAnimatedColor : public dfAnimatedValue<VelmoEngine::Color>
{
    VELMO_SCRIPT("", dfAnimatedColor, dfAnimatedValue<VelmoEngine::Color>)
    VELMO_METHODS(Lerp)
    VELMO_OVERLOADS(op_Implicit, managed::Ref<dfAnimatedColor>(const VelmoEngine::Color&))

public:
    dfAnimatedColor() = default;
    dfAnimatedColor(const VelmoEngine::Color& start, const VelmoEngine::Color& end, float duration)
        : dfAnimatedValue(start, end, duration)
    {
    }
    VelmoEngine::Color Lerp(VelmoEngine::Color start, VelmoEngine::Color end, float time) override;
    static managed::Ref<dfAnimatedColor> op_Implicit(const VelmoEngine::Color& value)
    {
        return managed::New<dfAnimatedColor>(value, value, 0.0f);
    }
};

// Blended as Color; back to bytes clamped and truncated.
class dfAnimatedColor32 : public dfAnimatedValue<VelmoEngine::Color32>
{
    VELMO_SCRIPT("", dfAnimatedColor32, dfAnimatedValue<VelmoEngine::Color32>)
    VELMO_METHODS(Lerp)
    VELMO_OVERLOADS(op_Implicit, managed::Ref<dfAnimatedColor32>(const VelmoEngine::Color32&))

public:
    dfAnimatedColor32() = default;
    dfAnimatedColor32(const VelmoEngine::Color32& start, const VelmoEngine::Color32& end, float duration)
        : dfAnimatedValue(start, end, duration)
    {
    }
    VelmoEngine::Color32 Lerp(VelmoEngine::Color32 start, VelmoEngine::Color32 end, float time) override;
    static managed::Ref<dfAnimatedColor32> op_Implicit(const VelmoEngine::Color32& value)
    {
        // With duration 0 a read returns the stored bytes themselves, so a constant never passes
        // through the Color conversions.
        return managed::New<dfAnimatedColor32>(value, value, 0.0f);
    }
};

} // namespace GuiKit
