// The text mesh over a stand-in layout (a fixed laid-out mesh and text size):
// placement by anchor, alignment and scale, when it rebuilds, the renderer it
// hands its mesh to, the built-in font, and its stored form.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontHooks.h"
#include "Runtime/Fonts/TextMesh.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"

// A renderer deriving from MeshRenderer: it draws meshes of its own.
class TextMeshTestRenderer : public MeshRenderer
{
    // Its class id is its own, so an exact lookup for MeshRenderer passes it by. One test relies
    // on this to show that a text mesh does not give such a renderer its mesh.
    DECLARE_OBJECT_CLASS(TextMeshTestRenderer, MeshRenderer, 198)
public:
    TextMeshTestRenderer(MemLabelId label, int mode) : MeshRenderer(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS_INLINE(TextMeshTestRenderer)

namespace
{
scenetest::SceneTestClass<TextMeshTestRenderer> s_TestRendererClass;

// Compared with the logged errors word for word, so these must match TextMesh's messages exactly.
const char kBadTextError[] = "TextMesh text is not valid UTF-8; it is shown empty.";
const char kNoLayoutError[] = "TextMesh has no font or no text layout to lay its text out; its mesh is empty.";

// The laid-out text: width 40, height 20 (font pixels); its mesh one quad
// with colours and uvs.
constexpr float kTextWidth = 40.0f;
constexpr float kTextHeight = 20.0f;

// Counts and records the requests it gets, and is installed as the hooks while it lives. The text
// size of 40 by 20 differs from its 8 by 10 quad, so a placement worked out from the mesh bounds
// instead of the text rectangle would fail.
struct StandInLayout : TextLayoutHooks
{
    StandInLayout()
    {
        mesh = CreateObjectFromCode<Mesh>();
        // z runs from 0 to 2 so that the tests can tell the scaling of z from the lift added to
        // it. The bounds have centre (4, 5, 1) and extent (4, 5, 1).
        const Vector3f positions[4] = {{0, 0, 0}, {8, 0, 1}, {8, 10, 2}, {0, 10, 0}};
        const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}};
        mesh->SetVertices(positions, 4);
        mesh->SetUv(0, uvs, 4);
        mesh->SetColors32(colors, 4);
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0));
        mesh->RecalculateBounds();
        SetTextLayoutHooks(this);
    }
    ~StandInLayout()
    {
        // Unhooked before the mesh goes, so no later request can be given a deleted mesh.
        SetTextLayoutHooks(nullptr);
        DeleteObject(mesh);
    }
    bool GetTextMesh(const TextLayoutRequest& request, LaidOutText& out) override
    {
        // Counted before the availability check, so calls tells whether the layout was asked, not
        // whether it answered.
        ++calls;
        last = request;
        // The characters are copied because the pointer kept in last may not be valid after the
        // call; tests read lastText instead of last.text.
        lastText.assign(request.text, request.text + request.length);
        if (!available)
            return false;
        anchor = request.anchor;
        // Carries the anchor to GetTextOffset. It points at a single member, so it stands for the
        // latest request only.
        out.entry = &anchor;
        out.mesh = mesh;
        out.textRect = Rectf(0.0f, 0.0f, kTextWidth, kTextHeight);
        return true;
    }
    // The layout's rule: columns at x, x + width/2, x + width; rows at y,
    // (2y + height - text height)/2, y + height - text height.
    Vector2f GetTextOffset(const LaidOutText& text, const Rectf& rect) override
    {
        // Anchors 0 to 8 go row by row: 5 gives column 5 % 3 = 2 and row 5 / 3 = 1.
        const int a = *static_cast<const int*>(text.entry);
        const float column[3] = {rect.x, rect.x + rect.width * 0.5f, rect.x + rect.width};
        const float row[3] = {rect.y, (2.0f * rect.y + rect.height - kTextHeight) * 0.5f,
                              rect.y + rect.height - kTextHeight};
        return Vector2f(column[a % 3], row[(a / 3) % 3]);
    }

    Mesh* mesh = nullptr;
    bool available = true;
    int calls = 0;
    int anchor = 0;
    TextLayoutRequest last;
    std::vector<UInt16> lastText;
};

