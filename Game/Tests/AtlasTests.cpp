// Atlases and frames built from documents: frame lists and their capacity, lookups by name with endings and by
// index, point sizes and UV rectangles, the GUI rectangles of trimmed and rotated frames, unloading, extraction.
#include "Game/Tests/AtlasTestSupport.h"

#include "Game/Sprites/Atlas/TPTextureBase.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/GUI/Event.h"
#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/GUI/GUIStateCalls.h"
#include "ScriptApi/Math/Matrix4x4Calls.h"
#include "ScriptApi/Math/QuaternionCalls.h"
#include "ScriptApi/Rendering/Graphics.h"
#include "ScriptApi/Rendering/GraphicsCalls.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Image.h"

#include <string>
#include <vector>

namespace {

using Game::TPAtlas;
using Game::TPAtlasTexture;
using Game::Tests::AtlasEngine;
using Game::Tests::AtlasTest;
using managed::Ref;
using VelmoEngine::Debug;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;

// The key goes in unescaped, so it must hold no quotes or backslashes. The body has to be a
// complete JSON value, braces included.
std::string AtlasFrame(const std::string& key, const std::string& body)
{
    return "\"" + key + "\":" + body;
}

// The order of the vector is the order of the members in the frames object, and the atlas takes
// its frame indices from that order. The meta argument is the inside of the meta object without
// its braces; the default size of 256 x 128 agrees with the default texture of Build.
std::string AtlasDocumentOf(const std::vector<std::string>& frames, const std::string& meta =
                                                                        R"("size":{"w":256,"h":128},"scale":1)")
{
    std::string text = R"({"frames":{)";
    // A comma precedes each frame but the first, so an empty vector gives a valid empty frames
    // object, which the atlas accepts.
    for (size_t i = 0; i < frames.size(); ++i)
        text += (i ? "," : "") + frames[i];
    return text + R"(},"meta":{)" + meta + "}}";
}

// Has no rotated, trimmed or spriteSourceSize members, and the source size equals the frame size.
// Such a frame draws into the rectangle it is given unchanged, but ExtractTexture refuses it
// because spriteSourceSize is absent.
std::string AtlasPlainFrame(int x = 0, int y = 0, int w = 8, int h = 8)
{
    return R"({"frame":{"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"w":)" +
           std::to_string(w) + R"(,"h":)" + std::to_string(h) + R"(},"sourceSize":{"w":)" + std::to_string(w) +
           R"(,"h":)" + std::to_string(h) + "}}";
}

// Keys run f0.png, f1.png and so on, so a frame's number in its key is also its index. Only x
// differs between the frames.
std::string AtlasManyFrames(int count)
{
    std::vector<std::string> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(AtlasFrame("f" + std::to_string(i) + ".png", AtlasPlainFrame(i, 0)));
    return AtlasDocumentOf(frames);
}

// Fixture for atlases built from document text. The drawing fixture further down derives from it
// to reuse Build and Utf8.
class AtlasFramesTest : public AtlasTest
{
protected:
    // The atlas is named "ui", which the lookup test expects to see in the line logged for a miss.
    // Width and height are those of the texture only; a document with another size in its meta
    // keeps its own.
    Ref<TPAtlas> Build(const std::string& document, int32_t w = 256, int32_t h = 128)
    {
        return TPAtlas::Create(S(document), MakeTexture(w, h), S("ui"));
    }
    static std::string Utf8(const Ref<managed::String>& text) { return text ? text->ToUtf8() : "<none>"; }
};

// Classes, methods and fields are found here by their text names. Renaming one in its declaration
// breaks this test even where the C++ code still compiles.
TEST_F(AtlasFramesTest, TheImageDeclaresTheAtlasClasses)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    for (const char* name : {"TPAtlas", "TPAtlasTexture", "TPAtlasLoader", "TPShaders", "TPUtils", "MeshUtil",
                             "StringUtil", "TPTextureBase", "TPMeshTexture", "TPSkinnedMeshTexture", "TPBaseAnimation"})
        EXPECT_NE(image->FindClass("Game", name), nullptr) << name;
    const managed::Class* atlas = managed::ClassOf<TPAtlas>();
    // The second argument is the number of parameters, which is part of what the lookup is given
    // along with the name.
    EXPECT_NE(atlas->FindMethod("GetFrame", 1), nullptr);
    EXPECT_NE(atlas->FindMethod("IndexOfFrameName", 1), nullptr);
    for (const char* field : {"frames", "frameList", "frameIndices", "m_texture", "nameEndings"})
        EXPECT_NE(atlas->FindField(field), nullptr) << field;
    EXPECT_NE(managed::ClassOf<TPAtlasTexture>()->FindField("m_atlas"), nullptr);
    // Animations are abstract; the mesh components are scripts.
    EXPECT_TRUE(managed::ClassOf<Game::TPTextureBase>()->IsSubclassOf(managed::ClassOf<VelmoEngine::MonoBehaviour>(),
                                                                     false));
}

