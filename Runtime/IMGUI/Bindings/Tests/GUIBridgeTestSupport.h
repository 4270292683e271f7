#pragma once
// The fixture of the window and dispatch binding tests: the scripting
// runtime, the GUI module's bindings, a fresh dispatcher and GUI state, an
// empty queue and the log captured.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <memory>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Scene/InputEvent.h"

namespace guibridgetest
{
class GUIBridgeTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        m_Log = std::make_unique<LogCapture>();
        RegisterIMGUIScriptBindings();
        InitGUIEventDispatcher();
        GetInputEventQueue().Clear();
    }
    void TearDown() override
    {
        CleanupGUIEventDispatcher();
        GetInputEventQueue().Clear();
    }
    // Made after the runtime's start, whose own capture would take the log away from it.
    std::unique_ptr<LogCapture> m_Log;
};
} // namespace guibridgetest
