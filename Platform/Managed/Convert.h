#pragma once
// "System.Convert": the class library's general type conversion between Boolean, the integer and floating-point
// kinds, enumerations and strings, in the invariant culture.

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

namespace managed {

class Class;

class Convert : public Object
{
    VELMO_MEMBERS(Convert)

public:
    // value (a box, a string or null) as conversionType. A value already of that class is answered as it is; null
    // stays null for reference classes. Raises InvalidCastException when no conversion exists (an object that is
    // no box or string, null to a value type), FormatException for a text that is no number of the kind,
    // OverflowException for a number out of the target's range, ArgumentNullException for a null class.
    static Ref<Object> ChangeType(const Ref<Object>& value, const Class* conversionType);
};

} // namespace managed
