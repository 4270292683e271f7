// 3D reverb objects: positions and environments the mixer blends into the
// one reverb unit by the listener's distance.
#include "Platform/SoundKit/SoundKitSystemImpl.h"

#include <cmath>

namespace soundkit
{

namespace
{
// Names ReverbImpl for ObjectCall once, so the methods below pass only a body, which receives the
// system and the reverb's implementation by reference.
template <class F> Result ReverbCall(Reverb* object, F&& body)
{
    return ObjectCall<ReverbImpl>(object, std::forward<F>(body));
}
} // namespace

Result Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    SOUNDKIT_ENTER("Reverb::set3DAttributes");
    // A null position is allowed and leaves the stored one alone. The finite checks are needed
    // because NaN compares false with everything and would pass the range tests. Equal distances
    // are accepted: 5 and 5 pass, 5 and 4 do not.
    if ((position && !(std::isfinite(position->x) && std::isfinite(position->y) && std::isfinite(position->z))) ||
        !std::isfinite(minDistance) || !std::isfinite(maxDistance) || minDistance < 0.0f || maxDistance < minDistance)
        return kErrInvalidParam;
    return ReverbCall(this, [=](SystemImpl&, ReverbImpl& reverb) {
        if (position)
            reverb.position = *position;
        reverb.minDistance = minDistance;
        reverb.maxDistance = maxDistance;
        return kOK;
    });
}

Result Reverb::setProperties(const ReverbProperties* properties)
{
    SOUNDKIT_ENTER("Reverb::setProperties");
    if (properties == nullptr)
        return kErrInvalidParam;
    // Copied before the call, so the body carries its own values and does not read through the
    // caller's pointer.
    const ReverbProperties copy = *properties;
    return ReverbCall(this, [copy](SystemImpl&, ReverbImpl& reverb) {
        reverb.properties = copy;
        return kOK;
    });
}

Result Reverb::getProperties(ReverbProperties* properties)
{
    SOUNDKIT_ENTER("Reverb::getProperties");
    if (properties == nullptr)
        return kErrInvalidParam;
    return ReverbCall(this, [properties](SystemImpl&, ReverbImpl& reverb) {
        *properties = reverb.properties;
        return kOK;
    });
}

Result Reverb::setActive(bool active)
{
    SOUNDKIT_ENTER("Reverb::setActive");
    return ReverbCall(this, [active](SystemImpl&, ReverbImpl& reverb) {
        reverb.active = active;
        return kOK;
    });
}

Result Reverb::getActive(bool* active)
{
    SOUNDKIT_ENTER("Reverb::getActive");
    if (active == nullptr)
        return kErrInvalidParam;
    return ReverbCall(this, [active](SystemImpl&, ReverbImpl& reverb) {
        *active = reverb.active;
        return kOK;
    });
}

Result Reverb::release()
{
    SOUNDKIT_ENTER("Reverb::release");
    return ReverbCall(this, [](SystemImpl& self, ReverbImpl& reverb) {
        // Marked dead and unregistered before the purge, and nothing touches the reverb after it,
        // as the purge may free it. Inside a block callback this call skips the purge and leaves
        // the reverb marked dead.
        reverb.dead = true;
        UnregisterObject(&reverb);
        if (!self.InCallbackOfBlock())
            self.PurgeDead();
        return kOK;
    });
}

} // namespace soundkit
