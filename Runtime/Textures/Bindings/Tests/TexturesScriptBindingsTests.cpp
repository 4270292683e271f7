// The texture bindings from managed code: the rows they register, textures
// made by scripts, the readable gate of the pixel calls, image loading and
// PNG encoding, the screen-read permission and WWW.texture's maker.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Textures/Bindings/TexturesScriptBindings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Rendering/TextureCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using ScriptTexture2D = VelmoEngine::Texture2D;
using VelmoEngine::Color;

namespace texturesscriptbindingstests
{
// The constructor files DeclareTexturesClasses under the Texture2D class ID in the scene tests'
// table of class declarations. The static instance below exists only for this side effect, which
// happens during static initialisation, before any test starts.
struct TextureClassesForScripts
{
    TextureClassesForScripts() { scenetest::TestClassDeclarations().emplace(kTexture2DClassID, &DeclareTexturesClasses); }
};
TextureClassesForScripts s_TextureClasses;

// This is the part of the message after the texture's name, so it begins with the closing quote.
// Tests put "Texture '" and the name in front of it.
const char kNotReadableTail[] = "' is not readable, the texture memory can not be accessed from scripts. You can make "
                                "the texture readable in the Texture Import Settings.";

// The raised exception's class and message; empty when nothing was raised.
std::pair<std::string, std::string> Raised(const std::function<void()>& call)
{
    // Only managed exceptions are caught. Any other C++ exception passes through and fails the
    // test.
    try
    {
        call();
    }
    catch (const managed::ThrownException& thrown)
    {
        return {std::string(thrown.GetException()->GetClass()->GetName()), thrown.GetException()->GetMessageUtf8()};
    }
    // A pair of two empty strings means that the call returned normally, and tests compare against
    // such a pair to say so.
    return {};
}

// Comparing this count before and after a failed creation shows whether a native object was left
// behind.
int CountTextures2D()
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    return FindAllDerivedObjects(kTexture2DClassID, &ids, false);
}

// Tests run against a recording device with the texture calls registered. Each native object that
// a test makes goes into m_Made, whichever way it was made, because nothing else here deletes it.
class TexturesScriptBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        RegisterTexturesScriptBindings();
        // The permission belongs to the process and not to a texture, so a test that clears it
        // would change the tests after it. It is set both here and in TearDown.
        SetScreenReadAllowed(true);
    }
    void TearDown() override
    {
        SetScreenReadAllowed(true);
        // The native objects go before the base fixture's teardown, while the scripting side set
        // up by MonoTest::SetUp is still there.
        for (Object* object : m_Made)
            DeleteObject(object);
        MonoTest::TearDown();
    }

    // A native texture made by the engine (a test-owned object) and its twin.
    Ref<ScriptTexture2D> MakeTexture(const char* name, int width, int height, TextureFormat format = kTexFormatRGBA32)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        // The texture is listed before it gets a size, so it is still deleted when InitTexture
        // fails.
        m_Made.push_back(texture);
        texture->SetName(name);
        EXPECT_TRUE(texture->InitTexture(width, height, format, 0));
        return TwinOf(*texture);
    }
    static Ref<ScriptTexture2D> TwinOf(Object& object)
    {
        // The result is a null Ref when the twin is not a script Texture2D.
        return Ref<ScriptTexture2D>(dynamic_cast<ScriptTexture2D*>(GetOrCreateScriptingObject(&object)));
    }
    static Texture2D& NativeOf(const Ref<ScriptTexture2D>& twin)
    {
        // The cast is unchecked, so the twin must be non-null and bound to a live Texture2D. Tests
        // that create textures from scripts rely on the constructor having bound them.
        return *static_cast<Texture2D*>(twin->m_CachedPtr);
    }
    static Ref<ScriptTexture2D::ColorArray> Colors(std::initializer_list<Color> colors)
    {
        Ref<ScriptTexture2D::ColorArray> array = ScriptTexture2D::ColorArray::Create(int32_t(colors.size()));
        int i = 0;
        for (const Color& c : colors)
            (*array)[i++] = c;
        return array;
    }

    // As a member, the device exists before SetUp and is destroyed after TearDown, so it outlives
    // the textures deleted there.
    ScopedRecordingGfxDevice m_Device;
    // These are raw pointers, deleted once each in TearDown. A test must not push the same object
    // twice or delete one that it has pushed.
    std::vector<Object*> m_Made;
};

