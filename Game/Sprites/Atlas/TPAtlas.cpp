/*
 * Turns an atlas document and its texture into frames that can be looked up by name or number,
 * drawn with the immediate-mode GUI or copied out pixel by pixel. Build stores the document's size
 * and meta values before it constructs the frames, because Derive reads them back from the owner
 * to work out UV rectangles and point sizes. Frames hold no texture of their own: Draw and
 * ExtractTexture ask the atlas at call time, so dropping or replacing its texture also affects
 * frames that callers already hold. Name lookups go through a map that Unload empties, numeric
 * ones through a list that survives it.
 */
#include "Game/Sprites/Atlas/TPAtlas.h"

#include "Game/Sprites/SpriteStrings.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::Rect;

namespace {

// (1 / size) x value in double, stored as a float: the documents' sizes, not the texture's.
float AtlasUnitProduct(float size, int32_t value)
{
    // Working in double leaves the rounding to the final cast. A size of 1024 and a value of 256
    // give 0.25.
    return static_cast<float>((1.0 / static_cast<double>(size)) * static_cast<double>(value));
}

// The GUI matrix, put back when the scope ends (a raising draw included).
struct AtlasGuiMatrixScope
{
    AtlasGuiMatrixScope() : saved(VelmoEngine::GUI::get_matrix()) {}
    ~AtlasGuiMatrixScope()
    {
        // A destructor is noexcept by default, so an exception escaping set_matrix would terminate
        // the program. It is swallowed here, even though the matrix may then stay changed.
        try
        {
            VelmoEngine::GUI::set_matrix(saved);
        }
        catch (...)
        {
        }
    }
    VelmoEngine::Matrix4x4 saved;
};

} // namespace

// ---- TPAtlasTexture

TPAtlasTexture::TPAtlasTexture(Ref<String> key, const Ref<managed::Object>& entry, const Ref<TPAtlas>& owner)
{
    AtlasFrameEntry read;
    std::string error;
    // ReadFrameEntry reports failure through its result and a text. Raising here, before Derive,
    // keeps a partly read entry from becoming a frame.
    if (!AtlasJson::ReadFrameEntry(key, entry, read, error))
        managed::Throw(managed::New<managed::ArgumentException>("atlas document: " + error));
    Derive(read, owner);
}

TPAtlasTexture::TPAtlasTexture(const AtlasFrameEntry& entry, const Ref<TPAtlas>& owner)
{
    Derive(entry, owner);
}

// Both constructors end here. The owner's width, height and meta must be set by now: the results
// are computed once and do not follow later changes to the owner.
void TPAtlasTexture::Derive(const AtlasFrameEntry& entry, const Ref<TPAtlas>& owner)
{
    name = entry.name;
    frame = entry.frame;
    sourceSize = entry.sourceSize;
    spriteSourceSize = entry.spriteSourceSize;
    hasSpriteSourceSize = entry.hasSpriteSourceSize;
    trimmed = entry.trimmed;
    rotated = entry.rotated;
    atlas = owner;

    const std::u16string_view key = name ? std::u16string_view(name->GetChars()) : std::u16string_view();
    // The cut is four characters wherever the separator stands, so an eight-character key keeps
    // its first four. A key of four characters or fewer, or one without the separator, leaves
    // shortName null.
    if (key.size() > 4 && key.find(SpriteStrings::kFrameNameSeparator) != std::u16string_view::npos)
        shortName = Str(key.substr(0, key.size() - 4));

    const Ref<TPMeta>& meta = owner ? owner->get_meta() : Ref<TPMeta>();
    scale = meta ? meta->scale : 0.0f;
    // Pixels become points through the document's scale: a source width of 128 at scale 2 gives
    // 64.
    width = static_cast<float>(static_cast<double>(sourceSize.w) / static_cast<double>(scale));
    height = static_cast<float>(static_cast<double>(sourceSize.h) / static_cast<double>(scale));

    const float atlasWidth = owner ? owner->get_width() : 0.0f;
    const float atlasHeight = owner ? owner->get_height() : 0.0f;
    // frame.w and frame.h describe the upright sprite, while a rotated one lies on its side in the
    // atlas, so the two swap axes. In a 1024 x 512 atlas, a rotated frame with w 64 and h 256
    // covers 256 / 1024 = 0.25 across and 64 / 512 = 0.125 down.
    if (rotated)
    {
        uv.width = AtlasUnitProduct(atlasWidth, frame.h);
        uv.height = AtlasUnitProduct(atlasHeight, frame.w);
    }
    else
    {
        uv.width = AtlasUnitProduct(atlasWidth, frame.w);
        uv.height = AtlasUnitProduct(atlasHeight, frame.h);
    }
    // The y below needs uv.height, so the sizes come first. With an atlas height of 512, frame.y
    // 128 and uv.height 0.25, y becomes 1 - 0.25 - 0.25 = 0.5, the region's lower edge.
    uv.x = AtlasUnitProduct(atlasWidth, frame.x);
    // The document counts rows from the top, the texture from the bottom.
    uv.y = static_cast<float>(1.0 - static_cast<double>(AtlasUnitProduct(atlasHeight, frame.y)) -
                              static_cast<double>(uv.height));
}

