/*
 * Declares the font classes to the class registry once, however often it is called.
 */
#include "Runtime/Fonts/FontsRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/TextMesh.h"

void DeclareFontsClasses()
{
    static bool declared = false;
    if (declared)
        return;
    // Set first, so a nested call returns at once.
    declared = true;
    DeclareClass<Font>();
    DeclareClass<TextMesh>();
}
