/*
 * Builds the text, image and tooltip bundles that controls draw from, and reuses three of them so
 * that a plain string or image needs no new object per call. Each Temp call overwrites the slot of
 * its kind and returns that same object. TempArray makes new objects instead, because its results
 * have to exist side by side.
 */
#include "ScriptApi/GUI/GUIContent.h"

#include "ScriptApi/Core/Object.h"

namespace VelmoEngine {

using managed::Ref;
using managed::String;

Ref<GUIContent> GUIContent::none;

namespace {

Ref<String> EmptyString() { return String::FromUtf8(""); }

// The shared temporaries, made on first use and kept for the process.
Ref<GUIContent>& Temporary(int which)
{
    // A slot per kind keeps a text-only temporary from disturbing an image-only one.
    static Ref<GUIContent> s_Temps[3];
    if (!s_Temps[which])
        s_Temps[which] = managed::New<GUIContent>();
    return s_Temps[which];
}

constexpr int kTempText = 0;
constexpr int kTempImage = 1;
constexpr int kTempTextImage = 2;

} // namespace

GUIContent::GUIContent() : m_Text(EmptyString()), m_Tooltip(EmptyString()) {}

GUIContent::GUIContent(Ref<String> text) : GUIContent() { m_Text = std::move(text); }

GUIContent::GUIContent(Ref<Texture> image) : GUIContent() { m_Image = std::move(image); }

void GUIContent::Ctor()
{
    m_Text = EmptyString();
    m_Image = nullptr;
    m_Tooltip = EmptyString();
}

void GUIContent::Ctor(Ref<String> text)
{
    Ctor();
    m_Text = std::move(text);
}

void GUIContent::Ctor(Ref<Texture> image)
{
    Ctor();
    m_Image = std::move(image);
}

void GUIContent::Ctor(Ref<GUIContent> source)
{
    // The reset comes first, so a null source throws with this object already emptied.
    Ctor();
    if (!source.Get())
        ThrowNullReference();
    m_Text = source->m_Text;
    m_Image = source->m_Image;
    m_Tooltip = source->m_Tooltip;
}

int32_t GUIContent::HashString(std::u16string_view text)
{
    // Unsigned, so that overflow wraps by definition. "ab" (97, 98) gives 97, then 97 * 31 + 98 =
    // 3105.
    uint32_t hash = 0;
    for (char16_t unit : text)
        hash = hash * 31u + unit;
    return static_cast<int32_t>(hash);
}

int32_t GUIContent::get_ContentHash() const
{
    if (!m_Text.Get() || m_Text->GetLength() == 0)
        return 0;
    // Multiplied unsigned for the same reason: "ab" gives 3105 * 37 = 114885.
    return static_cast<int32_t>(static_cast<uint32_t>(HashString(m_Text->GetChars())) * 37u);
}

Ref<GUIContent> GUIContent::TempText(Ref<String> text)
{
    Ref<GUIContent>& temp = Temporary(kTempText);
    temp->m_Text = std::move(text);
    return temp;
}

Ref<GUIContent> GUIContent::TempImage(Ref<Texture> image)
{
    Ref<GUIContent>& temp = Temporary(kTempImage);
    temp->m_Image = std::move(image);
    return temp;
}

Ref<GUIContent> GUIContent::TempTextImage(Ref<String> text, Ref<Texture> image)
{
    Ref<GUIContent>& temp = Temporary(kTempTextImage);
    temp->m_Text = std::move(text);
    temp->m_Image = std::move(image);
    return temp;
}

void GUIContent::ClearTemps()
{
    // Temporary makes a slot that does not exist yet, so this works before the first Temp call
    // too.
    Temporary(kTempText)->m_Text = nullptr;
    Temporary(kTempImage)->m_Image = nullptr;
    Temporary(kTempTextImage)->m_Text = nullptr;
    Temporary(kTempTextImage)->m_Image = nullptr;
}

namespace {

template <class Element>
Ref<GUIContent::ContentArray> ContentsOf(const Ref<managed::Array<Element>>& items)
{
    if (!items.Get())
        ThrowNullReference();
    Ref<GUIContent::ContentArray> contents = GUIContent::ContentArray::Create(items->GetLength());
    // The element type picks the constructor, text or texture.
    for (int32_t i = 0; i < items->GetLength(); ++i)
        (*contents)[i] = managed::New<GUIContent>((*items)[i]);
    return contents;
}

} // namespace

Ref<GUIContent::ContentArray> GUIContent::TempArray(Ref<managed::StringArray> texts) { return ContentsOf(texts); }

Ref<GUIContent::ContentArray> GUIContent::TempArray(Ref<managed::Array<Ref<Texture>>> images)
{
    return ContentsOf(images);
}

} // namespace VelmoEngine
