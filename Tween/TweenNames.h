#pragma once
// The parameter names of the kit's argument tables, one constant per name: the entry points, the tween component,
// the tween-event component and the catalogue (EventParamMappings) spell each name through these.

namespace Tween::Params {

// The timing names shared by the timed kinds.
inline constexpr const char* kDuration = "duration";
inline constexpr const char* kStartDelay = "startdelay";
inline constexpr const char* kEasing = "easing";
inline constexpr const char* kRepeatMode = "repeatmode";
inline constexpr const char* kOnBegin = "onbegin";
inline constexpr const char* kOnBeginHost = "onbeginhost";
inline constexpr const char* kOnBeginArg = "onbeginarg";
inline constexpr const char* kOnStep = "onstep";
inline constexpr const char* kOnStepHost = "onstephost";
inline constexpr const char* kOnStepArg = "onsteparg";
inline constexpr const char* kOnFinish = "onfinish";
inline constexpr const char* kOnFinishHost = "onfinishhost";
inline constexpr const char* kOnFinishArg = "onfinisharg";
inline constexpr const char* kSharedFlag = "sharedflag";

// The kinds' own names.
inline constexpr const char* kSoundSource = "soundsource";
inline constexpr const char* kLoudness = "loudness";
inline constexpr const char* kPitchLevel = "pitchlevel";
inline constexpr const char* kSoundClip = "soundclip";
inline constexpr const char* kTint = "tint";
inline constexpr const char* kRedPart = "redpart";
inline constexpr const char* kGreenPart = "greenpart";
inline constexpr const char* kBluePart = "bluepart";
inline constexpr const char* kAlphaPart = "alphapart";
inline constexpr const char* kColorHint = "colorhint";
inline constexpr const char* kWithChildren = "withchildren";
inline constexpr const char* kOpacity = "opacity";
inline constexpr const char* kExtent = "extent";
inline constexpr const char* kAxisX = "axisx";
inline constexpr const char* kAxisY = "axisy";
inline constexpr const char* kAxisZ = "axisz";
inline constexpr const char* kPlace = "place";
inline constexpr const char* kOrientation = "orientation";
inline constexpr const char* kSize = "size";
inline constexpr const char* kWaypoints = "waypoints";
inline constexpr const char* kFromCurrent = "fromcurrent";
inline constexpr const char* kLeadFraction = "leadfraction";
inline constexpr const char* kFaceAlong = "facealong";
inline constexpr const char* kInLocal = "inlocal";
inline constexpr const char* kPace = "pace";
inline constexpr const char* kWatchPoint = "watchpoint";
inline constexpr const char* kOnlyAxis = "onlyaxis";
inline constexpr const char* kTurnTime = "turntime";
inline constexpr const char* kCoordSpace = "coordspace";


// The names the entry points and the tween component write or read besides the catalogue's.
inline constexpr const char* kUid = "uid";
inline constexpr const char* kHost = "host";
inline constexpr const char* kKind = "kind";
inline constexpr const char* kVariant = "variant";
inline constexpr const char* kLabel = "label";
inline constexpr const char* kAsChild = "aschild";
inline constexpr const char* kOrigin = "origin";
inline constexpr const char* kToward = "toward";
// The up direction of a turn toward a point; no kind of the catalogue lists it.
inline constexpr const char* kUpward = "upward";
// A callback's receiver and argument keys are its key followed by these texts ("onbegin" + "host").
inline constexpr const char* kHostSuffix = "host";
inline constexpr const char* kArgSuffix = "arg";

} // namespace Tween::Params

// The values of the "kind" and "variant" entries that select a tween's preparation and step. Several are the same
// text as a parameter name ("tint", "size", "place", "orientation", "toward").
namespace Tween::Kinds {

inline constexpr const char* kNumeric = "numeric";
inline constexpr const char* kTint = "tint";
inline constexpr const char* kSound = "sound";
inline constexpr const char* kClipShot = "clipshot";
inline constexpr const char* kMotion = "motion";
inline constexpr const char* kSize = "size";
inline constexpr const char* kTurning = "turning";
inline constexpr const char* kFacing = "facing";
inline constexpr const char* kJitter = "jitter";
inline constexpr const char* kRecoil = "recoil";

// Variants.
inline constexpr const char* kToward = "toward";
inline constexpr const char* kPlus = "plus";
inline constexpr const char* kRelative = "relative";
inline constexpr const char* kPlace = "place";
inline constexpr const char* kOrientation = "orientation";
inline constexpr const char* kSizeVariant = "size";
inline constexpr const char* kScalar = "scalar";
inline constexpr const char* kPair = "pair";
inline constexpr const char* kTriple = "triple";
inline constexpr const char* kTintVariant = "tint";
inline constexpr const char* kArea = "area";

} // namespace Tween::Kinds