// Capacity starts at 100 and doubles as soon as the last free slot is taken, not when the next
// frame fails to fit. 99 frames leave it at 100, the 100th makes it 200, and the 200th makes it
// 400, so a slot stays free after each of these builds.
TEST_F(AtlasFramesTest, TheFrameListGrowsWhenItsLastSlotIsFilled)
{
    struct Row
    {
        int frames;
        int32_t capacity;
    };
    for (const Row& row : {Row{0, 100}, Row{1, 100}, Row{99, 100}, Row{100, 200}, Row{101, 200}, Row{199, 200},
                           Row{200, 400}})
    {
        Ref<TPAtlas> atlas = Build(AtlasManyFrames(row.frames));
        EXPECT_EQ(atlas->GetCapacity(), row.capacity) << row.frames;
        EXPECT_EQ(atlas->GetFrameCount(), row.frames);
        // GetAllFrames is cut to the frame count and does not show the spare slots: 101 frames
        // give a length of 101, although the capacity is 200.
        EXPECT_EQ(atlas->GetAllFrames()->GetLength(), row.frames);
    }
}

// 120 frames leave a capacity of 200. Indices 120 to 199 are therefore slots inside the list that
// hold nothing, while 200, 1000 and the negative ones lie outside it; both kinds answer an empty
// reference and nothing is raised.
TEST_F(AtlasFramesTest, FramesByIndexAndTheirEmptySlots)
{
    Ref<TPAtlas> atlas = Build(AtlasManyFrames(120));
    ASSERT_TRUE(atlas->GetFrame(119));
    EXPECT_EQ(Utf8(atlas->GetFrame(119)->name), "f119.png");
    EXPECT_EQ(Utf8(atlas->GetFrame(0)->name), "f0.png");
    for (int32_t index : {120, 150, 199, 200, 1000, -1, -100})
        EXPECT_FALSE(atlas->GetFrame(index)) << index;
}

// The keys are deliberately out of alphabetical order, so sorting them anywhere on the way from
// the document to the list would show up as c, a, b changing places.
TEST_F(AtlasFramesTest, DocumentOrderGivesTheIndicesAndTheNameOrder)
{
    Ref<TPAtlas> atlas = Build(AtlasDocumentOf(
        {AtlasFrame("c.png", AtlasPlainFrame()), AtlasFrame("a.png", AtlasPlainFrame()), AtlasFrame("b.png", AtlasPlainFrame())}));
    Ref<TPAtlas::StringArray> names = atlas->GetFrameNames();
    ASSERT_EQ(names->GetLength(), 3);
    EXPECT_EQ(Utf8((*names)[0]), "c.png");
    EXPECT_EQ(Utf8((*names)[1]), "a.png");
    EXPECT_EQ(Utf8((*names)[2]), "b.png");
    // GetFrameIndex also finds a frame without its ending: "c" leads to "c.png" at 0.
    // IndexOfFrameName below is given the whole key.
    EXPECT_EQ(atlas->GetFrameIndex(S("c")), 0);
    EXPECT_EQ(atlas->GetFrameIndex(S("a")), 1);
    EXPECT_EQ(atlas->GetFrameIndex(S("b.png")), 2);
    EXPECT_EQ(atlas->IndexOfFrameName(S("b.png")), 2);
    Ref<TPAtlas::FrameArray> frames = atlas->GetAllFrames();
    // Compares the references themselves: the array holds the atlas's own frame objects, not
    // copies of them.
    EXPECT_EQ((*frames)[1].Get(), atlas->GetFrame(1).Get());
}