void TPAtlasTexture::Draw(float x, float y, float w, float h)
{
    Draw(Rect(x, y, w, h), false);
}

void TPAtlasTexture::Draw(Rect position)
{
    Draw(position, false);
}

Rect TPAtlasTexture::DrawRect(Rect position) const
{
    // The caller passes the rectangle for the whole untrimmed sprite; this shrinks it to the part
    // that was kept. Source 100 x 50, kept part (10, 5, 80, 40) and position (0, 0, 200, 100) give
    // k = 2 and the result (20, 10, 160, 80).
    if (trimmed)
    {
        // One factor, from the widths, for both axes.
        const float k = position.width / static_cast<float>(sourceSize.w);
        position.x += static_cast<float>(spriteSourceSize.x) * k;
        position.y += static_cast<float>(spriteSourceSize.y) * k;
        position.width = static_cast<float>(spriteSourceSize.w) * k;
        position.height = static_cast<float>(spriteSourceSize.h) * k;
    }
    if (rotated)
    {
        // Width and height below are the values after the swap. Continuing the example, 160 x 80
        // becomes 80 x 160, x moves by 80 - 40 to 60 and y by 40 - 80 to -30, so the centre stays
        // at (100, 50).
        std::swap(position.width, position.height);
        // Keeps the rectangle's centre.
        position.x += position.height / 2.0f - position.width / 2.0f;
        position.y += position.width / 2.0f - position.height / 2.0f;
    }
    return position;
}

void TPAtlasTexture::Draw(Rect position, bool skipRotation)
{
    // A frame without an owner, or whose atlas has dropped its texture, draws nothing and raises
    // nothing.
    const Ref<VelmoEngine::Texture> texture = atlas ? atlas->get_texture() : Ref<VelmoEngine::Texture>();
    if (!texture)
        return;
    position = DrawRect(position);
    if (rotated)
    {
        // The scope must open before the rotation so that it saves the unturned matrix. DrawRect
        // has already given the rectangle the sideways shape of the atlas region; turning it by
        // -90 degrees about its own centre stands the sprite upright in the intended place. With
        // skipRotation the rectangle keeps its swapped shape and the sprite shows as it is stored.
        const AtlasGuiMatrixScope saved;
        if (!skipRotation)
            VelmoEngine::GUIUtility::RotateAroundPoint(
                -90.0f, VelmoEngine::Vector2(position.x + position.width / 2.0f, position.y + position.height / 2.0f));
        VelmoEngine::GUI::DrawTextureRegion(position, texture, uv);
        return;
    }
    VelmoEngine::GUI::DrawTextureRegion(position, texture, uv);
}

