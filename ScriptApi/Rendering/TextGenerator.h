#pragma once

// Text generation for scripts: TextGenerator lays a string out with a font through the engine (TextGeneratorCalls.h)
// and reads back the vertices, characters and lines into three OutputLists it keeps; TextGenerationSettings
// describes one request. A generator regenerates only when the string or the settings change, and copies each
// list from the engine at most once per generation.

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Text.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <string>

namespace VelmoEngine {

// The engine's records, filled in place: 24, 12 and 8 bytes.
struct UIVertex
{
    VELMO_MEMBERS(UIVertex)
    VELMO_FIELDS(managed::kFieldPublic, position, color, uv0)
    Vector3 position;
    Color32 color;
    Vector2 uv0;
};

struct UICharInfo
{
    VELMO_MEMBERS(UICharInfo)
    VELMO_FIELDS(managed::kFieldPublic, cursorPos, charWidth)
    Vector2 cursorPos;
    float charWidth = 0.0f;
};

struct UILineInfo
{
    VELMO_MEMBERS(UILineInfo)
    VELMO_FIELDS(managed::kFieldPublic, startCharIdx, height)
    int32_t startCharIdx = 0;
    int32_t height = 0;
};

struct TextGenerationSettings
{
    VELMO_MEMBERS(TextGenerationSettings)
    VELMO_FIELDS(managed::kFieldPublic, color, fontSize, fontStyle, richText, textAnchor, wrapMode, extents, pivot,
        font)
    VELMO_OVERLOADS(Equals, bool(const TextGenerationSettings&) const, bool(const managed::Ref<managed::Object>&) const)
    Color color;
    int32_t fontSize = 0;   // 0: the font's own size
    int32_t fontStyle = 0;
    bool richText = false;
    int32_t textAnchor = 0; // 0..8
    int32_t wrapMode = 0;   // 0..4; 2, 3 and 4 need a dynamic font
    Vector2 extents;
    Vector2 pivot;
    managed::Ref<Font> font;

    // Colours equal as Color32, the integers and flag equal, extents and pivots by Mathf.Approximately, fonts by
    // object equality (two dead or null fonts are equal).
    bool Equals(const TextGenerationSettings& other) const;
    // Object.Equals: false for null and anything but a boxed TextGenerationSettings, else the typed Equals of the box's copy.
    bool Equals(const managed::Ref<managed::Object>& other) const;
};

// The read-only list of a generator's output: a storage array the engine fills in place and a count. Scripts'
// changes raise NotSupportedException; indices outside 0..Count-1 raise IndexOutOfRangeException.
template <class T>
class OutputList final : public managed::Object
{
    VELMO_MEMBERS(OutputList)
    VELMO_FIELDS(0, m_Items, m_Count)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_GETTERS(Count, IsReadOnly)
    VELMO_METHODS(get_Item, set_Item, IndexOf, Contains, CopyTo, Add, Insert, Remove, RemoveAt, Clear)

public:
    explicit OutputList(int32_t capacity = 0) { Ctor(capacity); }
    // The managed constructor: empty, with room for capacity records (none for a negative one).
    void Ctor(int32_t capacity)
    {
        m_Items = managed::Array<T>::Create(capacity < 0 ? 0 : capacity);
        m_Count = 0;
    }

    int32_t get_Count() const { return m_Count; }
    bool get_IsReadOnly() const { return true; }
    T get_Item(int32_t index) const { return m_Items->begin()[CheckedIndex(index)]; }
    void set_Item(int32_t index, T value) { m_Items->begin()[CheckedIndex(index)] = value; }
    int32_t IndexOf(const T& item) const;
    bool Contains(const T& item) const { return IndexOf(item) != -1; }
    // Element i of the list into element i of array, for i from start to Count - 1.
    void CopyTo(managed::Ref<managed::Array<T>> array, int32_t start) const;
    void Add(T) { ThrowReadOnly(); }
    void Insert(int32_t, T) { ThrowReadOnly(); }
    bool Remove(T) { ThrowReadOnly(); }
    void RemoveAt(int32_t) { ThrowReadOnly(); }
    void Clear() { ThrowReadOnly(); }

    const T* begin() const { return m_Items->begin(); }
    const T* end() const { return m_Items->begin() + m_Count; }

    // For the generator: the storage, its capacity, and the count (the storage grows by doubling first,
    // keeping the old contents only when asked).
    managed::Array<T>* GetStorage() const { return m_Items.Get(); }
    int32_t GetCapacity() const { return m_Items->GetLength(); }
    void SetCount(int32_t count, bool keepContents);
    void Grow(int32_t needed, bool keepContents);

