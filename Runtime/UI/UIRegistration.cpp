/*
 * Connects the UI classes to the engine: declares three component classes once per process, then
 * installs the hook object that scene code calls for rect transforms. The hooks pass a rect
 * transform's world position and rectangle through a plain record of floats, so the calling side
 * handles only Component references and needs no UI types.
 */
#include "Runtime/UI/UIRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIRenderer.h"

namespace
{
// Transform::SetParent keeps a rect transform's world rectangle through these.
class UIRectTransformHooks final : public RectTransformHooks
{
public:
    void RecordWorldRect(Component& rectTransform, RectTransformPoseRecord& out) override
    {
        Rectf rect;
        static_cast<UI::RectTransform&>(rectTransform).SaveRectState(out.worldPosition, rect);
        // The array order is x, y, width, height. RestoreWorldRect rebuilds the rectangle in the
        // same order, so the two must change together.
        out.anchoredRect[0] = rect.x;
        out.anchoredRect[1] = rect.y;
        out.anchoredRect[2] = rect.width;
        out.anchoredRect[3] = rect.height;
    }
    void RestoreWorldRect(Component& rectTransform, const RectTransformPoseRecord& record) override
    {
        const Rectf rect(record.anchoredRect[0], record.anchoredRect[1], record.anchoredRect[2], record.anchoredRect[3]);
        static_cast<UI::RectTransform&>(rectTransform).RestoreRectState(record.worldPosition, rect);
    }
};

UIRectTransformHooks s_RectTransformHooks;
} // namespace

void DeclareUIClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    // The canvas class's start creates the manager, which fills the three canvas hooks.
    DeclareClass<UI::UIRenderer>();
    DeclareClass<UI::RectTransform>();
    DeclareClass<UI::Canvas>();
    SetRectTransformHooks(&s_RectTransformHooks);
}
