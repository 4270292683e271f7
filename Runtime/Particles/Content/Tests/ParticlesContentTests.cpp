// Particle systems and their renderers as the content builder writes them: modules by name, curves as key lists,
// dumps that build back to the very bytes, the stored order of a module's fields, the speed ranges' field flag,
// and files holding bad values, which read back clamped or as the field's default.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/TrailRenderer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tools/ContentBuilder/ContentClass.h"
#include "Tools/ContentBuilder/Tests/ContentRoundTrip.h"

namespace ParticlesContentTests
{
// Adds the build and dump helpers to the test fixture; a test builds a description first and then
// reads the bytes or the dump that the helpers kept.
class ParticlesContent : public testing::Test, public ContentRoundTrip
{
};

// A fountain: rate 30 over a cone, colour and size over lifetime, gravity, one burst; its renderer beside it.
const char* const kFountain = R"({"objects": [
  {"class": "GameObject", "id": 1, "fields": {"m_Name": "Fountain", "m_IsActive": true,
    "m_Component": [[4, 2], [198, 3], [199, 4]]}},
  {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1}},
  {"class": "ParticleSystem", "id": 3, "fields": {"m_GameObject": 1, "lengthInSec": 2, "randomSeed": 42,
    "looping": true, "playOnAwake": false, "moveWithTransform": false,
    "InitialModule": {"startLifetime": {"scalar": 1.5}, "startSpeed": {"scalar": 4},
      "startSize": {"scalar": 0.5, "minMaxState": 3,
        "minCurve": {"m_Curve": [{"time": 0, "value": 0.5}, {"time": 1, "value": 0.5}]}},
      "gravityModifier": 1, "maxNumParticles": 200},
    "ShapeModule": {"enabled": true, "type": 4, "radius": 0.25, "angle": 20},
    "EmissionModule": {"enabled": true, "rate": {"scalar": 30}, "m_BurstCount": 1, "time0": 0.5, "cnt0": 12},
    "ColorModule": {"enabled": true, "gradient": {"minMaxState": 1, "maxGradient": {
      "key0": {"rgba": 4278223103}, "key1": {"rgba": 16711935}, "ctime0": 0, "ctime1": 65535,
      "atime0": 0, "atime1": 65535, "m_NumColorKeys": 2, "m_NumAlphaKeys": 2}}},
    "SizeModule": {"enabled": true, "curve": {"minMaxState": 1, "scalar": 2, "maxCurve": {"m_Curve": [
      {"time": 0, "value": 0.2, "inSlope": 0.8, "outSlope": 0.8}, {"time": 1, "value": 1, "inSlope": 0.8,
      "outSlope": 0.8}]}}},
    "ColorBySpeedModule": {"range": {"x": 1, "y": 3}},
    "CollisionModule": {"enabled": true, "type": 1, "quality": 1, "voxelSize": 0.25, "collisionMessages": true}}},
  {"class": "ParticleSystemRenderer", "id": 4, "fields": {"m_GameObject": 1, "m_Enabled": true,
    "m_RenderMode": 1, "m_MaxParticleSize": 0.25, "m_LengthScale": 3}}]})";