// The bare name is tried first, which matters when a key without an ending exists: "coin" finds
// the frame at 1, not "coin.png" at 2. The rows for "gem" and "bomb" reach their frames through
// the .jpg and .tga endings.
TEST_F(AtlasFramesTest, LookupsByNameTryTheEndingsAfterTheBareName)
{
    Ref<TPAtlas> atlas = Build(AtlasDocumentOf({AtlasFrame("hero.png", AtlasPlainFrame(0)),
                                                AtlasFrame("coin", AtlasPlainFrame(1)),
                                                AtlasFrame("coin.png", AtlasPlainFrame(2)),
                                                AtlasFrame("gem.jpg", AtlasPlainFrame(3)),
                                                AtlasFrame("bomb.tga", AtlasPlainFrame(4))}));
    struct Row
    {
        const char* name;
        const char* found;  // null: none
        int32_t index;
    };
    // The last three rows are misses: matching is case sensitive, the start of a key is not
    // enough, and an empty name finds nothing among these keys.
    for (const Row& row : {Row{"hero", "hero.png", 0}, Row{"hero.png", "hero.png", 0}, Row{"coin", "coin", 1},
                           Row{"coin.png", "coin.png", 2}, Row{"gem", "gem.jpg", 3}, Row{"bomb", "bomb.tga", 4},
                           Row{"HERO", nullptr, -1}, Row{"her", nullptr, -1}, Row{"", nullptr, -1}})
    {
        SCOPED_TRACE(row.name);
        // The log is shared by the rows and counted below, so it has to be emptied before each of
        // them.
        AtlasEngine().log.clear();
        Ref<TPAtlasTexture> frame = atlas->FindFrame(S(row.name));
        EXPECT_EQ(frame ? Utf8(frame->name) : std::string("<none>"), row.found ? row.found : "<none>");
        EXPECT_EQ(atlas->HasFrame(S(row.name)), row.found != nullptr);
        // GetFrame by name must hand out the same object as FindFrame, or an empty reference as
        // well when there is none.
        EXPECT_EQ(atlas->GetFrame(S(row.name)).Get(), frame.Get());
        EXPECT_EQ(LinesAt(Debug::kLevelLog), 0u) << "FindFrame logs nothing";
        // The one lookup of the four in this loop that is expected to log a miss. It answers -1
        // then, unlike IndexOfFrameName, which answers 0.
        EXPECT_EQ(atlas->GetFrameIndex(S(row.name)), row.index);
        // Only a miss logs, once, naming the frame and the atlas.
        ASSERT_EQ(AtlasEngine().log.size(), row.found ? 0u : 1u);
        if (!row.found)
        {
            EXPECT_NE(AtlasEngine().log[0].text.find(std::string("'") + row.name + "'"), std::string::npos);
            EXPECT_NE(AtlasEngine().log[0].text.find("'ui'"), std::string::npos);
        }
    }
    // Exact keys only; a miss answers 0 for the position.
    EXPECT_FALSE(atlas->GetFrameExact(S("hero")));
    EXPECT_TRUE(atlas->GetFrameExact(S("hero.png")));
    EXPECT_EQ(atlas->IndexOfFrameName(S("gem.jpg")), 3);
    // "hero" is no key, only "hero.png" is, so this 0 is the answer for a miss. It equals the
    // index of the first frame, so the result alone does not tell the two apart.
    EXPECT_EQ(atlas->IndexOfFrameName(S("hero")), 0);
    EXPECT_EQ(atlas->IndexOfFrameName(S("missing")), 0);
    EXPECT_EQ(atlas->IndexOfFrameName(nullptr), 0);
}

// The short name is the key without its last four characters, whatever they are, provided the key
// is longer than four and contains a dot. "x.y.zzzz" becomes "x.y." although its ending has no
// dot; ".png" and "ab.c" are too short, and "abcde" has no dot.
TEST_F(AtlasFramesTest, ShortNamesNeedMoreThanFourCharactersAndTheSeparator)
{
    struct Row
    {
        const char* key;
        const char* shortName;
    };
    for (const Row& row : {Row{"hero.png", "hero"}, Row{"a.png", "a"}, Row{".png", nullptr}, Row{"abcde", nullptr},
                           Row{"x.y.zzzz", "x.y."}, Row{"ab.c", nullptr}, Row{"walk_01.png", "walk_01"}})
    {
        Ref<TPAtlas> atlas = Build(AtlasDocumentOf({AtlasFrame(row.key, AtlasPlainFrame())}));
        Ref<TPAtlasTexture> frame = atlas->GetFrameExact(S(row.key));
        // Looked up by exact key, so the result does not depend on the endings that other lookups
        // try.
        ASSERT_TRUE(frame) << row.key;
        EXPECT_EQ(Utf8(frame->shortName), row.shortName ? row.shortName : "<none>") << row.key;
    }
}

