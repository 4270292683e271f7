// The legacy animation component and its clips: each member hands its arguments to its engine call; a clip
// lookup answers only a clip; the image declares the classes where the engine looks for them.
#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelmoEngine;
using managed::Ref;

namespace animation_api_tests {

namespace ec = EngineCall;

std::vector<std::string> s_Calls;
Ref<managed::Object> s_Found;  // what GetClip answers
bool s_PlayAnswer = false;

std::string Text(const managed::String* text) { return text ? text->ToUtf8() : std::string("<null>"); }
Ref<managed::String> S(const char* text) { return managed::String::FromUtf8(text); }

class AnimationApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineApiImage();
        s_Calls.clear();
        s_Found = nullptr;
        s_PlayAnswer = false;
        ec::RegisterEngineCall(ec::Animation_GetClip, [](managed::Object*, const managed::String* name) {
            s_Calls.push_back("get " + Text(name));
            return s_Found;
        });
        ec::RegisterEngineCall(ec::Animation_AddClip,
                               [](managed::Object*, managed::Object* clip, const managed::String* name) {
                                   s_Calls.push_back(std::string("add ") + (clip ? "clip " : "null ") + Text(name));
                               });
        ec::RegisterEngineCall(ec::Animation_Play, [](managed::Object*, const managed::String* name, int32_t mode) {
            s_Calls.push_back("play " + Text(name) + " " + std::to_string(mode));
            return s_PlayAnswer;
        });
        ec::RegisterEngineCall(ec::AnimationClip_get_length, [](managed::Object*) {
            s_Calls.push_back("length");
            return 1.25f;
        });
    }
    void TearDown() override { s_Found = nullptr; }
};

TEST_F(AnimationApiTest, GetClipAnswersTheEnginesClipOrNone)
{
    Ref<Animation> animation = managed::New<Animation>();
    Ref<AnimationClip> clip = managed::New<AnimationClip>();
    const struct
    {
        Ref<managed::Object> found;
        AnimationClip* expected;
    } cases[] = {
        {nullptr, nullptr},                          // no clip of that name
        {clip, clip.Get()},                          // the clip
        {managed::New<Animation>(), nullptr},        // an engine object of another kind is no clip
    };
    for (const auto& c : cases)
    {
        s_Found = c.found;
        EXPECT_EQ(animation->GetClip(S("Open")).Get(), c.expected);
    }
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"get Open", "get Open", "get Open"}));
}

TEST_F(AnimationApiTest, AddClipPlayAndLengthCallTheEngine)
{
    Ref<Animation> animation = managed::New<Animation>();
    Ref<AnimationClip> clip = managed::New<AnimationClip>();
    animation->AddClip(clip, S("Press"));
    animation->AddClip(nullptr, nullptr);
    EXPECT_FALSE(animation->Play(S("Missing")));
    s_PlayAnswer = true;
    EXPECT_TRUE(animation->Play(S("Press")));
    EXPECT_TRUE(animation->Play(S("Press"), PlayMode::StopAll));
    EXPECT_EQ(clip->get_length(), 1.25f);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"add clip Press", "add null <null>", "play Missing 0",
                                                 "play Press 0", "play Press 4", "length"}));
}

TEST_F(AnimationApiTest, TheImageDeclaresTheComponentAndTheClip)
{
    const managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* animation = image->FindClass("VelmoEngine", "Animation");
    const managed::Class* clip = image->FindClass("VelmoEngine", "AnimationClip");
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(animation, managed::ClassOf<Animation>());
    EXPECT_EQ(animation->GetParent(), image->FindClass("VelmoEngine", "Behaviour"));
    EXPECT_EQ(clip->GetParent(), image->FindClass("VelmoEngine", "Object"));
    EXPECT_NE(image->FindClass("VelmoEngine", "PlayMode"), nullptr);
    const struct
    {
        const managed::Class* klass;
        const char* name;
        int parameters;
    } members[] = {{animation, "GetClip", 1}, {animation, "AddClip", 2}, {animation, "Play", 1},
                   {animation, "Play", 2},    {clip, "get_length", 0}};
    for (const auto& m : members)
        EXPECT_NE(m.klass->FindMethod(m.name, m.parameters), nullptr) << m.name << "/" << m.parameters;
    EXPECT_EQ(animation->FindMethod("GetClip", 1)->GetReturnClass(), clip);
    ASSERT_NE(clip->FindProperty("length"), nullptr);
    EXPECT_EQ(clip->FindProperty("length")->GetSetter(), nullptr);
}

} // namespace animation_api_tests
