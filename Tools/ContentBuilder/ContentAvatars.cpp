// Avatars in content descriptions: the skeleton nodes and the human description compiled into the avatar
// constant (the avatar skeleton, its human skeleton of the nodes the human needs, their poses and joint axes,
// the Human with its hands), handed to the Avatar's own field list as JSON.
#include "Tools/ContentBuilder/Internal/ContentAvatars.h"

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Tools/ContentBuilder/ContentAnimator.h"
#include "Tools/ContentBuilder/JsonTransferReader.h"
#include "Tools/ContentBuilder/JsonTransferWriter.h"

namespace contentavatars
{
using namespace tavrin::animation;
using tavrin::math::float4;
using tavrin::math::xform;

// A key that may be left out: given says whether the description names it.
template<class T> void ReadOptional(JsonTransferReader& reader, bool& given, T& value, const char* name)
{
    // The flag tells a key that was left out from one given with its default value. When the key
    // is absent, value keeps what the caller put there.
    given = reader.HasField(name);
    if (given)
        reader.Transfer(value, name);
}

// Joint axes as a node's "axes" object gives them. preQ, postQ and length carry flags because
// their fallback is worked out from the skeleton in MakeAxes; sign, limits and type have fixed
// defaults, so they need none.
struct AxesText
{
    bool hasPreQ = false, hasPostQ = false, hasLength = false;
    Quaternionf preQ, postQ;
    Vector3f sgn = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f min = Vector3f(-1.0f, -1.0f, -1.2f);
    Vector3f max = Vector3f(1.0f, 1.0f, 1.2f);
    float length = 0.0f;
    UInt32 type = 1;

    static const char* GetTypeString() { return "AvatarAxesText"; }
    void Transfer(JsonTransferReader& reader)
    {
        ReadOptional(reader, hasPreQ, preQ, "preQ");
        ReadOptional(reader, hasPostQ, postQ, "postQ");
        reader.Transfer(sgn, "sgn");
        reader.Transfer(min, "min");
        reader.Transfer(max, "max");
        ReadOptional(reader, hasLength, length, "length");
        reader.Transfer(type, "type");
    }
};

// One entry of "nodes" as written, not yet checked. The parent is given by name and must stand
// earlier in the list; CheckNodes turns it into an index.
struct NodeText
{
    EngineString name;
    bool hasParent = false;
    EngineString parent;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale = Vector3f(1.0f, 1.0f, 1.0f);
    // Null when the node gives no axes. MakeAxes then still makes default ones if a human or
    // finger bone is mapped to the node, and otherwise leaves the node without any.
    std::unique_ptr<AxesText> axes;

    static const char* GetTypeString() { return "AvatarNodeText"; }
    void Transfer(JsonTransferReader& reader)
    {
        reader.Transfer(name, "name");
        ReadOptional(reader, hasParent, parent, "parent");
        reader.Transfer(position, "position");
        reader.Transfer(rotation, "rotation");
        reader.Transfer(scale, "scale");
        if (reader.HasField("axes"))
        {
            axes = std::make_unique<AxesText>();
            reader.Transfer(*axes, "axes");
        }
    }
};

// Per finger (by its name) the nodes of its three bones from the hand outwards; "" leaves one out.
struct HandText
{
    // Indexed by finger in the order of FingerName. CheckHuman accepts fewer than three names in a
    // list and reports more than three.
    std::vector<EngineString> fingers[kFingerCount];

    static const char* GetTypeString() { return "AvatarHandText"; }
    void Transfer(JsonTransferReader& reader)
    {
        for (UInt32 f = 0; f < kFingerCount; ++f)
            reader.Transfer(fingers[f], FingerName(f));
    }
};

// The "human" object as written, with bones and nodes still given by name. CheckHuman resolves the
// names and copies the factors into a Human.
struct HumanText
{
    // A list of pairs can hold the same human bone twice, which lets CheckHuman report the repeat
    // instead of one entry silently replacing the other.
    std::vector<std::pair<EngineString, EngineString>> bones; // human bone, node
    std::vector<std::pair<EngineString, float>> masses;       // human bone, mass
    // Null means the hand is not described, and CheckHuman sets m_HasLeftHand or m_HasRightHand
    // from that alone. A hand object whose fingers name no nodes still sets the flag.
    std::unique_ptr<HandText> leftHand, rightHand;
    // The Human's own defaults unless given.
    float scale, armTwist, foreArmTwist, upperLegTwist, legTwist, armStretch, legStretch, feetSpacing;

