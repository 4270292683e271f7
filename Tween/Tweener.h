#pragma once
// The tween kit's component: one Tweener on a game object is one running tween. For now it holds the easing
// (ease kinds, the 32 easing functions, their selection), the angle and recoil curves, the kit's fixed defaults and
// the path curve (control points, Catmull-Rom points, the spline a path tween keeps) and the path operations
// outside a tween (length, point at a fraction, placing an object there).

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <initializer_list>

namespace Tween {

// The sound tweens name the engine's audio classes unqualified.
using VelmoEngine::AudioClip;
using VelmoEngine::AudioSource;

class Tweener : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", Tweener, VelmoEngine::MonoBehaviour)
    // The record is runtime state of a launched tween: not serialized.
    VELMO_FIELDS(0, tweenId, kindName, variantName, tweenName, arguments, audioTarget, vectorValues, pairValues,
        colorValues, floatValues, rectValues, spline, easeKind, tweenDuration, tweenDelay, loopKind, running, paused,
        elapsed, fraction, delayBegan, useLocal, looping, reverse, resumedFromPause, usesPhysics, translateSpace,
        positionBefore, positionAfter, namedColor, lastRealTime, useRealTime)
    VELMO_STATIC_FIELDS(0, tweenList)
    VELMO_METHODS(Launch, NewId, DelayRoutine, RestartRoutine, LoadTable, BeginTween, StepTween, AdvanceProgress,
        CompleteTween, LoopTween, CheckConflicts, Dispose, RestartDelay, InvokeCallback, SelectEasing, shortestTurn,
        recoilCurve, MakeControlPoints, CurvePoint)
    VELMO_OVERLOADS(MeasurePath, float(managed::Ref<Vector3Array>), float(managed::Ref<TransformArray>))
    VELMO_OVERLOADS(PathPoint, VelmoEngine::Vector3(managed::Ref<TransformArray>, float),
        VelmoEngine::Vector3(managed::Ref<Vector3Array>, float))
    VELMO_OVERLOADS(PlaceOnPath, void(managed::Ref<VelmoEngine::GameObject>, managed::Ref<Vector3Array>, float),
        void(managed::Ref<VelmoEngine::GameObject>, managed::Ref<TransformArray>, float),
        void(managed::Ref<VelmoEngine::Transform>, managed::Ref<Vector3Array>, float),
        void(managed::Ref<VelmoEngine::Transform>, managed::Ref<TransformArray>, float))
    // Control of launched tweens.
    VELMO_OVERLOADS(Stop, void(), void(managed::Ref<managed::String>))
    VELMO_OVERLOADS(StopByLabel, void(managed::Ref<managed::String>))
    VELMO_OVERLOADS(Stop, void(Target), void(Target, bool), void(Target, managed::Ref<managed::String>))
    VELMO_OVERLOADS(StopByLabel, void(Target, managed::Ref<managed::String>))
    VELMO_OVERLOADS(Stop, void(Target, managed::Ref<managed::String>, bool))
    VELMO_OVERLOADS(StopByLabel, void(Target, managed::Ref<managed::String>, bool))
    VELMO_OVERLOADS(Pause, void(), void(managed::Ref<managed::String>), void(Target), void(Target, bool),
        void(Target, managed::Ref<managed::String>), void(Target, managed::Ref<managed::String>, bool))
    VELMO_OVERLOADS(Resume, void(), void(managed::Ref<managed::String>), void(Target), void(Target, bool),
        void(Target, managed::Ref<managed::String>), void(Target, managed::Ref<managed::String>, bool))
    VELMO_OVERLOADS(Count, int32_t(), int32_t(managed::Ref<managed::String>), int32_t(Target),
        int32_t(Target, managed::Ref<managed::String>))
    VELMO_METHODS(Hash)
    // The recoil steps and the transform followers.
    VELMO_METHODS(StepRecoilRotation, StepRecoilScale)
    VELMO_OVERLOADS(RotateStep, void(Target, Args), void(Target, V3, float))
    VELMO_OVERLOADS(ScaleStep, void(Target, Args), void(Target, V3, float))
    VELMO_OVERLOADS(MoveStep, void(Target, Args), void(Target, V3, float))
    VELMO_OVERLOADS(FaceStep, void(Target, Args), void(Target, V3, float))
    // Entry points.
    VELMO_METHODS(ValueTo)
    VELMO_OVERLOADS(ColorTo, void(Target, Args), void(Target, VelmoEngine::Color, float))
    VELMO_OVERLOADS(ColorFrom, void(Target, Args), void(Target, VelmoEngine::Color, float))
    VELMO_OVERLOADS(FadeTo, void(Target, Args), void(Target, float, float))
    VELMO_OVERLOADS(FadeFrom, void(Target, Args), void(Target, float, float))
    VELMO_OVERLOADS(ScreenFadeTo, void(Args), void(float, float))
    VELMO_OVERLOADS(ScreenFadeFrom, void(Args), void(float, float))
    VELMO_OVERLOADS(SoundTo, void(Target, Args), void(Target, float, float, float))
    VELMO_OVERLOADS(SoundFrom, void(Target, Args), void(Target, float, float, float))
    VELMO_OVERLOADS(PlayClip, void(Target, Args), void(Target, managed::Ref<AudioClip>, float))
    VELMO_METHODS(Warmup)
    // The transform kinds: a table form and a (vector, duration) form each.
#define VELMO_TWEEN_TRANSFORM_KIND(Operation) VELMO_OVERLOADS(Operation, void(Target, Args), void(Target, V3, float))
    VELMO_TWEEN_TRANSFORM_KIND(MoveTo)
    VELMO_TWEEN_TRANSFORM_KIND(MoveFrom)
    VELMO_TWEEN_TRANSFORM_KIND(MoveAdd)
    VELMO_TWEEN_TRANSFORM_KIND(MoveBy)
    VELMO_TWEEN_TRANSFORM_KIND(ScaleTo)
    VELMO_TWEEN_TRANSFORM_KIND(ScaleFrom)
    VELMO_TWEEN_TRANSFORM_KIND(ScaleAdd)
    VELMO_TWEEN_TRANSFORM_KIND(ScaleBy)
    VELMO_TWEEN_TRANSFORM_KIND(RotateTo)
    VELMO_TWEEN_TRANSFORM_KIND(RotateFrom)
    VELMO_TWEEN_TRANSFORM_KIND(RotateAdd)
    VELMO_TWEEN_TRANSFORM_KIND(RotateBy)
    VELMO_TWEEN_TRANSFORM_KIND(FaceTo)
    VELMO_TWEEN_TRANSFORM_KIND(FaceFrom)
    VELMO_TWEEN_TRANSFORM_KIND(ShakePosition)
    VELMO_TWEEN_TRANSFORM_KIND(ShakeRotation)
    VELMO_TWEEN_TRANSFORM_KIND(ShakeScale)
    VELMO_TWEEN_TRANSFORM_KIND(RecoilPosition)
    VELMO_TWEEN_TRANSFORM_KIND(RecoilRotation)
    VELMO_TWEEN_TRANSFORM_KIND(RecoilScale)
#undef VELMO_TWEEN_TRANSFORM_KIND
    // The value followers.
    VELMO_METHODS(FloatStep, Vector2Step, Vector3Step, RectStep)
    VELMO_OVERLOADS(ColorStep, void(Target, Args), void(Target, VelmoEngine::Color, float))
    VELMO_OVERLOADS(FadeStep, void(Target, Args), void(Target, float, float))
    VELMO_OVERLOADS(SoundStep, void(Target, Args), void(Target, float, float, float))
    // The screen fade.
    VELMO_STATIC_FIELDS(0, screenFadeObject)
    VELMO_METHODS(MakeScreenTexture)
    VELMO_OVERLOADS(AddScreenFade,
        managed::Ref<VelmoEngine::GameObject>(managed::Ref<VelmoEngine::Texture2D>, int32_t),
        managed::Ref<VelmoEngine::GameObject>(managed::Ref<VelmoEngine::Texture2D>),
        managed::Ref<VelmoEngine::GameObject>())
    VELMO_METHODS(SwapScreenFadeTexture, SetScreenFadeDepth, DestroyScreenFade)
    // Path drawing.
    VELMO_METHODS(DrawPolyline, DrawCurve)
    VELMO_OVERLOADS(DrawLine, void(managed::Ref<Vector3Array>), void(managed::Ref<Vector3Array>, VelmoEngine::Color),
        void(managed::Ref<TransformArray>), void(managed::Ref<TransformArray>, VelmoEngine::Color))
    VELMO_OVERLOADS(DrawLineGizmo, void(managed::Ref<Vector3Array>),
        void(managed::Ref<Vector3Array>, VelmoEngine::Color), void(managed::Ref<TransformArray>),
        void(managed::Ref<TransformArray>, VelmoEngine::Color))
    VELMO_OVERLOADS(DrawLineHandle, void(managed::Ref<Vector3Array>),
        void(managed::Ref<Vector3Array>, VelmoEngine::Color), void(managed::Ref<TransformArray>),
        void(managed::Ref<TransformArray>, VelmoEngine::Color))
    VELMO_OVERLOADS(DrawPath, void(managed::Ref<Vector3Array>), void(managed::Ref<Vector3Array>, VelmoEngine::Color),
        void(managed::Ref<TransformArray>), void(managed::Ref<TransformArray>, VelmoEngine::Color))
    VELMO_OVERLOADS(DrawPathGizmo, void(managed::Ref<Vector3Array>),
        void(managed::Ref<Vector3Array>, VelmoEngine::Color), void(managed::Ref<TransformArray>),
        void(managed::Ref<TransformArray>, VelmoEngine::Color))
    VELMO_OVERLOADS(DrawPathHandle, void(managed::Ref<Vector3Array>),
        void(managed::Ref<Vector3Array>, VelmoEngine::Color), void(managed::Ref<TransformArray>),
        void(managed::Ref<TransformArray>, VelmoEngine::Color))