// The tolerance is one step of an 8-bit channel. For example, 0.5 is stored as 127 or 128 and
// reads back as about 0.498 or 0.502, both within 1/255.
void ExpectColor(const Color& actual, const Color& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1.0f / 255.0f);
    EXPECT_NEAR(actual.g, expected.g, 1.0f / 255.0f);
    EXPECT_NEAR(actual.b, expected.b, 1.0f / 255.0f);
    EXPECT_NEAR(actual.a, expected.a, 1.0f / 255.0f);
}

TEST_F(TexturesScriptBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    for (std::span<const EC::CallRow> table :
         {std::span<const EC::CallRow>(EC::kTextureCalls), std::span<const EC::CallRow>(EC::kTexture2DCalls),
          std::span<const EC::CallRow>(EC::kRenderTextureCalls)})
        for (const EC::CallRow& row : table)
        {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(row.boundLater); // the bridge alone leaves them missing
            // The lookup goes by the row's name, so a null result means that no function was
            // registered under it. The assertion must come before the dereference below.
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            ASSERT_NE(signature, nullptr);
            // The type_info objects are compared by value, since the same type may be described by
            // more than one object.
            EXPECT_TRUE(*signature == *row.signature);
        }
}

TEST_F(TexturesScriptBindingsTest, ScriptMadeTexturesTakeTheirSizeFormatAndColourSpace)
{
    Ref<ScriptTexture2D> plain = ScriptTexture2D::Create(4, 2);
    Ref<ScriptTexture2D> rgb = ScriptTexture2D::Create(8, 8, VelmoEngine::TextureFormat::RGB24, false);
    // NativeOf dereferences the twin and its cached pointer, so both have to be asserted before
    // the textures can be listed for deletion.
    ASSERT_TRUE(plain && plain->m_CachedPtr != nullptr);
    ASSERT_TRUE(rgb && rgb->m_CachedPtr != nullptr);
    m_Made.push_back(&NativeOf(plain));
    m_Made.push_back(&NativeOf(rgb));

    EXPECT_EQ(plain->get_width(), 4);
    EXPECT_EQ(plain->get_height(), 2);
    // The short form of Create gives no format or colour space, so these lines pin the defaults:
    // ARGB32, stored as sRGB.
    EXPECT_EQ(NativeOf(plain).GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(NativeOf(plain).GetStoredColorSpace(), 1); // sRGB: not linear
    EXPECT_TRUE(NativeOf(plain).IsReadable());
    EXPECT_EQ(NativeOf(rgb).GetTextureFormat(), kTexFormatRGB24);
    EXPECT_FALSE(NativeOf(rgb).HasMipMap());
    EXPECT_EQ(rgb->get_width(), 8);
    // The managed object is the engine texture's twin.
    EXPECT_EQ(GetOrCreateScriptingObject(&NativeOf(plain)), plain.Get());
}

TEST_F(TexturesScriptBindingsTest, InvalidParametersRaiseAndLeaveNoTexture)
{
    struct Case
    {
        int width, height;
        VelmoEngine::TextureFormat format;
    };
    // The first two cases have a size that is refused and the last two a format number that is
    // refused. The other values in each case are valid, so each failure has one cause.
    const Case cases[] = {
        {10001, 8, VelmoEngine::TextureFormat::ARGB32},
        {8, -1, VelmoEngine::TextureFormat::ARGB32},
        {4, 4, VelmoEngine::TextureFormat(0)},
        {4, 4, VelmoEngine::TextureFormat(37)},
    };
    const int before = CountTextures2D();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << int(c.format));
        // Allocation and constructor are separate steps here, so that the managed object is still
        // in hand after Ctor raises and its instance ID can be checked.
        Ref<ScriptTexture2D> texture = managed::New<ScriptTexture2D>();
        EXPECT_EQ(Raised([&] { texture->Ctor(c.width, c.height, c.format, true); }),
                  std::make_pair(std::string("VelmoException"),
                                 std::string("Failed to create texture because of invalid parameters.")));
        EXPECT_EQ(texture->m_InstanceID, 0); // never bound
        // An unchanged count shows that the half-made native texture was deleted before the
        // exception left the call.
        EXPECT_EQ(CountTextures2D(), before);
    }
}

