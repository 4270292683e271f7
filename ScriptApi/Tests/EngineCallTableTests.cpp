// The list of every engine-call table and the comparison of rows with the registry, on planted rows.
#include "ScriptApi/EngineCallTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// A table named in no list: its declaration lists it.
#define VELMO_PLANTED_TABLE_CALLS(CALL, LATER)                                                                      \
    CALL(PlantedTable, Count, int32_t(Obj* self))                                                                   \
    LATER(PlantedTable, Later, void(Obj* self))
// One row of each kind is planted, CALL and LATER, so the test below can check that the flag for
// late binding survives the trip into the full list.
VELMO_DECLARE_ENGINE_CALLS(VELMO_PLANTED_TABLE_CALLS, kPlantedTableCalls)

namespace {

namespace EC = VelmoEngine::EngineCall;
using EC::Obj;

TEST(EngineCallTableTest, ATableIsListedByItsOwnDeclaration)
{
    const std::span<const EC::CallRow> rows = EC::GetEngineCallRows();
    for (const EC::CallRow& planted : EC::kPlantedTableCalls)
    {
        // Names are compared as text through string_view, since two equal names need not share one
        // address.
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const EC::CallRow& r) { return std::string_view(r.name) == planted.name; });
        ASSERT_NE(row, rows.end()) << planted.name;
        EXPECT_EQ(row->boundLater, planted.boundLater) << planted.name;
    }
    // The API's own tables are there too, each row once, ordered by name.
    EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                           [](const EC::CallRow& r) {
                               return std::string_view(r.name) == "VelmoEngine.GameObject::get_layer";
                           }),
              rows.end());
    // Looks for a neighbouring pair whose first name is not smaller than the second. Finding none
    // proves strictly rising order, and therefore also that no name occurs twice: two equal names
    // side by side would satisfy the >= test.
    EXPECT_TRUE(std::adjacent_find(rows.begin(), rows.end(), [](const EC::CallRow& a, const EC::CallRow& b) {
                    return std::string_view(a.name) >= std::string_view(b.name);
                }) == rows.end());
}

// Only the signature matters, as the registry records it for comparison with the rows. The test
// never calls the function.
int32_t PlantedCount(Obj*)
{
    return 1;
}

TEST(EngineCallTableTest, RowsTheRegistryDoesNotMatchAreReported)
{
    // Every case's name is registered (or not) with PlantedCount's signature, int32_t(Obj*).
    struct Case
    {
        EC::CallRow row;
        bool registered;
        const char* report;  // "" when the row matches
    };
    // The cases cover a match, a different signature, a missing registration, a late row that may
    // be missing, and a late row that is reported because something has registered it already.
    const Case cases[] = {
        {{"VelmoEngine.Planted::Matching", &typeid(int32_t(Obj*)), false}, true, ""},
        {{"VelmoEngine.Planted::OtherSignature", &typeid(float(Obj*)), false}, true,
         "VelmoEngine.Planted::OtherSignature: registered as 'int (managed::Object*)' but its row says "
         "'float (managed::Object*)'"},
        {{"VelmoEngine.Planted::Missing", &typeid(int32_t(Obj*)), false}, false,
         "VelmoEngine.Planted::Missing: not registered"},
        {{"VelmoEngine.Planted::LaterMissing", &typeid(int32_t(Obj*)), true}, false, ""},
        {{"VelmoEngine.Planted::LaterRegistered", &typeid(int32_t(Obj*)), true}, true,
         "VelmoEngine.Planted::LaterRegistered: registered, but its row is left to a later module"},
    };
    for (const Case& c : cases)
        if (c.registered)
            managed::RegisterInternalCall(c.row.name, &PlantedCount);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row.name);
        // An empty report becomes an empty list, not a list holding one empty string, because a
        // matching row must produce no entry at all.
        const std::vector<std::string> expected =
            *c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{};
        // Each row is checked through a span of length one, so a problem in one case cannot add
        // messages to another.
        EXPECT_EQ(EC::FindUnmatchedRegistrations(std::span<const EC::CallRow>(&c.row, 1)), expected);
    }
    // Takes the planted names out again so they do not stay in the shared registry for tests that
    // run later.
    for (const Case& c : cases)
        managed::UnregisterInternalCall(c.row.name);
}

} // namespace