    using Vector3Array = managed::Array<VelmoEngine::Vector3>;
    using TransformArray = managed::Array<managed::Ref<VelmoEngine::Transform>>;

    // Managed "Tweener+EaseType": the rows of the easing table.
    enum class EaseType : int32_t
    {
        QuadIn = 0,
        QuadOut = 1,
        QuadInOut = 2,
        CubicIn = 3,
        CubicOut = 4,
        CubicInOut = 5,
        QuartIn = 6,
        QuartOut = 7,
        QuartInOut = 8,
        QuintIn = 9,
        QuintOut = 10,
        QuintInOut = 11,
        SineIn = 12,
        SineOut = 13,
        SineInOut = 14,
        ExpoIn = 15,
        ExpoOut = 16,
        ExpoInOut = 17,
        CircIn = 18,
        CircOut = 19,
        CircInOut = 20,
        Linear = 21,
        Spring = 22,
        BounceIn = 23,
        BounceOut = 24,
        BounceInOut = 25,
        BackIn = 26,
        BackOut = 27,
        BackInOut = 28,
        ElasticIn = 29,
        ElasticOut = 30,
        ElasticInOut = 31,
        // The recoil tweens' own curve (recoilCurve): no easing function, which only they accept.
        Recoil = 32,
    };
    // The kinds with an easing function: 0..31.
    static constexpr int32_t kEaseTypeCount = 32;

