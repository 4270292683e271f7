#pragma once
// A recording stand-in for the engine's gizmo calls: the lines drawn, each with the colour set before it, and every
// colour set, in order. The player's own gizmo calls draw nothing, so the tests read what the kit asked for here.

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/GizmosCalls.h"

#include <optional>
#include <vector>

namespace Tween::Tests {

struct GizmoLine
{
    VelmoEngine::Vector3 from;
    VelmoEngine::Vector3 to;
    std::optional<VelmoEngine::Color> color;  // none when no colour was set before it
};

struct GizmoRecord
{
    std::vector<GizmoLine> lines;
    std::vector<VelmoEngine::Color> colorsSet;
};

inline GizmoRecord& RecordedGizmos()
{
    static GizmoRecord s_Record;
    return s_Record;
}

// Replaces the line and colour calls with the recorder and empties it.
inline void RecordGizmos()
{
    namespace ec = VelmoEngine::EngineCall;
    RecordedGizmos() = {};
    ec::RegisterEngineCall(ec::Gizmos_INTERNAL_CALL_DrawLine,
                           [](const VelmoEngine::Vector3* from, const VelmoEngine::Vector3* to) {
                               GizmoRecord& record = RecordedGizmos();
                               std::optional<VelmoEngine::Color> color;
                               if (!record.colorsSet.empty())
                                   color = record.colorsSet.back();
                               record.lines.push_back({*from, *to, color});
                           });
    ec::RegisterEngineCall(ec::Gizmos_INTERNAL_set_color, [](const VelmoEngine::Color* value) {
        RecordedGizmos().colorsSet.push_back(*value);
    });
}

} // namespace Tween::Tests
