#pragma once
// What a control shows: a text, a tooltip and an image. The scripts' content
// objects are converted into one shared temporary for each call that draws,
// measures or handles a control (Bindings/GUIContentScripting.h).
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/IMGUI/UTF16String.h"

class Texture;

struct GUIContent
{
    UTF16String text;
    UTF16String tooltip;
    PPtr<Texture> image;  // instance ID 0 = none

    // The image when it still resolves, else null.
    Texture* GetImage() const;
    // Empty text and tooltip, no image.
    void Clear();
};
