#pragma once
// The persistent class IDs, one place for every file that names a class by
// its number: the classes built here (their DECLARE_OBJECT_CLASS lines use
// these) and the later classes whose IDs code already tests for.

constexpr int kGameObjectClassID = 1;
constexpr int kComponentClassID = 2;
constexpr int kLevelGameManagerClassID = 3;
constexpr int kTransformClassID = 4;
constexpr int kTimeManagerClassID = 5;
constexpr int kGlobalGameManagerClassID = 6;
constexpr int kBehaviourClassID = 8;
constexpr int kGameManagerClassID = 9;
constexpr int kAudioManagerClassID = 11;
constexpr int kInputManagerClassID = 13;
constexpr int kEditorExtensionClassID = 18;
constexpr int kPhysics2DSettingsClassID = 19;

constexpr int kCameraClassID = 20;
constexpr int kMaterialClassID = 21;
constexpr int kMeshRendererClassID = 23;
constexpr int kRendererClassID = 25;
constexpr int kTextureClassID = 27;
constexpr int kTexture2DClassID = 28;
constexpr int kSceneSettingsClassID = 29;
constexpr int kGraphicsSettingsClassID = 30;
constexpr int kMeshFilterClassID = 33;
constexpr int kOcclusionPortalClassID = 41;
constexpr int kMeshClassID = 43;
constexpr int kSkyboxClassID = 45;
constexpr int kQualitySettingsClassID = 47;
constexpr int kShaderClassID = 48;
constexpr int kTextAssetClassID = 49;
constexpr int kRigidbody2DClassID = 50;
constexpr int kRigidbodyClassID = 54;
constexpr int kPhysicsManagerClassID = 55;
constexpr int kColliderClassID = 56;
constexpr int kJointClassID = 57;
constexpr int kHingeJointClassID = 59;
constexpr int kPhysicsMaterial2DClassID = 62;
constexpr int kMeshColliderClassID = 64;
constexpr int kBoxColliderClassID = 65;
constexpr int kConstantForceClassID = 75;
constexpr int kTagManagerClassID = 78;
constexpr int kAudioSourceClassID = 82;
constexpr int kAudioClipClassID = 83;
constexpr int kRenderTextureClassID = 84;
constexpr int kCubemapClassID = 89;
constexpr int kScriptMapperClassID = 94;
constexpr int kDelayedCallManagerClassID = 98;
constexpr int kRenderSettingsClassID = 104;
constexpr int kLightClassID = 108;
constexpr int kAnimationClassID = 111;

constexpr int kMonoBehaviourClassID = 114;
constexpr int kMonoScriptClassID = 115;
constexpr int kMonoManagerClassID = 116;
constexpr int kTexture3DClassID = 117;
constexpr int kFlareLayerClassID = 124;
constexpr int kNavMeshLayersClassID = 126;
constexpr int kHaloManagerClassID = 127;
constexpr int kPlayerSettingsClassID = 129;
constexpr int kNamedObjectClassID = 130;
constexpr int kPhysicMaterialClassID = 134;
constexpr int kSphereColliderClassID = 135;
constexpr int kCapsuleColliderClassID = 136;
constexpr int kSkinnedMeshRendererClassID = 137;
constexpr int kFixedJointClassID = 138;
constexpr int kRaycastColliderClassID = 140;
constexpr int kBuildSettingsClassID = 141;
constexpr int kAssetBundleClassID = 142;
constexpr int kCharacterControllerClassID = 143;
constexpr int kCharacterJointClassID = 144;
constexpr int kSpringJointClassID = 145;
constexpr int kWheelColliderClassID = 146;
constexpr int kPreloadDataClassID = 150;
constexpr int kConfigurableJointClassID = 153;
constexpr int kTerrainColliderClassID = 154;
constexpr int kMasterServerInterfaceClassID = 155;
constexpr int kTerrainDataClassID = 156;
constexpr int kLightmapSettingsClassID = 157;
constexpr int kInteractiveClothClassID = 160;
constexpr int kClothRendererClassID = 161;
constexpr int kSkinnedClothClassID = 163;
constexpr int kAudioBehaviourClassID = 180;
constexpr int kClothClassID = 183;
constexpr int kLODGroupClassID = 205;

// Fonts and text (Runtime/Fonts).
constexpr int kTextMeshClassID = 102;
constexpr int kFontClassID = 128;

// Procedural packages and materials: declared only when the procedural kit is
// enabled (tests, the demo).
constexpr int kSubstanceArchiveClassID = 184;
constexpr int kProceduralMaterialClassID = 185;
// Procedural textures are not registered (the kit stays dormant); bulk texture
// operations skip them by this ID.
constexpr int kProceduralTextureClassID = 186;
constexpr int kSpriteRendererClassID = 212;
constexpr int kSpriteClassID = 213;
constexpr int kAnchoredJoint2DClassID = 229;
constexpr int kJoint2DClassID = 230;
constexpr int kSpringJoint2DClassID = 231;
constexpr int kDistanceJoint2DClassID = 232;
constexpr int kHingeJoint2DClassID = 233;
constexpr int kSliderJoint2DClassID = 234;
constexpr int kWheelJoint2DClassID = 235;
// Test modules (Tests/Modules/): 210 and 211 (212 and 213 are the sprite
// classes), never in a program's module list.
constexpr int kTinyThingClassID = 210;

// Immediate-mode GUI: the screen elements and the camera's GUI layer (Runtime/IMGUI).
constexpr int kGUILayerClassID = 92;
constexpr int kGUITextureClassID = 131;
constexpr int kGUITextClassID = 132;
constexpr int kGUIElementClassID = 133;

// UI canvases (Runtime/UI).
constexpr int kUIRendererClassID = 222;
constexpr int kCanvasClassID = 223;
constexpr int kRectTransformClassID = 224;

// Audio (Runtime/Audio; 82, 83 and 180 above).
constexpr int kAudioListenerClassID = 81;
constexpr int kWebCamTextureClassID = 158;
constexpr int kAudioReverbFilterClassID = 164;
constexpr int kAudioHighPassFilterClassID = 165;
constexpr int kAudioChorusFilterClassID = 166;
constexpr int kAudioReverbZoneClassID = 167;
constexpr int kAudioEchoFilterClassID = 168;
constexpr int kAudioLowPassFilterClassID = 169;
constexpr int kAudioDistortionFilterClassID = 170;
constexpr int kAudioFilterClassID = 181;

// Particle effects (Runtime/Particles).
constexpr int kParticleEmitterClassID = 88;
constexpr int kTrailRendererClassID = 96;
constexpr int kParticleSystemClassID = 198;
constexpr int kParticleSystemRendererClassID = 199;

// Legacy animation and clips (Runtime/Animation; 111 above).
constexpr int kAnimationClipClassID = 74;
constexpr int kAvatarClassID = 90;
constexpr int kRuntimeAnimatorControllerClassID = 93;
constexpr int kMotionClassID = 207;
constexpr int kAnimatorOverrideControllerClassID = 221;

// Animator (Runtime/Animator): the component and its controller asset.
constexpr int kAnimatorClassID = 95;
constexpr int kAnimatorControllerClassID = 91;

// Navigation (Runtime/Navigation; 126 above).
constexpr int kOffMeshLinkClassID = 191;
constexpr int kNavMeshClassID = 194;
constexpr int kNavMeshAgentClassID = 195;
constexpr int kNavMeshSettingsClassID = 196;
constexpr int kNavMeshObstacleClassID = 208;
