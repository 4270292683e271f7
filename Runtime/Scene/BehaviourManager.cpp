#include "Runtime/Scene/BehaviourManager.h"

#include "Runtime/Scene/Behaviour.h"

// --- Links ------------------------------------------------------------------

static inline void Unlink(BehaviourListLink& link)
{
    link.prev->next = link.next;
    link.next->prev = link.prev;
    link.prev = nullptr;
    link.next = nullptr;
}

// Links before head, i.e. at the end of head's list.
static inline void LinkAtEnd(BehaviourListLink& head, BehaviourListLink& link)
{
    link.prev = head.prev;
    link.next = &head;
    head.prev->next = &link;
    head.prev = &link;
}

// Moves every link of source, in order, to the end of target; source ends empty.
static inline void SpliceAtEnd(BehaviourListLink& target, BehaviourListLink& source)
{
    if (source.next == &source)
        return;
    BehaviourListLink* first = source.next;
    BehaviourListLink* last = source.prev;
    first->prev = target.prev;
    target.prev->next = first;
    last->next = &target;
    target.prev = last;
    source.next = &source;
    source.prev = &source;
}

static inline BehaviourListLink* NewHead()
{
    BehaviourListLink* head = new BehaviourListLink;
    head->prev = head;
    head->next = head;
    return head;
}

static void ClearAndDeleteHead(BehaviourListLink* head)
{
    while (head->next != head)
        Unlink(*head->next);
    delete head;
}

void BehaviourListNode::RemoveFromList()
{
    if (next != nullptr)
        Unlink(*this);
}

// --- BaseBehaviourManager -------------------------------------------------

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        ClearAndDeleteHead(entry.second.active);
        ClearAndDeleteHead(entry.second.pending);
    }
    m_Lists.clear();
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    auto it = m_Lists.find(executionOrder);
    if (it == m_Lists.end())
        it = m_Lists.emplace(executionOrder, Lists{NewHead(), NewHead()}).first;
    node.RemoveFromList();
    LinkAtEnd(*it->second.pending, node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
        SpliceAtEnd(*entry.second.active, *entry.second.pending);
}

static int CountLinks(const BehaviourListLink& head)
{
    int count = 0;
    for (const BehaviourListLink* link = head.next; link != &head; link = link->next)
        ++count;
    return count;
}

int BaseBehaviourManager::CountActive() const
{
    int count = 0;
    for (const auto& entry : m_Lists)
        count += CountLinks(*entry.second.active);
    return count;
}

int BaseBehaviourManager::CountPending() const
{
    int count = 0;
    for (const auto& entry : m_Lists)
        count += CountLinks(*entry.second.pending);
    return count;
}

template<void (Behaviour::*Operation)()>
void BaseBehaviourManager::CommonUpdate()
{
    IntegrateLists();
    // The live iterator also visits an order that a callback creates with a
    // larger key; map iterators survive insertions.
    for (auto it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        BehaviourListLink& active = *it->second.active;
        BehaviourListLink temporary;
        temporary.prev = &temporary;
        temporary.next = &temporary;
        SpliceAtEnd(temporary, active);
        // Read afresh each step: a callback may unlink any node of the
        // temporary list (its own or a later one) or add nodes to pending.
        while (temporary.next != &temporary)
        {
            // The first node moves from the temporary list to the end of the
            // active list (Unlink + LinkAtEnd without the interim nulls).
            BehaviourListLink* link = temporary.next;
            BehaviourListLink* following = link->next;
            temporary.next = following;
            following->prev = &temporary;
            BehaviourListLink* tail = active.prev;
            link->prev = tail;
            link->next = &active;
            tail->next = link;
            active.prev = link;
            (static_cast<BehaviourListNode*>(link)->owner->*Operation)();
        }
    }
}

void BehaviourManager::Update() { CommonUpdate<&Behaviour::Update>(); }
void FixedBehaviourManager::Update() { CommonUpdate<&Behaviour::FixedUpdate>(); }
void LateBehaviourManager::Update() { CommonUpdate<&Behaviour::LateUpdate>(); }
void UpdateManager::Update() { CommonUpdate<&Behaviour::Update>(); }

// --- The instances ------------------------------------------------------------

static BehaviourManager* s_BehaviourManager = nullptr;
static FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
static LateBehaviourManager* s_LateBehaviourManager = nullptr;
static UpdateManager* s_UpdateManager = nullptr;

void CreateBehaviourManagers()
{
    if (s_BehaviourManager == nullptr)
        s_BehaviourManager = new BehaviourManager;
    if (s_FixedBehaviourManager == nullptr)
        s_FixedBehaviourManager = new FixedBehaviourManager;
    if (s_LateBehaviourManager == nullptr)
        s_LateBehaviourManager = new LateBehaviourManager;
    if (s_UpdateManager == nullptr)
        s_UpdateManager = new UpdateManager;
}

void DestroyBehaviourManagers()
{
    delete s_BehaviourManager;
    s_BehaviourManager = nullptr;
    delete s_FixedBehaviourManager;
    s_FixedBehaviourManager = nullptr;
    delete s_LateBehaviourManager;
    s_LateBehaviourManager = nullptr;
    delete s_UpdateManager;
    s_UpdateManager = nullptr;
}

BehaviourManager& GetBehaviourManager() { return *s_BehaviourManager; }
FixedBehaviourManager& GetFixedBehaviourManager() { return *s_FixedBehaviourManager; }
LateBehaviourManager& GetLateBehaviourManager() { return *s_LateBehaviourManager; }
UpdateManager& GetUpdateManager() { return *s_UpdateManager; }
BehaviourManager* GetBehaviourManagerPtr() { return s_BehaviourManager; }
FixedBehaviourManager* GetFixedBehaviourManagerPtr() { return s_FixedBehaviourManager; }
LateBehaviourManager* GetLateBehaviourManagerPtr() { return s_LateBehaviourManager; }
UpdateManager* GetUpdateManagerPtr() { return s_UpdateManager; }
