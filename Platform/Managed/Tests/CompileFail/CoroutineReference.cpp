// Must not compile: a coroutine's frame outlives its caller, so it may not keep a reference to the caller's record
// (the CTest ManagedTests.CoroutineReference expects the static assertion).
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Enumerator.h"

struct Spot
{
    float x = 0.0f;
};

struct Walker : managed::Object
{
    managed::Ref<managed::IEnumerator> WalkTo(const Spot& spot);
};

void DeclareWalker(managed::Image& image)
{
    managed::ClassBuilder<Walker>(image, "Game", "Walker").Method<&Walker::WalkTo>("WalkTo");
}
