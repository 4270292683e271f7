#pragma once

// The checks a module's script classes share: its table of engine calls (each row in order has its name and
// signature, is left to a later module, the bridge leaving it missing, and is listed once among every table's
// rows) and its sealed classes in the engine's image, each under its name with its parent.

#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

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

struct ExpectedClass
{
    const char* name;
    const managed::Class* klass;
    const char* parent; // the parent's name in the engine's namespace
};

inline void ExpectSealedClassesOfTheImage(std::span<const ExpectedClass> expected)
{
    const managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    for (const ExpectedClass& c : expected)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.klass, nullptr);
        EXPECT_EQ(image->FindClass(kEngineApiNamespace, c.name), c.klass);
        EXPECT_EQ(c.klass->GetParent(), image->FindClass(kEngineApiNamespace, c.parent));
        EXPECT_TRUE(c.klass->IsSealed());
    }
}

} // namespace VelmoEngine::Tests
