// The screen elements through the content's GUI texture shader on the process's real device, a camera of
// 480 x 320 on the display's bottom left, pixels read back (within 1).
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/IMGUI/Tests/GUIElementTestSupport.h"
#include "Runtime/IMGUI/Tests/GUIPixelTestSupport.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"

namespace guielementpixeltest
{
class PixelResources final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* name) override
    {
        if (classID == kShaderClassID && std::strcmp(name, "Internal-GUITexture.shader") == 0)
            return shader;
        if (classID == kFontClassID && std::strcmp(name, "Arial.ttf") == 0)
            return font;
        return nullptr;
    }
    Shader* shader = nullptr;
    Font* font = nullptr;
};

struct Box
{
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; // inclusive, y up from the display's bottom
};

class GUIElementPixelTest : public guipixeltest::GUIPixelTest
{
protected:
    void SetUp() override
    {
        GUIPixelTest::SetUp();
        if (IsSkipped())
            return;
        m_Saved = &GetBuiltinResourceHooks();
        m_Resources.shader = MakeShader(guipixeltest::ContentShader("Internal-GUITexture.shader"));
        SetBuiltinResourceHooks(&m_Resources);
        ResetGUITextureMaterial();
        GUIText::ResetDefaultFont();
        TextMeshLayout::FlushCache();
        if (GetCameraManagerPtr() == nullptr)
        {
            CreateCameraManager();
            m_MadeManager = true;
        }
        GetCameraManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        GUIElementRegistry::Destroy();
        GUIElementRegistry::Create();
        // The camera's 480 x 320 pixels from the display's bottom left; what lies above the display is cut.
        Device().SetViewport(0, 0, 480, 320);
        const float black[4] = {0, 0, 0, 1};
        Device().Clear(kClearAll, black, 1.0f, 0);
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        DestroyTracked();
        GUIElementRegistry::Destroy();
        GUIElementRegistry::Create();
        TextMeshLayout::FlushCache();
        GUIText::ResetDefaultFont();
        ResetGUITextureMaterial();
        SetBuiltinResourceHooks(m_Saved);
        if (m_MadeManager)
            DestroyCameraManager();
        GUIPixelTest::TearDown();
    }
    Texture2D* White()
    {
        Texture2D* texture = Track(CreateObjectFromCode<Texture2D>());
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0);
        std::memset(texture->GetRawImageData(), 255, 4 * 4 * 4);
        texture->SetFilterMode(kTexFilterNearest);
        texture->UpdateImageDataKeepMipmaps();
        return texture;
    }
    GameObject& MakeGameObject(const Vector3f& position)
    {
        GameObject* go = Track(CreateObjectFromCode<GameObject>());
        Transform* transform = Track(CreateObjectFromCode<Transform>());
        go->AttachComponent(*transform);
        transform->SetPosition(position);
        go->Activate();
        return *go;
    }
    template<class T>
    T& Add(GameObject& go)
    {
        T* component = Track(CreateObjectFromCode<T>());
        go.AttachComponent(*component);
        return *component;
    }
    GUILayer& MakeLayerCamera()
    {
        GameObject& go = MakeGameObject(Vector3f(0, 0, 0));
        Add<Camera>(go);
        return Add<GUILayer>(go);
    }
    // The bounds of the pixels whose red is above half.
    Box RedBox()
    {
        const std::vector<UInt8> pixels = ReadDisplay();
        Box box;
        for (int row = 0; row < m_Height; ++row)
            for (int x = 0; x < m_Width; ++x)
                if (pixels[(size_t(row) * m_Width + x) * 4] > 128)
                {
                    const int y = m_Height - 1 - row;
                    box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                    box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
                }
        return box;
    }

    PixelResources m_Resources;
    BuiltinResourceHooks* m_Saved = nullptr;
    bool m_MadeManager = false;
};

// "A" is one solid glyph that fills its whole cell (8 x 12): the text's rectangle. Anchored in the middle
// centre at the camera's centre, it covers x 236..243 and y 154..165, centred on (240, 160).
TEST_F(GUIElementPixelTest, TextAIsCentredOnTheCamerasCentre)
{
    Texture2D* white = White();
    Font& font = *Track(CreateObjectFromCode<Font>());
    font.SetFontSize(12);
    font.SetLineSpacing(12.0f);
    font.SetAscent(12.0f);
    font.AddCharacterInfoEntry(Rectf(0, 0, 1, 1), Rectf(0, 0, 8, -12), 8.0f, 'A', false, 0, 0);
    font.SetTexture(white);
    Material* material = Track(Material::CreateForShader(m_Resources.shader, 13));
    material->SetTexture(FastPropertyName("_MainTex").index, white);
    font.SetMaterial(material);
    m_Resources.font = &font;

    GUILayer& layer = MakeLayerCamera();
    GameObject& go = MakeGameObject(Vector3f(0.5f, 0.5f, 0.0f));
    GUIText& text = Add<GUIText>(go);
    text.SetText("A");
    text.SetAnchor(kTextAnchorMiddleCenter);
    text.SetColor(ColorRGBA32(255, 0, 0, 255));
    layer.Render();

    const Box box = RedBox();
    EXPECT_NEAR(box.x0, 236, 1);
    EXPECT_NEAR(box.x1, 243, 1);
    EXPECT_NEAR(box.y0, 154, 1);
    EXPECT_NEAR(box.y1, 165, 1);
}

// A 64 x 64 inset square around a quarter of the camera (120, 80); scale 1 at the centre with no inset covers
// the whole camera (all of the display that it overlaps).
TEST_F(GUIElementPixelTest, ATextureCoversItsRectangle)
{
    GUILayer& layer = MakeLayerCamera();
    GameObject& go = MakeGameObject(Vector3f(0.25f, 0.25f, 0.0f));
    go.QueryComponent<Transform>()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    GUITexture& element = Add<GUITexture>(go);
    element.SetTexture(White());
    element.SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    element.SetPixelInset(Rectf(-32.0f, -32.0f, 64.0f, 64.0f));
    layer.Render();
    const Box box = RedBox();
    EXPECT_NEAR(box.x0, 88, 1);
    EXPECT_NEAR(box.x1, 151, 1);
    EXPECT_NEAR(box.y0, 48, 1);
    EXPECT_NEAR(box.y1, 111, 1);

    go.QueryComponent<Transform>()->SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
    go.QueryComponent<Transform>()->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    element.SetPixelInset(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    layer.Render();
    const Box whole = RedBox();
    EXPECT_EQ(std::vector<int>({whole.x0, whole.y0, whole.x1, whole.y1}),
              std::vector<int>({0, 0, m_Width - 1, m_Height - 1}));
}
} // namespace guielementpixeltest
