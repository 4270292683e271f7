#pragma once
// "System.Convert": the class library's general type conversion between Boolean, the integer and floating-point
// kinds, enumerations and strings, in the invariant culture.

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

namespace managed {

class Class;
class Type;

class Convert : public Object
{
    VELMO_MEMBERS(Convert)
    VELMO_METHOD_AS(ChangeTypeToType, "ChangeType")

public:
    // value (a box, a string or null) as conversionType. A value already of that class is answered as it is; null
    // stays null for reference classes. Raises InvalidCastException when no conversion exists (an object that is
    // no box or string, null to a value type), FormatException for a text that is no number of the kind,
    // OverflowException for a number out of the target's range, ArgumentNullException for a null class.
    // Numbers to integers round half to even; enumerations convert to and from their integers and their value
    // names (a text may also be the integer); numbers and Booleans become text as composite formatting writes them.
    static Ref<Object> ChangeType(const Ref<Object>& value, const Class* conversionType);
    // The same for managed callers, by the target's Type.
    static Ref<Object> ChangeTypeToType(Ref<Object> value, Ref<Type> conversionType);
};

} // namespace managed
