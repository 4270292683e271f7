// libFuzzer target: the markup parser's patterns matched and replaced over any UTF-16 text (the input's bytes in
// pairs, low byte first, so lone surrogates come up). Matches must lie in order inside the text without splitting
// a surrogate pair, groups inside their match, and replacing each match by itself must give the text back.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Managed/Regex.h"
#include "Platform/Managed/Testing/MarkupPatterns.h"
#include "Platform/Managed/String.h"

using managed::Ref;
using managed::Regex;
using managed::RegexOptions;

namespace {

using managed::testsupport::kAttributePattern;
using managed::testsupport::kMarkupOptions;
using managed::testsupport::kStylePattern;
using managed::testsupport::kTagPattern;

struct Pattern
{
    Regex regex;
    std::vector<std::u16string_view> groups;
};

// Compiled once, on the first input.
std::span<const Pattern> Patterns()
{
    static const Pattern patterns[] = {
        {Regex(kTagPattern, kMarkupOptions), {u"tag", u"attr"}},
        {Regex(kAttributePattern, kMarkupOptions), {u"key", u"value"}},
        {Regex(kStylePattern, kMarkupOptions), {u"key", u"value"}},
    };
    return patterns;
}

bool High(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether a match may begin or end at offset i of text.
bool Boundary(std::u16string_view text, int32_t i)
{
    return i <= 0 || static_cast<size_t>(i) >= text.size() || !(High(text[i - 1]) && Low(text[i]));
}

void Check(bool condition)
{
    if (!condition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    Ref<managed::String> text = managed::String::FromUtf16(units);
    const auto length = static_cast<int32_t>(units.size());

    for (const Pattern& pattern : Patterns())
    {
        std::vector<Ref<managed::Match>> matches = pattern.regex.Matches(text);
        Check(pattern.regex.IsMatch(text) == !matches.empty());
        int32_t previousEnd = 0;
        for (const Ref<managed::Match>& match : matches)
        {
            const int32_t index = match->get_Index();
            const int32_t end = index + match->get_Length();
            Check(match->get_Success() && match->get_Length() > 0 && index >= previousEnd && end <= length);
            Check(Boundary(units, index) && Boundary(units, end));
            Check(match->get_Value()->GetChars() == std::u16string_view(units).substr(index, end - index));
            for (std::u16string_view name : pattern.groups)
            {
                Ref<managed::Group> group = match->GetGroup(name);
                if (!group->get_Success())
                    continue;
                Check(group->get_Index() >= index && group->get_Index() + group->get_Length() <= end);
                Check(group->GetChars() ==
                      std::u16string_view(units).substr(group->get_Index(), group->get_Length()));
            }
            previousEnd = end;
        }
        Check(pattern.regex.Replace(units, u"$0") == units);
        pattern.regex.Replace(units, u"${key}=${value}${tag}$$");
    }

    // A whitespace run made one blank leaves no two blanks together.
    static const Regex whitespace(u"\\s+");
    static const Regex twoBlanks(u"\\s\\s");
    Check(!twoBlanks.IsMatch(whitespace.Replace(units, u" ")));
    return 0;
}
