#pragma once
// Users of an asset. An asset keeps an ObjectUserList of the objects that
// use it; a user holds one ObjectUserLink per asset it uses, or two lists are
// linked to each other. Every entry knows its counterpart's position, so
// either side unlinks in constant time (entry order is not kept). The asset
// can send an engine message to all its users. Lists and links are members
// of their owners and unlink themselves when destroyed. Main thread only.
#include <cstddef>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class ObjectUserLink;
class MessageIdentifier;
struct MessageData;

class ObjectUserList
{
public:
    // owner: the message target when this list is the counterpart of an entry elsewhere.
    explicit ObjectUserList(Object* owner) : m_Owner(owner) {}
    ~ObjectUserList() { Clear(); }
    ObjectUserList(const ObjectUserList&) = delete;
    ObjectUserList& operator=(const ObjectUserList&) = delete;

    // Links this list and other both ways (one new entry in each). A list
    // cannot be its own user: that is reported and refused.
    void AddUser(ObjectUserList& other);
    // Detaches every entry from its counterpart (links become unlinked, other
    // lists lose their matching entry) and frees the entries.
    void Clear();
    void Reserve(size_t count) { m_Entries.reserve(count); }
    // Sends message (no data) to the owner of every entry's counterpart,
    // from the last entry to the first. Receivers may unlink entries (their
    // own or others) meanwhile: every entry still linked when its turn comes
    // is visited once, unlinked ones are not visited. Receivers must not
    // destroy this list.
    void SendMessage(const MessageIdentifier& message);
    // Each receiver gets its own copy of data.
    void SendMessage(const MessageIdentifier& message, const MessageData& data);

    Object* GetOwner() const { return m_Owner; }
    size_t GetSize() const { return m_Entries.size(); }
    size_t GetCapacity() const { return m_Entries.capacity(); }
    // The owner of entry i's counterpart (i < GetSize()).
    Object* GetUserOwner(size_t i) const;

private:
    friend class ObjectUserLink;

    struct Entry
    {
        // index -1: the counterpart is a link; else the other list's entry.
        union
        {
            ObjectUserLink* link;
            ObjectUserList* list;
        };
        SInt32 index;
    };

    // Fills position i from the back (telling the moved entry's counterpart),
    // then shrinks by one.
    void RemoveEntry(size_t i);
    void MoveEntry(size_t from, size_t to);

    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
    // While SendMessage runs: entries below it are still to be visited; -1 otherwise.
    ptrdiff_t m_SendCursor = -1;
};

class ObjectUserLink
{
public:
    explicit ObjectUserLink(Object* owner) : m_Owner(owner) {}
    ~ObjectUserLink() { Clear(); }
    ObjectUserLink(const ObjectUserLink&) = delete;
    ObjectUserLink& operator=(const ObjectUserLink&) = delete;

    // Unlinks first, then appends this link's entry to target.
    void Set(ObjectUserList& target);
    // Removes the entry from its list when linked.
    void Clear();

    Object* GetOwner() const { return m_Owner; }
    bool IsLinked() const { return m_List != nullptr; }
    ObjectUserList* GetList() const { return m_List; }
    // Position of the matching entry in the list; -1 when not linked.
    SInt32 GetIndex() const { return m_Index; }

private:
    friend class ObjectUserList;

    Object* m_Owner;
    ObjectUserList* m_List = nullptr;
    SInt32 m_Index = -1;
};
