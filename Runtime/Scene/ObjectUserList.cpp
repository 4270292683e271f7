#include "Runtime/Scene/ObjectUserList.h"
#include <algorithm>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"

void ObjectUserList::AddUser(ObjectUserList& other)
{
    // The two entries would point at themselves and break every removal.
    if (&other == this)
    {
        ErrorString("An object user list cannot be linked to itself");
        return;
    }
    Entry toOther;
    toOther.list = &other;
    toOther.index = static_cast<SInt32>(other.m_Entries.size());
    Entry toThis;
    toThis.list = this;
    toThis.index = static_cast<SInt32>(m_Entries.size());
    m_Entries.push_back(toOther);
    other.m_Entries.push_back(toThis);
}

void ObjectUserList::MoveEntry(size_t from, size_t to)
{
    if (from == to)
        return;
    const Entry moved = m_Entries[from];
    m_Entries[to] = moved;
    if (moved.index == -1)
        moved.link->m_Index = static_cast<SInt32>(to);
    else
        moved.list->m_Entries[moved.index].index = static_cast<SInt32>(to);
}

void ObjectUserList::RemoveEntry(size_t i)
{
    const size_t last = m_Entries.size() - 1;
    if (m_SendCursor >= 0 && i < static_cast<size_t>(m_SendCursor))
    {
        // A running SendMessage has yet to visit [0, cursor): fill the hole
        // from the end of that range and the range's end from the back, so
        // no visited entry moves into it (and none is visited twice).
        const size_t lastUnvisited = static_cast<size_t>(m_SendCursor) - 1;
        MoveEntry(lastUnvisited, i);
        MoveEntry(last, lastUnvisited);
        --m_SendCursor;
    }
    else
        MoveEntry(last, i);
    m_Entries.resize_uninitialized(last);
}

void ObjectUserList::Clear()
{
    // Removals in other lists may rewrite the index fields of our entries, so
    // every entry is read afresh.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry entry = m_Entries[i];
        if (entry.index == -1)
        {
            entry.link->m_List = nullptr;
            entry.link->m_Index = -1;
        }
        else
            entry.list->RemoveEntry(static_cast<size_t>(entry.index));
    }
    m_Entries.clear();
    m_Entries.shrink_to_fit();
    if (m_SendCursor > 0)
        m_SendCursor = 0;
}

Object* ObjectUserList::GetUserOwner(size_t i) const
{
    const Entry& entry = m_Entries[i];
    return entry.index == -1 ? entry.link->m_Owner : entry.list->m_Owner;
}

void ObjectUserList::SendMessage(const MessageIdentifier& message)
{
    SendMessage(message, MessageData());
}

void ObjectUserList::SendMessage(const MessageIdentifier& message, const MessageData& sent)
{
    // A message sent from inside a receiver of this list's message has its
    // own cursor; the outer one is clamped to what is left afterwards.
    const ptrdiff_t outerCursor = m_SendCursor;
    m_SendCursor = static_cast<ptrdiff_t>(m_Entries.size());
    while (m_SendCursor > 0)
    {
        --m_SendCursor;
        if (Object* receiver = GetUserOwner(static_cast<size_t>(m_SendCursor)))
        {
            MessageData data = sent;
            SendMessageToObject(*receiver, message, data);
        }
    }
    m_SendCursor = outerCursor < 0 ? -1 : std::min(outerCursor, static_cast<ptrdiff_t>(m_Entries.size()));
}

void ObjectUserLink::Set(ObjectUserList& target)
{
    Clear();
    m_List = &target;
    m_Index = static_cast<SInt32>(target.m_Entries.size());
    ObjectUserList::Entry entry;
    entry.link = this;
    entry.index = -1;
    target.m_Entries.push_back(entry);
}

void ObjectUserLink::Clear()
{
    if (m_List == nullptr)
        return;
    m_List->RemoveEntry(static_cast<size_t>(m_Index));
    m_List = nullptr;
    m_Index = -1;
}
