#pragma once
// The methods the engine calls on a script by their names: one list for the managed side (a script class's
// declaration finds them in the class) and the bridge (its method table).

// The common script methods, each once, in the bridge's table order (which repeats "Start" and "Main" after
// "OnDisableINTERNAL" for their coroutine forms).
#define VELMO_COMMON_SCRIPT_METHODS_FIRST(X)                                                                      \
    X(Update) X(LateUpdate) X(FixedUpdate) X(Awake) X(Start) X(Main) X(OnRenderObject) X(OnEnable) X(OnDisable)   \
    X(OnDisableINTERNAL)
#define VELMO_COMMON_SCRIPT_METHODS_REST(X)                                                                       \
    X(OnRenderImage) X(OnDrawGizmos) X(OnGUI) X(OnValidate) X(OnSerializeNetworkView) X(OnNetworkInstantiate)     \
    X(OnDestroy) X(OnAudioFilterRead) X(OnDidApplyAnimationProperties)
#define VELMO_COMMON_SCRIPT_METHODS(X) VELMO_COMMON_SCRIPT_METHODS_FIRST(X) VELMO_COMMON_SCRIPT_METHODS_REST(X)

// The engine messages that reach scripts (the message registry's messages sent to scripts).
#define VELMO_SCRIPT_MESSAGES(X)                                                                                   \
    X(OnTriggerEnter) X(OnTriggerExit) X(OnTriggerStay) X(OnCollisionEnter) X(OnCollisionExit) X(OnCollisionStay)  \
    X(OnCollisionEnter2D) X(OnCollisionExit2D) X(OnCollisionStay2D) X(OnTriggerEnter2D) X(OnTriggerExit2D)         \
    X(OnTriggerStay2D) X(OnJointBreak) X(OnParticleCollision) X(OnBecameVisible) X(OnBecameInvisible)              \
    X(OnWillRenderObject) X(OnPreCull) X(OnPostRender) X(OnPreRender) X(OnControllerColliderHit) X(OnAnimatorMove) \
    X(OnAnimatorIK) X(OnServerInitialized) X(OnPlayerConnected) X(OnConnectedToServer) X(OnPlayerDisconnected)     \
    X(OnDisconnectedFromServer) X(OnFailedToConnect) X(OnFailedToConnectToMasterServer)                            \
    X(OnDisconnectedFromMasterServer) X(OnMasterServerEvent) X(OnLevelWasLoaded) X(OnApplicationPause)             \
    X(OnApplicationFocus) X(OnApplicationQuit) X(OnTerrainChanged) X(SetLightmapIndex) X(ShiftLightmapIndex)       \
    X(OnRectTransformRemoved) X(OnRectTransformDimensionsChange)

#define VELMO_SCRIPT_METHOD_NAME_STRING(name) #name,

namespace VelmoEngine {
// The bridge's table of the common methods, by index.
inline constexpr const char* kCommonScriptMethodNames[] = {
    VELMO_COMMON_SCRIPT_METHODS_FIRST(VELMO_SCRIPT_METHOD_NAME_STRING) "Start", "Main",
    VELMO_COMMON_SCRIPT_METHODS_REST(VELMO_SCRIPT_METHOD_NAME_STRING)};
inline constexpr const char* kScriptMessageNames[] = {VELMO_SCRIPT_MESSAGES(VELMO_SCRIPT_METHOD_NAME_STRING)};
} // namespace VelmoEngine
