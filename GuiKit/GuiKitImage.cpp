/*
 * Sets up the kit's script image once per process: the engine API's image first, then the kit's
 * own, filled one class group at a time.
 */
#include "GuiKit/GuiKitImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptApiImage.h"

namespace GuiKit {

void RegisterGuiKitImage()
{
    // A function-local static runs its initialiser once, even with several threads calling, so
    // later calls declare nothing again.
    static const bool registered = [] {
        VelmoEngine::RegisterEngineApiImage();
        // Every group below declares into this one image, so it must be registered before them.
        managed::Image& image = managed::Image::Register(kGuiKitImageName);
        DeclareControlCoreClasses(image);
        DeclareRenderClasses(image);
        DeclareInputClasses(image);
        DeclareRootClasses(image);
        DeclareSpriteControls(image);
        DeclareScrollControls(image);
        DeclareTextControls(image);
        DeclareInteractiveControls(image);
        DeclareGestureClasses(image);
        DeclareMarkupStyleClasses(image);
        DeclareMarkupBoxClasses(image);
        DeclareMarkupElementClasses(image);
        DeclareRichTextLabelClasses(image);
        DeclareTweenClasses(image);
        DeclareMemberRefClasses(image);
        DeclareBindingClasses(image);
        DeclareMemberTweenClasses(image);
        DeclareTweenGroupClasses(image);
        DeclareAnimatedValueClasses(image);
        return true;
    }();
    (void)registered;
}

} // namespace GuiKit