Ref<VelmoEngine::Texture2D> TPAtlasTexture::ExtractTexture()
{
    const Ref<VelmoEngine::Texture> texture = atlas ? atlas->get_texture() : Ref<VelmoEngine::Texture>();
    Ref<VelmoEngine::Texture2D> source = VelmoEngine::As<VelmoEngine::Texture2D>(texture);
    if (!source)
        managed::Throw(managed::New<managed::InvalidOperationException>(
            "TPAtlasTexture.ExtractTexture: the atlas texture is no 2D texture"));
    // The copy below places pixels by the spriteSourceSize offsets, so a frame without them is
    // refused before a texture is created.
    if (!hasSpriteSourceSize)
        managed::Throw(managed::New<managed::InvalidOperationException>(
            "TPAtlasTexture.ExtractTexture: the frame has no spriteSourceSize"));

    const int32_t sw = sourceSize.w;
    const int32_t sh = sourceSize.h;
    const int32_t sx = spriteSourceSize.x;
    const int32_t sy = spriteSourceSize.y;
    const int32_t trimW = spriteSourceSize.w;
    const int32_t trimH = spriteSourceSize.h;
    const int32_t atlasRows = source->get_height();
    Ref<VelmoEngine::Texture2D> result = VelmoEngine::Texture2D::Create(sw, sh);
    const VelmoEngine::Color clear(0.0f, 0.0f, 0.0f, 0.0f);
    // Top row t of a texture is its engine row (height - 1 - t); sums in 64 bits, the offsets are data.
    auto atlasPixel = [&](int64_t column, int64_t topRow) {
        return source->GetPixel(static_cast<int32_t>(column), static_cast<int32_t>(atlasRows - 1 - topRow));
    };
    // Upright frames are walked in top rows, as the document counts them, and flipped once on
    // reading and once on writing. With 512 atlas rows, frame.y 10, sy 5 and sh 64, top row t = 7
    // reads atlas top row 12, which is engine row 499, and writes engine row 56.
    if (!rotated)
    {
        for (int32_t x = 0; x < sw; ++x)
            for (int32_t t = 0; t < sh; ++t)
            {
                VelmoEngine::Color pixel = clear;
                // Pixels outside the kept part are written too, as transparent black. The right
                // and lower limits apply to trimmed frames alone; otherwise the loop bounds end
                // the copy.
                const bool inside = x >= sx && t >= sy &&
                                    !(trimmed && (int64_t(x) >= int64_t(sx) + trimW || int64_t(t) >= int64_t(sy) + trimH));
                if (inside)
                    pixel = atlasPixel(int64_t(frame.x) + (x - int64_t(sx)), int64_t(frame.y) + (t - int64_t(sy)));
                result->SetPixel(x, sh - 1 - t, pixel);
            }
    }
    else
    {
        // The first reading: content from column sx and engine row sy, the atlas's column from the engine row.
        for (int32_t x = 0; x < sw; ++x)
            for (int32_t y = 0; y < sh; ++y)
            {
                VelmoEngine::Color pixel = clear;
                const bool inside = x >= sx && y >= sy &&
                                    !(trimmed && (int64_t(x) >= int64_t(sx) + trimW || int64_t(y) >= int64_t(sy) + trimH));
                // The axes cross: the destination row picks the atlas column and the destination
                // column picks the atlas row. With frame.x 100, frame.y 200 and zero offsets, x =
                // 10 and y = 5 read column 105, top row 210. Here y already is an engine row, so
                // the write needs no flip.
                if (inside)
                    pixel = atlasPixel(int64_t(frame.x) + (y - int64_t(sy)), int64_t(frame.y) + (x - int64_t(sx)));
                result->SetPixel(x, y, pixel);
            }
    }
    result->Apply();
    return result;
}

// ---- TPAtlas

Ref<TPAtlas> TPAtlas::Create(const Ref<String>& document, const Ref<VelmoEngine::Texture>& texture,
                             const Ref<String>& atlasName)
{
    Ref<TPAtlas> atlas = managed::New<TPAtlas>();
    atlas->Construct(document, texture, atlasName);
    return atlas;
}

Ref<TPAtlas> TPAtlas::Create(const AtlasDocument& document, const Ref<VelmoEngine::Texture>& texture,
                             const Ref<String>& atlasName)
{
    // Build reads the texture's size, so a missing texture has to be caught before it.
    if (!texture)
        managed::Throw(managed::New<managed::ArgumentNullException>("TPAtlas: no texture"));
    Ref<TPAtlas> atlas = managed::New<TPAtlas>();
    atlas->Build(document, texture, atlasName);
    return atlas;
}

void TPAtlas::Construct(Ref<String> document, Ref<VelmoEngine::Texture> atlasTexture, Ref<String> atlasName)
{
    AtlasDocument read;
    std::string error;
    // The document is read into a local first, so a failure leaves this atlas's fields untouched.
    // When both document and texture are bad, the document's error is the one raised.
    if (!AtlasJson::Read(document, read, error))
        managed::Throw(managed::New<managed::ArgumentException>("atlas document: " + error));
    if (!atlasTexture)
        managed::Throw(managed::New<managed::ArgumentNullException>("TPAtlas: no texture"));
    Build(read, std::move(atlasTexture), std::move(atlasName));
}

void TPAtlas::Build(const AtlasDocument& document, Ref<VelmoEngine::Texture> atlasTexture, Ref<String> atlasName)
{
    frames = managed::New<FrameMap>();
    frameIndices = managed::New<IndexMap>();
    // FindFrame and GetFrameIndex try the endings in this order, so the order decides which frame
    // wins when several keys would match.
    nameEndings = StringArray::Create(4);
    (*nameEndings)[0] = ""_s;
    (*nameEndings)[1] = Str(SpriteStrings::kFrameEndingPng);
    (*nameEndings)[2] = Str(SpriteStrings::kFrameEndingJpg);
    (*nameEndings)[3] = Str(SpriteStrings::kFrameEndingTga);
    texture = std::move(atlasTexture);
    name = std::move(atlasName);

    // These three must precede the loop, because the frame constructor reads them through self.
    height = document.height;
    width = document.width;
    meta = document.MakeMeta(static_cast<float>(texture->get_width()), static_cast<float>(texture->get_height()));

    frameList = FrameArray::Create(kInitialCapacity);
    const Ref<TPAtlas> self(this);
    int32_t i = 0;
    for (const AtlasFrameEntry& entry : document.frames)
    {
        Ref<TPAtlasTexture> frame = managed::New<TPAtlasTexture>(entry, self);
        frames->Set(entry.name, frame);
        (*frameList)[i] = frame;
        frameIndices->Set(entry.name, i);
        ++i;
        // Growing right after the write keeps slot i valid for the next frame and leaves at least
        // one empty slot at the end: 99 frames fit in 100 slots, the 100th doubles the list to
        // 200.
        if (i == frameList->GetLength())
        {
            Ref<FrameArray> grown = FrameArray::Create(2 * i);
            for (int32_t k = 0; k < i; ++k)
                (*grown)[k] = (*frameList)[k];
            frameList = std::move(grown);
        }
    }
    frameCount = i;
}

