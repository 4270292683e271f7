#pragma once

// The full class name of the managed exception f raises ("" when none).

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"

#include <string>

namespace managed::testsupport {

template <class F>
std::string RaisedName(F&& f)
{
    try
    {
        f();
    }
    catch (const ThrownException& e)
    {
        return e.GetException()->GetClass()->GetFullName();
    }
    return "";
}

} // namespace managed::testsupport
