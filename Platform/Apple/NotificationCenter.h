#pragma once
// The default notification centre: named notifications, each with a sender
// and a dictionary of details, delivered at once on the posting thread to the
// observers of that name (or of every name) in the order they were added.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/Apple/PropertyValue.h"

namespace apple
{
struct Notification
{
    std::string name;
    const void* object = nullptr; // the sender, not owned
    PropertyValue userInfo;       // a dictionary
};

class NotificationCenter
{
public:
    using Observer = std::function<void(const Notification&)>;
    using ObserverHandle = uintptr_t; // pointer-sized; 0 is no observer

    static NotificationCenter& Default();

    // An empty name observes every notification; a non-null object only the
    // notifications of that sender.
    ObserverHandle AddObserver(const std::string& name, const void* object, Observer observer);
    // An observer removed during a delivery is not called after its removal; one
    // added during a delivery first hears the next post. Unknown handles are ignored.
    void RemoveObserver(ObserverHandle handle);
    void Post(const Notification& notification);
    void Post(const std::string& name, const void* object = nullptr, PropertyValue userInfo = PropertyValue());
    size_t GetObserverCount() const;

private:
    struct Entry
    {
        ObserverHandle handle;
        std::string name;
        const void* object;
        std::shared_ptr<Observer> observer;
    };
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    ObserverHandle m_NextHandle = 1;
};
}