TEST_F(TexturesScriptBindingsTest, PixelCallsOnAnUnreadableTextureRaiseWithItsName)
{
    Ref<ScriptTexture2D> texture = MakeTexture("Crate", 4, 4);
    // Only the flag changes. The texture keeps its size and name, so the expected message can
    // quote "Crate".
    NativeOf(texture).SetIsReadable(false);
    const std::pair<std::string, std::string> expected("VelmoException", std::string("Texture 'Crate") + kNotReadableTail);
    // ReadPixels belongs in this list because its readable check comes before the screen
    // permission check, and the permission is granted here anyway.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"GetPixel", [&] { texture->GetPixel(0, 0); }},
        {"SetPixel", [&] { texture->SetPixel(0, 0, Color(1, 0, 0, 1)); }},
        {"SetPixels", [&] { texture->SetPixels(Colors({Color(1, 0, 0, 1)}), 2); }},
        {"Apply", [&] { texture->Apply(); }},
        {"ReadPixels", [&] { texture->ReadPixels(VelmoEngine::Rect(0, 0, 2, 2), 0, 0); }},
        {"EncodeToPNG", [&] { texture->EncodeToPNG(); }},
    };
    for (const auto& [name, call] : calls)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Raised(call), expected);
    }
    // Loading an image has no such gate.
    EXPECT_EQ(Raised([&] { texture->LoadImage(managed::Array<uint8_t>::Create(3)); }), (std::pair<std::string, std::string>()));
}

TEST_F(TexturesScriptBindingsTest, ApplyThatDropsReadabilityMakesLaterPixelCallsRaise)
{
    Ref<ScriptTexture2D> texture = MakeTexture("Sign", 2, 2);
    texture->SetPixel(1, 0, Color(0, 1, 0, 1));
    ExpectColor(texture->GetPixel(1, 0), Color(0, 1, 0, 1));
    // The second argument drops the CPU copy. This call still passes the gate, because the texture
    // is readable when it starts.
    texture->Apply(false, true);
    EXPECT_FALSE(NativeOf(texture).IsReadable());
    EXPECT_EQ(Raised([&] { texture->GetPixel(1, 0); }).second, std::string("Texture 'Sign") + kNotReadableTail);
    EXPECT_EQ(Raised([&] { texture->SetPixel(0, 0, Color()); }).first, "VelmoException");
    // Apply goes through the same gate, so a second call raises instead of quietly doing nothing.
    EXPECT_EQ(Raised([&] { texture->Apply(); }).first, "VelmoException");
}

// GetPixel called by name through its declaration answers what the C++ member answers, inside and outside the
// texture (clamped).
TEST_F(TexturesScriptBindingsTest, GetPixelByNameAnswersAsTheMember)
{
    Ref<ScriptTexture2D> texture = MakeTexture("Declared", 2, 2);
    texture->SetPixel(1, 0, Color(0, 1, 0, 1));
    texture->SetPixel(0, 1, Color(1, 0, 0.5f, 1));
    // The last point lies outside the 2x2 texture. Clamping takes x from 5 to 1 and y from -3 to
    // 0, so it reads the green texel at (1, 0). The texel at (0, 0) was never written, which does
    // no harm because both calls read the same memory.
    const std::pair<int32_t, int32_t> points[] = {{1, 0}, {0, 1}, {0, 0}, {5, -3}};
    for (const auto& [x, y] : points)
    {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        const managed::Value args[] = {managed::Value::Int32(x), managed::Value::Int32(y)};
        const std::vector<std::byte> declared = managed::testing::CallForBytes(texture.Get(), "GetPixel", args);
        ASSERT_FALSE(declared.empty());
        // The bytes must match exactly, without the tolerance of ExpectColor, since both paths
        // read the same stored texel.
        EXPECT_EQ(declared, managed::testing::BytesOf(texture->GetPixel(x, y)));
    }
}

