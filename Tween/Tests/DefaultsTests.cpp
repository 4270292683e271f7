/*
 * Pins the default tween settings from two sides, so neither can drift without a failing test. One
 * test compares the C++ constants with literal values, and the other reaches the same settings by
 * name through the managed class. The two lists are separate, so a new, renamed or moved setting
 * has to be entered in both.
 */
#include "Tween/Tests/TweenTestSupport.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

using Tween::Tweener;
using Tween::Tests::TweenTest;
using VelmoEngine::Color;
using VelmoEngine::Vector3;
using D = Tweener::Defaults;

TEST_F(TweenTest, DefaultsHoldTheKitsSettings)
{
    EXPECT_EQ(D::defaultDuration, 1.0f);
    EXPECT_EQ(D::defaultDelay, 0.0f);
    EXPECT_EQ(D::defaultColorProperty, 0);
    EXPECT_EQ(D::defaultEaseKind, Tweener::EaseType::ExpoOut);
    EXPECT_EQ(static_cast<int32_t>(D::defaultEaseKind), 16);
    EXPECT_FALSE(D::defaultLocal);
    EXPECT_EQ(static_cast<int32_t>(D::defaultSpace), 1);
    EXPECT_TRUE(D::defaultColor.Equals(Color(1.0f, 1.0f, 1.0f, 1.0f)));
    EXPECT_EQ(D::updateTimeFraction, 0.05f);
    EXPECT_EQ(D::updateTime, D::updateTimeFraction);  // exactly: one times the fraction
    EXPECT_EQ(D::fadeDepth, 999999);
    EXPECT_EQ(D::lookAheadAmount, 0.05f);
    EXPECT_FALSE(D::defaultRealTime);
    EXPECT_TRUE(D::defaultUp.Equals(Vector3(0.0f, 1.0f, 0.0f)));
}

// Scripts read the settings by name, as read-only static fields of Tweener+Defaults.
TEST_F(TweenTest, DefaultsAreReadOnlyStaticFieldsByName)
{
    const managed::Class* klass = managed::Image::Find(Tween::kTweenImageName)->FindClass("", "Tweener+Defaults");
    ASSERT_NE(klass, nullptr);
    const char* names[] = {"defaultDuration", "defaultDelay",  "defaultColorProperty", "defaultEaseKind",
                           "defaultLocal",    "defaultSpace",  "defaultColor",         "updateTimeFraction",
                           "updateTime",      "fadeDepth",     "lookAheadAmount",      "defaultRealTime",
                           "defaultUp"};
    // The loop below indexes the field list by position, so a size mismatch has to stop the test
    // here instead of running past the end.
    ASSERT_EQ(klass->GetStaticFields().size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
    {
        const managed::Field& field = klass->GetStaticFields()[i];
        EXPECT_EQ(field.GetName(), names[i]);  // in the order they are set up
        EXPECT_TRUE(field.IsPublic()) << names[i];
        EXPECT_TRUE(field.GetFlags() & managed::kFieldInitOnly) << names[i];
    }
    // A static field belongs to no instance, so null is passed as the object to read from.
    EXPECT_EQ(klass->FindStaticField("fadeDepth")->GetValue(nullptr).int32, 999999);
    EXPECT_EQ(klass->FindStaticField("updateTime")->GetValue(nullptr).float32, 0.05f);
    const managed::Value up = klass->FindStaticField("defaultUp")->GetValue(nullptr);
    // The record pointer is cast to Vector3 next, which is only meaningful once the value is known
    // to hold a record.
    ASSERT_EQ(up.kind, managed::ValueKind::Record);
    EXPECT_TRUE(static_cast<const Vector3*>(up.record)->Equals(Vector3(0.0f, 1.0f, 0.0f)));
    EXPECT_EQ(klass->FindStaticField("defaultEaseKind")->GetValue(nullptr).int32, 16);
}
