/*
 * Makes the blit texture object and stores its size together with the texel size derived from it.
 */
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Core/BaseClasses/GameObject.h"

void LowerResBlitTexture::SetDataSize(int width, int height)
{
    m_DataWidth = width;
    m_DataHeight = height;
    // A side of zero or less gives a texel size of 1 instead of a division by zero.
    SetTexelSize(width > 0 ? 1.0f / width : 1.0f, height > 0 ? 1.0f / height : 1.0f);
}

LowerResBlitTexture* CreateLowerResBlitTexture()
{
    LowerResBlitTexture* texture = CreateObjectFromCode<LowerResBlitTexture>(4, kMemBaseObject);
    if (texture != nullptr)
        texture->SetHideFlags(13);
    return texture;
}
