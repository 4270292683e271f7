#include "Runtime/Core/BaseClasses/NamedObject.h"
#include <cstring>
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(NamedObject)

const char* NamedObject::GetName() const
{
    const char* name = m_Name.c_str();
    return name != nullptr ? name : "";
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    // Same bytes: keep the stored name (and its block) as it is.
    if (std::strcmp(GetName(), name) == 0 && !m_Name.IsNull())
        return;
    m_Name.Assign(name, GetMemoryLabel());
}
