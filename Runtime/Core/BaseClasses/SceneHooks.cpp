#include "Runtime/Core/BaseClasses/SceneHooks.h"

namespace
{
SceneHooks s_Hooks = {};
}

void SetSceneHooks(const SceneHooks* hooks)
{
    s_Hooks = hooks != nullptr ? *hooks : SceneHooks{};
}

const SceneHooks& GetSceneHooks()
{
    return s_Hooks;
}