    HumanText()
    {
        // Taking the values from a default Human keeps this struct in step with the engine: a
        // default changed there applies here without an edit.
        const Human defaults;
        scale = defaults.m_Scale;
        armTwist = defaults.m_ArmTwist;
        foreArmTwist = defaults.m_ForeArmTwist;
        upperLegTwist = defaults.m_UpperLegTwist;
        legTwist = defaults.m_LegTwist;
        armStretch = defaults.m_ArmStretch;
        legStretch = defaults.m_LegStretch;
        feetSpacing = defaults.m_FeetSpacing;
    }

    static const char* GetTypeString() { return "AvatarHumanText"; }
    void Transfer(JsonTransferReader& reader)
    {
        reader.Transfer(bones, "bones");
        reader.Transfer(masses, "masses");
        for (auto [hand, name] : {std::pair{&leftHand, "leftHand"}, std::pair{&rightHand, "rightHand"}})
            if (reader.HasField(name))
            {
                *hand = std::make_unique<HandText>();
                reader.Transfer(**hand, name);
            }
        reader.Transfer(scale, "scale");
        reader.Transfer(armTwist, "armTwist");
        reader.Transfer(foreArmTwist, "foreArmTwist");
        reader.Transfer(upperLegTwist, "upperLegTwist");
        reader.Transfer(legTwist, "legTwist");
        reader.Transfer(armStretch, "armStretch");
        reader.Transfer(legStretch, "legStretch");
        reader.Transfer(feetSpacing, "feetSpacing");
    }
};

// The whole description as read. human stays null for an avatar without a "human" object, and then
// the constant gets no Human and no human skeleton.
struct AvatarText
{
    EngineString name;
    std::vector<NodeText> nodes;
    std::unique_ptr<HumanText> human;

    void Transfer(JsonTransferReader& reader)
    {
        reader.Transfer(name, "m_Name");
        reader.Transfer(nodes, "nodes");
        if (reader.HasField("human"))
        {
            human = std::make_unique<HumanText>();
            reader.Transfer(*human, "human");
        }
    }
};

EngineString Quoted(const EngineString& text) { return "\"" + text + "\""; }

bool Finite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The unit rotation of q; false when q is not finite or has no length.
bool UnitRotation(const Quaternionf& q, Quaternionf& out)
{
    // A magnitude that is NaN or infinite fails the first test, and the lower bound keeps the
    // division below from blowing up. (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1). On
    // failure out is left as it was, which MakeAxes uses to keep its derived rotation.
    const float length = Magnitude(q);
    if (!std::isfinite(length) || length < 1e-6f)
        return false;
    out = q / length;
    return true;
}

// The caller picks the fourth lane: positions and limits get 0, scales get 1.
float4 Lanes(const Vector3f& v, float w) { return float4(v.x, v.y, v.z, w); }
float4 Lanes(const Quaternionf& q) { return float4(q.x, q.y, q.z, q.w); }

// What the description says once checked, in node order.
struct CheckedNode
{
    // -1 for the root. A node whose parent fails the checks keeps -1 too, but then a problem has
    // been recorded and the avatar is not built.
    SInt32 parent = -1;
    // The path joins the names from below the root down to this node with "/"; the root's own path
    // is empty.
    EngineString name, path;
    xform pose;
    bool hasAxes = false;
    Axes axes;
};

// Result of AvatarChecker and input of MakeAvatarConstant. Every index in it counts avatar nodes;
// the change to human skeleton indices happens only when the constant is made. Its contents are
// usable only if Check returned true.
struct CheckedAvatar
{
    std::vector<CheckedNode> nodes;
    bool human = false;
    Human humanRecord;       // bone indices by avatar node for now
    Hand hands[2];           // left, right; by avatar node for now
    // In ascending node order and starting with the root, so a parent comes before its children
    // here as well. The position in this list is the node's index in the human skeleton.
    std::vector<SInt32> humanNodes; // avatar node of each human skeleton node
};

// Turns the names of an AvatarText into indices and collects every problem it can find in a stage,
// so that one build reports them together. It keeps references to the text and the problem list,
// which must outlive it, and its maps are filled once, so use one checker per avatar.
class AvatarChecker
{
public:
    AvatarChecker(const AvatarText& text, std::vector<EngineString>& problems) : m_Text(text), m_Problems(problems) {}

