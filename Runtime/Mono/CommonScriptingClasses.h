#pragma once
// The managed classes and methods the engine calls by name, found once after
// the assemblies load (FillCommonScriptingClasses) and cleared before a load
// pass. Required entries report a missing class or method; optional ones
// are silently null. Users test optional entries for null.
#include "Runtime/Mono/ScriptingTypes.h"

struct CommonScriptingClasses
{
    // Required engine classes ("VelmoEngine.dll", namespace "VelmoEngine").
    ScriptingClassPtr monoBehaviour, component, scriptableObject, vector2, vector3, vector4, rect, rectOffset,
        quaternion, matrix4x4, bounds, resolution, particle, color, color32, camera, renderTexture, layerMask,
        serializeField, waitForSeconds, waitForFixedUpdate, waitForEndOfFrame, characterInfo,
        assetBundleCreateRequest, coroutine, event, engineEvent, engineObject, iSerializationCallbackReceiver,
        guiStyle, textGenerator, animationCurve, keyframe, boneWeight, animationEvent, assetBundleRequest,
        resourceRequest, asyncOperation, cacheIndex, gradient, gradientColorKey, gradientAlphaKey,
        animatorStateInfo, animatorTransitionInfo, animationInfo, skeletonBone, humanBone, uiVertex, uiCharInfo,
        uiLineInfo, display;
    // Required corlib classes.
    ScriptingClassPtr iEnumerator, systemObject, intPtr, uInt16, uInt32, int16, multicastDelegate, byteClass,
        int32, stringClass, floatSingle, floatDouble;
    // Required engine classes found through MonoManager::GetEngineClass.
    ScriptingClassPtr hideInInspector, serializePrivateVariables;
    // Optional engine classes.
    ScriptingClassPtr raycastHit, raycastHit2D, animationState, collider, www, mesh, collision, contactPoint,
        controllerColliderHit, collision2D, contactPoint2D, rpc, hostData, bitStream, networkPlayer, networkViewID,
        networkMessageInfo, terrain, detailPrototype, treePrototype, treeInstance, splatPrototype, cachedFile,
        imageEffectOpaque, imageEffectTransformsToLDR, proceduralPropertyDescription, webCamDevice, adBannerView,
        adInterstitialAd;
    // Optional: namespace "VelmoEngine.SocialPlatforms.GameCenter".
    ScriptingClassPtr gameCenterPlatform, gcScoreData, gcAchievementData, gcAchievementDescriptionData,
        gcUserProfileData;
    // Required methods.
    ScriptingMethodPtr fontInvokeFontTextureRebuildCallback, beforeSerialize, afterDeserialize,
        setupCoroutineInvokeMember, setupCoroutineInvokeStatic, checkIsEditorScript, getRequiredComponents,
        getParentTypeDisallowingMultipleInclusion, extractStackTrace, extractStringFromExceptionInternal,
        postprocessStacktrace, setProjectFolder, callLogCallback, iEnumeratorMoveNext, iEnumeratorCurrent,
        iDisposableDispose, beginGUI, endGUI, callWindowDelegate, makeMasterEventCurrent, doSendMouseEvents,
        recreateDisplayList, fireDisplaysUpdated;
    // Optional methods.
    ScriptingMethodPtr adBannerViewWasClicked, adBannerViewWasLoaded, adInterstitialWasLoaded;
    // From the runtime itself: the enumeration base and "Single[]".
    ScriptingClassPtr enumClass, floatSingleArray;
    // Two entries that stay null.
    ScriptingClassPtr reserved0, reserved1;
};

// Every entry null.
void ClearCommonScriptingClasses(CommonScriptingClasses& classes);
// Looks every entry up through the scripting manager's registries and
// reports the required ones that are missing; filling goes on past them.
void FillCommonScriptingClasses(CommonScriptingClasses& classes);
