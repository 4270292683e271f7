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
        m_Scene.Begin(MakeShader(guipixeltest::ContentShader("Internal-GUITexture.shader")));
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
        m_Scene.End();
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

    // The red box is (x0, y0) to (x1, y1), inclusive, within a pixel.
    void ExpectRedBox(int x0, int y0, int x1, int y1)
    {
        const Box box = RedBox();
        EXPECT_NEAR(box.x0, x0, 1);
        EXPECT_NEAR(box.y0, y0, 1);
        EXPECT_NEAR(box.x1, x1, 1);
        EXPECT_NEAR(box.y1, y1, 1);
    }

    guielementtest::ElementScene m_Scene;
    guielementtest::ElementResources& m_Resources = m_Scene.resources;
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
    Material* material = Track(Material::CreateForShader(m_Resources.textureShader, 13));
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

    ExpectRedBox(236, 154, 243, 165);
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
    ExpectRedBox(88, 48, 151, 111);

    go.QueryComponent<Transform>()->SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
    go.QueryComponent<Transform>()->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    element.SetPixelInset(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    layer.Render();
    ExpectRedBox(0, 0, m_Width - 1, m_Height - 1);
}
} // namespace guielementpixeltest