    bool Check(CheckedAvatar& out)
    {
        // Each stage relies on the one before. CheckHuman walks up parent indices and MakeAxes
        // looks for children by them, so both run only while the problem list is empty. The list
        // must therefore be empty when Check is called.
        CheckNodes(out);
        if (m_Problems.empty() && m_Text.human)
            CheckHuman(*m_Text.human, out);
        if (m_Problems.empty())
            MakeAxes(out);
        // Tested again because MakeAxes can add problems of its own.
        return m_Problems.empty();
    }

private:
    void Problem(const EngineString& text) { m_Problems.push_back(text); }
    EngineString NodePlace(size_t i) const
    {
        // An unnamed node is told by its index, as in: node 3.
        return m_Text.nodes[i].name.empty() ? "node " + std::to_string(i) : "node " + Quoted(m_Text.nodes[i].name);
    }

    void CheckNodes(CheckedAvatar& out)
    {
        const std::vector<NodeText>& nodes = m_Text.nodes;
        if (nodes.empty())
        {
            Problem("no nodes (the first node is the Animator's own game object)");
            return;
        }
        // All names are indexed before any parent is looked up. That way a parent further down the
        // list is reported as coming after its child, not as unknown. An unnamed node is not
        // indexed, and for a repeated name the first node keeps the entry.
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            if (nodes[i].name.empty())
                Problem(NodePlace(i) + ": no name");
            else if (!m_Index.emplace(nodes[i].name, SInt32(i)).second)
                Problem(NodePlace(i) + ": repeated name");
        }
        // Sized once, before the loop below takes references into the vector; growing it inside
        // the loop would leave them dangling.
        out.nodes.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const NodeText& node = nodes[i];
            CheckedNode& checked = out.nodes[i];
            checked.name = node.name;
            if (i == 0 && node.hasParent)
                Problem(NodePlace(i) + ": the first node is the root and has no parent");
            else if (i > 0 && !node.hasParent)
                Problem(NodePlace(i) + ": no parent (only the first node, the root, has none)");
            else if (i > 0)
            {
                // Requiring the parent to come earlier rules out cycles and means its path is
                // already complete when the child's is built.
                const SInt32 parent = Find(node.parent);
                if (parent < 0)
                    Problem(NodePlace(i) + ": unknown parent " + Quoted(node.parent));
                else if (size_t(parent) == i)
                    Problem(NodePlace(i) + ": is its own parent");
                else if (size_t(parent) > i)
                    Problem(NodePlace(i) + ": its parent " + Quoted(node.parent) + " comes after it");
                else
                {
                    checked.parent = parent;
                    // An empty path above means the parent is the root, whose name is left out.
                    // With root Rig, its child Hips and Hips' child Spine, the paths are "",
                    // "Hips" and "Hips/Spine".
                    const EngineString& above = out.nodes[parent].path;
                    checked.path = above.empty() ? node.name : above + "/" + node.name;
                }
            }
            // Checked even when the parent was wrong, so both problems of a node show up in one
            // run. The stored rotation is normalized, so later code can treat the conjugate as the
            // inverse.
            Quaternionf rotation;
            if (!Finite(node.position) || !Finite(node.scale))
                Problem(NodePlace(i) + ": a position or scale that is not finite");
            else if (!UnitRotation(node.rotation, rotation))
                Problem(NodePlace(i) + ": a rotation that is not finite or has no length");
            else
                checked.pose = xform{Lanes(node.position, 0.0f), Lanes(rotation), Lanes(node.scale, 1.0f)};
        }
    }

    // -1 for a name no node has, which includes the empty name.
    SInt32 Find(const EngineString& name) const
    {
        auto found = m_Index.find(name);
        return found != m_Index.end() ? found->second : -1;
    }

    // Claims node for what (a human bone or a finger bone); false (with the problem) when it is taken.
    bool Claim(SInt32 node, const EngineString& what, const EngineString& place)
    {
        // The root is the Animator's own game object and can't play a bone. Callers report a
        // negative index before they get here, since node is used below to index the list.
        if (node == 0)
        {
            Problem(place + ": node " + Quoted(m_Text.nodes[0].name) + " is the root");
            return false;
        }
        // emplace leaves an existing entry alone, so the message can name both the first use and
        // the new one. Human bones and finger bones share this map, so a node can't be a hand and
        // a finger at once.
        auto [it, fresh] = m_Claims.emplace(node, what);
        if (!fresh)
            Problem(place + ": node " + Quoted(m_Text.nodes[node].name) + " is mapped twice (" + it->second +
                    " and " + what + ")");
        return fresh;
    }

    void CheckHuman(const HumanText& text, CheckedAvatar& out)
    {
        // Writes into the record that already holds Human's defaults. A bone index below 0 means
        // not mapped, which the test for a bone mapped twice depends on.
        Human& human = out.humanRecord;
        out.human = true;
        for (const auto& [boneName, nodeName] : text.bones)
        {
            const EngineString place = "human bone " + Quoted(boneName);
            const SInt32 bone = HumanBone(boneName);
            const SInt32 node = Find(nodeName);
            if (bone < 0)
                Problem(place + " is unknown");
            else if (human.m_HumanBoneIndex[bone] >= 0)
                Problem(place + " is mapped twice");
            else if (node < 0)
                Problem(place + ": unknown node " + Quoted(nodeName));
            else if (Claim(node, "human bone " + Quoted(boneName), place))
                human.m_HumanBoneIndex[bone] = node;
        }
        // The order must match CheckedAvatar::hands: 0 is left, 1 is right.
        const std::pair<const std::unique_ptr<HandText>*, const char*> hands[] = {{&text.leftHand, "leftHand"},
                                                                                 {&text.rightHand, "rightHand"}};
        for (int h = 0; h < 2; ++h)
        {
            (h == 0 ? human.m_HasLeftHand : human.m_HasRightHand) = *hands[h].first != nullptr;
            if (*hands[h].first == nullptr)
                continue;
            for (UInt32 f = 0; f < kFingerCount; ++f)
            {
                const std::vector<EngineString>& bones = (**hands[h].first).fingers[f];
                const EngineString place = EngineString("human ") + hands[h].second + " finger " + Quoted(FingerName(f));
                // Reported once per finger; the loop below still checks the first three names and
                // never goes past the finger's three slots.
                if (bones.size() > 3)
                    Problem(place + ": more than 3 bones");
                for (size_t p = 0; p < bones.size() && p < 3; ++p)
                {
                    // An empty name skips the bone but keeps the place of those after it. Finger 1
                    // with "", "A", "B" leaves slot 3 alone and fills slots 4 and 5, by f * 3 + p.
                    if (bones[p].empty())
                        continue;
                    const SInt32 node = Find(bones[p]);
                    if (node < 0)
                        Problem(place + ": unknown node " + Quoted(bones[p]));
                    else if (Claim(node, place + " bone " + std::to_string(p), place))
                        out.hands[h].m_HandBoneIndex[f * 3 + p] = node;
                }
            }
        }
        // A separate flag per bone is needed because the mass itself can't show whether it was
        // given: 0 is allowed and the default may be any number. A bone may be given a mass
        // without being mapped to a node.
        std::vector<bool> massGiven(kHumanBoneCount, false);
        for (const auto& [boneName, mass] : text.masses)
        {
            const EngineString place = "human mass " + Quoted(boneName);
            const SInt32 bone = HumanBone(boneName);
            if (bone < 0)
                Problem(place + ": unknown human bone");
            else if (massGiven[bone])
                Problem(place + " is given twice");
            else if (!std::isfinite(mass) || mass < 0.0f)
                Problem(place + ": not a finite number of at least 0");
            else
            {
                massGiven[bone] = true;
                human.m_HumanBoneMass[bone] = mass;
            }
        }
        // Scale must be above 0, while the factors below need only be finite and have no range
        // check.
        if (!std::isfinite(text.scale) || text.scale <= 0.0f)
            Problem("human scale: not a finite number above 0");
        const std::pair<float, const char*> factors[] = {
            {text.armTwist, "armTwist"},     {text.foreArmTwist, "foreArmTwist"}, {text.upperLegTwist, "upperLegTwist"},
            {text.legTwist, "legTwist"},     {text.armStretch, "armStretch"},     {text.legStretch, "legStretch"},
            {text.feetSpacing, "feetSpacing"}};
        for (const auto& [value, name] : factors)
            if (!std::isfinite(value))
                Problem(EngineString("human ") + name + ": not finite");
        human.m_Scale = text.scale;
        human.m_ArmTwist = text.armTwist;
        human.m_ForeArmTwist = text.foreArmTwist;
        human.m_UpperLegTwist = text.upperLegTwist;
        human.m_LegTwist = text.legTwist;
        human.m_ArmStretch = text.armStretch;
        human.m_LegStretch = text.legStretch;
        human.m_FeetSpacing = text.feetSpacing;
        // The walk below follows parent indices and m_Claims, which can be trusted to be complete
        // only if nothing was reported.
        if (!m_Problems.empty())
            return;
        // The human skeleton: the root, the mapped nodes and every node above one, in node order.
        std::vector<bool> member(out.nodes.size(), false);
        // The root belongs to the human skeleton even though no bone may claim it, so every walk
        // upwards ends at a member.
        member[0] = true;
        // Each walk stops at the first node already marked, since everything above that one is
        // marked too. Take parents -1, 0, 1, 0, 2 with nodes 1 and 4 claimed: node 1 is marked
        // first, then 4 and 2, and the walk stops at 1. Node 3 stays out.
        for (const auto& claim : m_Claims)
            for (SInt32 n = claim.first; n >= 0 && !member[n]; n = out.nodes[n].parent)
                member[n] = true;
        // Going by index keeps parents ahead of children. In the example above the list becomes 0,
        // 1, 2, 4.
        for (size_t i = 0; i < member.size(); ++i)
            if (member[i])
                out.humanNodes.push_back(SInt32(i));
    }

    // Exact, case-sensitive match against the engine's bone names; -1 when none fits.
    static SInt32 HumanBone(const EngineString& name)
    {
        for (UInt32 b = 0; b < kHumanBoneCount; ++b)
            if (name == HumanBoneName(b))
                return SInt32(b);
        return -1;
    }

    // Joint axes for every human and finger bone and every node that gives them.
    void MakeAxes(CheckedAvatar& out)
    {
        for (size_t i = 0; i < out.nodes.size(); ++i)
        {
            const AxesText* given = m_Text.nodes[i].axes.get();
            // A node that neither gives axes nor plays a bone gets none, which keeps it out of the
            // skeletons' axes arrays.
            if (given == nullptr && m_Claims.count(SInt32(i)) == 0)
                continue;
            const AxesText defaults;
            const AxesText& text = given != nullptr ? *given : defaults;
            CheckedNode& node = out.nodes[i];
            // The bone runs to the first child; a node without one continues its parent's bone.
            Vector3f bone;
            // Children come after their parent, so the search starts at i + 1. It goes on past a
            // child that sits at the node's own origin, because such an offset gives no direction.
            // A child's position is already in this node's space.
            for (size_t j = i + 1; j < out.nodes.size() && Magnitude(bone) < Vector3f::epsilon; ++j)
                if (out.nodes[j].parent == SInt32(i))
                    bone = Vector3f(out.nodes[j].pose.t.x, out.nodes[j].pose.t.y, out.nodes[j].pose.t.z);
            const Quaternionf rotation(node.pose.q.x, node.pose.q.y, node.pose.q.z, node.pose.q.w);
            // The node's own offset is in its parent's space, so the inverse rotation brings it
            // into the node's space. A node turned 90 degrees about z at (0, 2, 0) gets the bone
            // (2, 0, 0): along its own x axis, length 2.
            if (Magnitude(bone) < Vector3f::epsilon)
                bone = RotateVectorByQuat(Conjugate(rotation),
                                          Vector3f(node.pose.t.x, node.pose.t.y, node.pose.t.z));
            // postQ turns the x axis onto the bone, so x is the axis along the bone unless the
            // description gives its own postQ.
            Quaternionf postQ = FromToRotation(Vector3f(1.0f, 0.0f, 0.0f), bone), preQ;
            const EngineString place = NodePlace(i) + " axes";
            if (text.hasPostQ && !UnitRotation(text.postQ, postQ))
                Problem(place + ": a postQ that is not finite or has no length");
            // Must follow the choice of postQ. With preQ = rotation * postQ, preQ times the
            // conjugate of postQ gives back the node's rotation, so the described pose is the
            // joint's neutral one. This holds for a given postQ too, but not necessarily once preQ
            // is given as well.
            preQ = Normalize(rotation * postQ);
            if (text.hasPreQ && !UnitRotation(text.preQ, preQ))
                Problem(place + ": a preQ that is not finite or has no length");
            const float length = text.hasLength ? text.length : Magnitude(bone);
            // Covers derived values as well as given ones, for instance a bone length that
            // overflowed to infinity.
            if (!Finite(text.sgn) || !Finite(text.min) || !Finite(text.max) || !std::isfinite(length) || length < 0.0f)
                Problem(place + ": a sign, limit or length that is not finite (or a length below 0)");
            node.hasAxes = true;
            node.axes.m_PreQ = Lanes(preQ);
            node.axes.m_PostQ = Lanes(postQ);
            // Only the sign of each number counts: -0.25 becomes -1, and 0 or 3 becomes 1.
            node.axes.m_Sgn = float4(std::copysign(1.0f, text.sgn.x), std::copysign(1.0f, text.sgn.y),
                                     std::copysign(1.0f, text.sgn.z), 1.0f);
            node.axes.m_Limit.m_Min = Lanes(text.min, 0.0f);
            node.axes.m_Limit.m_Max = Lanes(text.max, 0.0f);
            node.axes.m_Length = length;
            node.axes.m_Type = text.type;
        }
    }

    const AvatarText& m_Text;
    std::vector<EngineString>& m_Problems;
    // Node name to node index, filled by CheckNodes and read through Find.
    std::map<EngineString, SInt32> m_Index;
    std::map<SInt32, EngineString> m_Claims; // node -> what it plays
};