    // Managed "Tweener+LoopType": what a tween does once it completes: stop, restart from the beginning, or run
    // back and forth.
    enum class LoopType : int32_t
    {
        None = 0,
        Loop = 1,
        PingPong = 2,
    };

    // easing(start, end, value), called on the component: (this->*easing)(start, end, value). A member-function
    // pointer rather than a delegate: it is chosen once and called per component and frame, and holding no
    // reference to the component it makes no cycle. Null until SelectEasing finds a kind of 0..31.
    using EasingFunction = float (Tweener::*)(float start, float end, float value);
    // The kind's per-frame application, installed by the target generation: (this->*applyStep)().
    using ApplyTween = void (Tweener::*)();
    // The launched tweens' parameter tables, newest first.
    using TweenTableList = managed::List<managed::Ref<managed::Hashtable>>;

    // Managed "Tweener+NamedValueColor": the material colour property a colour tween drives on a renderer; for
    // scripts each member is named after its shader property ("_Color", "_TintColor"). Unscoped, so that it reads
    // as the int32 it is declared as.
    enum NamedValueColor : int32_t
    {
        MainColor = 0,
        TintColor = 1,
    };
    // The shader property name of a member; "_Color" for a number outside the enumeration.
    static const char* NamedColorProperty(NamedValueColor member);

    // Managed "Tweener+Defaults": the kit's fixed settings, read where a parameter table gives no value.
    class Defaults : public managed::Object
    {
        VELMO_MEMBERS(Defaults)
        VELMO_STATIC_FIELDS(managed::kFieldPublic | managed::kFieldInitOnly, defaultDuration, defaultDelay,
            defaultColorProperty, defaultEaseKind, defaultLocal, defaultSpace, defaultColor, updateTimeFraction,
            updateTime, fadeDepth, lookAheadAmount, defaultRealTime, defaultUp)
    public:
        static inline const float defaultDuration = 1.0f;
        static inline const float defaultDelay = 0.0f;
        static inline const NamedValueColor defaultColorProperty = MainColor;
        static inline const EaseType defaultEaseKind = EaseType::ExpoOut;
        static inline const bool defaultLocal = false;
        static inline const VelmoEngine::Space defaultSpace = VelmoEngine::Space::Self;
        static inline const VelmoEngine::Color defaultColor = VelmoEngine::Color::get_white();
        static inline const float updateTimeFraction = 0.05f;
        static inline const float updateTime = 1.0f * updateTimeFraction;
        static inline const int32_t fadeDepth = 999999;
        static inline const float lookAheadAmount = 0.05f;
        static inline const bool defaultRealTime = false;
        static inline const VelmoEngine::Vector3 defaultUp = VelmoEngine::Vector3::get_up();
    };

    // Managed "Tweener+CRSpline": a Catmull-Rom spline over its own copy of a control-point array, kept by a path
    // tween so that it does not rebuild the array every frame.
    class CRSpline : public managed::Object
    {
        VELMO_MEMBERS(CRSpline)
        VELMO_FIELDS(managed::kFieldPublic, points)
        VELMO_METHODS(Interp)

    public:
        CRSpline();
        // Copies the points (null gives an empty spline, which Interp refuses).
        explicit CRSpline(managed::Ref<Vector3Array> points);
        CRSpline(std::initializer_list<VelmoEngine::Vector3> points);

        // CurvePoint over the spline's points.
        VelmoEngine::Vector3 Interp(float t) const;

        managed::Ref<Vector3Array> points;
    };

    // Sets easing from easeKind; a kind outside 0..31 leaves it as it is.
    void SelectEasing();

