#pragma once

// Small classes of the API with little or no logic of their own: the type-rule attribute, the GUI's stack and
// exit exception, composite formatting for scripts, and local notifications.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/Value.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace VelmoEngine {

// The rules a TypeRuleAttribute names; the attribute keeps the rule's name, not its value.
enum class TypeRule : int32_t
{
    None = 0,
    AllowSubclasses = 1,
};

class TypeRuleAttribute : public managed::Attribute
{
    VELMO_MEMBERS(TypeRuleAttribute)
    VELMO_FIELDS(0, m_Rule)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(TypeRule))
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<managed::String>))
    VELMO_METHODS(ToString)

public:
    TypeRuleAttribute() = default;
    explicit TypeRuleAttribute(TypeRule rule) { Ctor(rule); }
    explicit TypeRuleAttribute(managed::Ref<managed::String> rule) : m_Rule(std::move(rule)) {}

    // Constructor bodies (".ctor"): the value's name (its boxed ToString), or the name as given.
    void Ctor(TypeRule rule);
    void Ctor(managed::Ref<managed::String> rule) { m_Rule = std::move(rule); }
    managed::Ref<managed::String> ToString() { return m_Rule; }

    managed::Ref<managed::String> m_Rule;
};

// The immediate-mode GUI's stack of open groups and scroll views: the runtime's stack, nothing added.
class GenericStack : public managed::Stack
{
};

// Thrown by GUI code to leave the current GUI pass at once.
class ExitGUIException : public managed::Exception
{
public:
    ExitGUIException() { SetHResult(managed::kExceptionResultCode); }
};

class VelmoString : public managed::Object
{
    VELMO_MEMBERS(VelmoString)
    VELMO_OVERLOADS(Format, managed::Ref<managed::String>(managed::Ref<managed::String>, managed::Ref<managed::ArrayBase>))

public:
    // The runtime's composite formatting of args (invariant culture); a null array raises ArgumentNullException.
    static managed::Ref<managed::String> Format(managed::Ref<managed::String> format,
                                                managed::Ref<managed::ArrayBase> args);
    // The same for C++ callers: VelmoString::Format("({0:F1}, {1:F1})", {Value::Float(x), Value::Float(y)}).
    static managed::Ref<managed::String> Format(std::string_view format, std::initializer_list<managed::Value> args);
};

// Local notifications, scheduled by the application shell.
class NotificationServices : public managed::Object
{
    VELMO_MEMBERS(NotificationServices)
    VELMO_METHODS(ScheduleLocalNotification, CancelAllLocalNotifications)

public:
    static void ScheduleLocalNotification(managed::Ref<managed::Object> notification);
    static void CancelAllLocalNotifications();
};

} // namespace VelmoEngine
