/*
 * Registers six attribute classes in the managed image, each with managed::Attribute as its
 * parent, under the names by which the engine looks them up.
 */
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
    // The one attribute here with data, so Members() is called to publish its three type slots
    // too.
    ClassBuilder<RequireComponent>(image, kNs, "RequireComponent")
        .Parent<managed::Attribute>().Members();
    ClassBuilder<DisallowMultipleComponent>(image, kNs, "DisallowMultipleComponent").Parent<managed::Attribute>();
    ClassBuilder<ExecuteInEditMode>(image, kNs, "ExecuteInEditMode").Parent<managed::Attribute>();
}

} // namespace VelmoEngine