    float QuadIn(float start, float end, float value);
    float QuadOut(float start, float end, float value);
    float QuadInOut(float start, float end, float value);
    float CubicIn(float start, float end, float value);
    float CubicOut(float start, float end, float value);
    float CubicInOut(float start, float end, float value);
    float QuartIn(float start, float end, float value);
    float QuartOut(float start, float end, float value);
    float QuartInOut(float start, float end, float value);
    float QuintIn(float start, float end, float value);
    float QuintOut(float start, float end, float value);
    float QuintInOut(float start, float end, float value);
    float SineIn(float start, float end, float value);
    float SineOut(float start, float end, float value);
    float SineInOut(float start, float end, float value);
    float ExpoIn(float start, float end, float value);
    float ExpoOut(float start, float end, float value);
    float ExpoInOut(float start, float end, float value);
    float CircIn(float start, float end, float value);
    float CircOut(float start, float end, float value);
    float CircInOut(float start, float end, float value);
    float Linear(float start, float end, float value);
    float Spring(float start, float end, float value);
    float BounceIn(float start, float end, float value);
    float BounceOut(float start, float end, float value);
    float BounceInOut(float start, float end, float value);
    float BackIn(float start, float end, float value);
    float BackOut(float start, float end, float value);
    float BackInOut(float start, float end, float value);
    float ElasticIn(float start, float end, float value);
    float ElasticOut(float start, float end, float value);
    float ElasticInOut(float start, float end, float value);

    // Degrees, the short way round; value is not clamped and the result not wrapped into 0..360.
    float shortestTurn(float start, float end, float value);
    // 0 at value 0 and 1; between, a swing of period 0.3 that dies away.
    float recoilCurve(float amplitude, float value);

    // The path's points with one mirrored point before and after (for a closed path, the points across the
    // joint). Null, with an error, for a path of fewer than 2 points.
    static managed::Ref<Vector3Array> MakeControlPoints(managed::Ref<Vector3Array> path);
    // The uniform Catmull-Rom point at fraction t of the whole curve; above 1 the last section is extrapolated.
    // Zero, with an error, for t below 0 or not a number and for fewer than 4 control points.
    static VelmoEngine::Vector3 CurvePoint(managed::Ref<Vector3Array> controlPoints, float t);

    // Path operations over nodes given as points or as transforms (their world positions, read at the call).
    // Each builds the control points afresh. A path of fewer than 2 nodes, a null or destroyed node transform,
    // a fraction below 0 or not finite (also scaled to the curve's sections), a null target: an error, and 0,
    // the zero vector or no move.
    // The curve's length, summed over 20 straight samples per node.
    static float MeasurePath(managed::Ref<Vector3Array> nodes);
    static float MeasurePath(managed::Ref<TransformArray> nodes);
    // The curve point at fraction (0 the first node, 1 the last; above 1 the last section goes on).
    static VelmoEngine::Vector3 PathPoint(managed::Ref<Vector3Array> nodes, float fraction);
    static VelmoEngine::Vector3 PathPoint(managed::Ref<TransformArray> nodes, float fraction);
    // Sets the target's world position to PathPoint(nodes, fraction); a game object moves by its transform.
    static void PlaceOnPath(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<Vector3Array> nodes,
                            float fraction);
    static void PlaceOnPath(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<TransformArray> nodes,
                            float fraction);
    static void PlaceOnPath(managed::Ref<VelmoEngine::Transform> target, managed::Ref<Vector3Array> nodes,
                            float fraction);
    static void PlaceOnPath(managed::Ref<VelmoEngine::Transform> target, managed::Ref<TransformArray> nodes,
                            float fraction);

