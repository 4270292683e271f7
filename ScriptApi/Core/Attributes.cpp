#include "ScriptApi/Core/Attributes.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;

void DeclareAttributes(managed::Image& image)
{
    ClassBuilder<SerializeField>(image, kNs, "SerializeField").Parent<managed::Attribute>();
    ClassBuilder<HideInInspector>(image, kNs, "HideInInspector").Parent<managed::Attribute>();
    ClassBuilder<SerializePrivateVariables>(image, kNs, "SerializePrivateVariables").Parent<managed::Attribute>();
    ClassBuilder<RequireComponent>(image, kNs, "RequireComponent")
        .Parent<managed::Attribute>()
        .Field<&RequireComponent::m_Type0>("m_Type0", managed::kFieldPublic)
        .Field<&RequireComponent::m_Type1>("m_Type1", managed::kFieldPublic)
        .Field<&RequireComponent::m_Type2>("m_Type2", managed::kFieldPublic);
    ClassBuilder<DisallowMultipleComponent>(image, kNs, "DisallowMultipleComponent").Parent<managed::Attribute>();
    ClassBuilder<ExecuteInEditMode>(image, kNs, "ExecuteInEditMode").Parent<managed::Attribute>();
}

} // namespace VelmoEngine
