/*
 * Turns a string into a mesh of its own and hands that mesh to the renderer on the same game
 * object. RebuildMesh is the centre: it decodes the text, asks the installed layout hooks for a
 * laid-out mesh, and copies that mesh, moved and scaled, into the one GetMesh keeps. Loading on an
 * active object and setting a different text lead there at once, while the other setters only
 * store a value that the next rebuild reads. The mesh and the built-in font are held by instance
 * ID and resolved at each use.
 */
#include "Runtime/Fonts/TextMesh.h"
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontHooks.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRenderer.h"

namespace
{
// Hide flags of the owned mesh: not saved, not shown, not unloaded.
constexpr int kTextMeshMeshHideFlags = 13;

// InitializeClass registers this for kClassID, which is what makes the cast valid. It attaches
// without rebuilding, so the renderer gets the mesh as last built.
void TextMeshOnDidAddComponent(Object& receiver, int, MessageData&)
{
    static_cast<TextMesh&>(receiver).AttachMeshToRenderer();
}

// The game object's MeshRenderer of exactly class 23 (a subclass draws
// meshes of its own).
MeshRenderer* ExactMeshRendererOf(const TextMesh& textMesh)
{
    GameObject* go = textMesh.GetGameObjectOrNull();
    if (go == nullptr)
        return nullptr;
    return static_cast<MeshRenderer*>(go->QueryComponentExactClassID(kMeshRendererClassID));
}

bool IsOnActiveGameObject(const TextMesh& textMesh)
{
    GameObject* go = textMesh.GetGameObjectOrNull();
    return go != nullptr && go->IsActive();
}

// The built-in font, kept by instance ID: a destroyed one is fetched again,
// and so is one that was not there yet.
SInt32 s_BuiltinFontID = 0;
} // namespace

TextMesh::TextMesh(MemLabelId label, int mode) : Component(label, mode) {}

// Going through the instance ID avoids deleting by a stale pointer when the mesh was already
// destroyed elsewhere.
TextMesh::~TextMesh() { DeleteObject(m_Mesh.Dereference()); }

void TextMesh::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnDidAddComponent, &TextMeshOnDidAddComponent, kMessageParameterNone);
}

// Text, font, font size, style, rich text and colour are not touched here, and no rebuild follows.
void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4.0f;
}

void TextMesh::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (!IsOnActiveGameObject(*this))
        return;
    AttachMeshToRenderer();
    RebuildMesh();
}

void TextMesh::SetText(const EngineString& text)
{
    // Because of this test, setting the same text again does not apply a changed font or colour;
    // that takes RebuildMesh.
    if (text == m_Text)
        return;
    m_Text = text;
    RebuildMesh();
}

Mesh* TextMesh::GetMesh()
{
    // Held by instance ID: a mesh destroyed behind our back is made again.
    if (Mesh* mesh = m_Mesh)
        return mesh;
    Mesh* mesh = CreateObjectFromCode<Mesh>(4);
    if (mesh == nullptr)
        return nullptr;
    mesh->SetHideFlags(kTextMeshMeshHideFlags);
    m_Mesh = mesh;
    return mesh;
}

Font* TextMesh::GetFont() const
{
    // The component's own font wins, then the remembered built-in one; only when both fail to
    // resolve is the built-in font fetched and its ID stored.
    if (Font* font = m_Font)
        return font;
    if (Font* cached = PPtr<Font>::Dereference(s_BuiltinFontID))
        return cached;
    Font* builtin = GetBuiltinFont();
    s_BuiltinFontID = builtin != nullptr ? builtin->GetInstanceID() : 0;
    return builtin;
}

void TextMesh::AttachMeshToRenderer()
{
    if (!IsOnActiveGameObject(*this))
        return;
    // The renderer is looked up before GetMesh, so that no mesh is created here for an object that
    // has nothing to draw it.
    MeshRenderer* renderer = ExactMeshRendererOf(*this);
    if (renderer == nullptr)
        return;
    if (Mesh* mesh = GetMesh())
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
}