    // The managed class's fields.
    managed::Ref<managed::Array<T>> m_Items;
    int32_t m_Count = 0;

private:
    int32_t CheckedIndex(int32_t index) const;
    [[noreturn]] static void ThrowReadOnly();
};

class TextGenerator : public managed::Object
{
    VELMO_MEMBERS(TextGenerator)
    VELMO_FIELDS(0, m_LastString, m_LastSettings, m_HasGenerated, m_Verts, m_Characters, m_Lines, m_CachedVerts,
        m_CachedCharacters, m_CachedLines)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void())
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(int32_t))
    VELMO_METHODS(Invalidate, Populate)
    VELMO_GETTERS(verts, characters, lines, vertexCount, characterCount, lineCount, rectExtents, extentsSize)

public:
    TextGenerator() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native generator; the first member
    managed::Ref<managed::String> m_LastString;
    TextGenerationSettings m_LastSettings;
    bool m_HasGenerated = false;
    managed::Ref<OutputList<UIVertex>> m_Verts;
    managed::Ref<OutputList<UICharInfo>> m_Characters;
    managed::Ref<OutputList<UILineInfo>> m_Lines;
    bool m_CachedVerts = false;
    bool m_CachedCharacters = false;
    bool m_CachedLines = false;

    static constexpr int32_t kDefaultCapacity = 50;

    // Lists for n characters: (n + 1) * 4 vertices, n + 1 characters, 20 lines; then the engine's Init.
    void Ctor() { Ctor(kDefaultCapacity); }
    void Ctor(int32_t initialCapacity);
    static managed::Ref<TextGenerator> Create(int32_t initialCapacity = kDefaultCapacity);

    // The next Populate regenerates even with the same input.
    void Invalidate() { m_HasGenerated = false; }
    // Regenerates unless the string and the settings equal the last ones. Settings a font cannot honour are
    // corrected with a warning (the last settings keep them as given).
    void Populate(managed::Ref<managed::String> str, const TextGenerationSettings& settings);

    managed::Ref<OutputList<UIVertex>> get_verts();
    managed::Ref<OutputList<UICharInfo>> get_characters();
    managed::Ref<OutputList<UILineInfo>> get_lines();

    int32_t get_vertexCount();
    int32_t get_characterCount();
    int32_t get_lineCount();
    Rect get_rectExtents();
    Vector2 get_extentsSize();

    static constexpr const char* kSizeStyleWarning =
        "Font size and style overrides are only supported for dynamic fonts.";
    static constexpr const char* kWrapModeWarning = "Wrap modes 2, 3 and 4 need a dynamic font.";

protected:
    void Finalize() override;
};

template <class T>
int32_t OutputList<T>::IndexOf(const T& item) const
{
    const T* items = m_Items->begin();
    for (int32_t i = 0; i < m_Count; ++i)
        if (managed::detail::ElementsEqual(items[i], item))
            return i;
    return -1;
}

template <class T>
void OutputList<T>::CopyTo(managed::Ref<managed::Array<T>> array, int32_t start) const
{
    if (!array)
        managed::Throw(managed::New<managed::ArgumentNullException>("array"));
    for (int32_t i = start < 0 ? 0 : start; i < m_Count; ++i)
        (*array)[i] = m_Items->begin()[i];
}

template <class T>
void OutputList<T>::Grow(int32_t needed, bool keepContents)
{
    const int32_t capacity = GetCapacity();
    if (needed <= capacity)
        return;
    int64_t grown = capacity < 1 ? 1 : capacity;
    while (grown < needed)
        grown *= 2;
    if (grown > INT32_MAX)
        grown = INT32_MAX;
    managed::Ref<managed::Array<T>> items = managed::Array<T>::Create(static_cast<int32_t>(grown));
    if (keepContents)
        for (int32_t i = 0; i < m_Count && i < capacity; ++i)
            items->begin()[i] = m_Items->begin()[i];
    m_Items = std::move(items);
}

template <class T>
void OutputList<T>::SetCount(int32_t count, bool keepContents)
{
    if (count < 0)
        count = 0;
    Grow(count, keepContents);
    m_Count = count < GetCapacity() ? count : GetCapacity();
}

template <class T>
int32_t OutputList<T>::CheckedIndex(int32_t index) const
{
    if (index < 0 || index >= m_Count)
        managed::Throw(managed::New<managed::IndexOutOfRangeException>(
            "Index " + std::to_string(index) + " is out of range."));
    return index;
}

template <class T>
void OutputList<T>::ThrowReadOnly()
{
    managed::Throw(managed::New<managed::NotSupportedException>("The list is read-only."));
}

} // namespace VelmoEngine
