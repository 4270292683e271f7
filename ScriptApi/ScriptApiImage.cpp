/*
 * Builds the managed engine API image: it registers the image under kEngineApiImageName, then
 * passes that one image reference through a fixed sequence of Declare functions. The enumerator
 * and delegate classes are registered first, before the image exists. The whole sequence runs
 * under a single once-flag, and the order of its steps is part of the contract.
 */
#include "ScriptApi/ScriptApiImage.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/Graphics.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Image.h"

#include <mutex>

namespace VelmoEngine {

void RegisterEngineApiImage()
{
    static std::once_flag s_Once;
    // call_once holds concurrent callers until the running call has finished, so a caller that
    // returns finds the image fully declared. If a declaration throws, the flag stays unset and
    // the next call runs the sequence again from its first line.
    std::call_once(s_Once, [] {
        managed::RegisterEnumeratorClasses();
        managed::RegisterDelegateClasses();
        managed::Image& image = managed::Image::Register(kEngineApiImageName);
        // Parents before their children; each class's declaration is beside it (its .cpp).
        DeclareHideFlags(image);
        DeclareSendMessageOptions(image);
        DeclarePrimitiveType(image);
        DeclareLogType(image);
        DeclareMathTypes(image);
        DeclareColors(image);
        DeclareVectors(image);
        DeclareQuaternion(image);
        DeclareMatrix4x4(image);
        DeclareRect(image);
        DeclareGeometry(image);
        DeclareMathf(image);
        DeclareObject(image);
        DeclareTextAsset(image);
        DeclareComponent(image);
        DeclareGameObject(image);
        DeclareScriptableObject(image);
        DeclareBehaviours(image);
        DeclarePhysics(image);
        DeclareRaycastHits(image);
        DeclarePhysics2D(image);
        DeclareDebug(image);
        DeclareStackTraceUtility(image);
        DeclareAttributes(image);
        DeclareAttributeHelperEngine(image);
        DeclareISerializationCallbackReceiver(image);
        DeclareAsyncOperation(image);
        DeclareApplication(image);
        DeclareTextures(image);
        DeclareShader(image);
        DeclareMaterial(image);
        DeclareMeshes(image);
        DeclareMeshFilter(image);
        DeclareRenderers(image);
        DeclareSkinnedMeshRenderer(image);
        DeclareWWWForm(image);
        DeclareWWW(image);
        DeclareRendering(image);
        DeclareGraphics(image);
        DeclareGUI(image);
        DeclareGUIElements(image);
        DeclareAudio(image);
        DeclareNavigation(image);
        DeclareParticles(image);
        DeclareText(image);
        DeclareTextGenerator(image);
        // The animation classes name Object and Behaviour as parents (AnimationClip and Animator,
        // for example), so they come after the calls that declare those.
        DeclareAnimation(image);
        DeclareLegacyAnimation(image);
        DeclareRandom(image);
        DeclareTime(image);
        DeclareInput(image);
        DeclarePlayerPrefs(image);
        DeclareScreen(image);
        DeclareDevice(image);
        DeclareResources(image);
        DeclareEngineRecords(image);
        DeclarePhysicsWorld(image);
        DeclareSmallClasses(image);
    });
}

} // namespace VelmoEngine
