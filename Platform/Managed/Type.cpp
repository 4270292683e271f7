/*
 * Asks the class itself for its type object, after a null check.
 */
#include "Platform/Managed/Type.h"

#include "Platform/Managed/Class.h"

namespace managed {

Ref<Type> GetTypeObject(const Class* klass)
{
    return klass ? klass->GetTypeObject() : Ref<Type>();
}

} // namespace managed
