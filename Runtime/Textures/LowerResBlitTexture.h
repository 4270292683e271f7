#pragma once
// The screen manager's blit texture: a 2D texture without pixels, mip maps
// or uploads of its own. The platform's presentation code gives it the size
// of a rendering surface smaller than the display, binds that surface's
// texture to its ID and draws it over the screen. Not a registered class (it
// answers Texture's class ID). Main thread.
#include "Runtime/Textures/Texture.h"

class LowerResBlitTexture final : public Texture
{
public:
    LowerResBlitTexture(MemLabelId label, int mode) : Texture(label, mode) {}

    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(const ImageView& destination, int imageIndex = 0) const override { return false; }
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }
    void ApplySettings() override {}
    void UnloadFromGfxDevice(bool forceUnloadAll) override {}
    void UploadToGfxDevice() override {}
    void UploadTexture(bool dontUseSubImage) override {}

    // The surface's size; the texel size becomes (1 / width, 1 / height).
    void SetDataSize(int width, int height);

private:
    SInt32 m_DataWidth = 0;
    SInt32 m_DataHeight = 0;
};

// Made from code (label BaseObject, hide flags 13); the caller keeps it.
LowerResBlitTexture* CreateLowerResBlitTexture();