// The empty text gets 0 without being hashed, so the root, whose path is empty, has ID 0.
UInt32 NameHash(const EngineString& text) { return text.empty() ? 0 : ComputeAnimationHash(text.c_str()); }

// A skeleton of the nodes (avatar indices) with its pose; null when memory fails.
Skeleton* MakeSkeleton(const CheckedAvatar& avatar, const std::vector<SInt32>& nodes,
                       const std::vector<SInt32>& parents, tavrin::BlobTransferContext& memory)
{
    Skeleton* skeleton = tavrin::BlobNewArray<Skeleton>(&memory, 1);
    UInt32 axesCount = 0;
    // The axes are counted first because they go into one packed array whose size must be known
    // when it is allocated.
    for (SInt32 n : nodes)
        axesCount += avatar.nodes[n].hasAxes ? 1 : 0;
    Node* records = tavrin::BlobNewArray<Node>(&memory, nodes.size());
    UInt32* ids = tavrin::BlobNewArray<UInt32>(&memory, nodes.size());
    Axes* axes = tavrin::BlobNewArray<Axes>(&memory, axesCount);
    // Tested before anything is written. A null axes array is a failure only when some node has
    // axes.
    if (skeleton == nullptr || records == nullptr || ids == nullptr || (axesCount > 0 && axes == nullptr))
        return nullptr;
    skeleton->nodeCount = UInt32(nodes.size());
    skeleton->m_Node = records;
    skeleton->m_ID = ids;
    skeleton->axesCount = axesCount;
    skeleton->m_AxesArray = axes;
    UInt32 axis = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const CheckedNode& node = avatar.nodes[nodes[i]];
        // parents runs parallel to nodes and holds positions within this skeleton, not avatar
        // indices. The two are the same only for the avatar skeleton.
        records[i].m_ParentId = parents[i];
        ids[i] = NameHash(node.path);
        if (node.hasAxes)
        {
            // Axes are packed in node order: if only the nodes at 1 and 3 have them, they get axes
            // IDs 0 and 1. A node without axes keeps the m_AxesId it was created with.
            axes[axis] = node.axes;
            records[i].m_AxesId = SInt32(axis++);
        }
    }
    return skeleton;
}