TEST_F(TexturesScriptBindingsTest, SetPixelsOfALevelTakesThatLevelsWholeSize)
{
    // The last argument asks for mipmaps, giving levels of 4x4, 2x2 and 1x1. Without them there
    // would be no level 2 to write below.
    Ref<ScriptTexture2D> texture = ScriptTexture2D::Create(4, 4, VelmoEngine::TextureFormat::RGBA32, true);
    m_Made.push_back(&NativeOf(texture));
    Ref<ScriptTexture2D::ColorArray> level0 = ScriptTexture2D::ColorArray::Create(16);
    for (int i = 0; i < 16; ++i)
        (*level0)[i] = Color(float(i) / 15.0f, 0.5f, 0.0f, 1.0f);
    texture->SetPixels(level0);
    // Colours are laid out row by row, so texel (3, 2) is element 2 * 4 + 3 = 11, whose red is
    // 11/15.
    ExpectColor(texture->GetPixel(3, 2), Color(11.0f / 15.0f, 0.5f, 0.0f, 1.0f));

    // Level 2 of a 4x4 texture is 1x1: one colour fills it, and one colour
    // is too few for level 0 (the engine refuses with a message).
    LogCapture log;
    texture->SetPixels(Colors({Color(0, 0, 1, 1)}), 2);
    EXPECT_EQ(log.Count(), 0u) << log.Console();
    texture->SetPixels(Colors({Color(0, 0, 1, 1)}), 0);
    // The count is cumulative: the level 2 write logged nothing, so the single message comes from
    // the short array for level 0.
    EXPECT_EQ(log.Count(), 1u) << log.Console();
    // The refused call must leave level 0 as it was, with no partial write of the one blue colour.
    ExpectColor(texture->GetPixel(3, 2), Color(11.0f / 15.0f, 0.5f, 0.0f, 1.0f));
}

TEST_F(TexturesScriptBindingsTest, EncodedPngLoadsBackWithItsSizeAndPixels)
{
    // The sides differ, so swapped width and height would show, and the size also differs from the
    // 2x2 texture that the PNG is loaded into.
    Ref<ScriptTexture2D> source = MakeTexture("Source", 3, 2);
    // The list runs row by row from y = 0, so element 4 goes to (1, 1). The last colour has an
    // alpha of 0.2, stored as 51, to show that alpha survives the round trip.
    const Color pixels[] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1),
                            Color(1, 1, 0, 1), Color(0, 1, 1, 1), Color(1, 1, 1, 0.2f)};
    for (int i = 0; i < 6; ++i)
        source->SetPixel(i % 3, i / 3, pixels[i]);
    Ref<managed::Array<uint8_t>> png = source->EncodeToPNG();
    ASSERT_TRUE(png);
    // The length is asserted first so that the comparison of the eight signature bytes stays
    // inside the array.
    ASSERT_GT(png->GetLength(), 8);
    EXPECT_EQ(std::memcmp(png->begin(), "\x89PNG\r\n\x1a\n", 8), 0);

    Ref<ScriptTexture2D> loaded = ScriptTexture2D::Create(2, 2);
    m_Made.push_back(&NativeOf(loaded));
    EXPECT_TRUE(loaded->LoadImage(png));
    EXPECT_EQ(loaded->get_width(), 3);
    EXPECT_EQ(loaded->get_height(), 2);
    // PNGs load as ARGB32: bytes a, r, g, b.
    ASSERT_EQ(NativeOf(loaded).GetTextureFormat(), kTexFormatARGB32);
    // The raw bytes are checked as well as GetPixel, because GetPixel hides the channel order in
    // memory.
    const UInt8* bytes = NativeOf(loaded).GetRawImageData();
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const Color& p = pixels[i];
        // Each pixel takes four bytes, so pixel 4 starts at byte 16. The rows are expected in the
        // same order as they were written, without a vertical flip.
        const UInt8* q = bytes + 4 * i;
        EXPECT_NEAR(q[0], p.a * 255.0f, 1.0f);
        EXPECT_NEAR(q[1], p.r * 255.0f, 1.0f);
        EXPECT_NEAR(q[2], p.g * 255.0f, 1.0f);
        EXPECT_NEAR(q[3], p.b * 255.0f, 1.0f);
        ExpectColor(loaded->GetPixel(i % 3, i / 3), p);
    }
}

