// The gizmo bindings of the player: registered for every row, and each returns
// at once without reading its arguments (null pointers are harmless).
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include "ScriptApi/Rendering/Gizmos.h"
#include "ScriptApi/Rendering/GizmosCalls.h"

namespace EC = VelmoEngine::EngineCall;
using VelmoEngine::Gizmos;

namespace
{
class GizmosBindingsTest : public monotest::MonoTest
{
};
} // namespace

TEST_F(GizmosBindingsTest, EveryGizmoRowIsBound)
{
    EXPECT_EQ(EC::FindUnmatchedRegistrations(EC::kGizmosCalls), std::vector<std::string>());
    EXPECT_EQ(std::size(EC::kGizmosCalls), 6u);
}

TEST_F(GizmosBindingsTest, BindingsReadNoArgument)
{
    EC::Gizmos_INTERNAL_CALL_DrawLine(nullptr, nullptr);
    EC::Gizmos_INTERNAL_CALL_DrawWireSphere(nullptr, 1.0f);
    EC::Gizmos_INTERNAL_CALL_DrawWireCube(nullptr, nullptr);
    EC::Gizmos_INTERNAL_CALL_DrawIcon(nullptr, nullptr, true);
    EC::Gizmos_INTERNAL_set_color(nullptr);
    EC::Gizmos_INTERNAL_set_matrix(nullptr);
    // Through the managed API, as a script's OnDrawGizmos calls it.
    Gizmos::set_color(VelmoEngine::Color(1.0f, 0.0f, 0.0f, 1.0f));
    Gizmos::DrawLine(VelmoEngine::Vector3(0.0f, 0.0f, 0.0f), VelmoEngine::Vector3(1.0f, 1.0f, 1.0f));
    Gizmos::DrawIcon(VelmoEngine::Vector3(0.0f, 0.0f, 0.0f), managed::String::FromUtf8("Spawn.png"));
    SUCCEED();
}