TEST_F(ParticlesContent, ASystemAndItsRendererBuildFromModulesByNameAndDumpBackToTheSameBytes)
{
    // Builds the description, and dumps it back for the comparison of the bytes. The reads below
    // depend on what it leaves behind, so a failure ends the test.
    ASSERT_TRUE(BuildAndDump(kFountain));
    ContentReadFile file(m_Bytes);
    // The number is the id given to the object in the description.
    ParticleSystem* system = file.Read<ParticleSystem>(3);
    ASSERT_NE(system, nullptr);
    const ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
    EXPECT_EQ(ro.lengthInSec, 2.0f);
    EXPECT_EQ(ro.randomSeed, 42u);
    EXPECT_FALSE(ro.playOnAwake);
    EXPECT_FALSE(ro.moveWithTransform);
    EXPECT_EQ(ro.speed, 1.0f); // not named: the default

    const InitialModule& initial = system->GetInitialModule();
    EXPECT_EQ(initial.startLifetime.scalar, 1.5f);
    EXPECT_EQ(initial.startSize.minMaxState, 3);
    EXPECT_EQ(initial.gravityModifier, 1.0f);
    EXPECT_EQ(initial.maxNumParticles, 200);
    EXPECT_EQ(system->GetShapeModule().type, 4);
    EXPECT_EQ(system->GetShapeModule().radius, 0.25f);

    const EmissionModule& emission = system->GetEmissionModule();
    EXPECT_EQ(emission.rate.scalar, 30.0f);
    EXPECT_EQ(emission.m_BurstCount, 1);
    // The description names single fields, time0 and cnt0, while the module keeps them as arrays;
    // the index is the digit at the end of the name.
    EXPECT_EQ(emission.time[0], 0.5f);
    EXPECT_EQ(emission.cnt[0], 12);
    EXPECT_EQ(emission.cnt[1], 30); // the default count

    const MinMaxGradient& colour = system->GetColorModule().gradient;
    EXPECT_TRUE(system->GetColorModule().enabled);
    EXPECT_EQ(colour.minMaxState, 1);
    // The packed colour has red in its lowest byte. 4278223103 is 0xFF0080FF, so red is 255, green
    // 128, blue 0 and alpha 255.
    EXPECT_EQ(colour.maxGradient.m_Keys[0].r, 255);
    EXPECT_EQ(colour.maxGradient.m_Keys[0].g, 128);
    // 16711935 is 0x00FF00FF, with zero in the highest byte, so the gradient fades out towards its
    // second key.
    EXPECT_EQ(colour.maxGradient.m_Keys[1].a, 0);

    // Three keys at most over 0..1: the size curve reads into its polynomial form.
    const MinMaxCurve& size = system->GetSizeModule().curve;
    ASSERT_EQ(size.maxCurve.GetKeyCount(), 2);
    EXPECT_EQ(size.maxCurve.GetKey(1).value, 1.0f);
    EXPECT_TRUE(size.isOptimizedCurve);

    // The description sets the range but not the switch, so the module stays off and its range is
    // read all the same.
    EXPECT_FALSE(system->GetColorBySpeedModule().enabled);
    EXPECT_EQ(system->GetColorBySpeedModule().range.x, 1.0f);
    EXPECT_EQ(system->GetCollisionModule().type, 1);
    EXPECT_TRUE(system->GetCollisionModule().collisionMessages);

    ParticleSystemRenderer* renderer = file.Read<ParticleSystemRenderer>(4);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->m_RenderMode, 1);
    EXPECT_EQ(renderer->m_MaxParticleSize, 0.25f);
    EXPECT_EQ(renderer->m_LengthScale, 3.0f);

    // The dump names every module node.
    const rapidjson::Value& fields = (*Dumped(3))["fields"];
    // Includes modules the description never mentions, such as the force module: a dump writes
    // them with their defaults, which it needs in order to build back to the same bytes.
    for (const char* module : {"InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule",
                               "ColorModule", "UVModule", "VelocityModule", "ForceModule", "ExternalForcesModule",
                               "ClampVelocityModule", "SizeBySpeedModule", "RotationBySpeedModule",
                               "ColorBySpeedModule", "CollisionModule", "SubModule"})
        EXPECT_TRUE(fields.HasMember(module)) << module;
}

// Gives the value as the content stream writes it, so the result can be searched for in a built
// file.
std::vector<UInt8> FloatBytesOf(float value)
{
    ContentStreamBytes bytes;
    bytes.Float(value);
    return bytes.Get();
}

