/*
 * Steps coroutines that return an IEnumerator, directly and through reflected interface methods,
 * and checks their values, exceptions and lifetime. Small coroutine bodies yield tags, nested
 * enumerators or null, or throw on their second step. Tag, Counted and Spawner count their live
 * instances, and the fixture expects all three counts to be zero after each test, so a frame that
 * is never freed makes the test fail. The error handler is set in SetUp and taken away again in
 * TearDown.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/Routine.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace managed;

namespace {

using managedtest::CaptureError;
using managedtest::g_Errors;

// A yielded value; counts live instances.
struct Tag : Object
{
    static inline int s_Live = 0;
    explicit Tag(int v) : value(v) { ++s_Live; }
    ~Tag() override { --s_Live; }
    int value;
};

// A plain C++ local of a coroutine body; counts live instances.
struct Counted
{
    static inline int s_Live = 0;
    Counted() { ++s_Live; }
    // Copies must be counted too, because each one is also subtracted when it is destroyed.
    Counted(const Counted&) { ++s_Live; }
    ~Counted() { --s_Live; }
};

// Yields null and then the tags 0 to count - 1, so MoveNext is true count + 1 times. The flag is
// written when the body first runs, not when the function is called, so it must outlive that step.
Ref<IEnumerator> Sequence(int count, bool* started)
{
    *started = true;
    co_yield nullptr;
    for (int i = 0; i < count; ++i)
        co_yield New<Tag>(i);
}

Ref<IEnumerator> Empty()
{
    // This statement is what makes the function a coroutine; with an empty body it would be an
    // ordinary function that returns nothing.
    co_return;
}

Ref<IEnumerator> Outer(Ref<IEnumerator> inner)
{
    co_yield inner;
    co_yield inner.Get();  // raw pointer form
}

Ref<IEnumerator> ThrowsAfterOne()
{
    // Makes the first step succeed, so that the exception comes out of the second MoveNext.
    co_yield nullptr;
    throw std::runtime_error("broken step");
}

Ref<IEnumerator> ThrowsManaged()
{
    co_yield nullptr;
    Throw(New<InvalidOperationException>("managed failure"));
}

// Spreads its locals over the steps: after the first step one Counted and the tag are alive, after
// the second two Counted.
Ref<IEnumerator> HoldsLocals()
{
    Counted local;
    Ref<Tag> tag = New<Tag>(7);
    co_yield tag;
    Counted second;
    co_yield nullptr;
}

// A managed class with a coroutine member; counts live instances.
struct Spawner : Object
{
    static inline int s_Live = 0;
    Spawner() { ++s_Live; }
    ~Spawner() override { --s_Live; }

    // The body reaches the object through this on every step, long after the call has returned, so
    // the object has to live as long as the frame.
    Ref<IEnumerator> Spawn(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ++spawned;
            co_yield nullptr;
        }
    }
    int spawned = 0;
};

// A hand-written enumerator: 1, 2, 3.
struct CountToThree : Object, IEnumerator
{
    // Counts on past the end; n is then above 3, so Current gives null and further steps stay
    // false.
    bool MoveNext() override { return ++n <= 3; }
    // Makes a new tag on every call, unlike a routine, which keeps the value it yielded.
    Ref<Object> Current() const override { return n >= 1 && n <= 3 ? Ref<Object>(New<Tag>(n)) : Ref<Object>(); }
    void Reset() override { n = 0; }
    int n = 0;
};

// Takes the address of the Ref that will hold this very routine. That Ref is still empty during
// the call, which works because the body reads it only on the first MoveNext.
Ref<IEnumerator> SelfStepping(Ref<IEnumerator>* self, bool* innerResult)
{
    *innerResult = (*self)->MoveNext();
    co_yield nullptr;
}

// Registers once for the whole run, through the initialiser of a local static, although SetUp
// calls it before every test.
void RegisterTestClasses()
{
    static bool done = [] {
        RegisterEnumeratorClasses();
        Image& image = Image::Register("RoutineTests");
        ClassBuilder<CountToThree>(image, "Tests", "CountToThree").Interface<IEnumerator>();
        return true;
    }();
    (void)done;
}

class RoutineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTestClasses();
        g_Errors.clear();
        SetErrorHandler(&CaptureError);
    }
    // The locals of the test body are gone by now, so a count above zero means that something
    // still holds an object or a frame.
    void TearDown() override
    {
        SetErrorHandler(nullptr);
        EXPECT_EQ(Tag::s_Live, 0);
        EXPECT_EQ(Counted::s_Live, 0);
        EXPECT_EQ(Spawner::s_Live, 0);
    }
};

int TagValue(const Ref<Object>& o)
{
    // The cast gives null both for a null object and for another class, so either shows up as -1.
    Tag* tag = dynamic_cast<Tag*>(o.Get());
    return tag ? tag->value : -1;
}

TEST_F(RoutineTest, BodyRunsOnlyFromTheFirstMoveNext)
{
    bool started = false;
    Ref<IEnumerator> routine = Sequence(2, &started);
    ASSERT_TRUE(routine);
    EXPECT_FALSE(started);
    EXPECT_EQ(routine->Current(), nullptr);
    EXPECT_TRUE(routine->MoveNext());
    EXPECT_TRUE(started);
}

TEST_F(RoutineTest, YieldsValuesInOrderThenEnds)
{
    bool started = false;
    Ref<IEnumerator> routine = Sequence(3, &started);
    ASSERT_TRUE(routine->MoveNext());
    EXPECT_EQ(routine->Current(), nullptr);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(routine->MoveNext());
        EXPECT_EQ(TagValue(routine->Current()), i);
    }
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_EQ(TagValue(routine->Current()), 2);  // the last value stays Current
    // A finished routine may be stepped again and simply keeps answering false.
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_TRUE(static_cast<Routine*>(routine.Get())->IsFinished());
}

TEST_F(RoutineTest, BodyWithoutYieldEndsAtOnce)
{
    Ref<IEnumerator> routine = Empty();
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_EQ(routine->Current(), nullptr);
}

// Yielding an enumerator only hands it out as Current. Stepping it is left to the caller, so the
// body of the inner routine must not have started.
TEST_F(RoutineTest, NestedEnumeratorBecomesCurrentWithoutRunning)
{
    bool innerStarted = false;
    Ref<IEnumerator> inner = Sequence(1, &innerStarted);
    Ref<IEnumerator> outer = Outer(inner);
    ASSERT_TRUE(outer->MoveNext());
    EXPECT_TRUE(outer->Current() == inner);
    ASSERT_TRUE(outer->MoveNext());
    EXPECT_TRUE(outer->Current() == inner);
    EXPECT_FALSE(innerStarted);
    EXPECT_FALSE(outer->MoveNext());
}

TEST_F(RoutineTest, ExceptionInBodyPropagatesOutOfMoveNext)
{
    Ref<IEnumerator> routine = ThrowsAfterOne();
    ASSERT_TRUE(routine->MoveNext());
    EXPECT_THROW(routine->MoveNext(), std::runtime_error);
    EXPECT_FALSE(routine->MoveNext());  // done after the exception

    Ref<IEnumerator> managedThrow = ThrowsManaged();
    ASSERT_TRUE(managedThrow->MoveNext());
    try
    {
        managedThrow->MoveNext();
        ADD_FAILURE() << "no exception";
    }
    catch (const ThrownException& e)
    {
        EXPECT_NE(dynamic_cast<InvalidOperationException*>(e.GetException().Get()), nullptr);
    }
}

// Called through Invoke, the exception doesn't leave as a C++ exception: the call returns false
// and hands it back through the last argument. The first call succeeds and leaves that argument
// null.
TEST_F(RoutineTest, ManagedExceptionReachesTheInvokeBoundary)
{
    Ref<IEnumerator> routine = ThrowsManaged();
    const Method* moveNext = ClassOf<IEnumerator>()->FindMethod("MoveNext", 0);
    ASSERT_NE(moveNext, nullptr);
    Value result;
    Ref<Exception> exception;
    EXPECT_TRUE(moveNext->Invoke(ObjectOf(routine.Get()), {}, &result, &exception));
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(moveNext->Invoke(ObjectOf(routine.Get()), {}, &result, &exception));
    ASSERT_TRUE(exception);
    EXPECT_NE(dynamic_cast<InvalidOperationException*>(exception.Get()), nullptr);
}

TEST_F(RoutineTest, DroppingASuspendedRoutineFreesItsLocals)
{
    Ref<IEnumerator> routine = HoldsLocals();
    EXPECT_EQ(Counted::s_Live, 0);  // nothing ran yet
    ASSERT_TRUE(routine->MoveNext());
    EXPECT_EQ(Counted::s_Live, 1);
    EXPECT_EQ(Tag::s_Live, 1);
    ASSERT_TRUE(routine->MoveNext());
    EXPECT_EQ(Counted::s_Live, 2);
    // Drops the last reference while the body is suspended between two yields; both Counted locals
    // and the tag must go with the frame.
    routine.Reset();
    EXPECT_EQ(Counted::s_Live, 0);
    EXPECT_EQ(Tag::s_Live, 0);
}

TEST_F(RoutineTest, FinishedRoutineFreesItsLocalsAtTheEnd)
{
    Ref<IEnumerator> routine = HoldsLocals();
    while (routine->MoveNext())
    {
    }
    // The routine is still referenced here, so the locals were freed by reaching the end. The tag
    // is gone as well because the last value yielded was null, so Current no longer holds it.
    EXPECT_EQ(Counted::s_Live, 0);
    EXPECT_EQ(Tag::s_Live, 0);
    EXPECT_TRUE(static_cast<Routine*>(routine.Get())->IsFinished());
}

TEST_F(RoutineTest, DisposeFreesTheFrameAndEnds)
{
    Ref<IEnumerator> routine = HoldsLocals();
    ASSERT_TRUE(routine->MoveNext());
    // Looked up on the routine's own class and called through reflection, as a caller would that
    // knows only the enumerator.
    const Method* dispose = ObjectOf(routine.Get())->GetClass()->FindMethod("Dispose", 0);
    ASSERT_NE(dispose, nullptr);
    EXPECT_TRUE(dispose->Invoke(ObjectOf(routine.Get()), {}));
    EXPECT_EQ(Counted::s_Live, 0);
    EXPECT_FALSE(routine->MoveNext());
}

TEST_F(RoutineTest, MemberRoutineKeepsItsObjectAlive)
{
    Ref<Spawner> spawner = New<Spawner>();
    // Kept to read the counter after the only Ref outside the routine is dropped; it stays valid
    // only while the routine holds the object.
    Spawner* raw = spawner.Get();
    Ref<IEnumerator> routine = spawner->Spawn(2);
    spawner.Reset();
    EXPECT_EQ(Spawner::s_Live, 1);
    ASSERT_TRUE(routine->MoveNext());
    ASSERT_TRUE(routine->MoveNext());
    EXPECT_EQ(raw->spawned, 2);
    routine.Reset();
    EXPECT_EQ(Spawner::s_Live, 0);
}

TEST_F(RoutineTest, MemberRoutineOfAnUnownedObjectDoesNotAdoptIt)
{
    {
        Spawner local;  // not owned by Refs: the frame must not delete it
        Ref<IEnumerator> routine = local.Spawn(1);
        EXPECT_TRUE(routine->MoveNext());
        EXPECT_FALSE(routine->MoveNext());
        EXPECT_EQ(local.spawned, 1);
    }
    // Checked after the block, where the routine is destroyed before the object because locals go
    // in reverse order.
    EXPECT_EQ(Spawner::s_Live, 0);
}

TEST_F(RoutineTest, ClassIsACorlibEnumerator)
{
    bool started = false;
    Ref<IEnumerator> routine = Sequence(1, &started);
    Class* klass = ObjectOf(routine.Get())->GetClass();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass->GetName(), "<Routine>");
    EXPECT_EQ(klass->GetImage(), ClassOf<Object>()->GetImage());
    Class* enumerator = ClassOf<IEnumerator>();
    ASSERT_NE(enumerator, nullptr);
    EXPECT_EQ(enumerator->GetFullName(), "System.Collections.IEnumerator");
    EXPECT_EQ(klass->GetImage()->FindClass("System.Collections", "IEnumerator"), enumerator);
    EXPECT_EQ(klass->GetImage()->FindClass("System", "IDisposable"), ClassOf<IDisposable>());
    EXPECT_TRUE(enumerator->IsInterface());
    EXPECT_TRUE(klass->IsSubclassOf(enumerator, true));
    EXPECT_TRUE(klass->IsSubclassOf(ClassOf<IDisposable>(), true));
    EXPECT_NE(klass->FindMethod("MoveNext", 0, kMethodInstanceOnly), nullptr);
    EXPECT_NE(klass->FindMethod("get_Current", 0, kMethodInstanceOnly), nullptr);
    EXPECT_EQ(klass->CreateInstance(), nullptr);  // only coroutines make routines
}

// Calls the methods of the interface on a handwritten enumerator and on a coroutine, and expects
// both to be stepped the same way.
TEST_F(RoutineTest, InterfaceMethodsStepAnyImplementation)
{
    Class* enumerator = ClassOf<IEnumerator>();
    const Method* moveNext = enumerator->FindMethod("MoveNext", 0);
    const Method* current = enumerator->FindMethod("get_Current", 0);
    const Method* reset = enumerator->FindMethod("Reset", 0);
    ASSERT_TRUE(moveNext && current && reset);

    bool started = false;
    Ref<Object> objects[] = {Ref<Object>(New<CountToThree>()), Ref<Object>(Sequence(3, &started))};
    for (const Ref<Object>& object : objects)
    {
        std::vector<int> seen;
        Value more, value;
        // Two conditions: Invoke tells whether the call went through, and more holds what MoveNext
        // returned.
        while (moveNext->Invoke(object.Get(), {}, &more) && more.boolean)
        {
            ASSERT_TRUE(current->Invoke(object.Get(), {}, &value));
            seen.push_back(value.kind == ValueKind::Object ? TagValue(value.object) : -1);
        }
        EXPECT_EQ(more.kind, ValueKind::Boolean);
        EXPECT_FALSE(more.boolean);
        // The routine's first value is null and is recorded as -1, so Sequence(3) gives -1, 0, 1,
        // 2, while CountToThree starts at 1.
        const std::vector<int> expected =
            dynamic_cast<Routine*>(object.Get()) ? std::vector<int>{-1, 0, 1, 2} : std::vector<int>{1, 2, 3};
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(RoutineTest, ResetRaisesNotSupported)
{
    bool started = false;
    Ref<IEnumerator> routine = Sequence(1, &started);
    const Method* reset = ClassOf<IEnumerator>()->FindMethod("Reset", 0);
    Ref<Exception> exception;
    EXPECT_FALSE(reset->Invoke(ObjectOf(routine.Get()), {}, nullptr, &exception));
    EXPECT_NE(dynamic_cast<NotSupportedException*>(exception.Get()), nullptr);
}

TEST_F(RoutineTest, SteppingItselfIsRefused)
{
    Ref<IEnumerator> self;
    bool innerResult = true;
    // The body has not run yet, so self is filled before SelfStepping follows the pointer to it.
    self = SelfStepping(&self, &innerResult);
    // The outer step goes on and succeeds. The step from inside the body returns false and reports
    // one error instead of raising.
    EXPECT_TRUE(self->MoveNext());
    EXPECT_FALSE(innerResult);
    EXPECT_EQ(g_Errors.size(), 1u);
    EXPECT_FALSE(self->MoveNext());
}

} // namespace
