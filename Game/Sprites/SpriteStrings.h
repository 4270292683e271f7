#pragma once
// The sprite kit's literal texts, in one place: the kit, the content and the tests spell each one through these.
// Each length is asserted, as the code that uses a text relies on it.

#include <string_view>

namespace Game::SpriteStrings {

// Byte reader: a key/value line starting with this is a comment.
inline constexpr std::u16string_view kCommentPrefix = u"//";
static_assert(kCommentPrefix.size() == 2);
// Byte reader: this escape in a value stands for a line break.
inline constexpr std::u16string_view kLineBreakEscape = u"\\n";
static_assert(kLineBreakEscape.size() == 2);
inline constexpr char16_t kLineBreak = u'\n';
// Byte reader: the separator of key and value.
inline constexpr char16_t kKeyValueSeparator = u'=';

// Atlas documents.

// Bitmap font data: the managed class names (the stored data names them).
inline constexpr std::string_view kFontClassName = "sBMFont";
static_assert(kFontClassName.size() == 7);
inline constexpr std::string_view kGlyphClassName = "sBMGlyph";
static_assert(kGlyphClassName.size() == 8);
inline constexpr std::string_view kKerningClassName = "sBMGlyph+Kerning";
static_assert(kKerningClassName.size() == 16);
inline constexpr std::string_view kSymbolClassName = "sBMSymbol";
static_assert(kSymbolClassName.size() == 9);

} // namespace Game::SpriteStrings
