// The value, colour, fade and audio followers: called once per frame, each moves a value, an object's colour or a
// sound's volume and pitch part of the way toward a goal, and remembers nothing between calls.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenMessages.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/GUI/GUIText.h"
#include "ScriptApi/GUI/GUITexture.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Light.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"

namespace Tween {

using managed::Hashtable;
using managed::Ref;
using managed::String;
using VelmoEngine::Color;
using VelmoEngine::GameObject;
using VelmoEngine::Mathf;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

namespace {

void FollowValueError(const char* text)
{
    VelmoEngine::Debug::LogError(text);
}

// duration × the fraction when given, else the default update time.
float FollowValueSmoothTime(const Ref<Hashtable>& table)
{
    // A given duration is scaled, while the default is used as it stands. The overloads that take
    // a duration write this key, so they end up in this branch.
    if (Table::Has(table, Params::kDuration))
        return Table::Read<float>(table, Params::kDuration) * Tweener::Defaults::updateTimeFraction;
    return Tweener::Defaults::updateTime;
}

// The object's colour holder, tested in this order on every read and write: a GUI texture's own colour, the colour
// of a GUI text's or a renderer's material, a light's. A holder whose material is missing or destroyed has no
// colour to read or write.
struct FollowColorHolder
{
    // At most one of the three references is set, by Of.
    Ref<VelmoEngine::GUITexture> guiTexture;
    Ref<VelmoEngine::Material> material;
    Ref<VelmoEngine::Light> light;
    // True only when there is a colour to read and write. FollowColor tests it before it uses the
    // holder.
    bool held = false;

    // Finds the holder once per call, so the colour is written back to the same component or
    // material it was read from. The object must not be null.
    static FollowColorHolder Of(const Ref<GameObject>& object)
    {
        FollowColorHolder holder;
        // The first component found decides, even when it yields no colour: with a GUI text that
        // has no material, held stays false and neither the renderer nor the light is tried.
        if ((holder.guiTexture = object->GetComponent<VelmoEngine::GUITexture>()))
            holder.held = true;
        else if (Ref<VelmoEngine::GUIText> text = object->GetComponent<VelmoEngine::GUIText>())
            holder.held = static_cast<bool>(holder.material = text->get_material());
        else if (Ref<VelmoEngine::Renderer> renderer = object->GetComponent<VelmoEngine::Renderer>())
            holder.held = static_cast<bool>(holder.material = renderer->get_material());
        else
            holder.held = static_cast<bool>(holder.light = object->GetComponent<VelmoEngine::Light>());
        return holder;
    }

    Color Read() const
    {
        if (guiTexture)
            return guiTexture->get_color();
        if (material)
            return material->get_color();
        return light ? light->get_color() : Color();
    }

