// Channel groups: a tree under the master; a group's chain runs over the mix
// of its channels and children, its volume scales what it hands its parent.
#include "Platform/SoundKit/SoundKitSystemImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace soundkit
{

namespace
{
// Fixes the object type to GroupImpl, so each body below receives its system and group as
// references. The methods check plain arguments before this call and leave whatever needs the
// system or the group to the body.
template <class F> Result GroupCall(ChannelGroup* object, F&& body)
{
    return ObjectCall<GroupImpl>(object, std::forward<F>(body));
}

// Climbs the parent links from group to the root. A group counts as below itself, so adding a
// group to itself is caught too.
bool GroupIsBelow(const GroupImpl* group, const GroupImpl* ancestor)
{
    for (const GroupImpl* g = group; g; g = g->parent)
        if (g == ancestor)
            return true;
    return false;
}

// Cuts the link on both sides, the parent's list and the group's own pointer. A group without a
// parent is left as it is. The caller must then give it a new parent or mark it dead.
void GroupUnlink(GroupImpl* group)
{
    if (group->parent)
    {
        auto& siblings = group->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
        group->parent = nullptr;
    }
}
} // namespace

Result ChannelGroup::addGroup(ChannelGroup* child)
{
    SOUNDKIT_ENTER("ChannelGroup::addGroup");
    return GroupCall(this, [child](SystemImpl& self, GroupImpl& group) {
        if (child == nullptr || FindObjectSystem(child) != &self)
            return kErrInvalidHandle;
        GroupImpl* moved = static_cast<GroupImpl*>(child);
        if (moved->dead)
            return kErrInvalidHandle;
        // If A holds B, then B.addGroup(A) climbs from B, meets A and is refused. A loop would
        // leave the parent walk and the mixer's recursion without an end.
        if (moved == self.master || GroupIsBelow(&group, moved))
            return kErrInvalidParam; // would make a loop
        // Unlinking comes first, or the child would stay in two lists and be mixed twice.
        GroupUnlink(moved);
        moved->parent = &group;
        group.children.push_back(moved);
        return kOK;
    });
}

Result ChannelGroup::addDSP(DSP* dsp, void* connection)
{
    SOUNDKIT_ENTER("ChannelGroup::addDSP");
    (void)connection;
    return GroupCall(this, [dsp](SystemImpl& self, GroupImpl& group) {
        if (dsp == nullptr || FindObjectSystem(dsp) != &self)
            return kErrInvalidHandle;
        DSPImpl* unit = static_cast<DSPImpl*>(dsp);
        if (unit->dead)
            return kErrInvalidHandle;
        if (unit->generatorVoice >= 0)
            return kErrInvalidParam; // it plays as a channel
        self.DetachDSP(unit);
        // The front is the head and the mixer runs from the back, so the newest unit runs last:
        // adding A, then B gives [B, A], and A processes first.
        group.dsps.insert(group.dsps.begin(), unit);
        unit->chain = &group;
        if (unit->effect)
            unit->effect->Reset();
        return kOK;
    });
}

Result ChannelGroup::setVolume(float volume)
{
    SOUNDKIT_ENTER("ChannelGroup::setVolume");
    // An infinite volume would turn silent samples into NaN in the mix (0 times infinity).
    if (!std::isfinite(volume))
        return kErrInvalidParam;
    return GroupCall(this, [volume](SystemImpl&, GroupImpl& group) {
        // Negative volumes become 0. There is no upper limit, so 2.0 doubles the level.
        group.volume = std::max(0.0f, volume);
        return kOK;
    });
}

Result ChannelGroup::getVolume(float* volume)
{
    SOUNDKIT_ENTER("ChannelGroup::getVolume");
    if (volume == nullptr)
        return kErrInvalidParam;
    return GroupCall(this, [volume](SystemImpl&, GroupImpl& group) {
        *volume = group.volume;
        return kOK;
    });
}

Result ChannelGroup::getName(char* name, int length)
{
    SOUNDKIT_ENTER("ChannelGroup::getName");
    if (name == nullptr || length <= 0)
        return kErrInvalidParam;
    return GroupCall(this, [name, length](SystemImpl&, GroupImpl& group) {
        // strncpy writes no terminator when the name fills the space, hence the next line. With
        // length 5, "Music" becomes "Musi".
        std::strncpy(name, group.name.c_str(), size_t(length) - 1);
        name[length - 1] = 0;
        return kOK;
    });
}

Result ChannelGroup::getNumChannels(int* count)
{
    SOUNDKIT_ENTER("ChannelGroup::getNumChannels");
    if (count == nullptr)
        return kErrInvalidParam;
    return GroupCall(this, [count](SystemImpl& self, GroupImpl& group) {
        int n = 0;
        // Counts voices directly in this group, paused ones included, but not those of child
        // groups.
        for (const Voice& voice : self.voices)
            n += voice.used && voice.group == &group ? 1 : 0;
        *count = n;
        return kOK;
    });
}

Result ChannelGroup::release()
{
    SOUNDKIT_ENTER("ChannelGroup::release");
    return GroupCall(this, [](SystemImpl& self, GroupImpl& group) {
        if (&group == self.master)
            return kErrInvalidParam; // the master lives as long as the system
        // Voices move to the master, whereas child groups move up to this group's parent.
        for (Voice& voice : self.voices)
            if (voice.used && voice.group == &group)
                voice.group = self.master;
        GroupImpl* parent = group.parent ? group.parent : self.master;
        for (GroupImpl* child : group.children)
        {
            child->parent = parent;
            parent->children.push_back(child);
        }
        group.children.clear();
        // Ends only because DetachDSP takes the unit out of group.dsps.
        while (!group.dsps.empty())
            self.DetachDSP(group.dsps.back());
        GroupUnlink(&group);
        group.dead = true;
        UnregisterObject(&group);
        // Inside a block's callback the mixer may still be walking this group, so the purge is
        // left to the end of MixBlock.
        if (!self.InCallbackOfBlock())
            self.PurgeDead();
        return kOK;
    });
}

} // namespace soundkit