    // Path drawing (PathCurve.cpp, PathOperations.cpp), in gizmo lines: mode kDrawGizmo draws, kDrawHandle logs an
    // error per segment or sample instead (the player has no handles), any other text draws nothing. The colour is
    // set first, in every mode.
    static constexpr const char* kDrawGizmo = "gizmo";
    static constexpr const char* kDrawHandle = "handle";
    // The straight segments between consecutive points.
    static void DrawPolyline(managed::Ref<Vector3Array> points, VelmoEngine::Color color,
                             managed::Ref<managed::String> mode);
    // The curve through the path in 20 straight samples per point, each drawn from its end back to its start. Fewer
    // than 2 points: an error, and nothing drawn.
    static void DrawCurve(managed::Ref<Vector3Array> path, VelmoEngine::Color color,
                          managed::Ref<managed::String> mode);
    // The six families over them, for points or transforms (world positions read at the call), in the colour given
    // or Defaults::defaultColor: DrawLine and DrawLineGizmo (polyline, gizmo), DrawLineHandle (polyline, handle),
    // DrawPath and DrawPathGizmo (curve, gizmo), DrawPathHandle (curve, handle). No nodes (or null) draw nothing;
    // a null or destroyed node transform, and a curve of one node, are errors and draw nothing.
    static void DrawLine(managed::Ref<Vector3Array> nodes);
    static void DrawLine(managed::Ref<Vector3Array> nodes, VelmoEngine::Color color);
    static void DrawLine(managed::Ref<TransformArray> nodes);
    static void DrawLine(managed::Ref<TransformArray> nodes, VelmoEngine::Color color);
    static void DrawLineGizmo(managed::Ref<Vector3Array> nodes);
    static void DrawLineGizmo(managed::Ref<Vector3Array> nodes, VelmoEngine::Color color);
    static void DrawLineGizmo(managed::Ref<TransformArray> nodes);
    static void DrawLineGizmo(managed::Ref<TransformArray> nodes, VelmoEngine::Color color);
    static void DrawLineHandle(managed::Ref<Vector3Array> nodes);
    static void DrawLineHandle(managed::Ref<Vector3Array> nodes, VelmoEngine::Color color);
    static void DrawLineHandle(managed::Ref<TransformArray> nodes);
    static void DrawLineHandle(managed::Ref<TransformArray> nodes, VelmoEngine::Color color);
    static void DrawPath(managed::Ref<Vector3Array> nodes);
    static void DrawPath(managed::Ref<Vector3Array> nodes, VelmoEngine::Color color);
    static void DrawPath(managed::Ref<TransformArray> nodes);
    static void DrawPath(managed::Ref<TransformArray> nodes, VelmoEngine::Color color);
    static void DrawPathGizmo(managed::Ref<Vector3Array> nodes);
    static void DrawPathGizmo(managed::Ref<Vector3Array> nodes, VelmoEngine::Color color);
    static void DrawPathGizmo(managed::Ref<TransformArray> nodes);
    static void DrawPathGizmo(managed::Ref<TransformArray> nodes, VelmoEngine::Color color);
    static void DrawPathHandle(managed::Ref<Vector3Array> nodes);
    static void DrawPathHandle(managed::Ref<Vector3Array> nodes, VelmoEngine::Color color);
    static void DrawPathHandle(managed::Ref<TransformArray> nodes);
    static void DrawPathHandle(managed::Ref<TransformArray> nodes, VelmoEngine::Color color);

    // Life cycle (TweenerLifeCycle.cpp). The engine's messages:
    // The record from the newest table of this object, the easing chosen, the real-time clock read.
    void Awake();
    // Waits out the delay (through DelayRoutine), then BeginTween.
    managed::Ref<managed::IEnumerator> Start();
    void Update();
    void FixedUpdate();
    // Re-enabled after a pause: the remaining delay is waited out again.
    void OnEnable();
    void OnDisable();
    // Update's and FixedUpdate's common step.
    void FrameStep();

    // Routines started by name.
    managed::Ref<managed::IEnumerator> DelayRoutine();
    managed::Ref<managed::IEnumerator> RestartRoutine();

    // Steps.
    void LoadTable();
    void BeginTween();
    void StepTween();
    void AdvanceProgress();
    void CompleteTween();
    void LoopTween();
    void Dispose();
    void RestartDelay();
    // Against the running tweens of this object of the same kind: one with other settings is discarded, a
    // duplicate of one discards this tween; the first value tween in component order ends the check.
    void CheckConflicts();
    // Sends the callback named under callbackKey ("onbegin", "onstep", "onfinish") unless the table is a child's.
    void InvokeCallback(managed::Ref<managed::String> callbackKey);
    // The preparation dispatch (TweenerDispatch.cpp): from kind and variant, runs the preparation, which fills the
    // work arrays, then installs the step as applyStep. A kind or variant it does not know, or a preparation that
    // fails, leaves applyStep as it was, and the tween then applies nothing.
    void PrepareTween();
    // kind / variant texts to their numbers; -1 for a text (or null) the map lacks.
    static int32_t KindNumber(const managed::Ref<managed::String>& kindText);
    static int32_t VariantNumber(int32_t kindNumber, const managed::Ref<managed::String>& variantText);

    // Value tweens (TweenerValues.cpp): floatValues, pairValues, vectorValues, colorValues (row 0), rectValues hold
    // start, end, current; the current value goes to the table under "onsteparg".
    void PrepareScalarValue();
    void PreparePairValue();
    void PrepareTripleValue();
    void PrepareTintValue();
    void PrepareAreaValue();
    void StepScalarValue();
    void StepPairValue();
    void StepTripleValue();
    void StepTintValue();
    void StepAreaValue();

    // Colour tween (TweenerColor.cpp): colorValues, one row of start, end, current per coloured target.
    void PrepareColorTo();
    void StepColorTo();

    // Sound and clip tweens (TweenerSound.cpp).
    void PrepareSoundTo();
    void StepSoundTo();
    void PreparePlayClip();
    void StepPlayClip();

    // Face tween (TweenerFace.cpp).
    void PrepareFaceTo();
    void StepFaceTo();

    // Path move (TweenerPathMove.cpp): spline over the path's control points.
    void PreparePathMove();
    void StepPathMove();

    // Move tweens (TweenerMoves.cpp).
    void PrepareMoveTo();
    void StepMoveTo();
    void PrepareMoveBy();
    void StepMoveBy();