TEST_F(AtlasFramesTest, PointSizesAndUvRectanglesComeFromTheDocument)
{
    // The texture's own size (512 x 512) is only recorded: UVs use the document's 256 x 128.
    Ref<TPAtlas> atlas = TPAtlas::Create(
        S(AtlasDocumentOf({AtlasFrame("turned.png", R"({"frame":{"x":10,"y":20,"w":30,"h":40},"rotated":true,
                                                       "sourceSize":{"w":64,"h":32}})"),
                           AtlasFrame("flat.png", R"({"frame":{"x":10,"y":20,"w":30,"h":40},
                                                     "sourceSize":{"w":30,"h":40}})")},
                          R"("size":{"w":256,"h":128},"scale":"0.5","format":"RGBA8888")")),
        MakeTexture(512, 512), S("ui"));
    // The atlas reports the size from the document's meta; the 512 x 512 of the texture appears
    // only in textureSize below.
    EXPECT_EQ(atlas->get_width(), 256.0f);
    EXPECT_EQ(atlas->get_height(), 128.0f);
    ASSERT_TRUE(atlas->get_meta());
    EXPECT_EQ(atlas->get_meta()->textureSize.width, 512.0f);
    EXPECT_EQ(atlas->get_meta()->size.height, 128.0f);
    // The document gives the scale as a quoted string, and it is still read as the number 0.5.
    EXPECT_EQ(atlas->get_meta()->scale, 0.5f);
    EXPECT_EQ(Utf8(atlas->get_meta()->format), "RGBA8888");

    Ref<TPAtlasTexture> turned = atlas->GetFrame(S("turned"));
    ASSERT_TRUE(turned);
    EXPECT_TRUE(turned->get_rotated());
    // Point sizes are the source size divided by the scale and are not swapped for a rotated
    // frame: 64 x 32 at 0.5 gives 128 x 64.
    EXPECT_EQ(turned->get_width(), 128.0f);  // 64 / 0.5
    EXPECT_EQ(turned->get_height(), 64.0f);
    EXPECT_EQ(turned->get_scale(), 0.5f);
    EXPECT_EQ(turned->get_atlas().Get(), atlas.Get());
    // A rotated frame lies on its side in the page, so its width and height change places in the
    // UV rectangle: the 30 x 40 frame covers 40 x 30 pixels there.
    const Rect uv = turned->get_uv();
    EXPECT_FLOAT_EQ(uv.width, 40.0f / 256.0f);
    EXPECT_FLOAT_EQ(uv.height, 30.0f / 128.0f);
    EXPECT_FLOAT_EQ(uv.x, 10.0f / 256.0f);
    // The document counts y from the top and UVs count from the bottom, so the lower edge is 1 -
    // (20 + 30) / 128 = 78 / 128. The height subtracted is the swapped one, 30.
    EXPECT_FLOAT_EQ(uv.y, 1.0f - 20.0f / 128.0f - 30.0f / 128.0f);

    const Rect flat = atlas->GetFrame(S("flat"))->get_uv();
    EXPECT_FLOAT_EQ(flat.width, 30.0f / 256.0f);
    EXPECT_FLOAT_EQ(flat.height, 40.0f / 128.0f);
    // Without rotation the frame's own height of 40 is subtracted, which gives 1 - (20 + 40) / 128
    // = 68 / 128.
    EXPECT_FLOAT_EQ(flat.y, 1.0f - 20.0f / 128.0f - 40.0f / 128.0f);
}