    // Const because it changes the component or material behind the reference, not the holder.
    // Without a holder it does nothing.
    void Write(const Color& color) const
    {
        if (guiTexture)
            guiTexture->set_color(color);
        else if (material)
            material->set_color(color);
        else if (light)
            light->set_color(color);
    }
};

// Eases one object and, through recursion, its descendants. They share the table but each starts
// from its own colour, so a part the table leaves out keeps its own value per object. With only
// the red part given as 1, a parent at (0, 0, 0, 1) heads for (1, 0, 0, 1) and a child at (0, 1,
// 0, 1) for (1, 1, 0, 1).
void FollowColor(const Ref<GameObject>& target, const Ref<Hashtable>& table)
{
    // Every descendant before its parent.
    if (!Table::Has(table, Params::kWithChildren) || Table::Read<bool>(table, Params::kWithChildren))
    {
        // A missing children key counts as true, so only an explicit false limits the change to
        // the object itself.
        Ref<VelmoEngine::Transform> transform = target->get_transform();
        const int32_t children = transform ? transform->get_childCount() : 0;
        for (int32_t i = 0; i < children; ++i)
            if (Ref<VelmoEngine::Transform> child = transform->GetChild(i))
                FollowColor(child->get_gameObject(), table);
    }
    const float time = FollowValueSmoothTime(table);
    const FollowColorHolder holder = FollowColorHolder::Of(target);
    const Color start = holder.held ? holder.Read() : Color();
    // Starting from the current colour makes a channel without a key its own goal, so it stays
    // put. A whole tint takes precedence, and the single parts are then not read.
    Color goal = start;
    if (Table::Has(table, Params::kTint))
        goal = Table::Read<Color>(table, Params::kTint);
    else
    {
        goal.r = Table::ReadOr<float>(table, Params::kRedPart, goal.r);
        goal.g = Table::ReadOr<float>(table, Params::kGreenPart, goal.g);
        goal.b = Table::ReadOr<float>(table, Params::kBluePart, goal.b);
        goal.a = Table::ReadOr<float>(table, Params::kAlphaPart, goal.a);
    }
    // Leaves only after the recursion, so a plain grouping object without a colour still passes
    // the change on to its children.
    if (!holder.held)
        return;
    // The velocities begin at zero and are dropped on return, so every call starts its smoothing
    // from rest. The colour read back from the object is all that links one frame to the next.
    float vr = 0.0f, vg = 0.0f, vb = 0.0f, va = 0.0f;
    const float r = Mathf::SmoothDamp(start.r, goal.r, vr, time);
    const float g = Mathf::SmoothDamp(start.g, goal.g, vg, time);
    const float b = Mathf::SmoothDamp(start.b, goal.b, vb, time);
    const float a = Mathf::SmoothDamp(start.a, goal.a, va, time);
    holder.Write(Color(r, g, b, a));
}

// A null target or table: one error naming the follower.
bool FollowValueUsable(const Ref<GameObject>& target, const Ref<Hashtable>& table, const char* nullTarget,
                       const char* nullTable)
{
    // The target is tested first, so when both are null only the target's error is logged. An
    // empty table passes.
    if (!target)
    {
        FollowValueError(nullTarget);
        return false;
    }
    if (!table)
    {
        FollowValueError(nullTable);
        return false;
    }
    return true;
}

} // namespace

float Tweener::FloatStep(float current, float goal, float speed)
{
    // Covers the share speed × frame time of the remaining distance, so the steps shrink near the
    // goal. From 0 to 10 at speed 5 and a frame of 0.02 s the share is 0.1: the first call gives
    // 1, the next 1.9. The share is not clamped: at 1 the value lands on the goal, above 1 it
    // passes it.
    return current + (goal - current) * speed * VelmoEngine::Time::get_deltaTime();
}

Vector2 Tweener::Vector2Step(Vector2 current, Vector2 goal, float speed)
{
    // Both components use the same share, so the point moves straight at the goal: (0, 0) toward
    // (10, 4) with a share of 0.1 gives (1, 0.4).
    const float dt = VelmoEngine::Time::get_deltaTime();
    return Vector2(current.x + (goal.x - current.x) * speed * dt, current.y + (goal.y - current.y) * speed * dt);
}

Vector3 Tweener::Vector3Step(Vector3 current, Vector3 goal, float speed)
{
    const float dt = VelmoEngine::Time::get_deltaTime();
    return Vector3(current.x + (goal.x - current.x) * speed * dt, current.y + (goal.y - current.y) * speed * dt,
                   current.z + (goal.z - current.z) * speed * dt);
}

Rect Tweener::RectStep(Rect current, Rect goal, float speed)
{
    // Position and size are eased independently, each by the same share of its own distance.
    const float x = FloatStep(current.x, goal.x, speed);
    const float y = FloatStep(current.y, goal.y, speed);
    const float width = FloatStep(current.width, goal.width, speed);
    const float height = FloatStep(current.height, goal.height, speed);
    return Rect(x, y, width, height);
}

void Tweener::ColorStep(Target target, Args table)
{
    if (FollowValueUsable(target, table, Messages::kColorStepNullTarget, Messages::kColorStepNullTable))
        FollowColor(target, table);
}

// The table built here has no children key, so the descendants are coloured too.
void Tweener::ColorStep(Target target, Color color, float duration)
{
    Ref<Hashtable> table = managed::New<Hashtable>();
    Table::Write(table, Params::kTint, color);
    Table::Write(table, Params::kDuration, duration);
    ColorStep(target, table);
}

// A fade is a colour step whose goal differs in alpha. The opacity is stored under the alpha part
// in the caller's own table, which therefore keeps that extra entry. If a tint is present as well,
// FollowColor takes the tint, with its alpha, instead.
void Tweener::FadeStep(Target target, Args table)
{
    if (!FollowValueUsable(target, table, Messages::kFadeStepNullTarget, Messages::kFadeStepNullTable))
        return;
    if (Table::Has(table, Params::kOpacity))
        Table::Set(table, Params::kAlphaPart, Table::Get(table, Params::kOpacity));
    else if (!Table::Has(table, Params::kTint))
    {
        // Nothing to fade toward.
        FollowValueError(Messages::kFadeStepNoOpacity);
        // Returns before FollowColor, so the children are left alone as well.
        return;
    }
    FollowColor(target, table);
}

// With only an opacity given, red, green and blue stay: at alpha 0 an object coloured (1, 0, 0, 1)
// heads for (1, 0, 0, 0), and its descendants fade likewise.
void Tweener::FadeStep(Target target, float alpha, float duration)
{
    Ref<Hashtable> table = managed::New<Hashtable>();
    Table::Write(table, Params::kOpacity, alpha);
    Table::Write(table, Params::kDuration, duration);
    FadeStep(target, table);
}

void Tweener::SoundStep(Target target, Args table)
{
    if (!FollowValueUsable(target, table, Messages::kSoundStepNullTarget, Messages::kSoundStepNullTable))
        return;
    const float time = FollowValueSmoothTime(table);
    Ref<AudioSource> source;
    if (Table::Has(table, Params::kSoundSource))
    {
        // A given empty source fails where its volume would be read.
        source = managed::Cast<AudioSource>(Table::Get(table, Params::kSoundSource));
        // Tests the bare reference, so a null entry raises here instead of falling back to the
        // target's own source.
        if (!source.Get())
            managed::RaiseNullReference();
    }
    else if (!(source = target->GetComponent<AudioSource>()))
    {
        FollowValueError(Messages::kSoundStepNoSource);
        return;
    }
    const float volume = source->get_volume();
    const float pitch = source->get_pitch();
    // A missing key makes the current value the goal, so volume or pitch can be eased alone.
    const float volumeGoal = Table::ReadOr<float>(table, Params::kLoudness, volume);
    const float pitchGoal = Table::ReadOr<float>(table, Params::kPitchLevel, pitch);
    // The angle-aware smoothing, as the rotations use.
    float volumeVelocity = 0.0f, pitchVelocity = 0.0f;
    // Angle smoothing takes the shorter way round a 360 degree circle. For values less than 180
    // apart that is the direct way: from 0.2 to 0.8 the difference stays 0.6.
    const float volumeResult = Mathf::SmoothDampAngle(volume, volumeGoal, volumeVelocity, time);
    const float pitchResult = Mathf::SmoothDampAngle(pitch, pitchGoal, pitchVelocity, time);
    source->set_volume(volumeResult);
    source->set_pitch(pitchResult);
}

// Names no source, so the target itself must carry one; otherwise SoundStep logs an error and
// changes nothing.
void Tweener::SoundStep(Target target, float volume, float pitch, float duration)
{
    Ref<Hashtable> table = managed::New<Hashtable>();
    Table::Write(table, Params::kLoudness, volume);
    Table::Write(table, Params::kPitchLevel, pitch);
    Table::Write(table, Params::kDuration, duration);
    SoundStep(target, table);
}

} // namespace Tween
