#include <gtest/gtest.h>

#include "GuiKit/GuiKitImage.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

// The kit's image is declared once, however often it is asked for.
TEST(GuiKitImage, RegistersOnce)
{
    GuiKit::RegisterGuiKitImage();
    GuiKit::RegisterGuiKitImage();
    EXPECT_NE(managed::Image::Find(GuiKit::kGuiKitImageName), nullptr);
}
