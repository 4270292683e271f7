/*
 * Lays out a string through engine calls, hands the resulting vertices, characters and lines to
 * scripts, and declares the managed classes involved. Populate compares its input with the last
 * input it stored, and on a difference clears the three cached flags and calls the engine. The
 * list getters then copy their data on first use and set their flag again. Ctor has to run before
 * them, because it creates the lists they fill.
 */
#include "ScriptApi/Rendering/TextGenerator.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/FontCalls.h"
#include "ScriptApi/Rendering/TextGeneratorCalls.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

namespace {

bool IsDynamicFont(Font* font)
{
    return ec::Font_get_dynamic(font);
}

// Compares after conversion to Color32, so a colour change too small to alter a converted channel
// does not cause a regeneration.
bool SameColor32(const Color& a, const Color& b)
{
    const Color32 x = Color32::op_Implicit(a), y = Color32::op_Implicit(b);
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

bool Approximately(const Vector2& a, const Vector2& b)
{
    return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y);
}

bool SameString(const String* a, const String* b)
{
    // Null matches only null here, which also keeps GetChars below from being called through a
    // null pointer.
    if (a == nullptr || b == nullptr)
        return a == b;
    return a == b || a->GetChars() == b->GetChars();
}

} // namespace

bool TextGenerationSettings::Equals(const TextGenerationSettings& other) const
{
    return SameColor32(color, other.color) && fontSize == other.fontSize && fontStyle == other.fontStyle
           && richText == other.richText && textAnchor == other.textAnchor && wrapMode == other.wrapMode
           && Approximately(extents, other.extents) && Approximately(pivot, other.pivot)
           && Object::CompareBaseObjects(font.Get(), other.font.Get());
}

bool TextGenerationSettings::Equals(const managed::Ref<managed::Object>& other) const
{
    return detail::EqualsBoxed(*this, other);
}

void TextGenerator::Ctor(int32_t initialCapacity)
{
    // Widened to 64 bits before the addition, so INT32_MAX + 1 and the product by four cannot
    // overflow. The default of 50 gives 51 characters and 204 vertices.
    const int64_t characters = int64_t(initialCapacity) + 1;
    // Clamps to 1..INT32_MAX: an initialCapacity of -1 gives 0 characters, raised to 1.
    const auto capacity = [](int64_t n) { return int32_t(n < 1 ? 1 : n > INT32_MAX ? INT32_MAX : n); };
    m_Verts = managed::New<OutputList<UIVertex>>(capacity(characters * 4));
    m_Characters = managed::New<OutputList<UICharInfo>>(capacity(characters));
    m_Lines = managed::New<OutputList<UILineInfo>>(20);
    ec::TextGenerator_Init(this);
}

Ref<TextGenerator> TextGenerator::Create(int32_t initialCapacity)
{
    // New runs only the C++ constructor, which registers the finalizer and leaves the three list
    // references null until Ctor runs.
    Ref<TextGenerator> generator = managed::New<TextGenerator>();
    generator->Ctor(initialCapacity);
    return generator;
}

void TextGenerator::Populate(Ref<String> str, const TextGenerationSettings& settings)
{
    // A skipped call leaves m_LastSettings alone, so extents that drift in tiny steps are measured
    // against the last generated ones and regenerate once the sum passes the tolerance.
    if (m_HasGenerated && SameString(str.Get(), m_LastString.Get()) && settings.Equals(m_LastSettings))
        return;
    m_LastString = str;
    m_HasGenerated = true;
    m_CachedVerts = m_CachedCharacters = m_CachedLines = false;
    // Keeps the settings as given, not the corrected copy below. Storing the corrected ones would
    // make the same request look different next time, and it would warn and regenerate on every
    // call.
    m_LastSettings = settings;

    TextGenerationSettings valid = settings;
    // The null test comes first, so IsDynamicFont gets a font; a missing font is corrected like
    // one that is not dynamic.
    if (!valid.font || !IsDynamicFont(valid.font.Get()))
    {
        if (valid.fontSize != 0 || valid.fontStyle != 0)
        {
            Debug::LogWarning(kSizeStyleWarning);
            valid.fontSize = 0;
            valid.fontStyle = 0;
        }
        // Modes 0 and 1 pass unchanged; 2, 3 and 4 fall back to 0.
        if (valid.wrapMode >= 2 && valid.wrapMode <= 4)
        {
            Debug::LogWarning(kWrapModeWarning);
            valid.wrapMode = 0;
        }
    }
    // wrapMode goes before textAnchor. Both are int32_t, so swapping them would still compile.
    ec::TextGenerator_INTERNAL_CALL_Populate_Internal(this, str.Get(), valid.font.Get(), &valid.color,
                                                      valid.fontSize, valid.fontStyle, valid.richText,
                                                      valid.wrapMode, valid.textAnchor, &valid.extents, &valid.pivot);
}

