/*
 * Keeps a list of observers and calls the matching ones synchronously from Post. Post copies the
 * matches under the lock, then releases it for each call; the mutex is not recursive, so an
 * observer that posted or added while it was held would deadlock.
 */
#include "Platform/Apple/NotificationCenter.h"

namespace apple
{
NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverHandle NotificationCenter::AddObserver(const std::string& name, const void* object,
                                                                   Observer observer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const ObserverHandle handle = m_NextHandle++;
    // Shared ownership lets a running Post keep the callable alive when its observer is removed,
    // even by itself.
    m_Entries.push_back(Entry{handle, name, object, std::make_shared<Observer>(std::move(observer))});
    return handle;
}

void NotificationCenter::RemoveObserver(ObserverHandle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->handle == handle)
        {
            m_Entries.erase(it);
            return;
        }
}

void NotificationCenter::Post(const Notification& notification)
{
    // The observers of this post, called without the lock so that they may
    // post, add and remove; each is checked again just before its call.
    std::vector<Entry> matching;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Entry& entry : m_Entries)
            if ((entry.name.empty() || entry.name == notification.name) &&
                (entry.object == nullptr || entry.object == notification.object))
                matching.push_back(entry);
    }
    for (const Entry& entry : matching)
    {
        {
            // The inner scope ends before the call, and the lock with it.
            std::lock_guard<std::mutex> lock(m_Mutex);
            bool present = false;
            // Handles count up and are not reused, so a match means the same registration, not a
            // newer one with the same name.
            for (const Entry& current : m_Entries)
                present = present || current.handle == entry.handle;
            if (!present)
                continue;
        }
        (*entry.observer)(notification);
    }
}

void NotificationCenter::Post(const std::string& name, const void* object, PropertyValue userInfo)
{
    Notification notification;
    notification.name = name;
    notification.object = object;
    notification.userInfo = std::move(userInfo);
    Post(notification);
}

size_t NotificationCenter::GetObserverCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries.size();
}
}