// A tracer's trail as a level describes it: the fields it names, the defaults of the others, the colours as a
// gradient of five keys, and a non-finite time read back as the default.
const char* const kTracer = R"({"externals": ["Library/velmo default resources"], "objects": [
  {"class": "GameObject", "id": 1, "fields": {"m_Name": "Tracer", "m_IsActive": true,
    "m_Component": [[4, 2], [96, 3]]}},
  {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1}},
  {"class": "TrailRenderer", "id": 3, "fields": {"m_GameObject": 1, "m_Enabled": true,
    "m_Materials": [{"file": 1, "id": 10772}], "m_Time": 1, "m_StartWidth": 0.5, "m_EndWidth": 0,
    "m_Colors": {"m_Color[1]": {"rgba": 4278190335}}}}]})";

TEST_F(ParticlesContent, ATrailBuildsFromALevelsFieldsAndDumpsBackToTheSameBytes)
{
    ASSERT_TRUE(BuildAndDump(kTracer));
    ContentReadFile file(m_Bytes);
    TrailRenderer* trail = file.Read<TrailRenderer>(3);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->m_Time, 1.0f);
    EXPECT_EQ(trail->m_StartWidth, 0.5f);
    EXPECT_EQ(trail->m_EndWidth, 0.0f);
    EXPECT_EQ(trail->m_MinVertexDistance, 0.1f); // not named: the default
    EXPECT_FALSE(trail->m_Autodestruct);
    ASSERT_EQ(trail->GetMaterialCount(), 1);
    // Only the second of the five colours is named. The others keep their defaults: opaque white
    // for the first, and white with zero alpha for the last.
    EXPECT_EQ(trail->m_Colors.keys[0], ColorRGBA32(255, 255, 255, 255));
    // 4278190335 is 0xFF0000FF, which with red in the lowest byte is opaque red.
    EXPECT_EQ(trail->m_Colors.keys[1], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(trail->m_Colors.keys[4], ColorRGBA32(255, 255, 255, 0));
    const rapidjson::Value& fields = (*Dumped(3))["fields"];
    for (const char* name : {"m_Time", "m_StartWidth", "m_EndWidth", "m_Colors", "m_MinVertexDistance", "m_Autodestruct"})
        EXPECT_TRUE(fields.HasMember(name)) << name;
    EXPECT_TRUE(fields["m_Colors"].HasMember("m_Color[4]"));
    EXPECT_TRUE(fields["m_Materials"].IsArray() && fields["m_Materials"].Size() == 1);

    // A file whose time is not finite reads the default time (a marker time overwritten by NaN).
    std::string marked = kTracer;
    // The 11 characters replaced are the quoted name, the colon, the space and the digit. 0.8125
    // is 13/16, which a float holds exactly, and no other field here uses it.
    marked.replace(marked.find("\"m_Time\": 1"), 11, "\"m_Time\": 0.8125");
    std::vector<UInt8> bytes;
    ASSERT_TRUE(BuildSerializedFileInMemory(marked.c_str(), bytes, nullptr));
    const std::vector<UInt8> marker = FloatBytesOf(0.8125f), nan = FloatBytesOf(std::numeric_limits<float>::quiet_NaN());
    auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(at, bytes.end());
    // A second match would mean that the overwrite below might hit another field, and the test
    // would then prove nothing about the time.
    EXPECT_EQ(std::search(at + 1, bytes.end(), marker.begin(), marker.end()), bytes.end());
    // Both patterns are the four bytes of a float, so nothing in the file moves and its stored
    // sizes and offsets stay right.
    std::copy(nan.begin(), nan.end(), at);
    ContentReadFile bad(bytes);
    TrailRenderer* repaired = bad.Read<TrailRenderer>(3);
    ASSERT_NE(repaired, nullptr);
    // The default of the field, not the 1 of the description or the 0.8125 of the marker.
    EXPECT_EQ(repaired->m_Time, 5.0f);
    // The neighbouring field still holds its described value, so only the time was replaced.
    EXPECT_EQ(repaired->m_StartWidth, 0.5f);
}

