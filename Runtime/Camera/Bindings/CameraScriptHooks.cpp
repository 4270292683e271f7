/*
 * Connects script components to the camera side through one static hooks object, which
 * InstallCameraScriptHooks hands to the scripting layer. Adding and removing an image filter both
 * build their component and callback pair with MakeFilter, so a removal describes a filter the way
 * its addition did. Render-object nodes go to the camera manager, and are ignored while there is
 * none.
 */
#include "Runtime/Camera/Bindings/CameraScriptHooks.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
// The camera component, or null.
Camera* CameraOf(Component& camera)
{
    return camera.GetClassID() == kCameraClassID ? static_cast<Camera*>(&camera) : nullptr;
}

bool MakeFilter(Object& behaviour, ImageFilterCallback callback, ImageFilter& filter)
{
    // The class check has to come before the cast: static_cast tests nothing, so an object that is
    // not a component must be turned away here.
    if (!IsDerivedFromClassID(behaviour.GetClassID(), kComponentClassID))
        return false;
    filter.component = static_cast<Component*>(&behaviour);
    filter.renderFunction = callback;
    return true;
}

class CameraScriptHooks final : public MonoBehaviourCameraHooks
{
public:
    void AppendToRenderObjectList(BehaviourListNode& node) override
    {
        if (CameraManager* cameras = GetCameraManagerPtr())
            cameras->AddRenderObjectBehaviour(node);
    }
    void AddImageFilter(Component& camera, Object& behaviour, ImageFilterCallback callback, bool transformsToLDR,
                        bool opaque) override
    {
        Camera* target = CameraOf(camera);
        ImageFilter filter;
        if (target == nullptr || !MakeFilter(behaviour, callback, filter))
        {
            ErrorString("The image filter has no camera to run on");
            return;
        }
        filter.transformsToLDR = transformsToLDR ? 1 : 0;
        filter.afterOpaque = opaque ? 1 : 0;
        target->AddImageFilter(filter);
    }
    void RemoveImageFilter(Component& camera, Object& behaviour, ImageFilterCallback callback) override
    {
        Camera* target = CameraOf(camera);
        ImageFilter filter;
        // A wrong component or object is passed over silently here, while AddImageFilter logs an
        // error for it.
        if (target != nullptr && MakeFilter(behaviour, callback, filter))
            target->RemoveImageFilter(filter);
    }
};
CameraScriptHooks s_Hooks;
} // namespace

void InstallCameraScriptHooks() { SetMonoBehaviourCameraHooks(&s_Hooks); }
