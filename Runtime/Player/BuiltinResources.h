#pragma once
// The table of the engine's own resources in the built-in resource file
// "Library/velmo default resources": (file name, class ID) -> the object's
// local identifier and the instance ID the persistent manager gives it. The
// table is made empty at runtime start, filled once when graphics start
// (RegisterBuiltinResources) and freed at clean-up; objects load on first
// look-up. Class IDs are the engine's fixed IDs, whether the class is built
// or not. Main thread only.
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name;
        int classID;
        SInt32 localIdentifier;
        SInt32 instanceID;
    };

    // Rows in (name by strcmp, class ID) order.
    void RegisterResources();
    // The object of (class ID, name) when it loads and is of that class (or
    // derives from it). Not in the table: null silently; in the table but
    // not loadable or of another class: "The resource %s could not be loaded
    // from the resource file!" and null. Before RegisterResources only three
    // names are looked up at all.
    Object* GetResource(int classID, const char* name);

    const EngineString& GetResourcePath() const { return m_ResourcePath; }
    const std::vector<Resource>& GetResources() const { return m_Resources; }
    bool AreAllResourcesAvailable() const { return m_AllResourcesAvailable; }
    void Clear();

private:
    std::vector<Resource> m_Resources;
    EngineString m_ResourcePath;
    bool m_AllResourcesAvailable = false;
};

// The table of the run (made by the runtime initialisation list on first
// use; never null while the engine runs).
BuiltinResourceManager& GetBuiltinResourceManager();
// Fills the table (graphics initialisation) and makes it the scene's
// built-in resource look-up (GetBuiltinResourceHooks,
// Runtime/Scene/BuiltinResourceHooks.h), through which the modules below the
// player reach it. Unregistering (runtime clean-up) empties the table and
// puts the hook's default back.
void RegisterBuiltinResources();
void UnregisterBuiltinResources();

// The content builder's description of the built-in file with what exists
// of it: a MonoScript for each script row (name and class name the row's
// name, namespace "VelmoEngine", assembly "VelmoEngine.dll").
EngineString BuiltinResourceFileDescription();
