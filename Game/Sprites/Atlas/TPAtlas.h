#pragma once
// One texture atlas in memory (TPAtlas) and one of its frames (TPAtlasTexture). An atlas is built once from its
// JSON document and its texture; frames, indices, UV rectangles and point sizes never change afterwards. The
// atlas refers to its texture and never destroys it.

#include "Game/Sprites/Atlas/AtlasDocument.h"

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace managed {
class Image;
}

namespace Game {

class TPAtlas;

class TPAtlasTexture final : public managed::Object
{
    VELMO_MEMBERS(TPAtlasTexture)
    VELMO_FIELDS(managed::kFieldPublic, name, shortName)
    VELMO_FIELD_AS(0, frame, "m_frame")
    VELMO_FIELD_AS(0, sourceSize, "m_sourceSize")
    VELMO_FIELD_AS(0, spriteSourceSize, "m_spriteSourceSize")
    VELMO_FIELD_AS(0, atlas, "m_atlas")
    VELMO_FIELD_AS(0, uv, "m_uv")
    VELMO_FIELD_AS(0, trimmed, "m_trimmed")
    VELMO_FIELD_AS(0, rotated, "m_rotated")
    VELMO_FIELD_AS(0, width, "m_width")
    VELMO_FIELD_AS(0, height, "m_height")
    VELMO_FIELD_AS(0, scale, "m_scale")
    VELMO_OVERLOADS(Draw, void(float, float, float, float), void(VelmoEngine::Rect), void(VelmoEngine::Rect, bool))
    VELMO_METHODS(ExtractTexture)
    VELMO_GETTERS(atlas, frame, scale, uv, width, height, rotated, trimmed, sourceSize, spriteSourceSize)

public:
    TPAtlasTexture() = default;
    // Reads the entry (the frame key and its map) and derives the point size and the UV rectangle from the
    // atlas's meta values. Raises the runtime's exception when the entry fails.
    TPAtlasTexture(managed::Ref<managed::String> key, const managed::Ref<managed::Object>& entry,
                   const managed::Ref<TPAtlas>& owner);
    // From an entry already read.
    TPAtlasTexture(const AtlasFrameEntry& entry, const managed::Ref<TPAtlas>& owner);

    // Draws the frame with the immediate-mode GUI (trimming and rotation applied, unless skipRotation).
    void Draw(float x, float y, float width, float height);
    void Draw(VelmoEngine::Rect position);
    void Draw(VelmoEngine::Rect position, bool skipRotation);
    // The position Draw fills for the frame (trimming and the rotated swap applied); pure.
    VelmoEngine::Rect DrawRect(VelmoEngine::Rect position) const;

    // A new texture of the frame at its untrimmed size. Raises InvalidOperationException when the atlas texture
    // is no readable 2D texture or the frame has no spriteSourceSize.
    managed::Ref<VelmoEngine::Texture2D> ExtractTexture();

    const managed::Ref<TPAtlas>& get_atlas() const { return atlas; }
    TPIntRect get_frame() const { return frame; }
    float get_scale() const { return scale; }
    VelmoEngine::Rect get_uv() const { return uv; }
    float get_width() const { return width; }
    float get_height() const { return height; }
    bool get_rotated() const { return rotated; }
    bool get_trimmed() const { return trimmed; }
    TPIntSize get_sourceSize() const { return sourceSize; }
    // Absent (hasSpriteSourceSize false) when the document gave none.
    TPIntRect get_spriteSourceSize() const { return spriteSourceSize; }
    bool get_hasSpriteSourceSize() const { return hasSpriteSourceSize; }

    managed::Ref<managed::String> name;       // the frame key
    managed::Ref<managed::String> shortName;  // the key without its ending; null when it has none

private:
    friend void DeclareAtlas(managed::Image& image);
    void Derive(const AtlasFrameEntry& entry, const managed::Ref<TPAtlas>& owner);

