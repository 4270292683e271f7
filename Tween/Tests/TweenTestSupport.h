#pragma once
// The tween kit's tests: the image registered, the engine's log replaced by a recorder of its error texts, and
// a fresh component (no engine object behind it: the parts under test read no engine state).

#include "Tween/Tweener.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/DebugCalls.h"

#include "Platform/Managed/Object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tween::Tests {

// An engine twin bound to a fake native object: a live handle with that instance ID.
inline void BindTwin(VelmoEngine::Object& twin, void* native, int32_t instanceId)
{
    twin.m_InstanceID = instanceId;
    twin.m_CachedPtr = native;
}
// The native object is gone: the handle tests as null.
inline void DestroyTwin(VelmoEngine::Object& twin)
{
    BindTwin(twin, nullptr, 0);
}
// The fake native object a twin was bound to.
template <class Native>
Native* FakeNativeOf(managed::Object* twin)
{
    return static_cast<Native*>(static_cast<VelmoEngine::Object*>(twin)->m_CachedPtr);
}

inline std::vector<std::string>& LoggedErrors()
{
    static std::vector<std::string> s_Errors;
    return s_Errors;
}

class TweenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTweenImage();
        VelmoEngine::EngineCall::RegisterEngineCall(
            VelmoEngine::EngineCall::Debug_Internal_Log,
            [](int32_t level, const managed::String* message, managed::Object*) {
                if (level == VelmoEngine::Debug::kLevelError)
                    LoggedErrors().push_back(message ? message->ToUtf8() : std::string());
            });
        LoggedErrors().clear();
        tween = managed::New<Tweener>();
    }

    managed::Ref<Tweener> tween;
};

} // namespace Tween::Tests
