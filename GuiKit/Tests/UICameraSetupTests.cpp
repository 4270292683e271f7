#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfUICameraSetup.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace uicamerasetup_tests {

using managed::Ref;

class UICameraSetup : public guikittest::GuiKitTest
{
protected:
    // A new camera object with these masks, its native camera answered.
    ::Camera& MakeCamera(Ref<VelmoEngine::GameObject>& object, uint32_t culling, uint32_t events)
    {
        object = MakeGameObject("Setup Camera");
        Ref<VelmoEngine::Camera> camera =
            managed::Cast<VelmoEngine::Camera>(object->AddComponent(managed::TypeOf<VelmoEngine::Camera>()));
        ::Camera* native = dynamic_cast<::Camera*>(::Object::IDToPointer(camera->GetInstanceID()));
        EXPECT_NE(native, nullptr);
        native->SetCullingMask(culling);
        native->SetEventMask(events);
        return *native;
    }
};

// When it starts: orthographic sorting, no occlusion culling, and the event mask loses every layer the camera
// draws while layers it does not draw keep their pointer events.
TEST_F(UICameraSetup, Masks)
{
    struct Case
    {
        const char* name;
        uint32_t culling, events, after;
    };
    const Case cases[] = {
        {"draws every layer", 0xFFFFFFFFu, 0xFFFFFFFFu, 0u},
        {"undrawn layers keep events", 0x5u, 0x3u, 0x2u},
        {"draws nothing", 0u, 0xF0u, 0xF0u},
        {"drawn layers without events", 0x20u, 0x0Fu, 0x0Fu},
        {"the top layer", 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu},
    };
    for (const Case& c : cases)
    {
        Ref<VelmoEngine::GameObject> object;
        ::Camera& camera = MakeCamera(object, c.culling, c.events);
        object->AddComponent(managed::TypeOf<GuiKit::dfUICameraSetup>());
        Step();
        EXPECT_EQ(camera.GetEventMask(), c.after) << c.name;
        EXPECT_EQ(camera.GetCullingMask(), c.culling) << c.name;
        EXPECT_EQ(camera.GetTransparencySortMode(), 2) << c.name;
        EXPECT_FALSE(camera.GetOcclusionCulling()) << c.name;
    }
}

// Without a camera the set-up logs why and changes nothing; nothing is raised.
TEST_F(UICameraSetup, WithoutCameraLogs)
{
    Ref<VelmoEngine::GameObject> object = MakeGameObject("No Camera");
    object->AddComponent(managed::TypeOf<GuiKit::dfUICameraSetup>());
    LogCapture log;
    Step();
    EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kCameraSetupWithoutCamera)));
}

} // namespace uicamerasetup_tests
