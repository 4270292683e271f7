/*
 * Checks which observers a posted notification reaches, in what order and on which thread.
 * Observers filter by name and by sender, where an empty name or a null sender matches anything,
 * and are called in the order they were added. Each test uses a center of its own, so nothing
 * carries over. Delivery happens inside Post, so the results can be read as soon as it returns.
 */
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include "Platform/Apple/NotificationCenter.h"

using apple::Notification;
using apple::NotificationCenter;

TEST(NotificationCenter, DeliversByNameAndSenderInOrder)
{
    NotificationCenter center;
    std::string log;
    int sender = 0, other = 0;
    center.AddObserver("kVelmoOnOpenURL", nullptr, [&](const Notification& n) {
        log += "1:" + n.userInfo.Find("url")->GetText() + " ";
    });
    center.AddObserver("", nullptr, [&](const Notification& n) { log += "all:" + n.name + " "; });
    // Senders are compared by address, so only a post from this very variable matches. The first
    // post comes from the other one and skips this observer.
    center.AddObserver("kVelmoOnOpenURL", &sender, [&](const Notification&) { log += "sender "; });
    center.Post("kVelmoOnOpenURL", &other,
                apple::PropertyValue::MakeDictionary({{"url", apple::PropertyValue::Text("velmo://a")}}));
    EXPECT_EQ("1:velmo://a all:kVelmoOnOpenURL ", log);
    log.clear();
    center.Post("kVelmoOnOpenURL", &sender, apple::PropertyValue::MakeDictionary({{"url", apple::PropertyValue::Text("b")}}));
    center.Post("Other");
    EXPECT_EQ("1:b all:kVelmoOnOpenURL sender all:Other ", log);
}

TEST(NotificationCenter, ObserversChangedDuringADelivery)
{
    NotificationCenter center;
    std::string log;
    // Captured by reference, because the handle is known only after the first observer has been
    // added.
    NotificationCenter::ObserverHandle second = 0;
    center.AddObserver("n", nullptr, [&](const Notification&) {
        log += "a";
        center.RemoveObserver(second);
        center.AddObserver("n", nullptr, [&](const Notification&) { log += "new"; });
    });
    second = center.AddObserver("n", nullptr, [&](const Notification&) { log += "b"; });
    center.Post("n");
    EXPECT_EQ("a", log); // removed before its turn; the new one waits
    // Two observers, less the removed one, plus the one added during delivery make 2.
    EXPECT_EQ(2u, center.GetObserverCount());
    // Removing an unknown handle, or one already removed, changes nothing.
    center.RemoveObserver(987654);
    center.RemoveObserver(second);
    EXPECT_EQ(2u, center.GetObserverCount());
}

TEST(NotificationCenter, PostsFromAnotherThreadAreDeliveredThere)
{
    NotificationCenter center;
    std::thread::id heard;
    center.AddObserver("n", nullptr, [&](const Notification&) { heard = std::this_thread::get_id(); });
    std::thread poster([&] { center.Post("n"); });
    // The id is taken before the join, since a joined thread object no longer has one.
    const std::thread::id posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(posterId, heard);
}