TEST_F(TexturesScriptBindingsTest, BytesOfNoImageLoadThePlaceholder)
{
    Ref<ScriptTexture2D> texture = MakeTexture("Junk", 4, 4);
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    // LoadImage answers true even though the bytes are no image, so a script cannot detect bad
    // data from the result. The 8x8 placeholder replaces the 4x4 content.
    EXPECT_TRUE(texture->LoadImage(managed::Array<uint8_t>::Create(std::span<const uint8_t>(junk))));
    EXPECT_EQ(texture->get_width(), 8);
    EXPECT_EQ(texture->get_height(), 8);
}

TEST_F(TexturesScriptBindingsTest, NullArraysRaiseNullReference)
{
    Ref<ScriptTexture2D> texture = MakeTexture("Empty", 2, 2);
    // Only the exception's class is compared, which leaves its message free to change.
    EXPECT_EQ(Raised([&] { texture->LoadImage(nullptr); }).first, "NullReferenceException");
    EXPECT_EQ(Raised([&] { texture->SetPixels(nullptr); }).first, "NullReferenceException");
}

TEST_F(TexturesScriptBindingsTest, ADisallowedDownloadTextureForbidsScreenReadsOnEveryTexture)
{
    Ref<ScriptTexture2D> target = MakeTexture("Target", 4, 4);
    // An allowed download changes nothing.
    Object* allowed = MakeTextureFromDownload(nullptr, 0, false, true);
    ASSERT_NE(allowed, nullptr);
    m_Made.push_back(allowed);
    EXPECT_TRUE(IsScreenReadAllowed());
    EXPECT_EQ(Raised([&] { target->ReadPixels(VelmoEngine::Rect(0, 0, 2, 2), 0, 0); }), (std::pair<std::string, std::string>()));

    Ref<managed::Array<uint8_t>> png = target->EncodeToPNG();
    ASSERT_TRUE(png);
    // Data has to be passed for the refusal to count: without data the maker returns before it
    // looks at the access argument.
    Object* refused = MakeTextureFromDownload(png->begin(), size_t(png->GetLength()), false, false);
    ASSERT_NE(refused, nullptr);
    m_Made.push_back(refused);
    // A refusal has two effects, checked separately: a flag on this texture and the permission of
    // the whole process.
    EXPECT_FALSE(static_cast<Texture2D*>(refused)->GetReadAllowed());
    EXPECT_FALSE(IsScreenReadAllowed());

    const std::pair<std::string, std::string> security(
        "SecurityException", "Reading from the screen is not allowed when you have used a downloaded texture without "
                             "proper crossdomain.xml authorization");
    // The target was made by the engine and has nothing to do with the download, which shows that
    // the ban is not limited to the refused texture.
    EXPECT_EQ(Raised([&] { target->ReadPixels(VelmoEngine::Rect(0, 0, 2, 2), 0, 0); }), security);
    Ref<ScriptTexture2D> downloaded = TwinOf(*refused);
    EXPECT_EQ(Raised([&] { downloaded->ReadPixels(VelmoEngine::Rect(0, 0, 1, 1), 0, 0, false); }), security);
}

TEST_F(TexturesScriptBindingsTest, ReadPixelsTakesAnyRectangleWithoutFailing)
{
    Ref<ScriptTexture2D> texture = MakeTexture("Screen", 8, 8, kTexFormatARGB32);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // This is finite but close to the largest float, far outside the range of int, so it has to be
    // clamped before conversion.
    const float huge = 3.0e38f;
    // NaN becomes 0 and the huge values become plus or minus a billion. The rectangle at -100 with
    // width 50 ends at -50, wholly off the screen. The value 2.0e9 fits an int alone, but the sum
    // of two does not, which is why the limit is lower.
    const VelmoEngine::Rect rects[] = {
        VelmoEngine::Rect(0, 0, 4, 4),        VelmoEngine::Rect(nan, nan, nan, nan),
        VelmoEngine::Rect(huge, -huge, huge, huge), VelmoEngine::Rect(-100, 0, 50, 4),
        VelmoEngine::Rect(2.0e9f, 2.0e9f, 2.0e9f, 2.0e9f),
    };
    for (const VelmoEngine::Rect& rect : rects)
    {
        SCOPED_TRACE(testing::Message() << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height);
        EXPECT_EQ(Raised([&] { texture->ReadPixels(rect, 0, 0); }), (std::pair<std::string, std::string>()));
    }
    // The plain rectangle reaches the device as it is.
    ASSERT_GE(m_Device->CountCalls("ReadbackImage"), 1u);
    // The plain rectangle is the first in the list, so only the first recorded readback is
    // compared and the loop then stops.
    for (const RecordedCall& call : m_Device->GetCalls())
        if (call.name == "ReadbackImage")
        {
            EXPECT_EQ(call.arguments, "0, 0, 4, 4, 0, 0");
            break;
        }
}