// The built-in resources: one font under (128, "Arial.ttf").
struct StandInBuiltins : BuiltinResourceHooks
{
    StandInBuiltins() { SetBuiltinResourceHooks(this); }
    ~StandInBuiltins() { SetBuiltinResourceHooks(nullptr); }
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        ++fetches;
        return classID == kFontClassID && std::string(fileName) == "Arial.ttf" ? font : nullptr;
    }
    Object* font = nullptr;
    int fetches = 0;
};

class TextMeshTest : public fonttest::FontTest
{
protected:
    void SetUp() override
    {
        fonttest::FontTest::SetUp();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        m_Layout = std::make_unique<StandInLayout>();
        m_Font = &MakeFont();
        // With pixel scale 1 and character size 1 a font pixel is one unit, so tests can compare
        // offsets directly.
        m_Font->SetPixelScale(1.0f);
    }
    void TearDown() override
    {
        // Ids are kept instead of pointers because a test may destroy an object itself; its id
        // then gives null and is skipped. The newest goes first.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object);
        fonttest::FontTest::TearDown();
        Renderer::ClearPendingRenderers();
        // Kept until the game objects and the base fixture are done, so a rebuild set off on the
        // way would still find the hooks and a live mesh.
        m_Layout.reset();
        m_Device.reset();
    }
    GameObject& MakeGameObject(const char* first = nullptr, const char* second = nullptr)
    {
        GameObject* go = CreateGameObject(EngineString("Text"), "Transform", first, second, nullptr);
        m_GameObjects.push_back(go->GetInstanceID());
        return *go;
    }
    template<class T> static T* Get(GameObject& go)
    {
        // The exact class id leaves out subclasses, so asking for MeshRenderer does not return a
        // TextMeshTestRenderer and the cast fits the object.
        return static_cast<T*>(go.QueryComponentExactClassID(T::kClassID));
    }
    // A text mesh over the test font, attached to an active game object with a MeshRenderer.
    TextMesh& MakeTextMesh(const char* text = "A")
    {
        GameObject& go = MakeGameObject("MeshRenderer");
        TextMesh* textMesh = CreateObjectFromCode<TextMesh>();
        textMesh->SetFont(m_Font);
        go.AttachComponent(*textMesh);
        // Set last because SetText builds the mesh, which needs the font and a renderer to hand it
        // to. It builds only when the text changes, and a new text mesh holds "", so passing ""
        // here would build nothing.
        textMesh->SetText(text);
        return *textMesh;
    }

    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    std::unique_ptr<StandInLayout> m_Layout;
    Font* m_Font = nullptr;
    std::vector<SInt32> m_GameObjects;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}
} // namespace

TEST_F(TextMeshTest, RegistrationAndValuesAfterReset)
{
    const ClassInfo* info = FindClassInfo(kTextMeshClassID);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->className, "TextMesh");
    ASSERT_NE(info->base, nullptr);
    EXPECT_EQ(info->base->classID, kComponentClassID);
    EXPECT_FALSE(info->isAbstract);
    TextMesh& textMesh = *CreateObjectFromCode<TextMesh>();
    // No game object holds this one, so it is recorded in the base fixture's m_Objects instead of
    // m_GameObjects.
    m_Objects.push_back(textMesh.GetInstanceID());
    EXPECT_EQ(textMesh.GetText(), "");
    EXPECT_EQ(textMesh.GetOffsetZ(), 0.0f);
    EXPECT_EQ(textMesh.GetCharacterSize(), 1.0f);
    EXPECT_EQ(textMesh.GetLineSpacing(), 1.0f);
    EXPECT_EQ(textMesh.GetAnchor(), 0);
    EXPECT_EQ(textMesh.GetAlignment(), 0);
    EXPECT_EQ(textMesh.GetTabSize(), 4.0f);
    EXPECT_EQ(textMesh.GetFontSize(), 0);
    EXPECT_EQ(textMesh.GetFontStyle(), 0);
    EXPECT_TRUE(textMesh.GetRichText());
    EXPECT_EQ(textMesh.GetFontReference().GetInstanceID(), 0);
    EXPECT_EQ(textMesh.GetColor(), ColorRGBA32(255, 255, 255, 255));
}

