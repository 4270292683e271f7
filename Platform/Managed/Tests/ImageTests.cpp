/*
 * Covers the process-wide registry of images, the classes inside an image, and the small assembly
 * files that name an image. A file's bytes are a magic, the name and a newline; OpenImageFromBytes
 * turns them back into a name and looks for an image registered under it, so registration has to
 * come before opening. Tests that provoke errors clear the shared g_Errors, install CaptureError,
 * and remove the handler again before they check the count.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace managed;
using managedtest::CaptureError;
using managedtest::g_Errors;

namespace {
struct Widget : Object
{
};
} // namespace

TEST(ManagedImage, RegistersOnceAndFindsClassesByNamespaceAndName)
{
    EXPECT_EQ(Image::Find("ImageTests.NotRegistered"), nullptr);
    Image& image = Image::Register("ImageTests");
    EXPECT_EQ(&Image::Register("ImageTests"), &image);
    EXPECT_EQ(Image::Find("ImageTests"), &image);
    EXPECT_EQ(image.GetName(), "ImageTests");

    Class* widget = ClassBuilder<Widget>(image, "Ui", "Widget").GetClass();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(image.FindClass("Ui", "Widget"), widget);
    // Both parts of the key must match exactly: a missing namespace or a different letter case
    // finds nothing.
    EXPECT_EQ(image.FindClass("", "Widget"), nullptr);
    EXPECT_EQ(image.FindClass("Ui", "widget"), nullptr);
    // This count relies on no other test here adding classes to the "ImageTests" image.
    EXPECT_EQ(image.GetClassCount(), 1u);
    EXPECT_EQ(image.GetClass(0), widget);
    // An index past the end gives null, so callers can walk the classes until they meet it.
    EXPECT_EQ(image.GetClass(1), nullptr);
    g_Errors.clear();
    SetErrorHandler(&CaptureError);
    EXPECT_EQ(image.CreateClass("Ui", "Widget"), nullptr); // taken
    EXPECT_EQ(image.CreateClass("Ui", ""), nullptr);
    SetErrorHandler(nullptr);
    EXPECT_EQ(g_Errors.size(), 2u);
    EXPECT_EQ(image.GetClassCount(), 1u);

    // No test here registers mscorlib, so the core library's image must already exist with its
    // built-in classes in it.
    Image* corlib = Image::Find("mscorlib");
    ASSERT_NE(corlib, nullptr);
    EXPECT_EQ(corlib->FindClass("System", "Int32"), ClassOf<int32_t>());
    EXPECT_EQ(corlib->FindClass("System", "Object"), ClassOf<Object>());
}

TEST(ManagedImage, ConcurrentRegistrationGivesOneImage)
{
    std::vector<Image*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes its own element and the vector is never resized, so the results need no
    // lock. They are read after the joins.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Image::Register("ImageTests.Concurrent"); });
    for (std::thread& t : threads)
        t.join();
    for (Image* image : seen)
        EXPECT_EQ(image, seen[0]);
}

TEST(ManagedAssemblyFile, WrittenFileOpensItsImageUnderTheGivenName)
{
    Image& image = Image::Register("ImageTests.Assembly");
    // The process id keeps test processes that run at the same time from writing and removing each
    // other's file.
    const std::string path = testing::TempDir() + "ImageTests.Assembly." + std::to_string(getpid()) + ".dll";
    ASSERT_TRUE(WriteAssemblyFile(path, "ImageTests.Assembly"));
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, MakeAssemblyFileBytes("ImageTests.Assembly"));
    EXPECT_EQ(bytes, std::string(kAssemblyFileMagic) + "ImageTests.Assembly\n");
    std::remove(path.c_str());

    std::string name;
    EXPECT_TRUE(ParseAssemblyFileBytes(bytes.data(), bytes.size(), name));
    EXPECT_EQ(name, "ImageTests.Assembly");

    // Opens are counted per image. Comparing with the starting value keeps the test independent of
    // earlier opens.
    const int before = image.GetOpenCount();
    std::string copy = bytes;
    Image* opened = OpenImageFromBytes(copy.data(), copy.size(), "/data/Managed/ImageTests.Assembly.dll");
    copy.assign(copy.size(), 'x'); // the bytes are not kept
    ASSERT_EQ(opened, &image);
    EXPECT_EQ(image.GetOpenCount(), before + 1);
    EXPECT_EQ(image.GetOpenedName(), "/data/Managed/ImageTests.Assembly.dll");
    CloseImage(opened);
    EXPECT_EQ(image.GetOpenCount(), before);

    g_Errors.clear();
    SetErrorHandler(&CaptureError);
    // Five calls follow that must each report one error: closing an image that is not open,
    // closing null, an empty name, a folder that does not exist, and a name of 256 characters.
    CloseImage(opened); // not open any more
    CloseImage(nullptr);
    EXPECT_FALSE(WriteAssemblyFile(path, ""));
    EXPECT_FALSE(WriteAssemblyFile(testing::TempDir() + "no/such/folder/x.dll", "ImageTests.Assembly"));
    EXPECT_TRUE(MakeAssemblyFileBytes(std::string(256, 'a')).empty());
    SetErrorHandler(nullptr);
    EXPECT_EQ(g_Errors.size(), 5u);
    EXPECT_EQ(image.GetOpenCount(), before);
}

TEST(ManagedAssemblyFile, TruncatedOrGarbageBytesOpenNothing)
{
    // With the image registered, a refusal of bytes derived from the good file comes from their
    // form and not from an unknown name.
    Image::Register("ImageTests.Fuzz");
    const std::string good = MakeAssemblyFileBytes("ImageTests.Fuzz");
    g_Errors.clear();
    SetErrorHandler(&CaptureError);
    int refused = 0;
    // Sends the same bytes through the parser and the opener. A failed parse must also leave the
    // name empty, so no caller picks up half a name.
    auto expectRefused = [&](const std::string& bytes) {
        std::string name;
        EXPECT_FALSE(ParseAssemblyFileBytes(bytes.data(), bytes.size(), name));
        EXPECT_TRUE(name.empty());
        EXPECT_EQ(OpenImageFromBytes(bytes.data(), bytes.size(), "fuzz.dll"), nullptr);
        ++refused;
    };
    // Tries each proper prefix, from no bytes at all up to a file that lacks just its final
    // newline.
    for (size_t length = 0; length < good.size(); ++length)
        expectRefused(good.substr(0, length));
    expectRefused(good + "trailing");
    expectRefused(good + "\n");
    expectRefused(std::string(kAssemblyFileMagic) + "Bad\x01Name\n");
    expectRefused(std::string(kAssemblyFileMagic) + "\n");
    expectRefused("MZ\x90\x00\x03\x00\x00\x00");
    std::string flipped = good;
    flipped[3] ^= 0x20;
    expectRefused(flipped);

    // Random bytes, and random bytes behind a valid magic line.
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so a failing round can be repeated.
    // Unsigned overflow wraps by definition, and the top byte is used because the low bits of such
    // a generator repeat quickly.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<char>(seed >> 24);
    };
    for (int round = 0; round < 500; ++round)
    {
        // Odd rounds start with the valid magic, so the random bytes reach the checks on the name;
        // even rounds test the magic itself.
        std::string bytes = round % 2 ? std::string(kAssemblyFileMagic) : std::string();
        // Going through unsigned char keeps a negative char from becoming a huge size_t. One byte
        // supplies the length, so it is at most 255.
        const size_t length = static_cast<size_t>(static_cast<unsigned char>(next())) % 300;
        for (size_t i = 0; i < length; ++i)
            bytes.push_back(next());
        std::string name;
        if (ParseAssemblyFileBytes(bytes.data(), bytes.size(), name))
            EXPECT_EQ(bytes, MakeAssemblyFileBytes(name)); // only a well-formed file parses
        else
            ++refused;
        EXPECT_EQ(OpenImageFromBytes(bytes.data(), bytes.size(), "fuzz.dll"), nullptr); // names no registered image
    }
    EXPECT_EQ(OpenImageFromBytes(nullptr, 10, "null.dll"), nullptr);

    // Well formed, but naming an image nobody registered.
    const std::string unknown = MakeAssemblyFileBytes("ImageTests.NobodyRegisteredThis");
    EXPECT_EQ(OpenImageFromBytes(unknown.data(), unknown.size(), "unknown.dll"), nullptr);
    SetErrorHandler(nullptr);
    EXPECT_GT(refused, 500);
    // Each refusal counted above also went through OpenImageFromBytes, so there is at least one
    // error for each. It is a lower bound because other failed opens may report too.
    EXPECT_GE(g_Errors.size(), static_cast<size_t>(refused));
}
