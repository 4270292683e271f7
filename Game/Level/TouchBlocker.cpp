/*
 * Looks up the touch pickers by type on each call and releases them one by one, keeping no list
 * between calls.
 */
#include "Game/Level/TouchBlocker.h"

#include "Game/Sprites/MeshSprites/TouchPicker.h"

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Type.h"

namespace Game {

using namespace VelmoEngine::prelude;

void TouchBlocker::BlockTouches()
{
    const Ref<VelmoEngine::ObjectArray> pickers =
        VelmoEngine::Object::FindObjectsOfType(managed::TypeOf<TouchPicker>());
    if (!pickers)
        return;
    // Entries that do not cast to a picker are skipped, so Release never runs on null.
    for (int32_t i = 0; i < pickers->GetLength(); ++i)
        if (const Ref<TouchPicker> picker = managed::As<TouchPicker>(pickers->GetObjectAt(i)); IsSome(picker))
            picker->Release();
}

} // namespace Game