struct OffsetCase
{
    SInt16 anchor;
    SInt16 alignment;
    // x is (alignment - anchor % 3) / 2 and y is (anchor / 3) / 2, where anchor / 3 is a
    // whole-number division. Anchor 8 with alignment 0 gives (-1, 1), so the layout's origin lands
    // on (-40, 20).
    float x, y; // in text widths and heights
};

TEST_F(TextMeshTest, OffsetsFollowAnchorAndAlignment)
{
    const OffsetCase cases[] = {
        {4, 1, 0.0f, 0.5f},  {8, 0, -1.0f, 1.0f}, {0, 2, 1.0f, 0.0f},  {0, 0, 0.0f, 0.0f},
        {1, 0, -0.5f, 0.0f}, {2, 1, -0.5f, 0.0f}, {3, 0, 0.0f, 0.5f},  {5, 2, 0.0f, 0.5f},
        {6, 1, 0.5f, 1.0f},  {7, 2, 0.5f, 1.0f},  {2, 2, 0.0f, 0.0f},  {8, 1, -0.5f, 1.0f},
    };
    TextMesh& textMesh = MakeTextMesh();
    for (const OffsetCase& c : cases)
    {
        textMesh.SetAnchor(c.anchor);
        textMesh.SetAlignment(c.alignment);
        textMesh.RebuildMesh();
        // The layout's vertex (0, 0, 0) lands on the offset.
        ExpectNear(textMesh.GetMesh()->GetVertices()[0], Vector3f(c.x * kTextWidth, c.y * kTextHeight, 0.0f));
        EXPECT_EQ(m_Layout->last.anchor, c.anchor);
        EXPECT_EQ(m_Layout->last.alignment, c.alignment);
    }
}

struct PlacementCase
{
    float characterSize, pixelScale, offsetZ;
};

TEST_F(TextMeshTest, VerticesAndBoundsAreScaledMirroredAndLifted)
{
    const PlacementCase cases[] = {{1.0f, 1.0f, 3.0f}, {2.0f, 0.25f, -1.0f}, {1.0f, 0.1f, 0.0f}};
    TextMesh& textMesh = MakeTextMesh();
    // A copy from before the rebuilds. Should a rebuild write into the layout's own mesh, later
    // cases would no longer match it.
    const std::vector<Vector3f> source = m_Layout->mesh->GetVertices();
    for (const PlacementCase& c : cases)
    {
        // For the second case s = 2 * 0.25 = 0.5, so (8, 10, 2) becomes (4, -5, 0): scaled,
        // mirrored in y, and lifted by -1 after the scaling.
        const float s = c.characterSize * c.pixelScale;
        m_Font->SetPixelScale(c.pixelScale);
        textMesh.SetCharacterSize(c.characterSize);
        textMesh.SetOffsetZ(c.offsetZ);
        textMesh.RebuildMesh();
        const Mesh& mesh = *textMesh.GetMesh();
        const std::vector<Vector3f> placed = mesh.GetVertices();
        ASSERT_EQ(placed.size(), source.size());
        for (size_t i = 0; i < placed.size(); ++i) // anchor 0, alignment 0: offset (0, 0)
            ExpectNear(placed[i], Vector3f(s * source[i].x, -s * source[i].y, s * source[i].z + c.offsetZ));
        // The centre is mirrored with the vertices, but the extent stays positive. The second case
        // gives centre (2, -2.5, -0.5) and extent (2, 2.5, 0.5).
        ExpectNear(mesh.GetBounds().m_Center, Vector3f(4 * s, -5 * s, s + c.offsetZ));
        ExpectNear(mesh.GetBounds().m_Extent, Vector3f(4 * s, 5 * s, s));
        EXPECT_EQ(mesh.GetUv(0), m_Layout->mesh->GetUv(0));
        EXPECT_EQ(mesh.GetColors32(), m_Layout->mesh->GetColors32());
        // Mirroring y reverses the winding of the triangles, yet the indices are expected just as
        // the layout gave them.
        EXPECT_EQ(mesh.GetIndices(0), m_Layout->mesh->GetIndices(0));
    }
}

