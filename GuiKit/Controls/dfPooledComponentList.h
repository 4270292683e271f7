#pragma once

// A List<Component> for one engine query, taken from a free stack and given back empty: a query made while
// another's list is out (an observer sending a message of its own) takes a list of its own, and an idle list keeps
// no component alive. The lists are never destroyed: static destruction runs after the memory manager is gone.

#include <utility>
#include <vector>

#include "Platform/Managed/Collections.h"

#include "ScriptApi/Core/Component.h"

namespace GuiKit {

class PooledComponentList
{
public:
    PooledComponentList()
    {
        std::vector<managed::Ref<VelmoEngine::ComponentList>>& free = FreeLists();
        if (free.empty())
        {
            m_List = managed::New<VelmoEngine::ComponentList>();
        }
        else
        {
            m_List = std::move(free.back());
            free.pop_back();
        }
    }
    ~PooledComponentList()
    {
        m_List->Clear();
        FreeLists().push_back(std::move(m_List));
    }
    PooledComponentList(const PooledComponentList&) = delete;
    PooledComponentList& operator=(const PooledComponentList&) = delete;

    const managed::Ref<VelmoEngine::ComponentList>& Get() const { return m_List; }
    VelmoEngine::ComponentList* operator->() const { return m_List.Get(); }
    VelmoEngine::ComponentList& operator*() const { return *m_List; }

private:
    static std::vector<managed::Ref<VelmoEngine::ComponentList>>& FreeLists()
    {
        static auto* const lists = new std::vector<managed::Ref<VelmoEngine::ComponentList>>();
        return *lists;
    }

    managed::Ref<VelmoEngine::ComponentList> m_List;
};

} // namespace GuiKit
