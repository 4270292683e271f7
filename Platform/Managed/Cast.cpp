/*
 * Turns a failed managed cast into an InvalidCastException whose text names both classes.
 */
#include "Platform/Managed/Cast.h"

#include "Platform/Managed/Exception.h"

#include <string>

namespace managed {

void RaiseInvalidCast(const Object* object, const Class* target)
{
    // Either class can be null, for a null object or an undeclared type; a placeholder then takes
    // its name's place.
    const Class* from = object ? object->GetClass() : nullptr;
    std::string message = "Specified cast is not valid: ";
    message += from ? from->GetFullName() : std::string("(undeclared class)");
    message += " is not a ";
    message += target ? target->GetFullName() : std::string("(undeclared class)");
    Raise(New<InvalidCastException>(message));
}

} // namespace managed
