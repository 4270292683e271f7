#pragma once
// Cubemap (class 89, base Texture2D): a Texture2D whose CPU copy holds six
// square, power-of-two faces one after the other (image i is face i, each
// with its mip chain), uploaded as one cube-map texture. It also names the
// six 2D textures it was built from; nothing here reads them. Ownership and
// threads as for Texture2D.
#include <vector>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Textures/Texture2D.h"

constexpr int kCubemapFaceCount = 6;

class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D, kCubemapClassID)
public:
    // Texture2D construction, then six null source references.
    Cubemap(MemLabelId label, int mode);
    ~Cubemap() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    int GetDimension() const override { return kTexDimCube; }
    // Square, power-of-two faces only (reported otherwise); always six images,
    // whatever imageCount says.
    bool InitTexture(int width, int height, TextureFormat format, UInt32 flags = kTextureCreateMipMap,
                     int imageCount = kCubemapFaceCount, UInt32 nativeTexture = 0) override;
    // The six faces as stored (no resampling, no master limit), clamped;
    // an image count other than 6 or unequal device sides are reported and
    // nothing is uploaded. Frees the CPU copy afterwards unless readable.
    void UploadTexture(bool dontUseSubImage) override;
    // Each face's chain from its level 0 (uncompressed formats, six faces).
    void RebuildMipMap() override;

    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }
    const std::vector<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}