    // Scale and rotate tweens (TweenerScaleRotate.cpp). vectorValues: [0] start, [1] end, [2] current (local
    // scale, or world Euler angles in degrees); RotateAdd and RotateBy add [3], the angles their last step reached.
    void PrepareScaleTo();
    void PrepareScaleBy();
    void PrepareScaleAdd();
    void StepScale();
    void PrepareRotateTo();
    void StepRotateTo();
    void PrepareRotateAdd();
    void PrepareRotateBy();
    void StepRotateAdd();

    // Shake tweens (TweenerShake.cpp). vectorValues: [0] start (world position, local scale or world Euler
    // angles), [1] amount, [2] current offset. Position recoil (TweenerRecoil.cpp, with the rotation and scale
    // recoils below): [0] start world position, [1] amplitude, [2] displacement, [3] displacement applied, [4] world
    // Euler angles at the start.
    void PrepareShakePosition();
    void PrepareShakeScale();
    void PrepareShakeRotation();
    void StepShakePosition();
    void StepShakeScale();
    void StepShakeRotation();
    void PrepareRecoilPosition();
    void StepRecoilPosition();

    // The rigid-body hand-over of the moving and turning steps: positionAfter is the transform's position (world
    // Euler angles); with a rigid body the transform goes back to positionBefore and the body carries out the move.
    void HandOverMove(VelmoEngine::Transform& transform);
    void HandOverTurn(VelmoEngine::Transform& transform);

    // Puts the table at the front of tweenList and adds a component to the target; the table gets "uid" and
    // "host" when it lacks them.
    static void Launch(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::Hashtable> table);
    // The target's instance id in decimal and two characters drawn from kIdAlphabet.
    static managed::Ref<managed::String> NewId(managed::Ref<VelmoEngine::GameObject> target);
    // 61 characters; Random.Range(0, 60) never draws the last.
    static constexpr const char* kIdAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";

    // Made when the image is declared; never replaced.
    static managed::Ref<TweenTableList> tweenList;

    // The record, in this order.
    managed::Ref<managed::String> tweenId;
    managed::Ref<managed::String> kindName;
    managed::Ref<managed::String> variantName;
    managed::Ref<managed::String> tweenName;
    managed::Ref<managed::Hashtable> arguments;
    EasingFunction easeFunction = nullptr;
    ApplyTween applyStep = nullptr;
    managed::Ref<AudioSource> audioTarget;
    managed::Ref<Vector3Array> vectorValues;
    managed::Ref<managed::Array<VelmoEngine::Vector2>> pairValues;
    // Rows of three (start, end, current), one row per coloured target, row r at 3r.
    managed::Ref<managed::Array<VelmoEngine::Color>> colorValues;
    managed::Ref<managed::Array<float>> floatValues;
    managed::Ref<managed::Array<VelmoEngine::Rect>> rectValues;
    managed::Ref<CRSpline> spline;
    EaseType easeKind = Defaults::defaultEaseKind;
    float tweenDuration = 0.0f;
    float tweenDelay = 0.0f;
    LoopType loopKind = LoopType::None;
    bool running = false;
    bool paused = false;
    float elapsed = 0.0f;
    float fraction = 0.0f;
    float delayBegan = 0.0f;
    bool useLocal = false;
    bool looping = false;
    bool reverse = false;
    bool resumedFromPause = false;
    bool usesPhysics = false;
    VelmoEngine::Space translateSpace = VelmoEngine::Space::Self;
    VelmoEngine::Vector3 positionBefore;
    VelmoEngine::Vector3 positionAfter;
    NamedValueColor namedColor = MainColor;
    float lastRealTime = 0.0f;
    bool useRealTime = false;
    // Set by Dispose: the engine destroys the component at the end of the frame, and nothing may step it before.
    bool disposed = false;

    // What the per-frame steps ask of the table, kept with the table's address and stamp: while both match, the
    // table holds the same keys, so the answers stand (a script may change the table at any time). While no table
    // at all was made or changed since (the newest stamp), the table itself is not read.
    struct TableProbe
    {
        const managed::Hashtable* table = nullptr;
        uint64_t stamp = 0;
        uint64_t newestStamp = 0;
        bool hasOnStep = false;
        bool hasWatchPoint = false;
    };
    const TableProbe& ProbeTable();
    TableProbe tableProbe;

    // The component's transform: kept while the component stays bound to the native component it was asked for
    // (a component's transform never changes); an unbound one asks the engine every time, which raises as it
    // always did. Null for a dead transform.
    VelmoEngine::Transform* OwnTransform();
    managed::Ref<VelmoEngine::Transform> ownTransform;
    const void* ownTransformOf = nullptr;
    // The first count slots of a work array, checked once: a shorter array raises at its first missing slot, as
    // indexing them in order would.
    static VelmoEngine::Vector3* WorkSlots(Vector3Array& work, int32_t count);