void TPAtlas::DrawFrame(Rect position, Ref<String> key)
{
    Ref<TPAtlasTexture> frame = GetFrameExact(key);
    if (!frame || !texture)
        return;
    VelmoEngine::GUI::DrawTextureRegion(position, texture, frame->get_uv());
}

void TPAtlas::Unload()
{
    // Resetting drops this atlas's reference and does not destroy the texture. Frames still held
    // elsewhere then draw nothing, while GetFrame by number keeps returning them.
    texture.Reset();
    if (frames)
        frames->Clear();
}

void TPAtlas::ReleaseTexture()
{
    // The name map stays, so set_texture is enough to make the atlas drawable again without
    // reading the document; the UVs depend on the document's sizes, not on the texture's.
    texture.Reset();
}

Ref<TPAtlasTexture> TPAtlas::GetFrame(int32_t index) const
{
    if (!frameList || index < 0 || index >= frameList->GetLength())
        return nullptr;
    return (*frameList)[index];
}

Ref<TPAtlasTexture> TPAtlas::GetFrameExact(const Ref<String>& key) const
{
    Ref<TPAtlasTexture> frame;
    if (frames && key)
        frames->TryGetValue(key, frame);
    return frame;
}

Ref<TPAtlasTexture> TPAtlas::FindFrame(const Ref<String>& frameName) const
{
    if (!nameEndings)
        return nullptr;
    for (int32_t e = 0; e < nameEndings->GetLength(); ++e)
        if (Ref<TPAtlasTexture> frame = GetFrameExact(frameName + (*nameEndings)[e]))
            return frame;
    return nullptr;
}

int32_t TPAtlas::GetFrameIndex(const Ref<String>& frameName) const
{
    if (nameEndings)
        for (int32_t e = 0; e < nameEndings->GetLength(); ++e)
        {
            const Ref<String> key = frameName + (*nameEndings)[e];
            // The name map is asked first, so after Unload this misses although frameIndices still
            // holds the key. On a hit the index is there as well, since Build fills both maps
            // under the same key.
            if (GetFrameExact(key))
            {
                int32_t index = -1;
                frameIndices->TryGetValue(key, index);
                return index;
            }
        }
    VelmoEngine::Debug::Log(SpriteStrings::kFrameNotFoundStart + frameName + SpriteStrings::kFrameNotFoundMiddle +
                            name + SpriteStrings::kFrameNotFoundEnd);
    return -1;
}

Ref<TPAtlas::FrameArray> TPAtlas::GetAllFrames() const
{
    // The array is sized from the name map, so it has no spare slots as frameList does; after
    // Unload it is empty rather than null.
    const int32_t count = frames ? frames->GetCount() : 0;
    Ref<FrameArray> all = FrameArray::Create(count);
    int32_t i = 0;
    if (frames)
        for (const auto& entry : *frames)
            (*all)[i++] = entry.value;
    return all;
}

Ref<TPAtlas::StringArray> TPAtlas::GetFrameNames() const
{
    const int32_t count = frames ? frames->GetCount() : 0;
    Ref<StringArray> names = StringArray::Create(count);
    int32_t i = 0;
    if (frames)
        for (const auto& entry : *frames)
            (*names)[i++] = entry.key;
    return names;
}

int32_t TPAtlas::IndexOfFrameName(const Ref<String>& frameName) const
{
    // A result of 0 means the first key, a miss or a null name; GetFrameExact tells them apart.
    // The scan is linear and compares characters.
    if (!frames || !frameName)
        return 0;
    int32_t i = 0;
    for (const auto& entry : *frames)
    {
        if (entry.key->GetChars() == frameName->GetChars())
            return i;
        ++i;
    }
    return 0;
}

void DeclareAtlas(managed::Image& image)
{
    using F = TPAtlasTexture;
    // The member lists come from the VELMO_ macros in the header, which is where a new Ref field
    // has to be listed for the collector to see it.
    managed::ClassBuilder<F>(image, kSpritesNamespace, "TPAtlasTexture").Members();

    using A = TPAtlas;
    managed::ClassBuilder<A>(image, kSpritesNamespace, "TPAtlas").Members();
}

} // namespace Game