// A stored MinMaxCurve of two flat keys: scalar, max curve, min curve, mode, aligned.
void AppendConstantCurve(ContentStreamBytes& bytes, float scalar)
{
    // The scalar comes first, then the maximum curve flat at 1 and the minimum curve flat at 0,
    // each with keys at times 0 and 1.
    bytes.Float(scalar).Curve({{0, 1}, {1, 1}}).Curve({{0, 0}, {1, 0}});
    bytes.Int(0); // mode 0 (SInt16) and its alignment
}

// Two bytes with the low one first, as the burst counts are stored: 3 becomes 3, 0.
std::vector<UInt8> Short(UInt16 value)
{
    return {UInt8(value & 0xFF), UInt8(value >> 8)};
}

// Writes out by hand the bytes the module should have and looks for them in the stored object, so
// a field moved, widened or aligned differently is caught even when reading and writing still
// agree with each other.
TEST_F(ParticlesContent, TheEmissionModuleStoresItsCountsBeforeItsTimesAndAlignsAfterTheBurstCount)
{
    ASSERT_TRUE(BuildAndDump(R"({"objects": [{"class": "ParticleSystem", "id": 1, "fields": {
        "EmissionModule": {"m_Type": 1, "rate": {"scalar": 7}, "cnt0": 1, "cnt1": 2, "cnt2": 3, "cnt3": 4,
          "time0": 0.5, "time1": 1.5, "time2": 2.5, "time3": 3.5, "m_BurstCount": 3}}}]})"));
    ContentStreamBytes expected;
    // The module's switch takes one byte and is padded to four; m_Type follows as a full integer.
    expected.Bool(true).Align().Int(1);
    AppendConstantCurve(expected, 7);
    std::vector<UInt8> want = expected.Get();
    // Four counts of two bytes make eight, so the times after them begin on a four-byte boundary
    // without padding.
    for (UInt16 count : {1, 2, 3, 4})
    {
        const std::vector<UInt8> two = Short(count);
        want.insert(want.end(), two.begin(), two.end());
    }
    ContentStreamBytes times;
    times.Float(0.5f).Float(1.5f).Float(2.5f).Float(3.5f);
    want.insert(want.end(), times.Get().begin(), times.Get().end());
    // The burst count is a single byte, followed by three bytes of alignment.
    want.insert(want.end(), {3, 0, 0, 0});

    const std::vector<UInt8> stored = StoredBytes(1);
    // Searched for rather than compared at a fixed place, as the offset depends on the size of
    // what is stored ahead of the module.
    EXPECT_NE(std::search(stored.begin(), stored.end(), want.begin(), want.end()), stored.end())
        << "the emission module's bytes are not in the system's stream";
}

TEST_F(ParticlesContent, TheReadOnlyStateLeadsTheStreamAfterTheComponent)
{
    ASSERT_TRUE(BuildAndDump(R"({"objects": [{"class": "ParticleSystem", "id": 1, "fields": {
        "lengthInSec": 3, "startDelay": 0.5, "speed": 2, "randomSeed": 1234, "looping": false, "prewarm": true,
        "playOnAwake": false, "moveWithTransform": true}}]})"));
    ContentStreamBytes expected;
    // The empty reference is the game object, which this description does not give. The four
    // switches at the end fill exactly four bytes, so the next module starts aligned.
    expected.Reference(0).Float(3).Float(0.5f).Float(2).Int(1234).Bool(false).Bool(true).Bool(false).Bool(true);
    expected.Bool(true).Align(); // the initial module's "enabled", always set
    const std::vector<UInt8> stored = StoredBytes(1);
    // Checked first, because the comparison below reads as many stored bytes as there are expected
    // ones.
    ASSERT_GE(stored.size(), expected.Get().size());
    // Compares the beginning only; the rest of the initial module and the other modules follow and
    // are not looked at here.
    EXPECT_TRUE(std::equal(expected.Get().begin(), expected.Get().end(), stored.begin()));
}

