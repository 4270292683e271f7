#pragma once
// Test support of the dynamic font texture: the font tests' start of the
// classes, dynamic fonts over fresh textures, destroyed after the test.
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace fonttexturetest
{
// One start of the classes for every test of the executable.
inline void EnsureFontTextureRuntime() { fonttest::EnsureFontsRuntime(); }

// Fonts and textures made by a test.
class FontTextureObjects : public texturetest::TextureObjects
{
public:
    // A dynamic font over a fresh texture. Without data every glyph it is
    // asked for has no pixels and no advance, and takes a box of spacing plus
    // twice the padding on each side.
    Font& MakeFont(int fontSize, int spacing = 1, int padding = 0)
    {
        Font& font = Make<Font>();
        font.SetConvertCase(kDynamicFontConvertCase);
        font.SetFontSize(fontSize);
        font.SetCharacterSpacing(spacing);
        font.SetCharacterPadding(padding);
        m_Texture = &Make<Texture2D>();
        font.SetTexture(m_Texture);
        return font;
    }
    // The same over a font file, post-loaded as after a file read (faces opened, texture reset).
    Font& MakeFontWithData(const char* path, int fontSize, int spacing = 1, int padding = 0)
    {
        Font& font = MakeFont(fontSize, spacing, padding);
        font.SetFontData(fonttest::ReadFile(path));
        font.PostLoad(1);
        return font;
    }

    Texture2D* m_Texture = nullptr;
};

// A test of dynamic fonts on the recording device (textures up to 4096 on a
// side); its fonts and textures are destroyed after it.
class FontTextureTest : public ::testing::Test, public FontTextureObjects
{
protected:
    void SetUp() override
    {
        EnsureFontTextureRuntime();
        m_State = std::make_unique<texturetest::TextureStateGuard>();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        gGraphicsCaps.maxTextureSize = 4096;
    }
    void TearDown() override
    {
        DestroyAll();
        m_Device.reset();
        m_State.reset();
    }
    RecordingGfxDevice& Device() { return **m_Device; }

    std::unique_ptr<texturetest::TextureStateGuard> m_State;
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
};
} // namespace fonttexturetest
