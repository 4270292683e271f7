// What the layer's tests share: an error sink, report recorders and a scene of
// an SDK of its own.
#pragma once

#include "Platform/Physics3D/Physics3D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace physics3dtest
{
struct Errors : physics3d::OutputStream
{
    std::vector<std::string> messages;
    void reportError(const char* m) override { messages.push_back(m); }
};

struct Contacts : physics3d::UserContactReport
{
    std::vector<uint32_t> events;
    void onContactNotify(const physics3d::ContactPair&, uint32_t e) override { events.push_back(e); }
};

struct Triggers : physics3d::UserTriggerReport
{
    std::vector<uint32_t> status;
    void onTrigger(physics3d::Shape&, physics3d::Shape&, uint32_t s) override { status.push_back(s); }
};

// The SDK reports its errors to errors, which a test reads.
struct SceneTest : ::testing::Test
{
    Errors errors;
    physics3d::SDK sdk{nullptr, &errors};
    physics3d::Scene* scene = sdk.createScene(physics3d::SceneDesc{});
};
} // namespace physics3dtest
