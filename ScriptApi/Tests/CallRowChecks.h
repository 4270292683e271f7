#pragma once

// The check of a module's table of engine calls: each row in order has its name and signature, is left to a
// later module (the bridge leaves it missing) and is listed once among every table's rows.

#include "ScriptApi/EngineCallTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string_view>
#include <typeinfo>

namespace VelmoEngine::Tests {

struct ExpectedRow
{
    const char* name;
    const std::type_info& signature;
};

inline void ExpectRowsLeftToTheirModule(std::span<const EngineCall::CallRow> table, std::span<const ExpectedRow> expected)
{
    ASSERT_EQ(table.size(), expected.size());
    const std::span<const EngineCall::CallRow> all = EngineCall::GetEngineCallRows();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const EngineCall::CallRow& row = table[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(row.name, expected[i].name);
        EXPECT_TRUE(*row.signature == expected[i].signature);
        EXPECT_TRUE(row.boundLater);
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [&](const EngineCall::CallRow& r) { return std::string_view(r.name) == row.name; }),
                  1);
    }
    // Nothing binds them in this build.
    EXPECT_TRUE(EngineCall::FindUnmatchedRegistrations(table).empty());
}

} // namespace VelmoEngine::Tests
