/*
 * Registers the animated values for eight value types in a managed image, two classes per type.
 */
#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/Tweens/dfAnimatedValue.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The animated values: each generic instance before the concrete class on it.
void DeclareAnimatedValueClasses(managed::Image& image)
{
    using namespace VelmoEngine;
    // A new value type needs both entries here, the dfAnimatedValue instance first, because the
    // concrete class names it as its script parent.
    managed::DeclareScriptClasses<dfAnimatedValue<float>, dfAnimatedFloat, dfAnimatedValue<int32_t>, dfAnimatedInt,
                                  dfAnimatedValue<Vector2>, dfAnimatedVector2, dfAnimatedValue<Vector3>,
                                  dfAnimatedVector3, dfAnimatedValue<Vector4>, dfAnimatedVector4,
                                  dfAnimatedValue<Quaternion>, dfAnimatedQuaternion, dfAnimatedValue<Color>,
                                  dfAnimatedColor, dfAnimatedValue<Color32>, dfAnimatedColor32>(image);
}

} // namespace GuiKit
