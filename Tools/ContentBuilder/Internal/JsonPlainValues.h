#pragma once
// Plain values (integers, floats, bool, char) between JSON and C++, shared by
// the text backends and the type-tree walk: range-checked reading, and floats
// written as the shortest decimal that reads back as the same value.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// False with what is wrong in problem; data keeps its value then.
template<class T>
bool ReadJsonPlain(T& data, const rapidjson::Value& value, EngineString& problem)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        if (value.IsBool())
            data = value.GetBool();
        else if (value.IsInt() && (value.GetInt() == 0 || value.GetInt() == 1))
            data = value.GetInt() == 1;
        else
        {
            problem = "expected true or false";
            return false;
        }
        return true;
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        if (!value.IsNumber())
        {
            problem = "expected a number";
            return false;
        }
        double d = value.GetDouble();
        // Halfway above the largest float: anything below rounds to a finite float.
        const double limit = std::is_same_v<T, float> ? 3.4028235677973366e38 : std::numeric_limits<double>::infinity();
        if (std::isfinite(d) && std::fabs(d) >= limit)
        {
            problem = "number out of range";
            return false;
        }
        data = static_cast<T>(d);
        return true;
    }
    else
    {
        static_assert(std::is_integral_v<T>, "plain transfer types are integers, floats and bool");
        if constexpr (std::is_same_v<T, char>)
        {
            if (value.IsString() && value.GetStringLength() == 1)
            {
                data = value.GetString()[0];
                return true;
            }
        }
        if constexpr (std::is_signed_v<T>)
        {
            if (value.IsInt64())
            {
                SInt64 v = value.GetInt64();
                if (v >= SInt64(std::numeric_limits<T>::min()) && v <= SInt64(std::numeric_limits<T>::max()))
                {
                    data = static_cast<T>(v);
                    return true;
                }
            }
        }
        else
        {
            if (value.IsUint64())
            {
                UInt64 v = value.GetUint64();
                if (v <= UInt64(std::numeric_limits<T>::max()))
                {
                    data = static_cast<T>(v);
                    return true;
                }
            }
        }
        problem = "expected an integer from " + std::to_string(+std::numeric_limits<T>::min()) + " to " +
                  std::to_string(+std::numeric_limits<T>::max());
        return false;
    }
}

template<class T>
rapidjson::Value JsonPlainValue(T data)
{
    rapidjson::Value v;
    if constexpr (std::is_same_v<T, bool>)
        v.SetBool(data);
    else if constexpr (std::is_floating_point_v<T>)
    {
        // The shortest decimal that reads back as the same value.
        char text[40];
        const int maxDigits = std::is_same_v<T, float> ? 9 : 17;
        for (int digits = 6; digits <= maxDigits; ++digits)
        {
            std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(data));
            if (static_cast<T>(std::strtod(text, nullptr)) == data || data != data)
                break;
        }
        v.SetDouble(std::strtod(text, nullptr));
    }
    else if constexpr (std::is_signed_v<T>)
        v.SetInt64(static_cast<int64_t>(data));
    else
        v.SetUint64(static_cast<uint64_t>(data));
    return v;
}

// "object 3 (Thing): field m_Items[2]: problem" (no field part at the root).
inline EngineString FormatContentFieldError(const EngineString& context, const EngineString& path, const char* problem)
{
    EngineString text = context;
    if (!path.empty())
        text += ": field " + path;
    text += ": ";
    text += problem;
    return text;
}

// "object 3 (Thing): unknown field \"x\" in m_Point", or "duplicate field"
// when an earlier member of the same JSON object has the name.
inline EngineString FormatContentUnusedField(const EngineString& context, const EngineString& path,
                                             const rapidjson::Value& object, rapidjson::SizeType index)
{
    const rapidjson::Value& name = (object.MemberBegin() + index)->name;
    bool duplicate = false;
    for (auto it = object.MemberBegin(); it != object.MemberBegin() + index && !duplicate; ++it)
        duplicate = it->name == name;
    EngineString text = context + (duplicate ? ": duplicate field \"" : ": unknown field \"") +
                        EngineString(name.GetString(), name.GetStringLength()) + "\"";
    if (!path.empty())
        text += " in " + path;
    return text;
}
