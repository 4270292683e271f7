#pragma once
// The text layout's tests: a small font of known metrics and a stand-in text sprite for the line height.

#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/MeshSprites/MeshTextFont.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game::Tests {

// A text sprite's side of the font: its line height, and its font (set calls counted). The layout tests leave
// font empty: with the font's owner it would make a cycle.
class TextTestUser final : public managed::Object, public IMeshTextFontUser
{
public:
    int32_t GetLayoutLineHeight() override { return lineHeight; }
    managed::Ref<MeshTextFont> get_Font() override { return font; }
    void set_Font(managed::Ref<MeshTextFont> value) override
    {
        font = std::move(value);
        ++fontWrites;
    }

    int32_t lineHeight = 12;
    managed::Ref<MeshTextFont> font;
    int fontWrites = 0;
};

inline void DeclareTextTestClasses()
{
    static const bool declared = [] {
        managed::Image& image = managed::Image::Register("TextTests");
        managed::ClassBuilder<TextTestUser>(image, "Tests", "TextTestUser").Interface<IMeshTextFontUser>();
        return true;
    }();
    (void)declared;
}

// Glyph metrics: a..z and A..Z 10 wide (picture 8 by 10, drawn 1 right of the pen), 'W' 20, the space 5, '[',
// ']', '-' and digits 10; 'v' after 'a' kerned by -2. Digits carry the channel of their value (1, 2, 3, 4, 8;
// '5' channel 15). The symbol ":)" is 12 wide. Size 10, page 100 by 50.
inline managed::Ref<sBMGlyph> AddTextTestGlyph(sBMFont& font, char16_t code, int32_t advance, int32_t x, int32_t y)
{
    managed::Ref<sBMGlyph> g = font.GetGlyph(code, true);
    g->x = x;
    g->y = y;
    g->width = 8;
    g->height = 10;
    g->offsetX = 1;
    g->offsetY = 0;
    g->advance = advance;
    return g;
}

inline managed::Ref<MeshTextFont> MakeTextTestFont()
{
    DeclareTextTestClasses();
    managed::Ref<MeshTextFont> font = managed::New<MeshTextFont>();
    sBMFont& data = *font->bitmapFont;
    data.size = 10;
    data.textureWidth = 100;
    data.textureHeight = 50;
    for (char16_t c = u'a'; c <= u'z'; ++c)
        AddTextTestGlyph(data, c, 10, (c - u'a') * 2, 0);
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        AddTextTestGlyph(data, c, c == u'W' ? 20 : 10, (c - u'A') * 2, 10);
    for (char16_t c : std::u16string_view(u"[]-0123456789"))
        AddTextTestGlyph(data, c, 10, 60, 20);
    AddTextTestGlyph(data, u' ', 5, 90, 40);
    data.GetGlyph(u'v')->SetKerning(u'a', -2);
    for (const auto& [c, channel] : {std::pair<char16_t, int32_t>{u'1', 1}, {u'2', 2}, {u'3', 3}, {u'4', 4},
                                     {u'8', 8}, {u'5', 15}})
        data.GetGlyph(c)->channel = channel;
    managed::Ref<sBMSymbol> smile = data.GetSymbol(managed::String::FromUtf16(u":)"), true);
    smile->x = 50;
    smile->y = 20;
    smile->width = 12;
    smile->height = 10;
    return font;
}

inline managed::Ref<TextTestUser> MakeTextTestUser(const managed::Ref<MeshTextFont>& font, int32_t lineHeight = 12)
{
    DeclareTextTestClasses();
    managed::Ref<TextTestUser> user = managed::New<TextTestUser>();
    user->lineHeight = lineHeight;
    font->owner = managed::Ref<IMeshTextFontUser>(user.Get());
    return user;
}

} // namespace Game::Tests
