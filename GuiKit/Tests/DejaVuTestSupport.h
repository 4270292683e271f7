#pragma once
// A dynamic engine font over DejaVu Sans (the system font package of the test machines), rasterised by the engine:
// DejaVuBaseFont loads it at 16 px into a texture of its own and destroys both at the end of its life. The
// texture size cap is raised while it lives, as the recording device reports a small one.

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/Rendering/Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace guikittest {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class DejaVuBaseFont
{
public:
    // Fails the test (and leaves get() null) when the font file is missing.
    DejaVuBaseFont()
    {
        std::ifstream file(kDejaVuSans, std::ios::binary);
        EXPECT_TRUE(file) << kDejaVuSans;
        if (!file)
            return;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        dynamic_array<char> data(kMemFont);
        data.assign(bytes.data(), bytes.data() + bytes.size());
        ::Font* native = CreateObjectFromCode<::Font>();
        m_NativeID = native->GetInstanceID();
        native->SetConvertCase(kDynamicFontConvertCase);
        native->SetFontSize(16);
        if (gGraphicsCaps.maxTextureSize < 1024)
        {
            m_SavedMaxTextureSize = gGraphicsCaps.maxTextureSize;
            gGraphicsCaps.maxTextureSize = 4096;
        }
        ::Texture2D* texture = CreateObjectFromCode<::Texture2D>();
        m_TextureID = texture->GetInstanceID();
        native->SetTexture(texture);
        native->SetFontNames({"DejaVu Sans"});
        native->SetFontData(data);
        native->PostLoad(1);
        m_Base = managed::Ref<VelmoEngine::Font>(dynamic_cast<VelmoEngine::Font*>(GetOrCreateScriptingObject(native)));
    }
    ~DejaVuBaseFont()
    {
        m_Base.Reset();
        for (SInt32 id : {m_NativeID, m_TextureID})
            if (::Object* native = id ? ::Object::IDToPointer(id) : nullptr)
                DestroyObjectChecked(native, true);
        if (m_SavedMaxTextureSize >= 0)
            gGraphicsCaps.maxTextureSize = m_SavedMaxTextureSize;
    }
    DejaVuBaseFont(const DejaVuBaseFont&) = delete;
    DejaVuBaseFont& operator=(const DejaVuBaseFont&) = delete;

    const managed::Ref<VelmoEngine::Font>& get() const { return m_Base; }

private:
    SInt32 m_NativeID = 0;
    SInt32 m_TextureID = 0;
    int m_SavedMaxTextureSize = -1;
    managed::Ref<VelmoEngine::Font> m_Base;
};

} // namespace guikittest
