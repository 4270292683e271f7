// Owner-sized arrays: engine code holding one pinned sets the length managed code sees, within the capacity, and
// never reallocates.
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/GCHandle.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace managed;
using managedtest::ErrorCaptureTest;
using managedtest::g_Errors;

namespace {

class OwnerSizedArrayTest : public ErrorCaptureTest
{
};

TEST_F(OwnerSizedArrayTest, TheOwnerSetsTheLengthWithinTheCapacity)
{
    Ref<Array<float>> samples = Array<float>::CreateWithCapacity(8);
    ASSERT_TRUE(samples);
    EXPECT_TRUE(samples->IsOwnerSized());
    EXPECT_EQ(samples->GetCapacity(), 8);
    EXPECT_EQ(samples->GetLength(), 8);
    EXPECT_EQ(samples->GetClass(), ClassOf<Array<float>>());
    // Remembered so that each length change below can be checked to leave the elements at the same
    // address.
    const void* data = samples->GetData();

    // The rows build on one another: a refused length expects the previous one to remain. Thus 9,
    // -1 and INT32_MAX all expect 8, set by the row before them.
    const struct
    {
        int32_t length;
        bool accepted;
        int32_t visible;  // the length afterwards
    } cases[] = {
        {3, true, 3}, {0, true, 0}, {8, true, 8}, {9, false, 8}, {-1, false, 8}, {INT32_MAX, false, 8}, {5, true, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        // Cleared for each row, so the count below shows that a refused length reports exactly one
        // error and an accepted one none.
        g_Errors.clear();
        EXPECT_EQ(samples->SetVisibleLength(c.length), c.accepted);
        EXPECT_EQ(samples->GetLength(), c.visible);
        EXPECT_EQ(samples->GetCount(), c.visible);  // as IList
        EXPECT_EQ(samples->AsSpan().size(), static_cast<size_t>(c.visible));
        EXPECT_EQ(g_Errors.size(), c.accepted ? 0u : 1u);
        EXPECT_EQ(samples->GetData(), data);  // never reallocated
    }
}

TEST_F(OwnerSizedArrayTest, IndexingStopsAtTheVisibleLengthAndHiddenElementsKeepTheirValues)
{
    Ref<Array<float>> samples = Array<float>::CreateWithCapacity(4);
    for (int32_t i = 0; i < 4; ++i)
        (*samples)[i] = float(i + 1);
    // Elements 2 and 3, holding 3 and 4, are now hidden though still within the capacity.
    ASSERT_TRUE(samples->SetVisibleLength(2));
    bool raised = false;
    try
    {
        (void)(*samples)[2];
    }
    catch (const ThrownException& e)
    {
        raised = e.GetException()->GetClass() == ClassOf<IndexOutOfRangeException>();
    }
    EXPECT_TRUE(raised);
    // Asking for the address of a hidden element yields null, while the index operator raises.
    EXPECT_EQ(samples->GetElementAddress(2), nullptr);
    std::vector<float> walked;
    for (float v : *samples)
        walked.push_back(v);
    EXPECT_EQ(walked, (std::vector<float>{1, 2}));

    ASSERT_TRUE(samples->SetVisibleLength(4));
    // The value was stored before the length shrank, so growing again must neither clear nor
    // rebuild the element.
    EXPECT_EQ((*samples)[3], 4.0f);
}

TEST_F(OwnerSizedArrayTest, OtherArraysKeepTheirLength)
{
    Ref<Array<float>> fixed = Array<float>::Create(6);
    EXPECT_FALSE(fixed->IsOwnerSized());
    EXPECT_EQ(fixed->GetCapacity(), 6);
    // An array from Create has a capacity too, but its length is fixed: even a smaller value is
    // refused, with one error.
    EXPECT_FALSE(fixed->SetVisibleLength(3));
    EXPECT_EQ(fixed->GetLength(), 6);
    EXPECT_EQ(g_Errors.size(), 1u);

    // A negative capacity gives an empty reference, whereas zero gives a real array whose only
    // valid length is 0.
    EXPECT_FALSE(Array<float>::CreateWithCapacity(-1));
    Ref<Array<float>> none = Array<float>::CreateWithCapacity(0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->SetVisibleLength(0));
    EXPECT_FALSE(none->SetVisibleLength(1));
}

// The pinned array is sized and filled on a thread of its owner, read there and afterwards on this one.
TEST_F(OwnerSizedArrayTest, APinnedArraySizedOnAnotherThread)
{
    Ref<Array<float>> samples = Array<float>::CreateWithCapacity(4096);
    // The handle pins the array, so the raw pointer taken from it stays usable on the other thread
    // until FreeGCHandle.
    const GCHandle pin = NewGCHandle(samples.Get(), true);
    ArrayBase* held = static_cast<ArrayBase*>(GetGCHandleTarget(pin));
    ASSERT_EQ(held, samples.Get());

    // Only the owner thread fills this, and it is read after join, so no lock is needed.
    std::vector<int32_t> seen;
    std::thread owner([&] {
        // The lengths go down and up again; 4096 after 512 works because the capacity was reserved
        // at creation.
        for (int32_t n : {2048, 512, 4096, 1})
        {
            held->SetVisibleLength(n);
            float* data = static_cast<float*>(held->GetData());
            for (int32_t i = 0; i < n; ++i)
                data[i] = float(n);
            seen.push_back(samples->GetLength());
        }
    });
    // Joining makes the owner's writes visible here, so the length and elements can be read
    // without further synchronisation.
    owner.join();
    EXPECT_EQ(seen, (std::vector<int32_t>{2048, 512, 4096, 1}));
    // The last pass used n = 1, which left a length of 1 and wrote 1.0 to element 0.
    EXPECT_EQ(samples->GetLength(), 1);
    EXPECT_EQ((*samples)[0], 1.0f);
    FreeGCHandle(pin);
    // With the handle freed, samples holds the only reference; a higher count would mean that the
    // handle had kept its own.
    EXPECT_EQ(samples->GetRefCount(), 1);
    EXPECT_TRUE(g_Errors.empty());
}

} // namespace