// Finds a field by its dotted path and answers its flags without the alignment ones, which come
// from the layout and not from the field's own marking.
UInt32 TreeFlags(const TypeTree& tree, const char* path)
{
    const TypeTree* node = TypeTree::FindByPath(tree, path);
    EXPECT_NE(node, nullptr) << path;
    // An unknown path answers all bits set, so it cannot pass for a field whose expected flags are
    // zero.
    return node != nullptr ? node->m_MetaFlag & ~UInt32(kFieldFlagAlignAfter | kFieldFlagDescendantAligns) : ~0u;
}

TEST_F(ParticlesContent, TheSpeedRangesCarryTheirFieldFlagInTheTypeTree)
{
    ContentScratchObject<ParticleSystem> system = ProduceContentScratchObject<ParticleSystem>();
    ASSERT_NE(system, nullptr);
    TypeTree tree;
    // The tree is generated from a live object, so it shows what the transfer code itself declares
    // for each field.
    GenerateTypeTree(*system, tree);
    EXPECT_EQ(TreeFlags(tree, "ColorBySpeedModule.range"), 0x200000u);
    EXPECT_EQ(TreeFlags(tree, "RotationBySpeedModule.range"), 0x200000u);
    // An ordinary field as a counter-check: the flag belongs to the ranges and is not handed to
    // every field of a module.
    EXPECT_EQ(TreeFlags(tree, "EmissionModule.cnt0"), 0u);
}

// Files holding bad values, made by building a good file with a marker value and overwriting the marker's bytes
// (the builder itself runs the same checks, so it never writes such values): read by the player's reader, each
// value is clamped or replaced by the field's default, never kept as it was and never a crash.
std::vector<UInt8> FloatBytes(float value)
{
    ContentStreamBytes bytes;
    bytes.Float(value);
    return bytes.Get();
}
std::vector<UInt8> IntBytes(SInt32 value)
{
    ContentStreamBytes bytes;
    // The conversion keeps the bit pattern, so -5 is written as 0xFFFFFFFB and read back as -5.
    bytes.Int(UInt32(value));
    return bytes.Get();
}

// One case of damage: the description is built with the marker in the field, the marker's bytes
// are found and overwritten, and check then looks at the system that was read.
struct BadField
{
    // Shown in the trace when the case fails.
    const char* name;
    // Goes inside the braces of the particle system's fields, so it has no braces of its own
    // around it.
    const char* fields;
    // Must occur exactly once in the built file, which rules out values that some default also
    // uses.
    std::vector<UInt8> marker;
    std::vector<UInt8> bad;
    size_t skip; // bytes after the marker's start where the bad bytes go
    void (*check)(const ParticleSystem& system);
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// Times and values of the middle key are unusual numbers, so each can serve as a marker. With its
// time overwritten by 2 the keys read 0, 2, 1 and are out of order.
const char* const kThreeKeys = R"("SizeModule": {"curve": {"minMaxState": 1, "maxCurve": {"m_Curve": [
    {"time": 0, "value": 0}, {"time": 0.6125, "value": 0.7125}, {"time": 1, "value": 1}]}}})";

// Asks only that the curve is usable, not which keys survive, since a repaired curve may hold
// fewer keys or other values than the described one.
void ExpectFiniteSortedKeys(const ParticleSystem& s)
{
    const AnimationCurve& curve = s.GetSizeModule().curve.maxCurve;
    for (int k = 0; k < curve.GetKeyCount(); ++k)
    {
        EXPECT_TRUE(std::isfinite(curve.GetKey(k).time) && std::isfinite(curve.GetKey(k).value)) << "key " << k;
        // Equal times are allowed; only a step backwards fails.
        if (k > 0)
            EXPECT_LE(curve.GetKey(k - 1).time, curve.GetKey(k).time) << "key " << k;
    }
    // Evaluating halfway makes sure that the form the curve is evaluated in is finite as well, and
    // not just its stored keys.
    EXPECT_TRUE(std::isfinite(s.GetSizeModule().curve.Evaluate(0.5f, 0.5f)));
}