// Must be given the same node list as the skeleton it belongs to, since transform i is matched to
// node i by position alone. Each transform is relative to the node's parent.
SkeletonPose* MakePose(const CheckedAvatar& avatar, const std::vector<SInt32>& nodes,
                       tavrin::BlobTransferContext& memory)
{
    SkeletonPose* pose = tavrin::BlobNewArray<SkeletonPose>(&memory, 1);
    xform* transforms = tavrin::BlobNewArray<xform>(&memory, nodes.size());
    if (pose == nullptr || transforms == nullptr)
        return nullptr;
    pose->count = UInt32(nodes.size());
    pose->m_X = transforms;
    for (size_t i = 0; i < nodes.size(); ++i)
        transforms[i] = avatar.nodes[nodes[i]].pose;
    return pose;
}

// Returns null when memory fails; MakeAvatarConstant stores that as it is and relies on
// memory.failed at its end.
template<class T> T* CopyArray(const std::vector<T>& values, tavrin::BlobTransferContext& memory)
{
    T* out = tavrin::BlobNewArray<T>(&memory, values.size());
    if (out != nullptr)
        std::copy(values.begin(), values.end(), out);
    return out;
}

// The checked avatar as its constant in allocator; null when memory fails.
AvatarConstant* MakeAvatarConstant(const CheckedAvatar& avatar, tavrin::memory::Allocator& allocator)
{
    tavrin::BlobTransferContext memory;
    memory.allocator = &allocator;
    // The constant and everything it points to come from allocator, so it can be used only as long
    // as that allocator holds its blocks.
    AvatarConstant* constant = CreateAvatarConstant(allocator);
    if (constant == nullptr)
        return nullptr;
    const size_t count = avatar.nodes.size();
    std::vector<SInt32> all(count), parents(count);
    std::vector<UInt32> nameIDs(count);
    for (size_t i = 0; i < count; ++i)
    {
        all[i] = SInt32(i);
        parents[i] = avatar.nodes[i].parent;
        nameIDs[i] = NameHash(avatar.nodes[i].name);
    }
    // Results are stored without a test here; memory.failed is looked at once before returning,
    // and a constant with null parts never reaches the caller.
    constant->m_AvatarSkeleton = MakeSkeleton(avatar, all, parents, memory);
    constant->m_AvatarSkeletonPose = MakePose(avatar, all, memory);
    constant->m_DefaultPose = MakePose(avatar, all, memory);
    constant->m_SkeletonNameIDCount = UInt32(count);
    constant->m_SkeletonNameIDArray = CopyArray(nameIDs, memory);
    if (!avatar.human)
        return memory.failed ? nullptr : constant;

    // Human skeleton nodes and the maps between the two skeletons.
    std::vector<SInt32> toHuman(count, -1), humanParents;
    // The inverse of humanNodes. For five nodes with humanNodes 0, 1, 2, 4 it is 0, 1, 2, -1, 3,
    // where -1 marks a node outside the human skeleton.
    for (size_t h = 0; h < avatar.humanNodes.size(); ++h)
        toHuman[avatar.humanNodes[h]] = SInt32(h);
    // A member's parent is itself a member, so the lookup finds a real index, and only the root
    // gets -1. In the same example, with node 4 below node 2, the parents are -1, 0, 1, 2.
    for (SInt32 n : avatar.humanNodes)
        humanParents.push_back(avatar.nodes[n].parent >= 0 ? toHuman[avatar.nodes[n].parent] : -1);
    Human* human = tavrin::BlobNewArray<Human>(&memory, 1);
    Hand* hands = tavrin::BlobNewArray<Hand>(&memory, 2);
    if (human == nullptr || hands == nullptr)
        return nullptr;
    *human = avatar.humanRecord;
    // Changes the copied record from avatar indices to human skeleton indices, as the loop below
    // does for the hands. A bone on avatar node 4 in the example ends up at 3; unmapped bones stay
    // -1.
    for (SInt32& index : human->m_HumanBoneIndex)
        index = index >= 0 ? toHuman[index] : -1;
    for (int h = 0; h < 2; ++h)
        for (size_t b = 0; b < Hand::kBoneCount; ++b)
        {
            const SInt32 node = avatar.hands[h].m_HandBoneIndex[b];
            hands[h].m_HandBoneIndex[b] = node >= 0 ? toHuman[node] : -1;
        }
    human->m_Skeleton = MakeSkeleton(avatar, avatar.humanNodes, humanParents, memory);
    human->m_SkeletonPose = MakePose(avatar, avatar.humanNodes, memory);
    // Both hands are attached even if the description has none; m_HasLeftHand and m_HasRightHand
    // say which are in use.
    human->m_LeftHand = &hands[0];
    human->m_RightHand = &hands[1];
    constant->m_Human = human;
    constant->m_HumanSkeletonIndexCount = UInt32(avatar.humanNodes.size());
    constant->m_HumanSkeletonIndexArray = CopyArray(avatar.humanNodes, memory);
    // One entry per avatar node, unlike the index array above, which has one per human skeleton
    // node.
    constant->m_HumanSkeletonReverseIndexCount = UInt32(count);
    constant->m_HumanSkeletonReverseIndexArray = CopyArray(toHuman, memory);
    return memory.failed ? nullptr : constant;
}
} // namespace contentavatars

