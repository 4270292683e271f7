#pragma once
// The camera module's tests: the modules below it and its own classes, declared
// once per process as the program's module list runs them.
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"

namespace cameratest
{
inline void DeclareCameraTestModules()
{
    meshtest::DeclareMeshTestModules();
    DeclareCameraClasses();
}
inline void EnsureCameraRuntime() { scenetest::EnsureModuleRuntime<&DeclareCameraTestModules>(); }

// A type tree's direct fields as "name:type:flags" (hex, alignment flags left out).
inline std::vector<std::string> TreeFields(const TypeTree& node)
{
    std::vector<std::string> out;
    for (const TypeTree& child : node.m_Children)
    {
        char flags[16];
        std::snprintf(flags, sizeof(flags), "%X",
                      child.m_MetaFlag & ~UInt32(kFieldFlagAlignAfter | kFieldFlagDescendantAligns));
        out.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str() + ":" + flags);
    }
    return out;
}
} // namespace cameratest