// Non-finite numbers come back as the field's default, numbers out of range as the nearest limit:
// a start size of NaN reads 1, one of -1 reads 0. The burst count is too small to search for, so
// its case marks the last burst time and skips that float's 4 bytes to reach the count. The
// inverted range becomes 3 to 1, and its lower end is pulled to just below the upper one.
const BadField kBadFields[] = {
    {"NaN start size", R"("InitialModule": {"startSize": {"scalar": 0.8125}})", FloatBytes(0.8125f),
     FloatBytes(kNaN), 0, [](const ParticleSystem& s) { EXPECT_EQ(s.GetInitialModule().startSize.scalar, 1.0f); }},
    {"infinite rate", R"("EmissionModule": {"rate": {"scalar": 0.8125}})", FloatBytes(0.8125f), FloatBytes(kInf),
     0, [](const ParticleSystem& s) { EXPECT_EQ(s.GetEmissionModule().rate.scalar, 1.0f); }},
    {"NaN key value", kThreeKeys, FloatBytes(0.7125f), FloatBytes(kNaN), 0, &ExpectFiniteSortedKeys},
    {"infinite key time", kThreeKeys, FloatBytes(0.6125f), FloatBytes(kInf), 0, &ExpectFiniteSortedKeys},
    {"unsorted keys", kThreeKeys, FloatBytes(0.6125f), FloatBytes(2.0f), 0, &ExpectFiniteSortedKeys},
    {"start size -1", R"("InitialModule": {"startSize": {"scalar": 0.8125}})", FloatBytes(0.8125f),
     FloatBytes(-1.0f), 0, [](const ParticleSystem& s) { EXPECT_EQ(s.GetInitialModule().startSize.scalar, 0.0f); }},
    {"max particles 2^31-1", R"("InitialModule": {"maxNumParticles": 4321})", IntBytes(4321), IntBytes(2147483647),
     0, [](const ParticleSystem& s) { EXPECT_EQ(s.GetInitialModule().maxNumParticles, 100000); }},
    {"max particles -5", R"("InitialModule": {"maxNumParticles": 4321})", IntBytes(4321), IntBytes(-5), 0,
     [](const ParticleSystem& s) { EXPECT_EQ(s.GetInitialModule().maxNumParticles, 0); }},
    // Kept: the frame's update caps its sub-steps instead.
    {"speed 1e30", R"("speed": 0.8125)", FloatBytes(0.8125f), FloatBytes(1e30f), 0,
     [](const ParticleSystem& s) { EXPECT_EQ(s.GetReadOnlyState().speed, 1e30f); }},
    {"speed -2", R"("speed": 0.8125)", FloatBytes(0.8125f), FloatBytes(-2.0f), 0,
     [](const ParticleSystem& s) { EXPECT_EQ(s.GetReadOnlyState().speed, 0.0f); }},
    {"NaN speed", R"("speed": 0.8125)", FloatBytes(0.8125f), FloatBytes(kNaN), 0,
     [](const ParticleSystem& s) { EXPECT_EQ(s.GetReadOnlyState().speed, 1.0f); }},
    {"cycle 0.05 s", R"("lengthInSec": 0.8125)", FloatBytes(0.8125f), FloatBytes(0.05f), 0,
     [](const ParticleSystem& s) { EXPECT_EQ(s.GetReadOnlyState().lengthInSec, 0.1f); }},
    {"voxel size 0", R"("CollisionModule": {"type": 1, "quality": 1, "voxelSize": 0.8125})", FloatBytes(0.8125f),
     FloatBytes(0.0f), 0, [](const ParticleSystem& s) { EXPECT_EQ(s.GetCollisionModule().voxelSize, 0.01f); }},
    {"burst count 9", R"("EmissionModule": {"m_BurstCount": 2, "time3": 0.8125})", FloatBytes(0.8125f), {9}, 4,
     [](const ParticleSystem& s) { EXPECT_EQ(s.GetEmissionModule().m_BurstCount, 4); }},
    // No upper clamp: the sheet's tile products are taken in 64 bits.
    {"tiles 2^31-1", R"("UVModule": {"enabled": true, "tilesX": 4321, "tilesY": 4322})", IntBytes(4321),
     IntBytes(2147483647), 0,
     [](const ParticleSystem& s) {
         // Zero is not an expected answer in either tile case, so an output that was never written
         // would show.
         int x = 0, y = 0;
         s.GetUVTiles(x, y);
         EXPECT_EQ(x, 2147483647);
         EXPECT_EQ(y, 4322);
     }},
    {"tiles -7", R"("UVModule": {"enabled": true, "tilesX": 4321, "tilesY": 3})", IntBytes(4321), IntBytes(-7), 0,
     [](const ParticleSystem& s) {
         int x = 0, y = 0;
         s.GetUVTiles(x, y);
         // A negative count is raised to one tile, while the other direction keeps its 3.
         EXPECT_EQ(x, 1);
         EXPECT_EQ(y, 3);
     }},
    {"colour-by-speed range inverted", R"("ColorBySpeedModule": {"range": {"x": 0.8125, "y": 1}})",
     FloatBytes(0.8125f), FloatBytes(3.0f), 0,
     [](const ParticleSystem& s) { EXPECT_NEAR(s.GetColorBySpeedModule().range.x, 0.999f, 1e-6f); }},
    {"bounce 7", R"("CollisionModule": {"bounce": 0.8125})", FloatBytes(0.8125f), FloatBytes(7.0f), 0,
     [](const ParticleSystem& s) { EXPECT_EQ(s.GetCollisionModule().bounce, 2.0f); }},
};

