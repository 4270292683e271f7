#include "Platform/Managed/Convert.h"

namespace managed {

// Skeleton: no conversion until it is built.
Ref<Object> Convert::ChangeType(const Ref<Object>& value, const Class*) { return value; }

} // namespace managed
