#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace managed;

namespace {
struct Widget : Object
{
};
int g_ErrorCount = 0;
void CountError(const char*)
{
    ++g_ErrorCount;
}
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
    EXPECT_EQ(image.FindClass("", "Widget"), nullptr);
    EXPECT_EQ(image.FindClass("Ui", "widget"), nullptr);
    EXPECT_EQ(image.GetClassCount(), 1u);
    EXPECT_EQ(image.GetClass(0), widget);
    EXPECT_EQ(image.GetClass(1), nullptr);
    SetErrorHandler(&CountError);
    EXPECT_EQ(image.CreateClass("Ui", "Widget"), nullptr); // taken
    EXPECT_EQ(image.CreateClass("Ui", ""), nullptr);
    SetErrorHandler(nullptr);
    EXPECT_EQ(g_ErrorCount, 2);
    EXPECT_EQ(image.GetClassCount(), 1u);

    Image* corlib = Image::Find("mscorlib");
    ASSERT_NE(corlib, nullptr);
    EXPECT_EQ(corlib->FindClass("System", "Int32"), ClassOf<int32_t>());
    EXPECT_EQ(corlib->FindClass("System", "Object"), ClassOf<Object>());
}

TEST(ManagedImage, ConcurrentRegistrationGivesOneImage)
{
    std::vector<Image*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Image::Register("ImageTests.Concurrent"); });
    for (std::thread& t : threads)
        t.join();
    for (Image* image : seen)
        EXPECT_EQ(image, seen[0]);
}
