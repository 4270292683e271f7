#pragma once

// Resources: built-in assets by path, and unloading. Every member is an engine call of ResourcesCalls.h.

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class Resources : public managed::Object
{
    VELMO_MEMBERS(Resources)
    VELMO_OVERLOADS(Load, managed::Ref<VelmoEngine::Object>(managed::Ref<managed::String>), managed::Ref<VelmoEngine::Object>(managed::Ref<managed::String>, managed::Ref<managed::Type>))
    VELMO_METHODS(FindObjectsOfTypeAll, UnloadAsset, UnloadUnusedAssets)

public:
    // The first object at path of any engine type (asks for Object's type); null when there is none.
    static managed::Ref<VelmoEngine::Object> Load(managed::Ref<managed::String> path);
    // The first object at path that is a systemTypeInstance (or a component of it on a game object there).
    static managed::Ref<VelmoEngine::Object> Load(managed::Ref<managed::String> path, managed::Ref<managed::Type> systemTypeInstance);
    template <std::derived_from<VelmoEngine::Object> T>
    static managed::Ref<T> Load(managed::Ref<managed::String> path)
    {
        return Cast<T>(Load(std::move(path), TypeOf<T>()));
    }
    // Every object of the type, assets and hidden objects included.
    static managed::Ref<ObjectArray> FindObjectsOfTypeAll(managed::Ref<managed::Type> type);
    static void UnloadAsset(managed::Ref<VelmoEngine::Object> assetToUnload);
    static managed::Ref<AsyncOperation> UnloadUnusedAssets();
};

} // namespace VelmoEngine
