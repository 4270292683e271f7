/*
 * Drives display links by hand: DisplayLink::Refresh() stands in for a screen refresh, so timing
 * can be checked without waiting. The refresh count, the media clock and the run loop's links are
 * shared by the whole process, which is why the fixture resets them before and after each test. A
 * link fires after it joins the run loop, once its frame interval has passed, and its callback may
 * change other links.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Apple/DisplayLink.h"

using apple::DisplayLink;

class DisplayLinkTest : public testing::Test
{
protected:
    void SetUp() override { DisplayLink::ResetForTests(); }
    void TearDown() override { DisplayLink::ResetForTests(); }
};

TEST_F(DisplayLinkTest, VirtualRefreshesAdvanceTheClockAndFireDueLinks)
{
    std::vector<std::pair<char, double>> fired;
    DisplayLink every([&](DisplayLink* link) { fired.push_back({'a', link->GetTimestamp()}); });
    DisplayLink third([&](DisplayLink*) { fired.push_back({'b', apple::GetMediaTime()}); });
    // The interval counts from when the link was added: added after refresh 1, it sits out
    // refreshes 2 and 3 and fires at refresh 4, after the link added before it.
    third.SetFrameInterval(3);
    every.AddToRunLoop();
    DisplayLink::Refresh(); // before the second is added
    third.AddToRunLoop();
    for (int i = 0; i < 3; ++i)
        DisplayLink::Refresh();
    EXPECT_EQ(DisplayLink::GetRefreshCount(), 4u);
    EXPECT_DOUBLE_EQ(apple::GetMediaTime(), 4.0 / 60.0);
    const std::vector<std::pair<char, double>> expected = {
        {'a', 1 / 60.0}, {'a', 2 / 60.0}, {'a', 3 / 60.0}, {'a', 4 / 60.0}, {'b', 4 / 60.0}};
    ASSERT_EQ(fired.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(fired[i].first, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(fired[i].second, expected[i].second) << i;
    }
}

TEST_F(DisplayLinkTest, PausedAndInvalidatedLinksDoNotFire)
{
    int count = 0;
    DisplayLink* other = nullptr;
    DisplayLink link([&](DisplayLink*) {
        ++count;
        // Had the second link still fired in this refresh, count would be 101 rather than 1.
        other->Invalidate(); // a target may end another link during the refresh
    });
    DisplayLink second([&](DisplayLink*) { count += 100; });
    other = &second;
    link.SetFrameInterval(0);
    EXPECT_EQ(link.GetFrameInterval(), 1);
    link.AddToRunLoop();
    second.AddToRunLoop();
    DisplayLink::Refresh();
    EXPECT_EQ(count, 1);
    link.SetPaused(true);
    DisplayLink::Refresh();
    EXPECT_EQ(count, 1);
    link.SetPaused(false);
    link.Invalidate();
    EXPECT_FALSE(link.IsValid());
    DisplayLink::Refresh();
    EXPECT_EQ(count, 1);
}