Ref<OutputList<UIVertex>> TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        // SetCount may replace the storage array, so GetStorage must be read after it. Old
        // contents are dropped since the engine refills them: 205 vertices in a storage of 204
        // grow it to 408.
        m_Verts->SetCount(get_vertexCount(), false);
        ec::TextGenerator_GetVerts(this, m_Verts->GetStorage());
        m_CachedVerts = true;
    }
    // The same list object is returned after each generation, so a caller that kept it sees its
    // contents change at the next refill.
    return m_Verts;
}

Ref<OutputList<UICharInfo>> TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        m_Characters->SetCount(get_characterCount(), false);
        ec::TextGenerator_GetCharacters(this, m_Characters->GetStorage());
        m_CachedCharacters = true;
    }
    return m_Characters;
}

Ref<OutputList<UILineInfo>> TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        // The storage starts with room for 20 lines; a 21st grows it to 40.
        m_Lines->SetCount(get_lineCount(), false);
        ec::TextGenerator_GetLines(this, m_Lines->GetStorage());
        m_CachedLines = true;
    }
    return m_Lines;
}

int32_t TextGenerator::get_vertexCount()
{
    // Asks the engine each time, so after a Populate it can differ from the Count of a list that
    // has not been refilled yet.
    return ec::TextGenerator_get_vertexCount(this);
}

int32_t TextGenerator::get_characterCount()
{
    return ec::TextGenerator_get_characterCount(this);
}

int32_t TextGenerator::get_lineCount()
{
    return ec::TextGenerator_get_lineCount(this);
}

Rect TextGenerator::get_rectExtents()
{
    Rect rect;
    ec::TextGenerator_get_rectExtents(this, &rect);
    return rect;
}

Vector2 TextGenerator::get_extentsSize()
{
    const Rect rect = get_rectExtents();
    return Vector2(rect.width, rect.height);
}

void TextGenerator::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::TextGenerator_Dispose, "TextGenerator");
}

namespace {

// Stands for the generic definition; only its instances are made.
struct OutputListDefinition : managed::Object
{
};

template <class T>
void DeclareOutputList(managed::Image& image)
{
    using L = OutputList<T>;
    // The scope lives until the function returns and so covers the builder below; every instance
    // is declared under the same generic name.
    managed::Image::GenericInstanceScope scope(kNs, "OutputList`1");
    ClassBuilder<L>(image, kNs, "OutputList`1", managed::kClassSealed).Members();
}

} // namespace

void DeclareTextGenerator(managed::Image& image)
{
    using G = TextGenerator;
    ClassBuilder<UIVertex>(image, kNs, "UIVertex").Members();
    ClassBuilder<UICharInfo>(image, kNs, "UICharInfo").Members();
    ClassBuilder<UILineInfo>(image, kNs, "UILineInfo").Members();
    ClassBuilder<TextGenerationSettings>(image, kNs, "TextGenerationSettings").Members();
    // The definition shares the instances' name and is declared before them, abstract and without
    // members.
    ClassBuilder<OutputListDefinition>(image, kNs, "OutputList`1", managed::kClassAbstract);
    DeclareOutputList<UIVertex>(image);
    DeclareOutputList<UICharInfo>(image);
    DeclareOutputList<UILineInfo>(image);
    ClassBuilder<G>(image, kNs, "TextGenerator", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
