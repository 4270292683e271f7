#pragma once

// AttributeHelperEngine: the three questions the engine asks (by name) about a script class when it adds a script
// component. Each walks the class and its bases up to, not including, MonoBehaviour, reading only each class's
// own attributes.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class AttributeHelperEngine : public managed::Object
{
    VELMO_MEMBERS(AttributeHelperEngine)
    VELMO_METHODS(GetRequiredComponents, GetParentTypeDisallowingMultipleInclusion, CheckIsEditorScript)

public:
    using TypeArray = managed::Array<managed::Ref<managed::Type>>;

    // The component types required through RequireComponent, or null when none. A class deriving directly from
    // MonoBehaviour with exactly one attribute gets its three slots as they are (empty slots stay null); otherwise
    // the non-null slots of every attribute, this class first.
    static managed::Ref<TypeArray> GetRequiredComponents(managed::Ref<managed::Type> klass);
    // The root-most class of the chain that carries DisallowMultipleComponent, or null.
    static managed::Ref<managed::Type> GetParentTypeDisallowingMultipleInclusion(managed::Ref<managed::Type> type);
    // True when the class or a base carries ExecuteInEditMode.
    static bool CheckIsEditorScript(managed::Ref<managed::Type> klass);
};

} // namespace VelmoEngine
