/*
 * Checks that ShaderErrors behaves as an ordered set of shader messages without duplicates. Tests
 * fill it through AddError with a message, a line, a warning flag and a runtime flag, and mostly
 * compare a text dump, so one string list covers both content and order. Each test builds its own
 * containers, so they share no state.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/ShaderErrors.h"

namespace
{
// "E|W line message" per entry, in set order.
std::vector<std::string> ShaderErrorsDump(const ShaderErrors& errors)
{
    // Keeps the iteration order. A runtime error "program failed" at line -1 becomes "E -1 program
    // failed (runtime)".
    std::vector<std::string> out;
    for (const ShaderError& e : errors)
        out.push_back(std::string(e.warning ? "W " : "E ") + std::to_string(e.line) + " " + e.message +
                      (e.runtime ? " (runtime)" : ""));
    return out;
}

TEST(ShaderErrors, TheSameMessageLineAndKindIsKeptOnce)
{
    ShaderErrors errors;
    errors.AddError("Parse error: syntax error", 4, false, false);
    errors.AddError("Parse error: syntax error", 4, false, false);
    // The runtime flag is no part of the identity: the first entry stays.
    errors.AddError("Parse error: syntax error", 4, false, true);
    EXPECT_EQ(ShaderErrorsDump(errors), (std::vector<std::string>{"E 4 Parse error: syntax error"}));
}

TEST(ShaderErrors, ErrorsComeBeforeWarningsThenByLineThenByMessage)
{
    ShaderErrors errors;
    // Same text and line but a different kind: both entries stay, one under the errors and one
    // under the warnings.
    errors.AddError("same", 2, true, false);
    errors.AddError("same", 2, false, false);
    errors.AddError("seven", 7, false, false);
    errors.AddError("three", 3, false, false);
    errors.AddError("none", -1, false, false);
    errors.AddError("b", 3, false, false);
    // As signed chars these bytes would be negative and sort before "b", so the comparison has to
    // be unsigned.
    errors.AddError("\xC3\xA9", 3, false, false); // bytes above 0x7F sort after ASCII
    errors.AddError("early warning", -1, true, false);
    EXPECT_EQ(ShaderErrorsDump(errors), (std::vector<std::string>{
                                            "E -1 none",
                                            "E 2 same",
                                            "E 3 b",
                                            "E 3 three",
                                            "E 3 \xC3\xA9",
                                            "E 7 seven",
                                            "W -1 early warning",
                                            "W 2 same",
                                        }));
}

TEST(ShaderErrors, ClearNonRuntimeKeepsOnlyRuntimeEntries)
{
    ShaderErrors errors;
    errors.AddError("text error", 1, false, false);
    errors.AddError("text warning", 2, true, false);
    errors.AddError("program failed", -1, false, true);
    errors.AddError("program warning", -1, true, true);
    errors.ClearNonRuntime();
    EXPECT_EQ(ShaderErrorsDump(errors),
              (std::vector<std::string>{"E -1 program failed (runtime)", "W -1 program warning (runtime)"}));
    // With only runtime entries left, a second call removes nothing.
    errors.ClearNonRuntime();
    EXPECT_EQ(errors.GetCount(), 2u);
}

TEST(ShaderErrors, HasErrorsAsksForAnEntryThatIsNotAWarning)
{
    ShaderErrors errors;
    EXPECT_FALSE(errors.HasErrors());
    EXPECT_TRUE(errors.IsEmpty());
    errors.AddError("No subshaders can run on this graphics card", -1, true, false);
    errors.AddError("can't fallback to the same shader name 'A'", 0, true, false);
    EXPECT_FALSE(errors.HasErrors());
    errors.AddError("Invalid channel binding (0 to 5)", 0, false, false);
    EXPECT_TRUE(errors.HasErrors());
    // The only error so far was added without the runtime flag, so it goes here together with both
    // warnings.
    errors.ClearNonRuntime();
    EXPECT_FALSE(errors.HasErrors());
    // A runtime error counts for HasErrors just like one from the shader text.
    errors.AddError("Empty program string", -1, false, true);
    EXPECT_TRUE(errors.HasErrors());
}

TEST(ShaderErrors, AssignmentReplacesTheWholeContent)
{
    ShaderErrors shader;
    shader.AddError("from the text", 3, false, false);
    shader.AddError("runtime one", -1, true, true);
    ShaderErrors device;
    device.AddError("Unrecognized program string: abcd ...", -1, false, false);
    // The runtime entry is replaced as well, unlike with ClearNonRuntime, which would have kept
    // it.
    shader = device;
    EXPECT_EQ(ShaderErrorsDump(shader), (std::vector<std::string>{"E -1 Unrecognized program string: abcd ..."}));
    EXPECT_EQ(ShaderErrorsDump(device), ShaderErrorsDump(shader));
    // Emptying the assigned object must leave the source untouched, so the two may not share their
    // entries.
    shader.Clear();
    EXPECT_TRUE(shader.IsEmpty());
    EXPECT_EQ(device.GetCount(), 1u);
}
} // namespace