TEST_F(ParticlesContent, BadValuesInAFileReadBackClampedOrAsTheFieldsDefault)
{
    for (const BadField& bad : kBadFields)
    {
        SCOPED_TRACE(bad.name);
        // Wraps the case's fields into a description with a single particle system, whose id 1 is
        // used for the read below.
        const std::string description =
            std::string(R"({"objects": [{"class": "ParticleSystem", "id": 1, "fields": {)") + bad.fields + "}}]}";
        std::vector<UInt8> bytes;
        std::vector<EngineString> errors;
        // The description itself is valid at this point, so a failure here is a mistake in the
        // case and not the behaviour under test.
        ASSERT_TRUE(BuildSerializedFileInMemory(description.c_str(), bytes, &errors))
            << (errors.empty() ? "" : errors[0].c_str());
        auto at = std::search(bytes.begin(), bytes.end(), bad.marker.begin(), bad.marker.end());
        ASSERT_NE(at, bytes.end()) << "no marker";
        // Were there two matches, the first would be overwritten, and that could be a different
        // field from the one the case names.
        EXPECT_EQ(std::search(at + 1, bytes.end(), bad.marker.begin(), bad.marker.end()), bytes.end())
            << "the marker is not unique";
        // Overwrites in place and never inserts, so the file keeps its length. For most cases the
        // skip is 0 and the bad value covers the marker exactly.
        std::copy(bad.bad.begin(), bad.bad.end(), at + bad.skip);
        // Set up before the file is read, so that messages logged while the values are repaired go
        // to the capture.
        LogCapture log;
        ContentReadFile file(bytes);
        const ParticleSystem* system = file.Read<ParticleSystem>(1);
        // A bad value must never cost the whole object; the check also dereferences the system
        // next.
        ASSERT_NE(system, nullptr);
        bad.check(*system);
    }
}
} // namespace ParticlesContentTests