TEST_F(TextMeshTest, CharacterSizeZeroCollapsesToThePlanePoint)
{
    TextMesh& textMesh = MakeTextMesh();
    // Anchor 8 has an offset of (-40, 20) at scale 1, so the test also shows that this offset is
    // scaled along with the vertices, while the z offset is not.
    textMesh.SetAnchor(8);
    textMesh.SetCharacterSize(0.0f);
    textMesh.SetOffsetZ(2.5f);
    textMesh.RebuildMesh();
    const Mesh& mesh = *textMesh.GetMesh();
    for (const Vector3f& p : mesh.GetVertices())
        ExpectNear(p, Vector3f(0.0f, 0.0f, 2.5f));
    ExpectNear(mesh.GetBounds().m_Center, Vector3f(0.0f, 0.0f, 2.5f));
    ExpectNear(mesh.GetBounds().m_Extent, Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(TextMeshTest, SetTextRebuildsOnlyForADifferentTextAndPassesTheSettings)
{
    TextMesh& textMesh = MakeTextMesh("ab");
    // Later counts are relative to this one, so the test does not depend on how many layouts the
    // setup took.
    const int afterFirst = m_Layout->calls;
    textMesh.SetText("ab");
    EXPECT_EQ(m_Layout->calls, afterFirst);
    // These setters do not rebuild: the one extra call below comes from SetText, and its request
    // carries the values set here.
    textMesh.SetTabSize(8.0f);
    textMesh.SetLineSpacing(1.5f);
    textMesh.SetRichText(false);
    textMesh.SetColor(ColorRGBA32(1, 2, 3, 4));
    textMesh.SetFontSize(24);
    textMesh.SetFontStyle(3);
    textMesh.SetText("a\xC3\xA9\xE4\xB8\x80"); // a, e acute, a CJK ideograph: three units
    EXPECT_EQ(m_Layout->calls, afterFirst + 1);
    EXPECT_EQ(m_Layout->lastText, (std::vector<UInt16>{'a', 0xE9, 0x4E00}));
    const TextLayoutRequest& r = m_Layout->last;
    EXPECT_EQ(r.font, m_Font);
    EXPECT_EQ(r.wrapWidth, 0.0f);
    EXPECT_EQ(r.tabSize, 8.0f);
    EXPECT_EQ(r.lineSpacing, 1.5f);
    EXPECT_FALSE(r.richText);
    EXPECT_FALSE(r.pixelCorrect);
    EXPECT_EQ(r.color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(r.fontSize, 24);
    EXPECT_EQ(r.fontStyle, 3);
    // "a" is a prefix of the text before it, so a comparison limited to the new length would
    // wrongly see no change.
    textMesh.SetText("a");
    EXPECT_EQ(m_Layout->calls, afterFirst + 2); // shorter: different
    // Ill-formed UTF-8 is laid out as an empty text.
    LogCapture log;
    // The byte FF cannot occur in UTF-8. The layout is still called, with length 0, or lastText
    // would keep the 'a' from before.
    textMesh.SetText("a\xFF");
    EXPECT_TRUE(m_Layout->lastText.empty());
    EXPECT_EQ(fonttest::Errors(log), (std::vector<std::string>{kBadTextError}));
}

TEST_F(TextMeshTest, OneOwnedMeshHiddenAndDestroyedWithTheComponent)
{
    TextMesh& textMesh = MakeTextMesh();
    Mesh* mesh = textMesh.GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 13);
    textMesh.SetText("other");
    textMesh.RebuildMesh();
    // A rebuild refills the same mesh, so the reference the renderer holds stays good without
    // being handed over again.
    EXPECT_EQ(textMesh.GetMesh(), mesh);
    GameObject& go = *textMesh.GetGameObject();
    EXPECT_EQ(Get<MeshRenderer>(go)->GetSharedMeshReference().GetInstanceID(), mesh->GetInstanceID());
    // Read now because the mesh pointer cannot be used once the component is destroyed.
    const SInt32 meshID = mesh->GetInstanceID();
    DestroyObjectChecked(&textMesh);
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr);
}

TEST_F(TextMeshTest, InactiveGameObjectIsNotBuiltOnLoadButByRebuildAll)
{
    GameObject& go = MakeGameObject("MeshRenderer");
    go.Deactivate(0);
    TextMesh* textMesh = CreateObjectFromCode<TextMesh>();
    textMesh->SetFont(m_Font);
    go.AttachComponent(*textMesh);
    // With the game object inactive, PostLoad builds nothing and the renderer stays without a
    // mesh. RebuildAll makes no such exception, so it is the call that brings inactive text meshes
    // up to date.
    textMesh->PostLoad(0);
    EXPECT_EQ(m_Layout->calls, 0);
    EXPECT_EQ(Get<MeshRenderer>(go)->GetSharedMeshReference().GetInstanceID(), 0);
    TextMesh::RebuildAll();
    EXPECT_EQ(m_Layout->calls, 1);
    EXPECT_EQ(textMesh->GetMesh()->GetVertexCount(), 4);
}

TEST_F(TextMeshTest, FontLoadRebuildsEveryTextMeshUnlessBitZeroIsSet)
{
    MakeTextMesh();
    MakeTextMesh();
    const int before = m_Layout->calls;
    // The 1 holds the rebuild back. With 0 the two text meshes are rebuilt once each, hence before
    // + 2.
    m_Font->PostLoad(1);
    EXPECT_EQ(m_Layout->calls, before);
    m_Font->PostLoad(0);
    EXPECT_EQ(m_Layout->calls, before + 2);
}

TEST_F(TextMeshTest, AMissingFontFallsBackToTheBuiltinOneFetchedOnce)
{
    StandInBuiltins builtins;
    Font& builtin = MakeFont();
    builtins.font = &builtin;
    Font& named = MakeFont();
    TextMesh& textMesh = MakeTextMesh();
    textMesh.SetFont(&named);
    EXPECT_EQ(textMesh.GetFont(), &named);
    // After this the stored reference leads to no object, and GetFont turns to the built-in font.
    DestroyObjectChecked(&named, true);
    EXPECT_EQ(textMesh.GetFont(), &builtin);
    textMesh.RebuildMesh();
    EXPECT_EQ(m_Layout->last.font, &builtin);
    // The count need not be 1 here; what matters is that the next rebuild adds nothing, as the
    // fetched font is remembered.
    const int fetches = builtins.fetches;
    textMesh.RebuildMesh();
    EXPECT_EQ(builtins.fetches, fetches);
    // A built-in font that went away is fetched again.
    DestroyObjectChecked(&builtin, true);
    builtins.font = nullptr;
    EXPECT_EQ(textMesh.GetFont(), nullptr);
    EXPECT_GT(builtins.fetches, fetches);
}

TEST_F(TextMeshTest, NoLayoutOrNoFontClearsTheMeshAndLogsOnce)
{
    TextMesh& textMesh = MakeTextMesh();
    ASSERT_EQ(textMesh.GetMesh()->GetVertexCount(), 4);
    LogCapture log;
    // Two failed rebuilds in a row log one error. The successful one further down makes the text
    // mesh ready to log again, so the missing font adds a second, and the list at the end holds
    // the message twice.
    m_Layout->available = false;
    textMesh.RebuildMesh();
    textMesh.RebuildMesh();
    EXPECT_EQ(textMesh.GetMesh()->GetVertexCount(), 0);
    m_Layout->available = true;
    textMesh.RebuildMesh();
    EXPECT_EQ(textMesh.GetMesh()->GetVertexCount(), 4);
    // No font at all (none named, no built-in): the layout is not asked.
    textMesh.SetFont(PPtr<Font>());
    const int calls = m_Layout->calls;
    textMesh.RebuildMesh();
    EXPECT_EQ(m_Layout->calls, calls);
    EXPECT_EQ(textMesh.GetMesh()->GetVertexCount(), 0);
    EXPECT_EQ(fonttest::Errors(log), (std::vector<std::string>{kNoLayoutError, kNoLayoutError}));
}

TEST_F(TextMeshTest, ARendererAddedLaterGetsTheMeshButASubclassDoesNot)
{
    GameObject& go = MakeGameObject();
    TextMesh* textMesh = CreateObjectFromCode<TextMesh>();
    textMesh->SetFont(m_Font);
    go.AttachComponent(*textMesh);
    textMesh->SetText("late");
    TextMeshTestRenderer* subclass = CreateObjectFromCode<TextMeshTestRenderer>();
    go.AttachComponent(*subclass);
    EXPECT_EQ(subclass->GetSharedMeshReference().GetInstanceID(), 0);
    // Tried again with the renderer already attached, so neither attaching nor a rebuild gives the
    // subclass a mesh.
    textMesh->RebuildMesh();
    EXPECT_EQ(subclass->GetSharedMeshReference().GetInstanceID(), 0);
    MeshRenderer* renderer = CreateObjectFromCode<MeshRenderer>();
    // No rebuild follows: attaching alone has to hand over the mesh that is already built.
    go.AttachComponent(*renderer);
    EXPECT_EQ(renderer->GetSharedMeshReference().GetInstanceID(), textMesh->GetMesh()->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), textMesh->GetMesh());
}