// DrawRect first places the trimmed content inside the given rectangle and then swaps the sides of
// a rotated frame about the centre. For "both", trimming gives (10, 20, 80, 60) with its centre at
// (50, 50); swapped to 60 x 80 about that point it starts at (20, 10).
TEST_F(AtlasFramesTest, GuiRectanglesOfTrimmedAndRotatedFrames)
{
    Ref<TPAtlas> atlas = Build(AtlasDocumentOf(
        {AtlasFrame("trim.png", R"({"frame":{"x":0,"y":0,"w":40,"h":30},"trimmed":true,"sourceSize":{"w":50,"h":50},
                                   "spriteSourceSize":{"x":5,"y":10,"w":40,"h":30}})"),
         AtlasFrame("turn.png", R"({"frame":{"x":0,"y":0,"w":20,"h":10},"rotated":true,"sourceSize":{"w":20,"h":10}})"),
         AtlasFrame("both.png", R"({"frame":{"x":0,"y":0,"w":40,"h":30},"trimmed":true,"rotated":true,
                                   "sourceSize":{"w":50,"h":50},"spriteSourceSize":{"x":5,"y":10,"w":40,"h":30}})"),
         AtlasFrame("plain.png", AtlasPlainFrame())}));
    struct Row
    {
        const char* frame;
        Rect in;
        Rect out;
    };
    for (const Row& row : {
             // The source is 50 wide and the target 100, a factor of 2. The content at (5, 10)
             // sized 40 x 30 therefore lands at (10, 20) sized 80 x 60.
             Row{"trim", Rect(0, 0, 100, 100), Rect(10, 20, 80, 60)},
             // One factor from the widths for both axes.
             Row{"trim", Rect(0, 0, 100, 50), Rect(10, 20, 80, 60)},
             // Width and height swapped, the centre kept: centre (10, 5) of a 20 x 10 rectangle.
             Row{"turn", Rect(0, 0, 20, 10), Rect(5, -5, 10, 20)},
             Row{"both", Rect(0, 0, 100, 100), Rect(20, 10, 60, 80)},
             Row{"plain", Rect(3, 4, 5, 6), Rect(3, 4, 5, 6)},
         })
    {
        SCOPED_TRACE(row.frame);
        const Rect r = atlas->GetFrame(S(row.frame))->DrawRect(row.in);
        EXPECT_FLOAT_EQ(r.x, row.out.x);
        EXPECT_FLOAT_EQ(r.y, row.out.y);
        EXPECT_FLOAT_EQ(r.width, row.out.width);
        EXPECT_FLOAT_EQ(r.height, row.out.height);
    }
}

// Unload drops the texture and the names, and the count behind GetAllFrames falls to 0, yet frames
// can still be fetched by index. ReleaseTexture is the milder one: it drops the texture alone, and
// a new one can be set afterwards.
TEST_F(AtlasFramesTest, UnloadForgetsNamesButKeepsTheFrameList)
{
    Ref<TPAtlas> atlas = Build(AtlasManyFrames(3));
    // Held from before the unload, so the check below can show that index 1 still yields the very
    // same object.
    Ref<TPAtlasTexture> second = atlas->GetFrame(1);
    atlas->Unload();
    EXPECT_FALSE(atlas->get_texture());
    EXPECT_FALSE(atlas->GetFrame(S("f1")));
    EXPECT_EQ(atlas->GetFrame(1).Get(), second.Get());
    EXPECT_EQ(atlas->GetFrameIndex(S("f1")), -1);
    EXPECT_EQ(atlas->GetAllFrames()->GetLength(), 0);
    EXPECT_EQ(atlas->GetFrameNames()->GetLength(), 0);

    Ref<TPAtlas> other = Build(AtlasManyFrames(1));
    other->ReleaseTexture();
    EXPECT_FALSE(other->get_texture());
    // Names survive ReleaseTexture, so the atlas stays usable for lookups while it has no texture.
    EXPECT_TRUE(other->GetFrame(S("f0")));
    other->set_texture(MakeTexture(4, 4));
    EXPECT_TRUE(other->get_texture());
}

// The raised class is compared exactly. ArgumentNullException derives from ArgumentException, so a
// test for the base class alone would not separate a missing texture from a bad document.
TEST_F(AtlasFramesTest, BuildingFailsForABadDocumentOrNoTexture)
{
    const managed::Class* argument = managed::ClassOf<managed::ArgumentException>();
    const managed::Class* argumentNull = managed::ClassOf<managed::ArgumentNullException>();
    // The three bad documents fail at different depths: text that is not valid JSON, a document
    // without meta, and a frame whose rectangle has no members.
    EXPECT_EQ(Game::Tests::RaisedClass([&] { Build("{"); }), argument);
    EXPECT_EQ(Game::Tests::RaisedClass([&] { Build(R"({"frames":{}})"); }), argument);
    EXPECT_EQ(Game::Tests::RaisedClass([&] { Build(AtlasDocumentOf({AtlasFrame("a.png", R"({"frame":{}})")})); }),
              argument);
    EXPECT_EQ(Game::Tests::RaisedClass([&] { TPAtlas::Create(S(AtlasManyFrames(1)), nullptr, S("ui")); }), argumentNull);
    // A destroyed texture counts as none.
    Ref<VelmoEngine::Texture2D> gone = MakeTexture(4, 4);
    // Imitates a destroyed engine object: the managed reference is still set, but it has neither
    // an instance id nor a native pointer. A plain null check on the reference would let it
    // through.
    gone->m_InstanceID = 0;
    gone->m_CachedPtr = nullptr;
    EXPECT_EQ(Game::Tests::RaisedClass([&] { TPAtlas::Create(S(AtlasManyFrames(1)), gone, S("ui")); }), argumentNull);
    // A null document raises the plain argument exception, the same as malformed text, and not the
    // one for null arguments.
    EXPECT_EQ(Game::Tests::RaisedClass([&] { TPAtlas::Create(nullptr, MakeTexture(4, 4), S("ui")); }), argument);
    // An empty frames object is an atlas without frames.
    Ref<TPAtlas> empty = Build(AtlasDocumentOf({}));
    EXPECT_EQ(empty->GetFrameCount(), 0);
    // Slot 0 exists in the list, whose capacity starts at 100, but nothing has been put into it.
    EXPECT_FALSE(empty->GetFrame(0));
}

