#pragma once

// The attribute classes that scripts put on their classes and fields and that the engine reads by class name.

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

// A private field that is serialized.
class SerializeField : public managed::Attribute
{
};

// A serialized field that the inspector does not show.
class HideInInspector : public managed::Attribute
{
};

// Every private field of the class is serialized.
class SerializePrivateVariables : public managed::Attribute
{
};

// The script component needs components of up to three types on its game object; the engine adds them first.
class RequireComponent : public managed::Attribute
{
    VELMO_MEMBERS(RequireComponent)
    VELMO_FIELDS(managed::kFieldPublic, m_Type0, m_Type1, m_Type2)

public:
    RequireComponent() = default;
    explicit RequireComponent(managed::Ref<managed::Type> requiredComponent) : m_Type0(std::move(requiredComponent)) {}
    static managed::Ref<RequireComponent> Create(managed::Ref<managed::Type> requiredComponent)
    {
        return managed::New<RequireComponent>(std::move(requiredComponent));
    }

    managed::Ref<managed::Type> m_Type0;
    managed::Ref<managed::Type> m_Type1;
    managed::Ref<managed::Type> m_Type2;
};

// At most one component of the class (or of a class derived from it) per game object.
class DisallowMultipleComponent : public managed::Attribute
{
};

// The script also runs in the editor's edit mode.
class ExecuteInEditMode : public managed::Attribute
{
};

} // namespace VelmoEngine