void PrepareContentAvatarFields(int classID, const rapidjson::Value*& fields, rapidjson::Document& copy,
                                ContentReferenceTable& references, const EngineString& where,
                                std::vector<EngineString>& errors)
{
    using namespace contentavatars;
    // Other classes, and avatars that give their stored fields directly, pass through with fields
    // untouched.
    if (classID != Avatar::kClassID || fields == nullptr || !fields->IsObject() || !fields->HasMember("nodes"))
        return;
    // errors may already hold entries from elsewhere, so success is judged by whether it has grown
    // since this point, not by whether it is empty.
    const size_t errorsBefore = errors.size();
    for (const char* stored : {"m_AvatarSize", "m_Avatar", "m_TOS"})
        if (fields->HasMember(stored))
            errors.push_back(where + ": field " + stored + " is made from \"nodes\" (give the stored fields alone)");
    AvatarText text;
    if (errors.size() == errorsBefore)
    {
        JsonTransferReader reader(fields, references, errors, where);
        text.Transfer(reader);
        reader.Finish();
    }
    else if (fields->HasMember("m_Name") && (*fields)["m_Name"].IsString())
        text.name = (*fields)["m_Name"].GetString();
    std::vector<EngineString> problems;
    CheckedAvatar checked;
    // Runs only if reading added no errors. If it is skipped, checked stays empty, and the size
    // test further down returns before it is used.
    if (errors.size() == errorsBefore && !AvatarChecker(text, problems).Check(checked))
        for (const EngineString& problem : problems)
            errors.push_back(where + ": Avatar " + Quoted(text.name) + ": " + problem);
    // Once its problems are told, the field list sees the name alone.
    auto NameOnly = [&] {
        // copy belongs to the caller, so fields stays valid after this function returns. The name
        // is given with the allocator, which makes RapidJSON copy the characters rather than point
        // into text.
        copy.SetObject();
        copy.AddMember("m_Name", rapidjson::Value(text.name.c_str(), copy.GetAllocator()), copy.GetAllocator());
        fields = &copy;
    };
    if (errors.size() != errorsBefore)
    {
        NameOnly();
        return;
    }
    // Owns the memory of the constant, so it must live until the constant has been written out
    // below.
    tavrin::memory::ChainedAllocator blocks(tavrin::memory::ChainedAllocator::kClipBlockSize);
    // Building goes through the counter so that its byte count can be stored as m_AvatarSize.
    ContentCountingAllocator counting(blocks);
    AvatarConstant* constant = MakeAvatarConstant(checked, counting);
    // Needs the finished constant, and is asked only of avatars with a human; for others missing
    // stays -1.
    const SInt32 missing = constant != nullptr && checked.human ? FindMissingRequiredHumanBone(*constant->m_Human) : -1;
    if (constant == nullptr || missing >= 0)
    {
        errors.push_back(where + ": Avatar " + Quoted(text.name) + ": " +
                         (constant == nullptr ? EngineString("its memory could not be had")
                                              : "human bone " + Quoted(HumanBoneName(UInt32(missing))) +
                                                    " is missing (every humanoid has it)"));
        NameOnly();
        return;
    }
    Avatar::TOSMap tos;
    for (size_t i = 0; i < checked.nodes.size(); ++i)
    {
        // Each node is entered under the hashes of both its path and its name, the same hashes as
        // in m_ID and m_SkeletonNameIDArray. For a direct child of the root the two are the same
        // text and make one entry; the root adds 0 for its empty path.
        tos[NameHash(checked.nodes[i].path)] = checked.nodes[i].path;
        tos[NameHash(checked.nodes[i].name)] = checked.nodes[i].name;
    }
    UInt32 size = UInt32(counting.GetBytes());
    JsonTransferWriter writer(copy, copy.GetAllocator(), references);
    writer.Transfer(text.name, "m_Name");
    writer.Transfer(size, "m_AvatarSize");
    {
        // The blob scope covers m_Avatar alone and ends before the name table is written. Its
        // context draws on blocks directly, so writing adds nothing to the counted size.
        tavrin::BlobTransferContext context;
        context.allocator = &blocks;
        tavrin::BlobTransferScope scope(writer, context);
        writer.Transfer(*constant, "m_Avatar");
    }
    tavrin::TransferNameTable(writer, tos, "m_TOS");
    // Switched only now that everything is written; until here fields still pointed to the
    // description itself.
    fields = &copy;
}