TEST_F(TextMeshTest, StoredFormIsOneFieldListInOrder)
{
    TextMesh& textMesh = *CreateObjectFromCode<TextMesh>();
    m_Objects.push_back(textMesh.GetInstanceID());
    TypeTree tree;
    GenerateTypeTree(textMesh, tree, 0);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "TextMesh");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m_GameObject", "PPtr<GameObject>"}, {"m_Text", "string"},        {"m_OffsetZ", "float"},
        {"m_CharacterSize", "float"},         {"m_LineSpacing", "float"},   {"m_Anchor", "SInt16"},
        {"m_Alignment", "SInt16"},            {"m_TabSize", "float"},       {"m_FontSize", "int"},
        {"m_FontStyle", "int"},               {"m_RichText", "bool"},       {"m_Font", "PPtr<Font>"},
        {"m_Color", "ColorRGBA"},
    };
    std::vector<std::pair<std::string, std::string>> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back({child.m_Name.c_str(), child.m_Type.c_str()});
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Text.Array.data")->m_Type, "char");
    EXPECT_NE(0u, TypeTree::FindByPath(tree, "m_Text.Array")->m_MetaFlag & kFieldFlagAlignAfter);
    EXPECT_NE(0u, TypeTree::FindByPath(tree, "m_RichText")->m_MetaFlag & kFieldFlagAlignAfter);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Color.rgba")->m_Type, "unsigned int");

    // Written, then read into a fresh one: every field comes back.
    textMesh.SetFont(m_Font);
    // The values set in this block differ from those after reset, so a field left out of writing
    // or reading would show up in the copy.
    textMesh.SetText("Hi");
    textMesh.SetOffsetZ(1.5f);
    textMesh.SetCharacterSize(0.25f);
    textMesh.SetLineSpacing(2.0f);
    textMesh.SetAnchor(7);
    textMesh.SetAlignment(2);
    textMesh.SetTabSize(3.0f);
    // A negative size is expected back as it was given, so neither the setter nor the reading may
    // clamp it.
    textMesh.SetFontSize(-5);
    textMesh.SetFontStyle(2);
    textMesh.SetRichText(false);
    textMesh.SetColor(ColorRGBA32(10, 20, 30, 40));
    // The sum at the end comes to 60 bytes: "Hi" takes 4 for its length and 2 for its characters,
    // padded from 6 to 8, and the bool is padded from 1 to 4.
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(textMesh);
    TextMesh& copy = *CreateObjectFromCode<TextMesh>();
    m_Objects.push_back(copy.GetInstanceID());
    ReadObjectFromBytes(copy, bytes);
    EXPECT_EQ(copy.GetText(), "Hi");
    EXPECT_EQ(copy.GetOffsetZ(), 1.5f);
    EXPECT_EQ(copy.GetCharacterSize(), 0.25f);
    EXPECT_EQ(copy.GetLineSpacing(), 2.0f);
    EXPECT_EQ(copy.GetAnchor(), 7);
    EXPECT_EQ(copy.GetAlignment(), 2);
    EXPECT_EQ(copy.GetTabSize(), 3.0f);
    EXPECT_EQ(copy.GetFontSize(), -5);
    EXPECT_EQ(copy.GetFontStyle(), 2);
    EXPECT_FALSE(copy.GetRichText());
    EXPECT_EQ(copy.GetFontReference().GetInstanceID(), m_Font->GetInstanceID());
    EXPECT_EQ(copy.GetColor(), ColorRGBA32(10, 20, 30, 40));
    // References as (file, path) pairs: the game object, "Hi" (4 + 2, aligned),
    // three floats, two SInt16s, a float, two ints, the bool aligned, the font, the colour.
    EXPECT_EQ(bytes.size(), size_t(8 + 8 + 4 * 3 + 2 * 2 + 4 + 4 * 2 + 4 + 8 + 4));
}
