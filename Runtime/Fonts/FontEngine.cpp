/*
 * Closes a table's FreeType faces and empties it, so no closed handle remains.
 */
#include "Runtime/Fonts/FontEngine.h"

void CloseFontFaces(FontFaceTable& faces)
{
    for (auto& entry : faces)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    faces.clear();
}

void InitializeFontEngine() {}
void CleanupFontEngine() {}