    // Control of launched tweens: stop, pause, resume, count, and tables from argument lists (TweenerControl.cpp).
    // filter matches the start of kind + variant without regard to case; name matches tweenName exactly. A null
    // target, filter or name is an error; a destroyed target has no tweens. With includeChildren, the whole
    // hierarchy below the target too, depth first.
    using HashValues = managed::Array<managed::Ref<managed::Object>>;
    // Discards every launched tween, then empties tweenList.
    static void Stop();
    static void Stop(managed::Ref<managed::String> filter);
    static void StopByLabel(managed::Ref<managed::String> name);
    static void Stop(managed::Ref<VelmoEngine::GameObject> target);
    static void Stop(managed::Ref<VelmoEngine::GameObject> target, bool includeChildren);
    static void Stop(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> filter);
    static void StopByLabel(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> name);
    static void Stop(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> filter,
                     bool includeChildren);
    static void StopByLabel(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> name,
                           bool includeChildren);
    // Disables the tweens; a pending delay is shortened by the time waited and its routine stopped.
    static void Pause();
    static void Pause(managed::Ref<managed::String> filter);
    static void Pause(managed::Ref<VelmoEngine::GameObject> target);
    static void Pause(managed::Ref<VelmoEngine::GameObject> target, bool includeChildren);
    static void Pause(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> filter);
    static void Pause(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> filter,
                      bool includeChildren);
    // Enables the tweens; OnEnable waits out what is left of a delay.
    static void Resume();
    static void Resume(managed::Ref<managed::String> filter);
    static void Resume(managed::Ref<VelmoEngine::GameObject> target);
    static void Resume(managed::Ref<VelmoEngine::GameObject> target, bool includeChildren);
    static void Resume(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> filter);
    static void Resume(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> filter,
                       bool includeChildren);
    // Without a target: tables in tweenList; with one: tween components on it.
    static int32_t Count();
    static int32_t Count(managed::Ref<managed::String> filter);
    static int32_t Count(managed::Ref<VelmoEngine::GameObject> target);
    static int32_t Count(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> filter);
    // A table of the (key, value) pairs in order. Null, with an error, for a null array, an odd count or a key
    // that is not a string; a repeated key raises ArgumentException to the caller.
    static managed::Ref<managed::Hashtable> Hash(managed::Ref<HashValues> values);

    // Recoil rotation and scale steps, and the transform followers (TweenerRecoil.cpp, TweenerFollowers.cpp).
    // vectorValues for the recoil steps: rotation [0] start world Euler angles, [1] amplitude, [2] offset, [3] offset
    // applied; scale [0] start local scale, [1] amplitude, [2] offset. The amplitude is the table's "extent", else
    // its axisx, axisy, axisz.
    void PrepareRecoilRotation();
    void PrepareRecoilScale();
    void StepRecoilRotation();
    void StepRecoilScale();
    // Called once per frame: each moves the target part of the way toward the table's goal, keeping nothing.
    static void RotateStep(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::Hashtable> table);
    static void RotateStep(managed::Ref<VelmoEngine::GameObject> target, VelmoEngine::Vector3 rotation,
                               float duration);
    static void ScaleStep(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::Hashtable> table);
    static void ScaleStep(managed::Ref<VelmoEngine::GameObject> target, VelmoEngine::Vector3 scale, float duration);
    static void MoveStep(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::Hashtable> table);
    static void MoveStep(managed::Ref<VelmoEngine::GameObject> target, VelmoEngine::Vector3 position,
                               float duration);
    static void FaceStep(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::Hashtable> table);
    static void FaceStep(managed::Ref<VelmoEngine::GameObject> target, VelmoEngine::Vector3 point, float duration);