// The result has the source size of 4 x 3, with the 2 x 2 content placed at (1, 1) counted from
// the top left. Each page pixel carries its own position as a colour, so a copied pixel tells
// where it was read.
TEST_F(AtlasFramesTest, ExtractTextureCopiesTheFrameAtItsUntrimmedSize)
{
    // An 8 x 8 atlas whose pixel at column c, top row r holds (c, r).
    Ref<VelmoEngine::Texture2D> page = MakeTexture(8, 8);
    // Texture rows count from the bottom and the document's from the top, hence 7 - r: top row 3
    // is stored in row 4.
    for (int32_t c = 0; c < 8; ++c)
        for (int32_t r = 0; r < 8; ++r)
            AtlasEngine().textures[page.Get()].pixels[{c, 7 - r}] = VelmoEngine::Color(float(c), float(r), 0, 1);
    Ref<TPAtlas> atlas = TPAtlas::Create(
        S(AtlasDocumentOf({AtlasFrame("t.png", R"({"frame":{"x":2,"y":3,"w":2,"h":2},"trimmed":true,
                                                 "sourceSize":{"w":4,"h":3},"spriteSourceSize":{"x":1,"y":1,"w":2,"h":2}})"),
                           AtlasFrame("bare.png", AtlasPlainFrame())},
                          R"("size":{"w":8,"h":8},"scale":1)")),
        page, S("ui"));
    Ref<VelmoEngine::Texture2D> out = atlas->GetFrame(S("t"))->ExtractTexture();
    ASSERT_TRUE(out);
    const auto& made = AtlasEngine().textures[out.Get()];
    EXPECT_EQ(made.width, 4);
    EXPECT_EQ(made.height, 3);
    // Turns a top row into a stored row of the 3 high result; top row 2 is stored row 0.
    auto at = [&](int32_t x, int32_t topRow) { return made.pixels.at({x, 3 - 1 - topRow}); };
    // Column 0 and top row 0 clear; the trimmed content from (1, 1); column 3 past the trim clear.
    EXPECT_EQ(at(0, 0).a, 0.0f);
    EXPECT_EQ(at(0, 2).a, 0.0f);
    EXPECT_EQ(at(2, 0).a, 0.0f);
    EXPECT_EQ(at(3, 1).a, 0.0f);
    // Content pixel (1, 1) is the frame's top left corner, so it holds page position (2, 3). The
    // pixel at (2, 2) is one further along both axes and holds (3, 4).
    EXPECT_EQ(at(1, 1).r, 2.0f);
    EXPECT_EQ(at(1, 1).g, 3.0f);
    EXPECT_EQ(at(2, 2).r, 3.0f);
    EXPECT_EQ(at(2, 2).g, 4.0f);
    // Without spriteSourceSize, or without a 2D texture, it refuses.
    EXPECT_EQ(Game::Tests::RaisedClass([&] { atlas->GetFrame(S("bare"))->ExtractTexture(); }),
              managed::ClassOf<managed::InvalidOperationException>());
    // This frame was extracted without trouble above, so the released texture alone causes the
    // refusal.
    atlas->ReleaseTexture();
    EXPECT_EQ(Game::Tests::RaisedClass([&] { atlas->GetFrame(S("t"))->ExtractTexture(); }),
              managed::ClassOf<managed::InvalidOperationException>());
}

// The GUI's calls recorded: the matrix (a marker in m23), the regions drawn, the pivots and angles rotated about.
struct AtlasGuiRecord
{
    VelmoEngine::Matrix4x4 matrix;
    // Counts every write of the matrix, so a draw that should leave it alone can be told from one
    // that changes it and puts it back.
    int matrixSets = 0;
    struct Drawn
    {
        Rect position;
        // Kept only to compare identity. It does not own the texture, which the test itself must
        // keep alive.
        const managed::Object* texture;
        Rect uv;
    };
    std::vector<Drawn> drawn;
    std::vector<Vector2> pivots;
    std::vector<float> angles;
};