void TextMesh::RebuildMesh()
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    Font* font = GetFont();

    // UTF-8 to UTF-16: never more units than bytes.
    std::vector<UInt16> units(m_Text.size() + 1);
    // A four-byte sequence gives two units and shorter ones give one, so the buffer suffices; its
    // extra element gives even an empty text real storage.
    size_t unitCount = 0;
    if (!DecodeUTF8ToUTF16(m_Text.data(), m_Text.size(), units.data(), unitCount))
    {
        ErrorStringObject("TextMesh text is not valid UTF-8; it is shown empty.", this);
        // Going on with length 0 instead of returning lets the failed text replace the old one.
        unitCount = 0;
    }

    TextLayoutRequest request;
    request.text = units.data();
    request.length = static_cast<int>(unitCount);
    request.font = font;
    request.anchor = m_Anchor;
    request.alignment = m_Alignment;
    request.wrapWidth = 0.0f;
    request.tabSize = m_TabSize;
    request.lineSpacing = m_LineSpacing;
    request.richText = m_RichText;
    request.pixelCorrect = false;
    request.color = m_Color;
    request.fontSize = m_FontSize;
    request.fontStyle = m_FontStyle;

    LaidOutText laidOut;
    TextLayoutHooks& layout = GetTextLayoutHooks();
    // The order of the tests matters: no layout is asked for without a font, and the code below
    // uses both font and laidOut.mesh unchecked.
    if (font == nullptr || !layout.GetTextMesh(request, laidOut) || laidOut.mesh == nullptr)
    {
        // Nothing to show; the mesh keeps no stale text.
        mesh->Clear(false);
        // Repeated failures log once; the next successful layout arms the message again.
        if (!m_ReportedNoLayout)
            ErrorStringObject("TextMesh has no font or no text layout to lay its text out; its mesh is empty.", this);
        m_ReportedNoLayout = true;
        if (MeshRenderer* renderer = ExactMeshRendererOf(*this))
            renderer->SetSharedMesh(PPtr<Mesh>(mesh));
        return;
    }
    m_ReportedNoLayout = false;

    const float width = laidOut.textRect.width;
    const float height = laidOut.textRect.height;
    Vector2f offset = layout.GetTextOffset(laidOut, Rectf(0.0f, 0.0f, -width, 2.0f * height));
    // For a width of 80, alignment 1 moves the text by 40 and alignment 2 by 80; other values
    // leave x as it is.
    if (m_Alignment == 1)
        offset.x += width * 0.5f;
    else if (m_Alignment == 2)
        offset.x += width;

    // One factor scales glyphs and offset alike, and -s mirrors y. With size 2 and a pixel scale
    // of 0.1, s is 0.2 and an x offset of 40 becomes 8; m_OffsetZ goes in unscaled.
    const float s = m_CharacterSize * font->GetPixelScale();
    Matrix4x4f placement;
    placement.SetTranslate(Vector3f(offset.x * s, offset.y * s, m_OffsetZ));
    placement.Scale(Vector3f(s, -s, s));

    const Mesh& source = *laidOut.mesh;
    Mesh::CopyTransformed(*mesh, source, placement);
    AABB bounds;
    TransformBoundsAffine(source.GetBounds(), placement, bounds);
    mesh->SetBounds(bounds);

    if (MeshRenderer* renderer = ExactMeshRendererOf(*this))
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
}

void TextMesh::RebuildAll()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindAllDerivedObjectPointers(kClassID, &objects, false);
    // By instance ID: a rebuild may run a font's texture rebuild, which
    // rebuilds every text mesh again (and scripts may destroy some).
    dynamic_array<SInt32> ids(kMemTempAlloc);
    // The raw pointers are read only here, before the first rebuild can destroy an object.
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    for (SInt32 id : ids)
        if (TextMesh* textMesh = PPtr<TextMesh>::Dereference(id))
            textMesh->RebuildMesh();
}

IMPLEMENT_OBJECT_CLASS(TextMesh)
