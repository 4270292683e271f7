#pragma once
// Test support of the member-reference and data-source tests: what a call raised, as "Class: message".

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"

#include <string>

namespace memberreftest {

// "" when call returns, else the raised managed exception's class name and message.
template <class F>
std::string Raised(F&& call)
{
    try
    {
        call();
    }
    catch (const managed::ThrownException& thrown)
    {
        const managed::Ref<managed::Exception>& e = thrown.GetException();
        return e->GetClass()->GetName() + ": " + e->GetMessageUtf8();
    }
    return {};
}

// The class name alone of what call raised ("" when it returned).
template <class F>
std::string RaisedClass(F&& call)
{
    const std::string raised = Raised(call);
    return raised.substr(0, raised.find(':'));
}

} // namespace memberreftest