// One static record, because the engine calls registered below are lambdas without captures and
// have no other way to reach the running test's data.
AtlasGuiRecord& AtlasGui()
{
    static AtlasGuiRecord s_Record;
    return s_Record;
}

// Replaces the engine calls behind GUI drawing with ones that write into AtlasGui(), so tests can
// check what was drawn, where, and about which pivot.
class AtlasDrawTest : public AtlasFramesTest
{
protected:
    void SetUp() override
    {
        AtlasFramesTest::SetUp();
        // The record is static and outlives a test, so what earlier tests drew has to be cleared
        // here.
        AtlasGui() = AtlasGuiRecord();
        // The replaced TRS call answers identity, whose m23 is 0. Finding 7 after a draw therefore
        // shows that the saved matrix was put back.
        AtlasGui().matrix.m23 = 7.0f;
        namespace ec = VelmoEngine::EngineCall;
        using VelmoEngine::Matrix4x4;
        // The GUI's matrix lives in the clip stack; its texture regions draw through Graphics.DrawTexture in a
        // repaint event only.
        ec::RegisterEngineCall(ec::GUIClip_GetMatrix, [](Matrix4x4* out) { *out = AtlasGui().matrix; });
        ec::RegisterEngineCall(ec::GUIClip_INTERNAL_CALL_SetMatrix, [](const Matrix4x4* value) {
            AtlasGui().matrix = *value;
            ++AtlasGui().matrixSets;
        });
        ec::RegisterEngineCall(ec::Graphics_DrawTexture, [](const VelmoEngine::InternalDrawTextureArguments* drawn) {
            AtlasGui().drawn.push_back({drawn->screenRect, drawn->texture.Get(), drawn->sourceRect});
        });
        // Plain white and, below, no blend material: fixed answers for state that drawing may ask
        // for and that these tests do not vary.
        ec::RegisterEngineCall(ec::GUI_INTERNAL_get_color,
                               [](VelmoEngine::Color* out) { *out = VelmoEngine::Color(1, 1, 1, 1); });
        ec::RegisterEngineCall(ec::GUI_get_blendMaterial, []() { return Ref<managed::Object>(); });
        ec::RegisterEngineCall(ec::Event_get_type, [](managed::Object*) { return int32_t(7); });
        // The current event is set through a static call and not kept by the fixture, so TearDown
        // has to clear it again.
        VelmoEngine::Event::SetCurrent(managed::New<VelmoEngine::Event>());
        // Leaves the point unchanged, so the recorded pivot is in the same coordinates as the
        // rectangles passed to Draw.
        ec::RegisterEngineCall(ec::GUIClip_INTERNAL_CALL_Unclip_Vector2,
                               [](Vector2* pos) { AtlasGui().pivots.push_back(*pos); });
        // Only the angle about z is recorded, in radians. The rotation handed back is identity, so
        // no turned matrix is computed and the angle is checked from the record instead.
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_Internal_FromEulerRad,
                               [](const VelmoEngine::Vector3* euler, VelmoEngine::Quaternion* out) {
                                   AtlasGui().angles.push_back(euler->z);
                                   *out = VelmoEngine::Quaternion{0, 0, 0, 1};
                               });
        ec::RegisterEngineCall(ec::Matrix4x4_INTERNAL_CALL_TRS,
                               [](const VelmoEngine::Vector3*, const VelmoEngine::Quaternion*,
                                  const VelmoEngine::Vector3*, Matrix4x4* out) { *out = Matrix4x4::get_identity(); });
    }
    // Undoes the setup in reverse order: the event goes first, then the base fixture is torn down.
    void TearDown() override
    {
        VelmoEngine::Event::SetCurrent(nullptr);
        AtlasFramesTest::TearDown();
    }
};

