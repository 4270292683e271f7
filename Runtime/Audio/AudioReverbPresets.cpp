/*
 * Turns a compact table of presets into full reverb records and builds the same kind of record
 * from user values. The first lookup expands all rows into a static table, and later lookups
 * return pointers into it. Preset numbers are checked in GetAudioReverbPreset, before the table is
 * indexed. Both kinds of record share the same decay LF ratio, and user records take the
 * modulation values that most rows have.
 */
#include "Runtime/Audio/AudioReverbPresets.h"

namespace audioreverbpresets
{
// One preset's varying columns. The rows are filled by position, so the order of these fields must
// match the columns of kRows; swapping two fields of the same type would compile and silently mix
// up the values.
struct Row
{
    // One less than the preset number: preset 0 has -1, preset 1 has 0, and preset 26 has 25.
    int environment;
    float envDiffusion;
    int room;
    int roomHF;
    float decayTime;
    float decayHFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay;
    float diffusion;
    float density;
    uint32_t flags;
};

// Columns as Row; the constant columns are filled in by MakeRecord.
constexpr Row kRows[kAudioReverbPresetCount] = {
    {-1, 1.0f, -10000, -10000, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.0f, 0.0f, 0x33f},
    {0, 1.0f, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 0x3f},
    {1, 1.0f, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 100.0f, 100.0f, 0x3f},
    {2, 1.0f, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 100.0f, 100.0f, 0x3f},
    {3, 1.0f, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100.0f, 60.0f, 0x3f},
    {4, 1.0f, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 100.0f, 100.0f, 0x3f},
    {5, 1.0f, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100.0f, 100.0f, 0x3f},
    {6, 1.0f, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 100.0f, 100.0f, 0x3f},
    {7, 1.0f, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 100.0f, 100.0f, 0x3f},
    {8, 1.0f, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 100.0f, 100.0f, 0x1f},
    {9, 1.0f, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 100.0f, 100.0f, 0x3f},
    {10, 1.0f, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 100.0f, 100.0f, 0x3f},
    {11, 1.0f, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 100.0f, 100.0f, 0x3f},
    {12, 1.0f, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100.0f, 100.0f, 0x3f},
    {13, 1.0f, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 100.0f, 100.0f, 0x3f},
    {14, 0.3f, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100.0f, 100.0f, 0x3f},
    {15, 0.3f, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 79.0f, 100.0f, 0x3f},
    {16, 0.5f, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 50.0f, 100.0f, 0x3f},
    {17, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 27.0f, 100.0f, 0x1f},
    {18, 1.0f, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100.0f, 100.0f, 0x3f},
    {19, 0.21f, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 21.0f, 100.0f, 0x3f},
    {20, 1.0f, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 100.0f, 100.0f, 0x1f},
    {21, 0.8f, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 80.0f, 60.0f, 0x3f},
    {22, 1.0f, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 100.0f, 100.0f, 0x3f},
    {23, 0.5f, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 100.0f, 100.0f, 0x1f},
    {24, 0.6f, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 100.0f, 100.0f, 0x1f},
    {25, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 100.0f, 100.0f, 0x1f},
};

// Expands one row into a full record. The preset is used as an index without a check, so it must
// be 0 to 26; Table's loop keeps to that.
soundkit::ReverbProperties MakeRecord(int preset)
{
    const Row& row = kRows[preset];
    // Value-initialised, so a record field that is not assigned below is zero rather than
    // indeterminate.
    soundkit::ReverbProperties record{};
    record.Instance = 0;
    record.Environment = row.environment;
    record.EnvDiffusion = row.envDiffusion;
    record.Room = row.room;
    record.RoomHF = row.roomHF;
    record.RoomLF = 0;
    record.DecayTime = row.decayTime;
    record.DecayHFRatio = row.decayHFRatio;
    record.DecayLFRatio = 1.0f;
    record.Reflections = row.reflections;
    record.ReflectionsDelay = row.reflectionsDelay;
    record.Reverb = row.reverb;
    record.ReverbDelay = row.reverbDelay;
    // Two rows modulate their tail.
    record.ModulationTime = preset == 23 ? 1.18f : 0.25f;
    // These tests use the preset number, not the environment, which is one lower. Preset 23 gets
    // time 1.18 and depth 0.348; preset 25 keeps the time of 0.25 but gets depth 0.31; the other
    // rows have 0.25 and 0.
    record.ModulationDepth = preset == 23 ? 0.348f : preset == 25 ? 0.31f : 0.0f;
    record.HFReference = 5000.0f;
    record.LFReference = 250.0f;
    record.Diffusion = row.diffusion;
    record.Density = row.density;
    record.Flags = row.flags;
    return record;
}

// Exists for its constructor, which lets a single static object fill all the records at once.
struct Table
{
    soundkit::ReverbProperties records[kAudioReverbPresetCount];
    Table()
    {
        for (int i = 0; i < kAudioReverbPresetCount; ++i)
            records[i] = MakeRecord(i);
    }
};
} // namespace audioreverbpresets

// The returned pointer refers to the shared static table, so callers must not free it, and it
// stays good until the program's statics are destroyed.
const soundkit::ReverbProperties* GetAudioReverbPreset(int preset)
{
    // Built on the first call, even if that call asks for a user preset. C++ makes this
    // initialisation thread-safe.
    static const audioreverbpresets::Table table;
    // Preset 26 gives the last row, while 27 and -1 both give null. The check comes first, so a
    // bad number never indexes the array.
    return IsAudioReverbPresetRow(preset) ? &table.records[preset] : nullptr;
}

// Copies the values as they are, without range checks; the zone clamps its fields in
// CheckConsistency.
soundkit::ReverbProperties MakeAudioReverbUserRecord(const AudioReverbUserValues& values)
{
    soundkit::ReverbProperties record{};
    record.Instance = 0;
    // The same environment and flags as row 0, the other record with environment -1.
    record.Environment = -1;
    record.EnvDiffusion = 1.0f;
    record.Room = values.room;
    record.RoomHF = values.roomHF;
    record.RoomLF = values.roomLF;
    record.DecayTime = values.decayTime;
    record.DecayHFRatio = values.decayHFRatio;
    record.DecayLFRatio = 1.0f;
    record.Reflections = values.reflections;
    record.ReflectionsDelay = values.reflectionsDelay;
    record.Reverb = values.reverb;
    record.ReverbDelay = values.reverbDelay;
    record.ModulationTime = 0.25f;
    record.ModulationDepth = 0.0f;
    record.HFReference = values.hfReference;
    record.LFReference = values.lfReference;
    record.Diffusion = values.diffusion;
    record.Density = values.density;
    record.Flags = 0x33f;
    return record;
}
