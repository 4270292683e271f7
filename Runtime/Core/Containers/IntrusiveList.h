#pragma once
// Intrusive circular doubly linked list. An element embeds one node per list
// it may join; the node holds the links and its owner, so insertion and
// removal are O(1) and allocate nothing. A node is in at most one list at a
// time (every insertion unlinks it first); a node in no list has null links,
// and a node destroyed while linked unlinks itself. A list is a sentinel
// link that points at itself when empty; it can be constant-initialised, so
// objects built during static initialisation may join a static list.
// Not thread-safe.
#include <cstddef>

template<class T> class IntrusiveList;

class IntrusiveListLink
{
public:
    constexpr IntrusiveListLink() = default;
    IntrusiveListLink(const IntrusiveListLink&) = delete;
    IntrusiveListLink& operator=(const IntrusiveListLink&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    // Unlinks from whatever list holds it and nulls the links; nothing when in no list.
    void RemoveFromList()
    {
        if (m_Next == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

private:
    template<class> friend class IntrusiveList;
    constexpr explicit IntrusiveListLink(IntrusiveListLink* self) : m_Prev(self), m_Next(self) {}

    IntrusiveListLink* m_Prev = nullptr;
    IntrusiveListLink* m_Next = nullptr;
};

template<class T>
class IntrusiveListNode : public IntrusiveListLink
{
public:
    explicit IntrusiveListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~IntrusiveListNode() { RemoveFromList(); }

    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }

private:
    T* m_Owner;
};

template<class T>
class IntrusiveList
{
public:
    typedef IntrusiveListNode<T> Node;

    constexpr IntrusiveList() : m_Root(&m_Root) {}
    // Unlinks every node (their owners see themselves in no list).
    ~IntrusiveList() { Clear(); }
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    bool IsEmpty() const { return m_Root.m_Next == &m_Root; }
    // The first / last node, or null when empty.
    Node* Front() const { return IsEmpty() ? nullptr : static_cast<Node*>(m_Root.m_Next); }
    Node* Back() const { return IsEmpty() ? nullptr : static_cast<Node*>(m_Root.m_Prev); }
    // The node after / before node in this list, or null at the end.
    Node* Next(const Node& node) const { return node.m_Next != &m_Root ? static_cast<Node*>(node.m_Next) : nullptr; }
    Node* Prev(const Node& node) const { return node.m_Prev != &m_Root ? static_cast<Node*>(node.m_Prev) : nullptr; }

    // Links node at the end / at the front, unlinking it from any list first.
    void PushBack(Node& node)
    {
        node.RemoveFromList();
        LinkBetween(node, m_Root.m_Prev, &m_Root);
    }
    void PushFront(Node& node)
    {
        node.RemoveFromList();
        LinkBetween(node, &m_Root, m_Root.m_Next);
    }
    // Moves every node of other, in order, to the end of this list; other ends empty.
    void SpliceBack(IntrusiveList& other)
    {
        if (other.IsEmpty())
            return;
        IntrusiveListLink* first = other.m_Root.m_Next;
        IntrusiveListLink* last = other.m_Root.m_Prev;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
        other.m_Root.m_Prev = &other.m_Root;
        other.m_Root.m_Next = &other.m_Root;
    }
    // Unlinks every node, nulling their links.
    void Clear()
    {
        IntrusiveListLink* link = m_Root.m_Next;
        while (link != &m_Root)
        {
            IntrusiveListLink* next = link->m_Next;
            link->m_Prev = nullptr;
            link->m_Next = nullptr;
            link = next;
        }
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }
    size_t Count() const
    {
        size_t count = 0;
        for (const IntrusiveListLink* link = m_Root.m_Next; link != &m_Root; link = link->m_Next)
            ++count;
        return count;
    }

    // Walks the nodes front to back. The next node is read before the body
    // runs, so the body may unlink (or relink elsewhere) the current node;
    // it must not unlink the one after it.
    class Iterator
    {
    public:
        explicit Iterator(IntrusiveListLink* link) : m_Current(link), m_Next(link->m_Next) {}
        Node& operator*() const { return *static_cast<Node*>(m_Current); }
        Node* operator->() const { return static_cast<Node*>(m_Current); }
        Iterator& operator++()
        {
            m_Current = m_Next;
            m_Next = m_Current->m_Next;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_Current != other.m_Current; }
        bool operator==(const Iterator& other) const { return m_Current == other.m_Current; }

    private:
        IntrusiveListLink* m_Current;
        IntrusiveListLink* m_Next;
    };
    Iterator begin() const { return Iterator(m_Root.m_Next); }
    Iterator end() const { return Iterator(const_cast<IntrusiveListLink*>(&m_Root)); }

private:
    static void LinkBetween(Node& node, IntrusiveListLink* prev, IntrusiveListLink* next)
    {
        node.m_Prev = prev;
        node.m_Next = next;
        prev->m_Next = &node;
        next->m_Prev = &node;
    }

    IntrusiveListLink m_Root;
};
