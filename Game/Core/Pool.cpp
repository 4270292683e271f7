/*
 * Builds a fixed array of game objects from one prefab and hands them out in a circle. The
 * constructors and their managed twins all go through Create, which sets the array, size and index
 * that GetNext then relies on.
 */
#include "Game/Core/Pool.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"

#include "Platform/Managed/Cast.h"

namespace Game {

using VelmoEngine::Debug;
using VelmoEngine::GameObject;
using VelmoEngine::Transform;

void Pool::Create(managed::Ref<GameObject> prefab, int32_t count, bool active)
{
    // Reset before the checks, so a failed Create leaves objects null. size keeps the requested
    // count even then, which is why GetNext tests objects too.
    size = count;
    index = 0;
    objects = nullptr;
    if (count < 1)
    {
        Debug::LogError(GameStrings::kPoolCountBelowOne);
        return;
    }
    if (!prefab)
    {
        Debug::LogError(GameStrings::kPoolNoPrefab);
        return;
    }
    const managed::Ref<Transform> prefabTransform = prefab->get_transform();
    const managed::Ref<Transform> parent = prefabTransform->get_parent();
    const VelmoEngine::Vector3 position = prefabTransform->get_position();
    const VelmoEngine::Quaternion rotation = prefabTransform->get_rotation();
    objects = ObjectArray::Create(count);
    (*objects)[0] = prefab;
    // Slot 0 is already taken by the prefab, so a count of 3 makes two clones.
    for (int32_t i = 1; i < count; ++i)
        (*objects)[i] = managed::As<GameObject>(VelmoEngine::Object::Instantiate(prefab, position, rotation));
    for (int32_t i = 0; i < count; ++i)
    {
        const managed::Ref<GameObject>& entry = (*objects)[i];
        if (!entry)
            continue;
        // This reaches the prefab too: with active false, the original object is switched off as
        // well.
        entry->SetActive(active);
        entry->get_transform()->set_parent(parent);
    }
}

managed::Ref<GameObject> Pool::GetNext()
{
    if (!objects || size < 1)
    {
        Debug::LogError(GameStrings::kPoolEmptyGetNext);
        return nullptr;
    }
    const int32_t handed = index;
    // With a size of 3 the slots handed out are 0, 1, 2, then 0 again.
    index = index + 1 >= size ? 0 : index + 1;
    return (*objects)[handed];
}

} // namespace Game
