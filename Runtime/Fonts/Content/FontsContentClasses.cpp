/*
 * Hands Font and TextMesh to the content builder, one RegisterContentClass call for each class.
 */
#include "Runtime/Fonts/Content/FontsContentClasses.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/TextMesh.h"
#include "Tools/ContentBuilder/ContentClass.h"

void RegisterFontsContentClasses()
{
    RegisterContentClass<Font>();
    RegisterContentClass<TextMesh>();
}