    // Entry points (TweenerEntryPoints.cpp; the move, scale, rotate and face ones TweenerTransformEntry.cpp). Each
    // completes the caller's table in place and launches it; the convenience forms build the table with Hash. A
    // null table or a null or destroyed target logs an error and nothing is changed or launched.
    using Target = managed::Ref<VelmoEngine::GameObject>;
    using Args = managed::Ref<managed::Hashtable>;
    using V3 = VelmoEngine::Vector3;
    static void ValueTo(Target target, Args table);
    static void ColorTo(Target target, Args table);
    static void ColorTo(Target target, VelmoEngine::Color color, float time);
    static void ColorFrom(Target target, Args table);
    static void ColorFrom(Target target, VelmoEngine::Color color, float time);
    static void FadeTo(Target target, Args table);
    static void FadeTo(Target target, float alpha, float time);
    static void FadeFrom(Target target, Args table);
    static void FadeFrom(Target target, float alpha, float time);
    static void ScreenFadeTo(Args table);
    static void ScreenFadeTo(float amount, float time);
    static void ScreenFadeFrom(Args table);
    static void ScreenFadeFrom(float amount, float time);
    static void SoundTo(Target target, Args table);
    static void SoundTo(Target target, float volume, float pitch, float time);
    static void SoundFrom(Target target, Args table);
    static void SoundFrom(Target target, float volume, float pitch, float time);
    static void PlayClip(Target target, Args table);
    static void PlayClip(Target target, managed::Ref<AudioClip> clip, float delay);
    static void MoveTo(Target target, Args table);
    static void MoveTo(Target target, V3 position, float time);
    static void MoveFrom(Target target, Args table);
    static void MoveFrom(Target target, V3 position, float time);
    static void MoveAdd(Target target, Args table);
    static void MoveAdd(Target target, V3 amount, float time);
    static void MoveBy(Target target, Args table);
    static void MoveBy(Target target, V3 amount, float time);
    static void ScaleTo(Target target, Args table);
    static void ScaleTo(Target target, V3 scale, float time);
    static void ScaleFrom(Target target, Args table);
    static void ScaleFrom(Target target, V3 scale, float time);
    static void ScaleAdd(Target target, Args table);
    static void ScaleAdd(Target target, V3 amount, float time);
    static void ScaleBy(Target target, Args table);
    static void ScaleBy(Target target, V3 amount, float time);
    static void RotateTo(Target target, Args table);
    static void RotateTo(Target target, V3 eulerAngles, float time);
    static void RotateFrom(Target target, Args table);
    static void RotateFrom(Target target, V3 eulerAngles, float time);
    static void RotateAdd(Target target, Args table);
    static void RotateAdd(Target target, V3 amount, float time);
    static void RotateBy(Target target, Args table);
    static void RotateBy(Target target, V3 amount, float time);
    static void FaceTo(Target target, Args table);
    static void FaceTo(Target target, V3 point, float time);
    static void FaceFrom(Target target, Args table);
    static void FaceFrom(Target target, V3 point, float time);
    static void ShakePosition(Target target, Args table);
    static void ShakePosition(Target target, V3 amount, float time);
    static void ShakeRotation(Target target, Args table);
    static void ShakeRotation(Target target, V3 amount, float time);
    static void ShakeScale(Target target, Args table);
    static void ShakeScale(Target target, V3 amount, float time);
    static void RecoilPosition(Target target, Args table);
    static void RecoilPosition(Target target, V3 amount, float time);
    static void RecoilRotation(Target target, Args table);
    static void RecoilRotation(Target target, V3 amount, float time);
    static void RecoilScale(Target target, Args table);
    static void RecoilScale(Target target, V3 amount, float time);
    // A relative move of zero length and duration.
    static void Warmup(Target target);

    // Value, colour, fade and audio followers (TweenerValueFollowers.cpp), called once per frame. The value ones
    // answer current + (goal - current) × speed × the frame time, per component.
    static float FloatStep(float current, float goal, float speed);
    static VelmoEngine::Vector2 Vector2Step(VelmoEngine::Vector2 current, VelmoEngine::Vector2 goal, float speed);
    static VelmoEngine::Vector3 Vector3Step(VelmoEngine::Vector3 current, VelmoEngine::Vector3 goal, float speed);
    static VelmoEngine::Rect RectStep(VelmoEngine::Rect current, VelmoEngine::Rect goal, float speed);
    // Smooths the colour of the target's GUI texture, GUI text, renderer or light toward "tint" (else the
    // channels given); with the children first unless "withchildren" is false.
    static void ColorStep(Target target, Args table);
    static void ColorStep(Target target, VelmoEngine::Color color, float duration);
    // ColorStep toward the alpha "opacity", which it copies into the table's "alphapart".
    static void FadeStep(Target target, Args table);
    static void FadeStep(Target target, float alpha, float duration);
    // Smooths the volume and pitch of "soundsource", else the target's audio source, toward "loudness" and
    // "pitchlevel".
    static void SoundStep(Target target, Args table);
    static void SoundStep(Target target, float volume, float pitch, float duration);

    // Screen fade overlay (TweenerFade.cpp): the kit's full-screen fade object, null until AddScreenFade makes it.
    static managed::Ref<VelmoEngine::GameObject> screenFadeObject;
    // A screen-sized texture of one colour (ARGB32, no mip maps).
    static managed::Ref<VelmoEngine::Texture2D> MakeScreenTexture(VelmoEngine::Color color);
    // A new overlay object "TweenCameraFade" at (0.5, 0.5, depth) with a GUITexture of texture, tinted
    // (0.5, 0.5, 0.5, 0); null, changing nothing, while one is present. Without a texture: a black one; without a
    // depth: Defaults::fadeDepth.
    static managed::Ref<VelmoEngine::GameObject> AddScreenFade(managed::Ref<VelmoEngine::Texture2D> texture,
                                                               int32_t depth);
    static managed::Ref<VelmoEngine::GameObject> AddScreenFade(managed::Ref<VelmoEngine::Texture2D> texture);
    static managed::Ref<VelmoEngine::GameObject> AddScreenFade();
    // Without an overlay these do nothing; the destruction is the engine's deferred one.
    static void SwapScreenFadeTexture(managed::Ref<VelmoEngine::Texture2D> texture);
    static void SetScreenFadeDepth(int32_t depth);
    static void DestroyScreenFade();

    // Late-frame facing of moving, shaking and recoiling tweens (TweenerFace.cpp).
    void LateUpdate();
};

// Declares the kit's classes in image "Tween" (after the engine API image). Idempotent.
inline constexpr const char* kTweenImageName = "Tween";
void RegisterTweenImage();

} // namespace Tween
