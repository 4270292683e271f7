#include "ScriptApi/EngineCallTable.h"

#include <algorithm>
#include <cstring>

namespace VelmoEngine::EngineCall {

namespace {
// Constant-initialised, so it is ready before the first table links itself in.
constinit const CallTable* g_FirstTable = nullptr;
} // namespace

CallTable::CallTable(std::span<const CallRow> rows) noexcept : m_Rows(rows), m_Next(g_FirstTable)
{
    g_FirstTable = this;
}

std::span<const CallRow> GetEngineCallRows()
{
    static const std::vector<CallRow> s_Rows = [] {
        std::vector<CallRow> rows;
        for (const CallTable* table = g_FirstTable; table != nullptr; table = table->m_Next)
            rows.insert(rows.end(), table->m_Rows.begin(), table->m_Rows.end());
        // The tables link themselves in the order the program starts them: sorted, the list reads the same in
        // every program.
        std::sort(rows.begin(), rows.end(),
                  [](const CallRow& a, const CallRow& b) { return std::strcmp(a.name, b.name) < 0; });
        return rows;
    }();
    return s_Rows;
}

std::vector<std::string> FindUnmatchedRegistrations(std::span<const CallRow> rows)
{
    std::vector<std::string> unmatched;
    for (const CallRow& row : rows)
    {
        const std::type_info* registered = managed::GetInternalCallSignature(row.name);
        const std::string name = row.name;
        if (row.boundLater)
        {
            if (registered)
                unmatched.push_back(name + ": registered, but its row is left to a later module");
        }
        else if (!registered)
            unmatched.push_back(name + ": not registered");
        else if (*registered != *row.signature)
            unmatched.push_back(name + ": registered as '" + managed::GetSignatureText(*registered) +
                                "' but its row says '" + managed::GetSignatureText(*row.signature) + "'");
    }
    return unmatched;
}

} // namespace VelmoEngine::EngineCall
