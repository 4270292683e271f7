#pragma once
// The sprite kit's tests: the kit's image registered (and the engine API's before it).

#include "Game/Sprites/SpritesImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace Game::Tests {

// The class of the managed exception fn raises; null when it raises none.
inline const managed::Class* RaisedClass(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const managed::ThrownException& e)
    {
        return e.GetException()->GetClass();
    }
    return nullptr;
}

class SpritesTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterSpritesImage(); }
};

} // namespace Game::Tests
