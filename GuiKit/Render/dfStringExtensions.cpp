/*
 * Ordinal text search behind two static helpers. Both rest on FindOrdinal: one cuts the text at
 * the index it returns, the other only tests that the index is not negative, so a change to the
 * search reaches both.
 */
#include "GuiKit/Render/dfStringExtensions.h"

#include "GuiKit/KitTexts.h"

#include "Platform/Managed/Exception.h"

#include <string_view>

namespace GuiKit {

namespace stringextensionsfile {

// The first index of pattern in text, ordinal, case folded when asked; -1 when absent.
int32_t FindOrdinal(std::u16string_view text, std::u16string_view pattern, bool ignoreCase)
{
    if (!ignoreCase)
    {
        const size_t at = text.find(pattern);
        return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
    }
    if (pattern.size() > text.size())
        return -1;
    // An empty pattern matches at start 0, even in an empty text, just as find does in the exact
    // branch. With 5 characters and a pattern of 3, starts 0 to 2 are tried.
    for (size_t start = 0; start + pattern.size() <= text.size(); ++start)
    {
        size_t i = 0;
        while (i < pattern.size() &&
               managed::String::ToLowerChar(text[start + i]) == managed::String::ToLowerChar(pattern[i]))
            ++i;
        if (i == pattern.size())
            return static_cast<int32_t>(start);
    }
    return -1;
}

} // namespace stringextensionsfile

using namespace stringextensionsfile;

managed::Ref<managed::String> dfStringExtensions::SubstringFromMarker(managed::Ref<managed::String> text)
{
    if (!text || text->GetChars().empty())
        return managed::String::FromUtf8("");
    return text->Substring(FindOrdinal(text->GetChars(), KitTexts::kSubstringMarker, true));
}

bool dfStringExtensions::Contains(managed::Ref<managed::String> text, managed::Ref<managed::String> pattern,
                                  bool ignoreCase)
{
    // The text is tested before the pattern, so with both null the NullReferenceException is the
    // one raised.
    if (!text)
        managed::Throw(managed::New<managed::NullReferenceException>());
    if (!pattern)
        managed::Throw(managed::New<managed::ArgumentNullException>("value"));
    return FindOrdinal(text->GetChars(), pattern->GetChars(), ignoreCase) >= 0;
}

} // namespace GuiKit
