#pragma once
// A fixed ring of game objects cloned from one prefab (the prefab itself the first), handed out round-robin.

#include "ScriptApi/Core/GameObject.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>
#include <utility>

namespace Game {

class Pool final : public managed::Object
{
    VELMO_MEMBERS(Pool)
    VELMO_FIELDS(0, objects, size, index)
    VELMO_METHOD_AS(Construct, ".ctor")
    VELMO_METHOD_AS(ConstructActive, ".ctor")
    VELMO_METHODS(GetNext)
    VELMO_GETTERS(Size, Objects, Index)

public:
    using ObjectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;

    Pool() = default;
    Pool(managed::Ref<VelmoEngine::GameObject> prefab, int32_t count) { Create(std::move(prefab), count, true); }
    Pool(managed::Ref<VelmoEngine::GameObject> prefab, int32_t count, bool active)
    {
        Create(std::move(prefab), count, active);
    }

    // The managed constructors (".ctor"), on an instance made by the class's factory.
    void Construct(managed::Ref<VelmoEngine::GameObject> prefab, int32_t count)
    {
        Create(std::move(prefab), count, true);
    }
    void ConstructActive(managed::Ref<VelmoEngine::GameObject> prefab, int32_t count, bool active)
    {
        Create(std::move(prefab), count, active);
    }

    // The object at the index, which then advances (back to 0 at the size). An empty pool answers null with an
    // error.
    managed::Ref<VelmoEngine::GameObject> GetNext();

    int32_t get_Size() const { return size; }
    const managed::Ref<ObjectArray>& get_Objects() const { return objects; }
    int32_t get_Index() const { return index; }

private:
    // Entry 0 is the prefab; the others clones at its world pose; all set active or not and put under the
    // prefab's parent. A count below 1 or no prefab: one error, no objects.
    void Create(managed::Ref<VelmoEngine::GameObject> prefab, int32_t count, bool active);

    managed::Ref<ObjectArray> objects;
    int32_t size = 0;
    int32_t index = 0;
};

} // namespace Game