// The draws share one record, so the expected counts add up from step to step. A step inserted in
// the middle shifts the numbers after it.
TEST_F(AtlasDrawTest, FramesDrawTheirUvRegionTurnedBackWhenRotated)
{
    Ref<VelmoEngine::Texture2D> page = MakeTexture(256, 128);
    Ref<TPAtlas> atlas = TPAtlas::Create(
        S(AtlasDocumentOf({AtlasFrame("turn.png", R"({"frame":{"x":0,"y":0,"w":20,"h":10},"rotated":true,
                                                     "sourceSize":{"w":20,"h":10}})"),
                           AtlasFrame("plain.png", AtlasPlainFrame())})),
        page, S("ui"));
    Ref<TPAtlasTexture> plain = atlas->GetFrame(S("plain"));
    Ref<TPAtlasTexture> turn = atlas->GetFrame(S("turn"));

    plain->Draw(1, 2, 3, 4);
    ASSERT_EQ(AtlasGui().drawn.size(), 1u);
    EXPECT_EQ(AtlasGui().drawn[0].position.x, 1.0f);
    EXPECT_EQ(AtlasGui().drawn[0].position.height, 4.0f);
    EXPECT_EQ(AtlasGui().drawn[0].texture, page.Get());
    EXPECT_EQ(AtlasGui().drawn[0].uv.width, plain->get_uv().width);
    // An unrotated frame draws without writing the GUI matrix at all.
    EXPECT_EQ(AtlasGui().matrixSets, 0);

    // Rotated: swapped about its centre (10, 5), turned by -90 degrees about it, the matrix put back.
    turn->Draw(Rect(0, 0, 20, 10));
    ASSERT_EQ(AtlasGui().drawn.size(), 2u);
    EXPECT_EQ(AtlasGui().drawn[1].position.x, 5.0f);
    EXPECT_EQ(AtlasGui().drawn[1].position.y, -5.0f);
    EXPECT_EQ(AtlasGui().drawn[1].position.width, 10.0f);
    EXPECT_EQ(AtlasGui().drawn[1].position.height, 20.0f);
    // One pivot and one angle for the whole draw: the turn is made once, about the centre of the
    // rectangle passed in.
    ASSERT_EQ(AtlasGui().pivots.size(), 1u);
    EXPECT_EQ(AtlasGui().pivots[0].x, 10.0f);
    EXPECT_EQ(AtlasGui().pivots[0].y, 5.0f);
    ASSERT_EQ(AtlasGui().angles.size(), 1u);
    // -90 degrees in radians, which is minus half of pi.
    EXPECT_NEAR(AtlasGui().angles[0], -1.5707964f, 1e-6f);
    EXPECT_EQ(AtlasGui().matrix.m23, 7.0f) << "the saved matrix is back";

    // skipRotation: the same rectangle, no turn, the matrix still put back.
    const int sets = AtlasGui().matrixSets;
    turn->Draw(Rect(0, 0, 20, 10), true);
    ASSERT_EQ(AtlasGui().drawn.size(), 3u);
    EXPECT_EQ(AtlasGui().drawn[2].position.width, 10.0f);
    EXPECT_EQ(AtlasGui().pivots.size(), 1u);
    // Exactly one more write, the one that puts the matrix back; without the turn there is no
    // other.
    EXPECT_EQ(AtlasGui().matrixSets, sets + 1);
    EXPECT_EQ(AtlasGui().matrix.m23, 7.0f);

    // By exact key through the atlas (no trimming or rotation) and through the registry.
    atlas->DrawFrame(Rect(0, 0, 20, 10), S("turn.png"));
    ASSERT_EQ(AtlasGui().drawn.size(), 4u);
    // The width is still 20 although turn.png is rotated, because DrawFrame passes the rectangle
    // on as it is.
    EXPECT_EQ(AtlasGui().drawn[3].position.width, 20.0f);
    // "turn" is not an exact key, and DrawFrame does not try the endings, so the count stays at 4.
    atlas->DrawFrame(Rect(0, 0, 20, 10), S("turn"));
    EXPECT_EQ(AtlasGui().drawn.size(), 4u);
    // The registry keeps the atlas under the name "reg", and DrawFrame on the loader finds it by
    // that name before looking for the frame.
    Game::TPAtlasLoader::Register(S(AtlasDocumentOf({AtlasFrame("a.png", AtlasPlainFrame())})), page, S("reg"));
    Game::TPAtlasLoader::DrawFrame(Rect(0, 0, 8, 8), S("reg"), S("a.png"));
    EXPECT_EQ(AtlasGui().drawn.size(), 5u);

    // Without a texture nothing is drawn.
    atlas->ReleaseTexture();
    // Covers three ways to draw: an unrotated frame, a rotated one, and by key through the atlas.
    // The count stays at 5 and none of them raises.
    plain->Draw(Rect(0, 0, 1, 1));
    turn->Draw(Rect(0, 0, 1, 1));
    atlas->DrawFrame(Rect(0, 0, 1, 1), S("plain.png"));
    EXPECT_EQ(AtlasGui().drawn.size(), 5u);
}

} // namespace