    TPIntRect frame;
    TPIntSize sourceSize;
    TPIntRect spriteSourceSize;
    bool hasSpriteSourceSize = false;
    // The owner; the cycle with its frames is declared, so the collector frees both.
    managed::Ref<TPAtlas> atlas;
    VelmoEngine::Rect uv;
    bool trimmed = false;
    bool rotated = false;
    float width = 0.0f;
    float height = 0.0f;
    float scale = 0.0f;
};

class TPAtlas final : public managed::Object
{
    VELMO_MEMBERS(TPAtlas)
    VELMO_FIELDS(0, frames, frameList, frameIndices)
    VELMO_FIELD_AS(0, texture, "m_texture")
    VELMO_FIELD_AS(0, name, "m_name")
    VELMO_FIELD_AS(0, meta, "m_meta")
    VELMO_FIELDS(0, nameEndings)
    VELMO_FIELD_AS(0, height, "m_height")
    VELMO_FIELD_AS(0, width, "m_width")
    VELMO_METHOD_AS(Construct, ".ctor")
    VELMO_METHODS(DrawFrame, Unload, ReleaseTexture)
    VELMO_OVERLOADS(GetFrame, managed::Ref<TPAtlasTexture>(int32_t) const, managed::Ref<TPAtlasTexture>(const managed::Ref<managed::String>&) const)
    VELMO_METHODS(HasFrame, FindFrame, GetFrameIndex, GetFrameExact, GetAllFrames, GetFrameNames, IndexOfFrameName)
    VELMO_PROPERTIES(texture)
    VELMO_GETTERS(name, width, height, meta)

public:
    using FrameArray = managed::Array<managed::Ref<TPAtlasTexture>>;
    using FrameMap = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<TPAtlasTexture>>;
    using IndexMap = managed::Dictionary<managed::Ref<managed::String>, int32_t>;
    using StringArray = managed::Array<managed::Ref<managed::String>>;

    static constexpr int32_t kInitialCapacity = 100;

    TPAtlas() = default;

    // Builds the atlas from its document text and texture. Raises ArgumentException when the document fails
    // (its reason as the message) and ArgumentNullException when the texture is none.
    static managed::Ref<TPAtlas> Create(const managed::Ref<managed::String>& document,
                                        const managed::Ref<VelmoEngine::Texture>& texture,
                                        const managed::Ref<managed::String>& atlasName);
    // The same from a document already read.
    static managed::Ref<TPAtlas> Create(const AtlasDocument& document,
                                        const managed::Ref<VelmoEngine::Texture>& texture,
                                        const managed::Ref<managed::String>& atlasName);
    // The managed constructor (".ctor") on an instance made by the class's factory.
    void Construct(managed::Ref<managed::String> document, managed::Ref<VelmoEngine::Texture> texture,
                   managed::Ref<managed::String> atlasName);

    // Draws the frame of that exact key (no endings, no trimming or rotation) into position.
    void DrawFrame(VelmoEngine::Rect position, managed::Ref<managed::String> key);
    // Drops the texture and empties the by-name map (the frame list and the index map stay).
    void Unload();
    void ReleaseTexture();

    // The frame-list slot; none for a negative index, one at or beyond the capacity, or an empty slot.
    managed::Ref<TPAtlasTexture> GetFrame(int32_t index) const;
    managed::Ref<TPAtlasTexture> GetFrame(const managed::Ref<managed::String>& name) const { return FindFrame(name); }
    bool HasFrame(const managed::Ref<managed::String>& name) const { return FindFrame(name) != nullptr; }
    // The name, then the name with each ending; none when all miss. Logs nothing.
    managed::Ref<TPAtlasTexture> FindFrame(const managed::Ref<managed::String>& name) const;
    // The index of the first of those keys that has a frame; -1 and one log line when none has.
    int32_t GetFrameIndex(const managed::Ref<managed::String>& name) const;
    managed::Ref<TPAtlasTexture> GetFrameExact(const managed::Ref<managed::String>& key) const;
    // New arrays, in the by-name map's (document) order.
    managed::Ref<FrameArray> GetAllFrames() const;
    managed::Ref<StringArray> GetFrameNames() const;
    // The position of the first key equal to name in by-name order; 0 (not -1) when none is.
    int32_t IndexOfFrameName(const managed::Ref<managed::String>& name) const;

    const managed::Ref<VelmoEngine::Texture>& get_texture() const { return texture; }
    void set_texture(managed::Ref<VelmoEngine::Texture> value) { texture = std::move(value); }
    const managed::Ref<managed::String>& get_name() const { return name; }
    float get_width() const { return width; }
    float get_height() const { return height; }
    const managed::Ref<TPMeta>& get_meta() const { return meta; }

    // The frame list's length (its capacity, not the frame count).
    int32_t GetCapacity() const { return frameList ? frameList->GetLength() : 0; }
    // The number of frames built (the by-name map's count before an Unload).
    int32_t GetFrameCount() const { return frameCount; }

private:
    friend void DeclareAtlas(managed::Image& image);
    void Build(const AtlasDocument& document, managed::Ref<VelmoEngine::Texture> atlasTexture,
               managed::Ref<managed::String> atlasName);

    managed::Ref<FrameMap> frames;
    managed::Ref<FrameArray> frameList;
    managed::Ref<IndexMap> frameIndices;
    managed::Ref<VelmoEngine::Texture> texture;
    managed::Ref<managed::String> name;
    managed::Ref<TPMeta> meta;
    managed::Ref<StringArray> nameEndings;
    float height = 0.0f;
    float width = 0.0f;
    int32_t frameCount = 0;
};

} // namespace Game