TEST_F(TexturesScriptBindingsTest, DownloadTexturesAreNewEachTimeWithThePlaceholderBeforeTheData)
{
    Object* pending = MakeTextureFromDownload(nullptr, 0, false, true);
    ASSERT_NE(pending, nullptr);
    m_Made.push_back(pending);
    Texture2D& placeholder = *static_cast<Texture2D*>(pending);
    EXPECT_GT(placeholder.GetDataWidth(), 0);
    EXPECT_TRUE(placeholder.IsReadable());

    // A size of 5x3 cannot be mistaken for the 8x8 placeholder, so the sizes below prove that the
    // data was loaded.
    Ref<ScriptTexture2D> source = MakeTexture("Five", 5, 3);
    Ref<managed::Array<uint8_t>> png = source->EncodeToPNG();
    ASSERT_TRUE(png);
    // The same bytes are used twice with different readability, so a shared or cached texture
    // would fail both the pointer check and one of the flag checks.
    Object* first = MakeTextureFromDownload(png->begin(), size_t(png->GetLength()), true, true);
    Object* second = MakeTextureFromDownload(png->begin(), size_t(png->GetLength()), false, true);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    m_Made.push_back(first);
    m_Made.push_back(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(static_cast<Texture2D*>(first)->GetDataWidth(), 5);
    EXPECT_EQ(static_cast<Texture2D*>(first)->GetDataHeight(), 3);
    EXPECT_FALSE(static_cast<Texture2D*>(first)->IsReadable()); // marked non-readable
    EXPECT_TRUE(static_cast<Texture2D*>(second)->IsReadable());
    EXPECT_TRUE(IsScreenReadAllowed());
}

TEST_F(TexturesScriptBindingsTest, WrapModeAndNativeHandleReachTheTexture)
{
    Ref<ScriptTexture2D> texture = MakeTexture("Wrapped", 4, 4);
    texture->set_wrapMode(VelmoEngine::TextureWrapMode::Clamp);
    EXPECT_EQ(NativeOf(texture).GetWrapMode(), 1);
    // Going back to Repeat after Clamp shows that the setter writes each value, whichever mode the
    // texture began with.
    texture->set_wrapMode(VelmoEngine::TextureWrapMode::Repeat);
    EXPECT_EQ(NativeOf(texture).GetWrapMode(), 0);
    EXPECT_EQ(texture->GetNativeTextureID(), NativeOf(texture).GetNativeTextureID());
}

TEST_F(TexturesScriptBindingsTest, RenderTexturesAnswerTheirStoredSize)
{
    RenderTexture* native = CreateObjectFromCode<RenderTexture>();
    m_Made.push_back(native);
    // Only the stored size is set and no render surface is asked for, since the getters are
    // expected to answer from these values alone.
    native->SetWidth(96);
    native->SetHeight(40);
    Ref<VelmoEngine::RenderTexture> twin(dynamic_cast<VelmoEngine::RenderTexture*>(GetOrCreateScriptingObject(native)));
    ASSERT_TRUE(twin);
    // Calling through the base reference proves that the getters are overridden: the base calls
    // read GetDataWidth and GetDataHeight, the render texture's read GetWidth and GetHeight.
    VelmoEngine::Texture& asTexture = *twin;
    EXPECT_EQ(asTexture.get_width(), 96); // the override, through the base
    EXPECT_EQ(asTexture.get_height(), 40);
}
} // namespace texturesscriptbindingstests
