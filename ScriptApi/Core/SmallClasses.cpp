/*
 * Implements the small API classes by handing formatting to the managed runtime and notifications
 * to engine calls. Script arrays and C++ argument lists both end in managed::Format.
 * DeclareSmallClasses registers the types with an image.
 */
#include "ScriptApi/Core/SmallClasses.h"

#include "ScriptApi/Core/NotificationServicesCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"

#include <vector>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
using managed::String;
using managed::Value;
namespace ec = EngineCall;

void TypeRuleAttribute::Ctor(TypeRule rule)
{
    const Value boxed = Value::FromObject(managed::Box(rule));
    // Formatting the boxed enum yields its name, so TypeRule::AllowSubclasses is stored as
    // "AllowSubclasses" and not as 1.
    m_Rule = managed::Format(detail::Str("{0}").Get(), std::span<const Value>(&boxed, 1));
}

Ref<String> VelmoString::Format(Ref<String> format, Ref<managed::ArrayBase> args)
{
    // The test must precede GetLength, which is called through this reference.
    if (!args.Get())
        detail::ThrowNew<managed::ArgumentNullException>("args");
    std::vector<Value> values;
    values.reserve(static_cast<size_t>(args->GetLength()));
    // Elements keep their order: an array of three fills {0}, {1} and {2}.
    for (int32_t i = 0; i < args->GetLength(); ++i)
        values.push_back(Value::FromObject(args->GetObjectAt(i)));
    return managed::Format(format.Get(), values);
}

Ref<String> VelmoString::Format(std::string_view format, std::initializer_list<Value> args)
{
    return managed::Format(detail::Str(format).Get(), std::span<const Value>(args.begin(), args.size()));
}

void NotificationServices::ScheduleLocalNotification(Ref<managed::Object> notification)
{
    ec::NotificationServices_ScheduleLocalNotification(notification.Get());
}

void NotificationServices::CancelAllLocalNotifications()
{
    ec::NotificationServices_CancelAllLocalNotifications();
}

void DeclareSmallClasses(managed::Image& image)
{
    ClassBuilder<TypeRule>(image, kNs, "TypeRule")
        .EnumValue("None", TypeRule::None)
        .EnumValue("AllowSubclasses", TypeRule::AllowSubclasses);
    using T = TypeRuleAttribute;
    ClassBuilder<T>(image, kNs, "TypeRuleAttribute")
        .Parent<managed::Attribute>().Members();
    // The collection classes are registered first because GenericStack names managed::Stack as its
    // parent.
    managed::RegisterCollectionClasses();
    ClassBuilder<GenericStack>(image, kNs, "GenericStack").Parent<managed::Stack>();
    ClassBuilder<ExitGUIException>(image, kNs, "ExitGUIException").Parent<managed::Exception>();
    // Scripts see only the array form of Format; the string_view form is not in the member list.
    ClassBuilder<VelmoString>(image, kNs, "VelmoString", managed::kClassSealed).Members();
    using N = NotificationServices;
    ClassBuilder<N>(image, kNs, "NotificationServices", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
