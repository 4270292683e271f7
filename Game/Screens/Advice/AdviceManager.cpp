/*
 * Shows one advice window at a time out of the scene's entries; without a window root, some
 * requests are kept as a plain record instead. A show method waits in a coroutine while busy is
 * set, or else calls PrepareWindow to pick the entry and then fills in texts, pictures and
 * callbacks. Update starts the show animation after two frames and Close plays the hide animation;
 * both hold busy, with colliders off, until a countdown ends. The OK and cancel handlers close
 * first and then run the stored callbacks, so a window requested by a callback waits for the hide.
 */
#include "Game/Screens/Advice/AdviceManager.h"

#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Core/Language.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/TouchBlocker.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "Platform/Managed/Cast.h"

#include <array>
#include <string>
#include <utility>

namespace Game {

namespace advice_manager_detail {

namespace ST = ScreenTexts;
using managed::Ref;
using managed::String;
using VelmoEngine::GameObject;
using VelmoEngine::IsSome;
using VelmoEngine::Vector3;

Ref<String> AdviceText(std::string_view text) { return String::FromUtf8(text); }
Ref<String> Decimal(int32_t value) { return String::FromUtf8(std::to_string(value)); }

// The localisation sections the game manager names when it is first used.
void EnsureSections()
{
    // GeneralSection stands for the whole group: once it is set, the other sections are taken as
    // named too.
    if (!GameManager::GeneralSection)
        GameManager::InitialiseSections();
}

void SetActive(const Ref<GameObject>& object, bool active)
{
    if (IsSome(object))
        object->SetActive(active);
}

void ScaleBar(const Ref<GameObject>& bar, float rating, float reference)
{
    // A rating equal to its reference gives an x scale of 0.5, and twice the reference gives 1.
    // Nothing caps the result, so the reference sets how long a bar can get.
    if (IsSome(bar))
        bar->get_transform()->set_localScale(Vector3(rating / reference * 0.5f, 1.0f, 1.0f));
}

void SetText(const Ref<MeshTextSprite>& text, Ref<String> value)
{
    // A null value is swapped for a string object, so set_Text is not handed a null. The old text
    // is replaced either way.
    if (IsSome(text))
        text->set_Text(value ? std::move(value) : AdviceText(""));
}

void SetLocalized(const Ref<AdviceManager::TextArray>& labels, int32_t index, std::string_view key,
                  const Ref<String>& section)
{
    // A label array shorter than the key list, or one with unset slots, is allowed: those labels
    // are skipped. Callers count up from 0, so a negative index is not tested.
    if (!labels || index >= labels->GetLength() || !IsSome((*labels)[index]))
        return;
    (*labels)[index]->SetLocalizedText(AdviceText(key), section);
}

void ShowFrame(const Ref<MeshSpriteBase>& picture, int32_t frame)
{
    if (!IsSome(picture))
        return;
    // The frame is set on a TPSprite on the picture's own object. A picture without that component
    // keeps what it shows.
    if (const Ref<TPSprite> sprite = picture->get_gameObject()->GetComponent<TPSprite>(); IsSome(sprite))
        sprite->SetFrame(frame);
}

Ref<ItemCatalogEntry> CatalogueEntryAt(int32_t index)
{
    // Null stands for a catalogue that is not there, so callers test the entry before they read
    // it.
    if (!ItemCatalog::get_IsAvailable())
        return nullptr;
    return ItemCatalog::get_Instance()->GetEntry(index);
}

float DefaultDamage(const Ref<ItemCatalogEntry>& entry)
{
    // Stays 0 when the entry, its damage table or the value under key -1 is missing, so callers
    // can calculate with the result without a check.
    float damage = 0.0f;
    if (entry && entry->damage)
        entry->damage->TryGetValue(-1, damage);
    return damage;
}

// Whole points, as the card shows them.
Ref<String> DamageText(float damage) { return Decimal(VelmoEngine::detail::SaturatingToInt32(damage)); }

} // namespace advice_manager_detail

namespace amd = advice_manager_detail;
using managed::Ref;
using managed::String;
using VelmoEngine::GameObject;
using VelmoEngine::IsSome;

// Created here rather than in Awake, so the map is there for any lookup, even one that finds
// nothing.
AdviceManager::AdviceManager() { recordedPlacements = managed::New<PlacementMap>(); }

// ---- Start-up and the show animation ----

void AdviceManager::Awake()
{
    // Records how each entry object was placed before any window has moved it. PrepareWindow
    // restores these poses, because animations and changes of parent leave the objects elsewhere.
    for (int32_t e = 0; entries && e < entries->GetLength(); ++e)
    {
        const Ref<AdviceEntry>& entry = (*entries)[e];
        for (int32_t o = 0; entry && entry->objects && o < entry->objects->GetLength(); ++o)
        {
            const Ref<GameObject>& object = (*entry->objects)[o];
            if (!IsSome(object))
                continue;
            const Ref<String> name = object->get_name();
            // The object's name is the key and the first pose wins. An object listed by several
            // entries is recorded once, and objects with equal names share one pose, so names need
            // to be distinct where poses differ.
            if (recordedPlacements->ContainsKey(name))
                continue;
            const Ref<AdviceObjTransform> pose = managed::New<AdviceObjTransform>();
            const Ref<VelmoEngine::Transform> transform = object->get_transform();
            pose->localPosition = transform->get_localPosition();
            pose->localScale = transform->get_localScale();
            pose->localRotation = transform->get_localRotation();
            recordedPlacements->Add(name, pose);
        }
    }
    // An unset window gives a null animation, which AnimationOf later takes as the sign to fall
    // back to the default window's.
    const auto animationOf = [](const Ref<GameObject>& window) -> Ref<VelmoEngine::Animation> {
        return IsSome(window) ? window->GetComponent<VelmoEngine::Animation>() : nullptr;
    };
    defaultAnimation = animationOf(defaultWindow);
    confirmationAnimation = animationOf(confirmationWindow);
    cardAnimation = animationOf(cardWindow);
    powerUpAnimation = animationOf(powerUpWindow);
    passiveCardAnimation = animationOf(passiveCardWindow);
    // The length comes from the default window's show clip alone, and Update uses it for every
    // kind. Without that clip it stays 0.
    showDuration = 0.0f;
    if (IsSome(defaultAnimation))
        if (const Ref<VelmoEngine::AnimationClip> clip = defaultAnimation->GetClip(amd::AdviceText(ScreenTexts::kAdviceShowClip));
            IsSome(clip))
            showDuration = clip->get_length();
    // Two timers, because the level icons' animation runs while a window is open and must not
    // displace the countdown that ends a show or a hide.
    windowTimer = get_gameObject()->AddComponent<CountdownTimer>();
    iconTimer = get_gameObject()->AddComponent<CountdownTimer>();
    amd::SetActive(windowRoot, false);
}

void AdviceManager::Update()
{
    // Lets the show start once per prepared window: PrepareWindow clears showStarted and busy and
    // sets currentEntry. With no current entry there is nothing to animate.
    if (showStarted || busy || currentEntry < 0)
        return;
    // The first two updates after PrepareWindow just raise the count to 1 and then 2; the third
    // goes on and plays the clip.
    if (showDelayFrames < 2)
    {
        ++showDelayFrames;
        return;
    }
    // From here until OnShowFinished, new requests are deferred. Before this point busy is false,
    // so a request made during the two waiting frames takes the window over at once.
    busy = true;
    showStarted = true;
    const AdviceKind kind = GetCurrentKind();
    bool fellBack = false;
    const Ref<VelmoEngine::Animation> animation = AnimationOf(kind, fellBack);
    // The kind's own variant, also when its clips fall back to the default window's: the show's end turns the
    // same colliders back on.
    SetCollidersEnabled(VariantOf(kind), false);
    if (kind == AdviceKind::Confirmation && IsSome(confirmationExtra))
        if (const Ref<VelmoEngine::Animation> extra = confirmationExtra->GetComponent<VelmoEngine::Animation>();
            IsSome(extra))
            extra->Play(amd::AdviceText(ScreenTexts::kAdviceExtraShowClip));
    if (IsSome(animation))
        animation->Play(amd::AdviceText(ShowClipOf(kind, fellBack)));
    // OnShowFinished is reached through this countdown; it turns the colliders back on and clears
    // busy, which lets waiting requests through.
    if (IsSome(windowTimer))
        windowTimer->StartCountdown(showDuration, Callback::Bind<&AdviceManager::OnShowFinished>(Ref<AdviceManager>(this)));
}

void AdviceManager::OnShowFinished()
{
    // Also called by OnHideFinished, and the kind is read from the current entry, so currentEntry
    // must still be set when this runs. Without an entry just busy is cleared.
    if (currentEntry >= 0)
        SetCollidersEnabled(VariantOf(GetCurrentKind()), true);
    busy = false;
}

// ---- Preparing and filling ----

bool AdviceManager::HasEntryFor(AdviceKind kind) const
{
    // A missing entries array ends the loop at once and counts as no entry. A true result
    // therefore also proves that entries is not null, which PrepareWindow relies on.
    for (int32_t e = 0; entries && e < entries->GetLength(); ++e)
        if ((*entries)[e] && (*entries)[e]->entryKind == kind)
            return true;
    return false;
}

Ref<AdviceEntry> AdviceManager::CurrentEntry() const
{
    // Null means no window is current or the index does not fit the array. The slot itself may be
    // empty too, so the result needs a test unless PrepareWindow has just succeeded.
    if (currentEntry < 0 || !entries || currentEntry >= entries->GetLength())
        return nullptr;
    return (*entries)[currentEntry];
}

bool AdviceManager::CanServe(AdviceKind kind) const
{
    if (IsSome(windowRoot) && HasEntryFor(kind))
        return true;
    // The log line ends with the kind's number, for example 7 for EnemyCard. Callers just return
    // on false, so this is where a refused window is reported.
    VelmoEngine::Debug::LogError(String::FromUtf8(std::string(ScreenTexts::kAdviceNoEntryError) +
                                                  std::to_string(static_cast<int32_t>(kind))));
    return false;
}

bool AdviceManager::PrepareWindow(AdviceKind kind)
{
    // Refused before anything changes: the window on screen stays as it is.
    if (!CanServe(kind))
        return false;
    // Raised after the check, so listeners do not hear of a window that was refused, and before
    // any object is touched.
    Opening.Raise();
    if (IsSome(openSound) && SoundManager::get_IsAvailable())
        SoundManager::get_Instance()->PlayOneShotDefault(openSound);
    ReleaseTouches();
    windowRoot->SetActive(true);
    // PowerUpCard, for example, gives false: the root stays active to carry the card, while its
    // own renderer and collider are switched off. Both are set on each opening, so a passive card
    // does not affect the next modal window.
    const bool modal = !IsPassiveAdvice(kind);
    if (const Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(windowRoot->get_renderer());
        IsSome(renderer))
        renderer->set_enabled(modal);
    if (const Ref<VelmoEngine::Collider> collider = managed::As<VelmoEngine::Collider>(windowRoot->get_collider());
        IsSome(collider))
        collider->set_enabled(modal);
    const Ref<VelmoEngine::Transform> root = windowRoot->get_transform();
    // Every entry's objects are hidden and brought back under the root, not just those of the last
    // window. An object may be listed by several entries and may still hang under the variant it
    // was last shown in.
    for (int32_t e = 0; e < entries->GetLength(); ++e)
    {
        const Ref<AdviceEntry>& entry = (*entries)[e];
        for (int32_t o = 0; entry && entry->objects && o < entry->objects->GetLength(); ++o)
            if (const Ref<GameObject>& object = (*entry->objects)[o]; IsSome(object))
            {
                object->SetActive(false);
                object->get_transform()->set_parent(root);
            }
    }
    // Arms Update for the new window. currentEntry stays at -1 until the loop below finds the
    // entry, and the zeroed frame count makes the two-frame wait start again.
    currentEntry = -1;
    showDelayFrames = 0;
    busy = false;
    showStarted = false;
    const Ref<GameObject> variant = VariantOf(kind);
    // The loop does not stop at the first match. If two entries have the same kind, the objects of
    // both are shown and the later one becomes current, so it receives the texts and the picture.
    for (int32_t e = 0; e < entries->GetLength(); ++e)
    {
        const Ref<AdviceEntry>& entry = (*entries)[e];
        if (!entry || entry->entryKind != kind)
            continue;
        currentEntry = e;
        for (int32_t o = 0; entry->objects && o < entry->objects->GetLength(); ++o)
        {
            const Ref<GameObject>& object = (*entry->objects)[o];
            if (!IsSome(object))
                continue;
            Ref<AdviceObjTransform> pose;
            // The pose is restored while the object is under the root, before the move under the
            // variant. Local values are relative to the parent, so with the steps swapped the same
            // numbers would place the object against the variant instead.
            if (recordedPlacements->TryGetValue(object->get_name(), pose) && pose)
            {
                const Ref<VelmoEngine::Transform> transform = object->get_transform();
                transform->set_localPosition(pose->localPosition);
                transform->set_localScale(pose->localScale);
                transform->set_localRotation(pose->localRotation);
            }
        }
        // A second pass, so all poses are back in place before the first object is turned on.
        for (int32_t o = 0; entry->objects && o < entry->objects->GetLength(); ++o)
        {
            const Ref<GameObject>& object = (*entry->objects)[o];
            if (!IsSome(object))
                continue;
            object->SetActive(true);
            // confirmationExtra stays directly under the root: Update and Close play its own clips
            // beside those of the window. Without a variant the objects stay under the root too.
            if (object.Get() != confirmationExtra.Get() && IsSome(variant))
                object->get_transform()->set_parent(variant->get_transform());
        }
    }
    return true;
}

void AdviceManager::SetTexts(Ref<String> titleText, Ref<String> bodyText, Ref<Callback> ok, Ref<Callback> cancel)
{
    SetTexts(std::move(titleText), std::move(bodyText), std::move(ok), std::move(cancel), kTitleSize, kBodySize, 0);
}

void AdviceManager::SetTexts(Ref<String> titleText, Ref<String> bodyText, Ref<Callback> ok, Ref<Callback> cancel,
                             float titleSize, float bodySize)
{
    SetTexts(std::move(titleText), std::move(bodyText), std::move(ok), std::move(cancel), titleSize, bodySize, 0);
}

// The shorter forms end here with the standard sizes or a line width of 0. It must follow
// PrepareWindow, since the texts go to whichever entry is current.
void AdviceManager::SetTexts(Ref<String> titleText, Ref<String> bodyText, Ref<Callback> ok, Ref<Callback> cancel,
                             float titleSize, float bodySize, int32_t lineWidth)
{
    // Without a current entry the texts are dropped, but the callbacks below are still stored.
    if (const Ref<AdviceEntry> entry = CurrentEntry())
    {
        if (IsSome(entry->title))
            entry->title->SetCharacterScale(titleSize);
        if (IsSome(entry->body))
        {
            entry->body->SetCharacterScale(bodySize);
            entry->body->SetLineWidthAndRefresh(lineWidth);
        }
        amd::SetText(entry->title, std::move(titleText));
        amd::SetText(entry->body, std::move(bodyText));
    }
    // The earlier window's callback stays first: the next press runs it and promotes this one.
    if (ok)
        (okCallback ? pendingOk : okCallback) = std::move(ok);
    // The same rule as for OK. A null callback changes neither slot, so one held from an earlier
    // window stays. There is one waiting slot: with A held and B waiting, a further C replaces B.
    if (cancel)
        (cancelCallback ? pendingCancel : cancelCallback) = std::move(cancel);
}

// Null tells the caller to show the window now. Otherwise the caller fills the returned request
// with its own arguments and hands it to WaitAndShow; form records which show method made it.
Ref<AdviceRequest> AdviceManager::Deferred(int32_t form)
{
    if (!busy)
        return nullptr;
    const Ref<AdviceRequest> request = managed::New<AdviceRequest>();
    request->manager = Ref<AdviceManager>(this);
    request->form = form;
    return request;
}

// The request is taken by value, so the coroutine keeps it alive between steps after the show
// method has returned.
Ref<managed::IEnumerator> AdviceManager::WaitAndShow(Ref<AdviceRequest> request)
{
    // Tested again after each resume. The request is reissued once the running show or hide
    // animation has finished, not once the player has closed the window.
    while (busy)
        co_yield nullptr;
    request->Reissue();
}

void AdviceManager::ShowQuestion(Ref<String> titleText, Ref<String> bodyText, Ref<Callback> ok, Ref<Callback> cancel)
{
    // The pattern shared by the show methods: arguments are moved into the request inside this
    // branch, which then returns. Below it they are still intact for the immediate path, so no
    // move may be placed before the branch's return.
    if (const Ref<AdviceRequest> later = Deferred(AdviceRequest::kQuestion))
    {
        later->titleText = std::move(titleText);
        later->bodyText = std::move(bodyText);
        later->ok = std::move(ok);
        later->cancel = std::move(cancel);
        StartCoroutine(WaitAndShow(later));
        return;
    }
    if (PrepareWindow(AdviceKind::Question))
        SetTexts(std::move(titleText), std::move(bodyText), std::move(ok), std::move(cancel));
}

void AdviceManager::ShowNotice(Ref<String> titleText, Ref<String> bodyText, Ref<Callback> ok)
{
    if (const Ref<AdviceRequest> later = Deferred(AdviceRequest::kNotice))
    {
        later->titleText = std::move(titleText);
        later->bodyText = std::move(bodyText);
        later->ok = std::move(ok);
        StartCoroutine(WaitAndShow(later));
        return;
    }
    // A notice has no cancel callback. Passing null leaves a cancel callback from an earlier
    // window in place until a button press clears it.
    if (PrepareWindow(AdviceKind::Notice))
        SetTexts(std::move(titleText), std::move(bodyText), std::move(ok), nullptr);
}

void AdviceManager::ShowInfo(Ref<String> titleText, Ref<String> bodyText)
{
    if (const Ref<AdviceRequest> later = Deferred(AdviceRequest::kInfo))
    {
        later->titleText = std::move(titleText);
        later->bodyText = std::move(bodyText);
        StartCoroutine(WaitAndShow(later));
        return;
    }
    // No callbacks at all: pressing a button closes the window and runs just what an earlier
    // window may have left stored.
    if (PrepareWindow(AdviceKind::Info))
        SetTexts(std::move(titleText), std::move(bodyText), nullptr, nullptr);
}

void AdviceManager::ShowCaptionedPicture(Ref<String> titleText, Ref<String> captionText, Ref<String> bodyText,
                                         Ref<Callback> ok, Ref<VelmoEngine::Texture> texture, float titleSize,
                                         float bodySize)
{
    if (const Ref<AdviceRequest> later = Deferred(AdviceRequest::kCaptionedPicture))
    {
        later->titleText = std::move(titleText);
        later->captionText = std::move(captionText);
        later->bodyText = std::move(bodyText);
        later->ok = std::move(ok);
        later->texture = std::move(texture);
        later->titleSize = titleSize;
        later->bodySize = bodySize;
        StartCoroutine(WaitAndShow(later));
        return;
    }
    if (!PrepareWindow(AdviceKind::CaptionedPicture))
        return;
    SetTexts(std::move(titleText), std::move(bodyText), std::move(ok), nullptr, titleSize, bodySize, 0);
    // Not tested for null: PrepareWindow returned true, so it found an entry of this kind and made
    // it current.
    const Ref<AdviceEntry> entry = CurrentEntry();
    amd::SetText(entry->caption, std::move(captionText));
    // The texture is passed on as given, also when it is null, so the picture of the window before
    // is not left showing.
    if (IsSome(entry->picture))
        entry->picture->set_Texture(std::move(texture));
}

void AdviceManager::ShowConfirmation(Ref<String> text, Ref<Callback> yes, Ref<Callback> no)
{
    if (const Ref<AdviceRequest> later = Deferred(AdviceRequest::kConfirmation))
    {
        later->titleText = std::move(text);
        // The question text travels as the request's title, and yes and no as its ok and cancel,
        // matching the SetTexts call at the end of this method.
        later->ok = std::move(yes);
        later->cancel = std::move(no);
        StartCoroutine(WaitAndShow(later));
        return;
    }
    if (!PrepareWindow(AdviceKind::Confirmation))
        return;
    // The section must be named before the labels are looked up in it. This follows PrepareWindow,
    // so a refused confirmation does not change the labels.
    amd::EnsureSections();
    const Ref<String>& section = GameManager::GeneralSection;
    amd::SetLocalized(confirmationLabels, 0, ScreenTexts::kAdviceConfirmTitleKey, section);
    amd::SetLocalized(confirmationLabels, 1, ScreenTexts::kAdviceConfirmYesKey, section);
    amd::SetLocalized(confirmationLabels, 2, ScreenTexts::kAdviceConfirmNoKey, section);
    // The question takes the title's place, and the body is overwritten so that text from an
    // earlier use does not stay beneath it.
    SetTexts(std::move(text), amd::AdviceText(""), std::move(yes), std::move(no));
}

void AdviceManager::ShowNumberedPicture(Ref<String> titleText, int32_t number, Ref<String> bodyText, Ref<Callback> ok,
                                        Ref<Callback> cancel, Ref<VelmoEngine::Texture> texture, float titleSize,
                                        float bodySize)
{
    if (const Ref<AdviceRequest> later = Deferred(AdviceRequest::kNumberedPicture))
    {
        later->titleText = std::move(titleText);
        later->number = number;
        later->bodyText = std::move(bodyText);
        later->ok = std::move(ok);
        later->cancel = std::move(cancel);
        later->texture = std::move(texture);
        later->titleSize = titleSize;
        later->bodySize = bodySize;
        StartCoroutine(WaitAndShow(later));
        return;
    }
    if (!PrepareWindow(AdviceKind::NumberedPicture))
        return;
    SetTexts(std::move(titleText), std::move(bodyText), std::move(ok), std::move(cancel), titleSize, bodySize, 0);
    // numberText is shared with the quantity choice, where ShowQuantity writes the total price
    // into it. Each of the two kinds must therefore set it on opening.
    amd::SetText(numberText, amd::Decimal(number));
    if (const Ref<AdviceEntry> entry = CurrentEntry(); IsSome(entry->picture))
        entry->picture->set_Texture(std::move(texture));
}

void AdviceManager::ShowPictureNotice(Ref<String> titleText, Ref<String> bodyText, Ref<Callback> ok,
                                      Ref<VelmoEngine::Texture> texture)
{
    // Tested before busy: without a window there is no animation to wait for, so the record is
    // replaced at once.
    if (!IsSome(windowRoot))
    {
        KeepRecord(kDialog, titleText, nullptr, bodyText, ok);
        // Set after KeepRecord, which clears picture; in the other order the texture would be
        // lost.
        picture = std::move(texture);
        return;
    }
    if (const Ref<AdviceRequest> later = Deferred(AdviceRequest::kPictureNotice))
    {
        later->titleText = std::move(titleText);
        later->bodyText = std::move(bodyText);
        later->ok = std::move(ok);
        later->texture = std::move(texture);
        StartCoroutine(WaitAndShow(later));
        return;
    }
    if (!PrepareWindow(AdviceKind::PictureNotice))
        return;
    SetTexts(std::move(titleText), std::move(bodyText), std::move(ok), nullptr);
    if (const Ref<AdviceEntry> entry = CurrentEntry(); IsSome(entry->picture))
    {
        // The picture's object is turned on explicitly, so it shows even if it is not among the
        // entry's objects, which are the ones PrepareWindow activates.
        entry->picture->get_gameObject()->SetActive(true);
        entry->picture->set_Texture(std::move(texture));
    }
}

void AdviceManager::ShowQuantityChoice(Ref<String> titleText, Ref<String> bodyText, Ref<QuantityCallback> chosen,
                                       Ref<Callback> cancel, int32_t start, int32_t minimum, int32_t maximum,
                                       Ref<VelmoEngine::Texture> texture, int32_t price)
{
    if (const Ref<AdviceRequest> later = Deferred(AdviceRequest::kQuantityChoice))
    {
        later->titleText = std::move(titleText);
        later->bodyText = std::move(bodyText);
        later->chosen = std::move(chosen);
        later->cancel = std::move(cancel);
        later->start = start;
        later->minimum = minimum;
        later->maximum = maximum;
        later->texture = std::move(texture);
        later->price = price;
        StartCoroutine(WaitAndShow(later));
        return;
    }
    if (!PrepareWindow(AdviceKind::QuantityChoice))
        return;
    // No OK callback is passed, because the answer carries a number: OnOkPressed hands the final
    // quantity to quantityCallback instead.
    SetTexts(std::move(titleText), std::move(bodyText), nullptr, std::move(cancel), kQuantityTextSize,
             kQuantityTextSize, 0);
    // Combined with a callback still held from an earlier choice rather than put in its place. A
    // null one leaves the held callback as it is.
    if (chosen)
        quantityCallback = QuantityCallback::Combine(quantityCallback, chosen);
    // Must be set before ShowQuantity below, which multiplies by it.
    unitPrice = price;
    if (const Ref<AdviceEntry> entry = CurrentEntry(); IsSome(entry->picture))
        entry->picture->set_Texture(std::move(texture));
    quantity = start;
    minQuantity = minimum;
    maxQuantity = maximum;
    ShowQuantity();
    // Each button is hidden at its own end of the range. With start, minimum and maximum all 1,
    // both go and the player can just accept or cancel. The start value itself is not moved into
    // the range.
    if (quantity >= maxQuantity)
        amd::SetActive(plusButton, false);
    if (quantity <= minQuantity)
        amd::SetActive(minusButton, false);
}

void AdviceManager::ShowQuantity()
{
    // Both texts are derived from quantity, so this has to follow each change of it. A quantity of
    // 3 at a unit price of 20 shows a total of 60.
    amd::SetText(quantityText, String::FromUtf8(std::to_string(quantity) + std::string(ScreenTexts::kAdviceQuantitySuffix)));
    amd::SetText(numberText, amd::Decimal(quantity * unitPrice));
}

void AdviceManager::IncreaseQuantity()
{
    // Raised first and tested after. With a maximum of 5, going from 3 to 4 plays the press clip;
    // going from 4 to 5 fails the test, so the value is pinned at 5 and the button disappears.
    ++quantity;
    if (quantity < maxQuantity)
    {
        if (IsSome(plusButton))
            if (const Ref<VelmoEngine::Animation> press = plusButton->GetComponent<VelmoEngine::Animation>(); IsSome(press))
                press->Play(amd::AdviceText(ScreenTexts::kAdvicePressClip));
    }
    else
    {
        quantity = maxQuantity;
        amd::SetActive(plusButton, false);
        // The button may vanish in the middle of its press clip, so the scales go back to 1 and it
        // does not return at an odd size.
        ResetPressButtons();
    }
    ShowQuantity();
    // After a step up there is room to step down again, so the minus button returns if the minimum
    // had hidden it.
    amd::SetActive(minusButton, true);
}

void AdviceManager::DecreaseQuantity()
{
    // The mirror of IncreaseQuantity. With a minimum of 1, going from 3 to 2 plays the press clip;
    // going from 2 to 1 pins the value at 1 and hides the minus button.
    --quantity;
    if (minQuantity < quantity)
    {
        if (IsSome(minusButton))
            if (const Ref<VelmoEngine::Animation> press = minusButton->GetComponent<VelmoEngine::Animation>(); IsSome(press))
                press->Play(amd::AdviceText(ScreenTexts::kAdvicePressClip));
    }
    else
    {
        quantity = minQuantity;
        amd::SetActive(minusButton, false);
        ResetPressButtons();
    }
    ShowQuantity();
    // A step down makes room below the maximum, so the plus button is offered again.
    amd::SetActive(plusButton, true);
}

// ---- The cards ----

void AdviceManager::ShowEnemyCard(Ref<EnemyCardRecord> record, Ref<Callback> ok)
{
    if (const Ref<AdviceRequest> later = Deferred(AdviceRequest::kEnemyCard))
    {
        later->enemyRecord = std::move(record);
        later->ok = std::move(ok);
        StartCoroutine(WaitAndShow(later));
        return;
    }
    // Tested after the deferral, so a null record handed in during an animation is reported when
    // its request is reissued.
    if (!record)
    {
        VelmoEngine::Debug::LogError(String::FromUtf8(std::string(ScreenTexts::kAdviceNoEntryError) +
                                                      std::to_string(static_cast<int32_t>(AdviceKind::EnemyCard))));
        return;
    }
    // The callback decides the kind. With one, the card is modal and uses cardWindow; without one,
    // it is passive and uses passiveCardWindow. The scene needs an entry for each kind that is
    // used.
    const AdviceKind kind = ok ? AdviceKind::EnemyCard : AdviceKind::EnemyCardPassive;
    // Asked here although PrepareWindow asks again: the labels below are changed before the window
    // is prepared, and a refused card must leave them alone.
    if (!CanServe(kind))
        return;
    amd::EnsureSections();
    const Ref<String>& section = GameManager::AdviceSection;
    constexpr std::array<std::string_view, 6> kLabels = {
        ScreenTexts::kAdviceEnemyLabel1Key, ScreenTexts::kAdviceEnemyLabel2Key, ScreenTexts::kAdviceEnemyLabel3Key,
        ScreenTexts::kAdviceEnemyLabel4Key, ScreenTexts::kAdviceEnemyLabel5Key, ScreenTexts::kAdviceEnemyLabel6Key};
    // Key i goes to label i, so the order of kLabels has to match the order of the labels in the
    // scene.
    for (int32_t i = 0; i < static_cast<int32_t>(kLabels.size()); ++i)
        amd::SetLocalized(enemyLabels, i, kLabels[static_cast<size_t>(i)], section);
    if (!PrepareWindow(kind))
        return;
    // One key yields several values: its text, its character scale and, for the description, its
    // line width. Text and layout are thus looked up together, in the same section.
    SetTexts(Language::GetText(record->nameKey, section), Language::GetText(record->descriptionKey, section), ok,
             nullptr, Language::GetFloat(record->nameKey, section), Language::GetFloat(record->descriptionKey, section),
             Language::GetInt(record->descriptionKey, section));
    // Needs the current entry for the picture, so it comes after PrepareWindow.
    FillEnemyCard(record);
}

void AdviceManager::FillEnemyCard(const Ref<EnemyCardRecord>& record)
{
    amd::SetText(enemySubtitle, Language::GetText(record->subtitleKey, GameManager::AdviceSection));
    amd::SetText(enemyValueText1, amd::Decimal(record->firstValue));
    // kNoValue is a marker, not a number to print. The text and the mark are both set for either
    // case, so nothing remains from the card shown before.
    const bool none = record->secondValue == EnemyCardRecord::kNoValue;
    amd::SetText(enemyValueText2, none ? amd::AdviceText("") : amd::Decimal(record->secondValue));
    if (IsSome(enemyNoValueMark))
        enemyNoValueMark->get_gameObject()->SetActive(none);
    // Each bar has its own reference, since the two ratings need not share a scale.
    amd::ScaleBar(enemyBar1, record->firstRating, kEnemyFirstRatingReference);
    amd::ScaleBar(enemyBar2, record->secondRating, kEnemySecondRatingReference);
    if (const Ref<AdviceEntry> entry = CurrentEntry())
        amd::ShowFrame(entry->picture, record->pictureFrame);
    // A missing frame list counts as empty and hides all the icons.
    const int32_t frames = record->iconFrames ? record->iconFrames->GetCount() : 0;
    for (int32_t i = 0; enemyIcons && i < enemyIcons->GetLength(); ++i)
    {
        const Ref<TPSprite>& iconSprite = (*enemyIcons)[i];
        if (!IsSome(iconSprite))
            continue;
        // With two frames and four icons, icons 0 and 1 are shown and 2 and 3 hidden. Frames
        // beyond the last icon are ignored. Hiding matters because the icons are reused from card
        // to card.
        iconSprite->get_gameObject()->SetActive(i < frames);
        if (i < frames)
            iconSprite->SetFrame((*record->iconFrames)[i]);
    }
}

void AdviceManager::ShowTowerCard(Ref<TowerCardRecord> record, Ref<Callback> ok, bool alternative)
{
    if (const Ref<AdviceRequest> later = Deferred(AdviceRequest::kTowerCard))
    {
        later->towerRecord = std::move(record);
        later->ok = std::move(ok);
        later->alternative = alternative;
        StartCoroutine(WaitAndShow(later));
        return;
    }
    if (!record)
    {
        VelmoEngine::Debug::LogError(String::FromUtf8(std::string(ScreenTexts::kAdviceNoEntryError) +
                                                      std::to_string(static_cast<int32_t>(AdviceKind::TowerCard))));
        return;
    }
    // The same choice as for the enemy card: a callback makes the card modal, its absence makes it
    // passive.
    const AdviceKind kind = ok ? AdviceKind::TowerCard : AdviceKind::TowerCardPassive;
    // Checked ahead of the label changes, so a refusal leaves the card on screen untouched.
    if (!CanServe(kind))
        return;
    amd::EnsureSections();
    const Ref<String>& section = GameManager::ItemsSection;
    constexpr std::array<std::string_view, 4> kLabels = {
        ScreenTexts::kAdviceTowerLabel1Key, ScreenTexts::kAdviceTowerLabel2Key, ScreenTexts::kAdviceTowerLabel3Key,
        ScreenTexts::kAdviceTowerLabel4Key};
    for (int32_t i = 0; i < static_cast<int32_t>(kLabels.size()); ++i)
        amd::SetLocalized(towerLabels, i, kLabels[static_cast<size_t>(i)], section);
    if (!PrepareWindow(kind))
        return;
    // Null when the catalogue is not available; the name and description then get placeholder
    // strings instead of lookups, and the card still opens.
    const Ref<ItemCatalog> catalog = ItemCatalog::get_IsAvailable() ? ItemCatalog::get_Instance() : nullptr;
    const int32_t index = record->catalogueIndex;
    Ref<String> name = catalog ? catalog->GetItemName(index) : amd::AdviceText("");
    Ref<String> description = !catalog ? amd::AdviceText("")
                                       : (alternative ? catalog->GetItemTip(index) : catalog->GetItemDescription(index));
    // Keys left out (a card made from a catalogue index alone) keep the texts' start-up sizes.
    const bool keyed = record->nameKey && record->descriptionKey;
    // Both keys are needed: a record with just one of them is treated like one with none, and
    // zeros are passed for both sizes and the line width.
    SetTexts(std::move(name), std::move(description), ok, nullptr,
             keyed ? Language::GetFloat(record->nameKey, section) : 0.0f,
             keyed ? Language::GetFloat(record->descriptionKey, section) : 0.0f,
             keyed ? Language::GetInt(record->descriptionKey, section) : 0);
    FillTowerCard(record);
}

void AdviceManager::FillTowerCard(const Ref<TowerCardRecord>& record)
{
    if (const Ref<AdviceEntry> entry = CurrentEntry())
        amd::ShowFrame(entry->picture, record->pictureFrame);
    // Looked up by index again rather than passed in, so this method and SelectTowerLevel read the
    // same entry from the record alone.
    const Ref<ItemCatalogEntry> item = amd::CatalogueEntryAt(record->catalogueIndex);
    if (item)
    {
        amd::SetText(towerPriceText, amd::Decimal(item->price));
        // Fire rate is written here and not in SelectTowerLevel, which changes price, range and
        // damage. The first bar therefore stays the same across the levels.
        amd::ScaleBar(towerBar1, item->fireRate, kTowerFirstRatingReference);
        amd::ScaleBar(towerBar2, item->range, kTowerSecondRatingReference);
        amd::SetText(towerDamageText, amd::DamageText(amd::DefaultDamage(item)));
    }
    const int32_t icons = towerLevelIcons ? towerLevelIcons->GetLength() : 0;
    const int32_t scales = record->iconScales ? record->iconScales->GetCount() : 0;
    // Runs to the shorter of the two lists, so icons without a scale keep the one they have.
    for (int32_t i = 0; i < icons && i < scales; ++i)
        if (const Ref<TPSprite>& level = (*towerLevelIcons)[i]; IsSome(level))
        {
            // Called ahead of the scaling, so it still meets the sprite at its earlier scale.
            level->StoreColliderHeight();
            const float s = (*record->iconScales)[i];
            level->get_transform()->set_localScale(VelmoEngine::Vector3(s, s, s));
        }
    // The icon set's second frame is not a level's.
    const int32_t first = record->iconSet ? record->iconSet->firstFrame : 0;
    constexpr std::array<int32_t, kTowerLevels> kFrameOffsets = {0, 2, 3, 4};
    // A first frame of 10 gives the level icons 10, 12, 13 and 14; without an icon set they get 0,
    // 2, 3 and 4. Icons beyond kTowerLevels are left alone, as there is no offset for them.
    for (int32_t i = 0; i < icons && i < kTowerLevels; ++i)
        if (const Ref<TPSprite>& level = (*towerLevelIcons)[i]; IsSome(level))
            level->SetFrame(first + kFrameOffsets[static_cast<size_t>(i)]);
    // Kept for SelectTowerLevel, which is given just a level and finds the tower through this
    // record. The card opens on level 0, whose values were filled in above.
    towerRecord = record;
    HighlightLevelIcon(0);
    MoveMarkerUnder(0);
}

void AdviceManager::SelectTowerLevel(int32_t level)
{
    const Ref<ItemCatalogEntry> item = towerRecord ? amd::CatalogueEntryAt(towerRecord->catalogueIndex) : nullptr;
    const int32_t upgrades = item && item->levels ? item->levels->GetCount() : 0;
    // Level 0 is the tower itself and each upgrade adds one: with two upgrades, levels 0 to 2
    // pass, as long as they stay below kTowerLevels. A refused level leaves values, marker and
    // highlight as they were.
    if (!item || level < 0 || level > upgrades || level >= kTowerLevels)
        return;
    // The base damage is read for every level, since upgrades store a factor rather than a damage
    // of their own.
    const float damage = amd::DefaultDamage(item);
    if (level == 0)
    {
        amd::SetText(towerPriceText, amd::Decimal(item->price));
        amd::ScaleBar(towerBar2, item->range, kTowerSecondRatingReference);
        amd::SetText(towerDamageText, amd::DamageText(damage));
    }
    else if (const Ref<ItemLevel> upgrade = (*item->levels)[level - 1])
    {
        // Upgrade n sits at index n - 1. Its factor applies to the base damage and not to the
        // level before: a base of 40 with a factor of 1.5 shows 60, whatever the lower levels
        // have.
        amd::SetText(towerPriceText, amd::Decimal(upgrade->price));
        amd::ScaleBar(towerBar2, upgrade->range, kTowerSecondRatingReference);
        amd::SetText(towerDamageText, amd::DamageText(damage * upgrade->damageFactor));
    }
    MoveMarkerUnder(level);
    HighlightLevelIcon(level);
}

void AdviceManager::MoveMarkerUnder(int32_t level)
{
    // A level may pass SelectTowerLevel's test and still have no icon in the scene; the marker
    // then stays where it is.
    if (!IsSome(towerLevelMarker) || !towerLevelIcons || level >= towerLevelIcons->GetLength() ||
        !IsSome((*towerLevelIcons)[level]))
        return;
    const Ref<VelmoEngine::Transform> marker = towerLevelMarker->get_transform();
    VelmoEngine::Vector3 position = marker->get_position();
    // Just x is copied, so the marker keeps its own height and depth. World positions are used, so
    // the two objects need not share a parent.
    position.x = (*towerLevelIcons)[level]->get_transform()->get_position().x;
    marker->set_position(position);
}

void AdviceManager::HighlightLevelIcon(int32_t level)
{
    // Set first, because PlayOnSelectedIcon and the countdown callbacks read the selection from
    // here and not from an argument.
    selectedLevel = level;
    for (int32_t i = 0; towerLevelIcons && i < towerLevelIcons->GetLength(); ++i)
    {
        if (!IsSome((*towerLevelIcons)[i]))
            continue;
        // The animation and the highlight scale belong to the icon's parent. The icon's own scale
        // was set by FillTowerCard and is not touched by the reset below.
        const Ref<VelmoEngine::Transform> parent = (*towerLevelIcons)[i]->get_transform()->get_parent();
        if (!IsSome(parent))
            continue;
        if (const Ref<VelmoEngine::Animation> animation = parent->get_gameObject()->GetComponent<VelmoEngine::Animation>();
            IsSome(animation))
            animation->Stop();
        // Stopping a clip can leave its scale halfway, so each parent returns to 1. Otherwise the
        // icon selected before could stay enlarged.
        parent->set_localScale(VelmoEngine::Vector3(1.0f, 1.0f, 1.0f));
    }
    // A countdown left from the previous icon would play the next phase on the new selection,
    // since the callbacks act on selectedLevel at the time they run.
    if (IsSome(iconTimer))
        iconTimer->Stop();
    // Starts the chain: grow, then pulse, then settle, each phase started by the countdown of the
    // one before.
    PlayOnSelectedIcon(ScreenTexts::kAdviceIconGrowClip, &AdviceManager::OnLevelIconPhase1Done);
}

void AdviceManager::PlayOnSelectedIcon(std::string_view clip, void (AdviceManager::*next)())
{
    // HighlightLevelIcon stores the level unchecked, so the range is tested here, for the first
    // phase and for those started by the timer.
    if (!towerLevelIcons || selectedLevel < 0 || selectedLevel >= towerLevelIcons->GetLength() ||
        !IsSome((*towerLevelIcons)[selectedLevel]))
        return;
    const Ref<VelmoEngine::Transform> parent = (*towerLevelIcons)[selectedLevel]->get_transform()->get_parent();
    if (!IsSome(parent))
        return;
    const Ref<VelmoEngine::Animation> animation = parent->get_gameObject()->GetComponent<VelmoEngine::Animation>();
    if (!IsSome(animation))
        return;
    const Ref<String> name = amd::AdviceText(clip);
    animation->Play(name);
    // A null next marks the last phase: the clip plays and nothing is scheduled after it.
    if (next == nullptr || !IsSome(iconTimer))
        return;
    const Ref<VelmoEngine::AnimationClip> played = animation->GetClip(name);
    // The next phase is timed by the length of the clip being played. A clip that is not found
    // counts as 0 long.
    const float length = IsSome(played) ? played->get_length() : 0.0f;
    const Ref<AdviceManager> self(this);
    // Bind takes the method as a template argument, so the run-time pointer has to be translated
    // by hand. Anything but phase 1 is bound to phase 2; a further phase would need its own branch
    // here.
    iconTimer->StartCountdown(length, next == &AdviceManager::OnLevelIconPhase1Done
                                          ? Callback::Bind<&AdviceManager::OnLevelIconPhase1Done>(self)
                                          : Callback::Bind<&AdviceManager::OnLevelIconPhase2Done>(self));
}

void AdviceManager::OnLevelIconPhase1Done()
{
    // Runs when the grow clip's countdown ends; the pulse clip is timed in the same way and leads
    // on to phase 2.
    PlayOnSelectedIcon(ScreenTexts::kAdviceIconPulseClip, &AdviceManager::OnLevelIconPhase2Done);
}

// The last link: no follow-up is passed, so the chain ends with this clip.
void AdviceManager::OnLevelIconPhase2Done() { PlayOnSelectedIcon(ScreenTexts::kAdviceIconSettleClip, nullptr); }

void AdviceManager::ShowPowerUpCard(Ref<PowerUpCardRecord> record, Ref<Callback> ok)
{
    if (const Ref<AdviceRequest> later = Deferred(AdviceRequest::kPowerUpCard))
    {
        later->powerUpRecord = std::move(record);
        later->ok = std::move(ok);
        StartCoroutine(WaitAndShow(later));
        return;
    }
    if (!record)
    {
        VelmoEngine::Debug::LogError(String::FromUtf8(std::string(ScreenTexts::kAdviceNoEntryError) +
                                                      std::to_string(static_cast<int32_t>(AdviceKind::PowerUpCard))));
        return;
    }
    // Unlike the enemy and tower cards, the callback does not choose the kind: a power-up card is
    // passive with or without one. The check comes before the label and the count are written.
    if (!CanServe(AdviceKind::PowerUpCard))
        return;
    amd::EnsureSections();
    const Ref<String>& section = GameManager::PowerUpsSection;
    if (IsSome(powerUpLabel))
        powerUpLabel->SetLocalizedText(amd::AdviceText(ScreenTexts::kAdvicePowerUpLabelKey), section);
    // Without a power-up manager the stock is shown as 0. The number is read once on opening and
    // does not follow later changes.
    const int32_t held = PowerUpManager::get_IsAvailable() ? PowerUpManager::get_Instance()->GetStock(record->powerUpKind) : 0;
    amd::SetText(powerUpCountText, amd::Decimal(held));
    if (!PrepareWindow(AdviceKind::PowerUpCard))
        return;
    // The name and description keys each supply text and size, the description also the line
    // width, as on the enemy card.
    SetTexts(Language::GetText(record->nameKey, section), Language::GetText(record->descriptionKey, section), ok,
             nullptr, Language::GetFloat(record->nameKey, section), Language::GetFloat(record->descriptionKey, section),
             Language::GetInt(record->descriptionKey, section));
    FillPowerUpCard(record);
}

void AdviceManager::FillPowerUpCard(const Ref<PowerUpCardRecord>& record)
{
    const Ref<AdviceEntry> entry = CurrentEntry();
    if (!entry)
        return;
    amd::ShowFrame(entry->picture, record->pictureFrame);
    // The entry's caption carries the record's number here, whereas ShowCaptionedPicture puts a
    // text into the same field.
    amd::SetText(entry->caption, amd::Decimal(record->captionNumber));
}

// ---- Closing, OK and cancel ----

void AdviceManager::Close()
{
    if (!IsSome(windowRoot))
    {
        // The game core's record: the player's tap runs its callback at once.
        if (shown == kNothing)
            return;
        // Cleared before the callback runs, so a second Close returns above and the callback is
        // run once per record.
        shown = kNothing;
        towerCardItem = -1;
        // Taken first: the callback may show the next one.
        const Ref<Callback> closed = std::move(onClosed);
        onClosed = nullptr;
        if (closed)
            closed->Invoke();
        return;
    }
    // No window is current, because none was opened or the last hide has finished. Leaving here
    // keeps busy from being set with no countdown to clear it.
    if (currentEntry < 0)
        return;
    // Defers requests until the hide is over, including those made by callbacks that the button
    // handlers run straight after Close. It also stops Update from starting the show if the window
    // is closed within its first two frames.
    busy = true;
    const AdviceKind kind = GetCurrentKind();
    bool fellBack = false;
    const Ref<VelmoEngine::Animation> animation = AnimationOf(kind, fellBack);
    // The kind's own variant, also when its clips fall back to the default window's: the show's end turns the
    // same colliders back on.
    SetCollidersEnabled(VariantOf(kind), false);
    if (kind == AdviceKind::Confirmation && IsSome(confirmationExtra))
        if (const Ref<VelmoEngine::Animation> extra = confirmationExtra->GetComponent<VelmoEngine::Animation>();
            IsSome(extra))
            extra->Play(amd::AdviceText(ScreenTexts::kAdviceExtraHideClip));
    float length = 0.0f;
    if (IsSome(animation))
    {
        // The hide is timed by the clip actually played, whereas the show uses one length for all
        // kinds. With no animation or clip the length stays 0.
        const Ref<String> clip = amd::AdviceText(HideClipOf(kind, fellBack));
        animation->Play(clip);
        if (const Ref<VelmoEngine::AnimationClip> played = animation->GetClip(clip); IsSome(played))
            length = played->get_length();
    }
    // The show's countdown may still be running on this same timer when Close is called, so the
    // forced start is used here.
    if (IsSome(windowTimer))
        windowTimer->StartCountdownForced(length, Callback::Bind<&AdviceManager::OnHideFinished>(Ref<AdviceManager>(this)),
                                          true);
}

void AdviceManager::OnHideFinished()
{
    // Has to come before currentEntry is reset, because it finds the variant through the current
    // kind. The colliders are turned back on now so that the variant is usable the next time it is
    // shown.
    OnShowFinished();
    ReleaseTouches();
    amd::SetActive(windowRoot, false);
    currentEntry = -1;
    // Raised last, when busy is clear and no entry is current. A listener can open the next window
    // right away; raised earlier, that window would be switched off by the lines above.
    Closed.Raise();
}

void AdviceManager::OnOkPressed()
{
    ReleaseTouches();
    // Closes before any callback runs. With a window on screen this sets busy, so a window
    // requested by the callback waits for the hide instead of being closed by it.
    Close();
    if (okCallback)
    {
        // The callback is taken out and the waiting one moved up before the call. Code run by the
        // callback thus finds the slots already settled and cannot run the same callback twice.
        const Ref<Callback> ok = std::move(okCallback);
        okCallback = std::move(pendingOk);
        pendingOk = nullptr;
        ok->Invoke();
    }
    if (quantityCallback)
    {
        // Emptied before the call for the same reason. The quantity passed is the one last shown,
        // already held within its limits by the two button methods.
        const Ref<QuantityCallback> chosen = std::move(quantityCallback);
        quantityCallback = nullptr;
        chosen->Invoke(quantity);
    }
    // An accepted window needs no cancel, so both cancel slots are dropped. A waiting OK callback
    // is not: it was moved up above and answers the next press.
    pendingCancel = nullptr;
    cancelCallback = nullptr;
    ResetPressButtons();
}

void AdviceManager::OnCancelPressed()
{
    ReleaseTouches();
    // As in OnOkPressed, the hide is begun first, so whatever the callback requests is deferred.
    Close();
    if (cancelCallback)
    {
        // With A held and B waiting, this press runs A and leaves B in cancelCallback for the next
        // one.
        const Ref<Callback> cancel = std::move(cancelCallback);
        cancelCallback = std::move(pendingCancel);
        pendingCancel = nullptr;
        cancel->Invoke();
    }
    // Cancelling drops the whole accepting side, the quantity callback included, so a later OK
    // cannot report a choice that was abandoned.
    okCallback = nullptr;
    pendingOk = nullptr;
    quantityCallback = nullptr;
    ResetPressButtons();
}

AdviceKind AdviceManager::GetCurrentKind() const
{
    const Ref<AdviceEntry> entry = CurrentEntry();
    // None covers both no current window and an empty slot, so callers can switch on the result
    // without a null check.
    return entry ? entry->entryKind : AdviceKind::None;
}

float AdviceManager::GetHideDuration() const
{
    // Measures the default window's hide clip whatever kind is open, so for a kind with its own
    // hide clip the real hide may take a different time. Without the animation or the clip the
    // answer is 0.
    if (!IsSome(defaultAnimation))
        return 0.0f;
    const Ref<VelmoEngine::AnimationClip> clip = defaultAnimation->GetClip(amd::AdviceText(ScreenTexts::kAdviceHideClip));
    return IsSome(clip) ? clip->get_length() : 0.0f;
}

// ---- Variants and helpers ----

Ref<GameObject> AdviceManager::VariantOf(AdviceKind kind) const
{
    // Decides which window the objects are put under and whose colliders are switched. The
    // grouping of kinds has to match AnimationOf, or one window would be animated while the
    // objects sit in another.
    switch (kind)
    {
    case AdviceKind::Confirmation: return confirmationWindow;
    case AdviceKind::EnemyCard:
    case AdviceKind::TowerCard: return cardWindow;
    case AdviceKind::TowerCardPassive:
    case AdviceKind::EnemyCardPassive: return passiveCardWindow;
    case AdviceKind::PowerUpCard: return powerUpWindow;
    default: return defaultWindow;
    }
}

Ref<VelmoEngine::Animation> AdviceManager::AnimationOf(AdviceKind kind, bool& fellBack) const
{
    Ref<VelmoEngine::Animation> animation;
    switch (kind)
    {
    case AdviceKind::Confirmation: animation = confirmationAnimation; break;
    case AdviceKind::EnemyCard:
    case AdviceKind::TowerCard: animation = cardAnimation; break;
    case AdviceKind::TowerCardPassive:
    case AdviceKind::EnemyCardPassive: animation = passiveCardAnimation; break;
    case AdviceKind::PowerUpCard: animation = powerUpAnimation; break;
    default: animation = defaultAnimation; break;
    }
    // Reported to the caller because the clip names depend on it: the default window's animation
    // must be asked for the default clips, not for those of the passive or power-up window.
    fellBack = !IsSome(animation);
    // May still be null when the default window has no animation either, so callers test before
    // playing.
    return fellBack ? defaultAnimation : animation;
}

std::string_view AdviceManager::ShowClipOf(AdviceKind kind, bool fellBack) const
{
    // Comes before the switch, since after a fallback the kind no longer says which animation will
    // play the clip.
    if (fellBack)
        return ScreenTexts::kAdviceShowClip;
    switch (kind)
    {
    case AdviceKind::TowerCardPassive:
    case AdviceKind::EnemyCardPassive: return ScreenTexts::kAdvicePassiveShowClip;
    case AdviceKind::PowerUpCard: return ScreenTexts::kAdvicePowerUpShowClip;
    default: return ScreenTexts::kAdviceShowClip;
    }
}

std::string_view AdviceManager::HideClipOf(AdviceKind kind, bool fellBack) const
{
    // The same rule as for the show clip. The two methods have to treat the kinds alike, so that a
    // window hides with the partner of the clip that showed it.
    if (fellBack)
        return ScreenTexts::kAdviceHideClip;
    switch (kind)
    {
    case AdviceKind::TowerCardPassive:
    case AdviceKind::EnemyCardPassive: return ScreenTexts::kAdvicePassiveHideClip;
    case AdviceKind::PowerUpCard: return ScreenTexts::kAdvicePowerUpHideClip;
    default: return ScreenTexts::kAdviceHideClip;
    }
}

void AdviceManager::SetCollidersEnabled(const Ref<GameObject>& root, bool enabled)
{
    if (!IsSome(root))
        return;
    // The array holds plain objects, so each element is cast back to a collider before use. An
    // unset root was turned away above, which lets callers pass a variant the scene does not have.
    const Ref<VelmoEngine::ObjectArray> found = root->GetComponentsInChildren<VelmoEngine::Collider>(true);
    for (int32_t i = 0; found && i < found->GetLength(); ++i)
        if (const Ref<VelmoEngine::Collider> collider = managed::As<VelmoEngine::Collider>(found->GetObjectAt(i));
            IsSome(collider))
            collider->set_enabled(enabled);
}

void AdviceManager::ResetPressButtons()
{
    // Undoes what the press clips did to the buttons' scales. Both button handlers call it at the
    // end, so the next window starts with buttons at full size.
    for (int32_t i = 0; pressButtons && i < pressButtons->GetLength(); ++i)
        if (IsSome((*pressButtons)[i]))
            (*pressButtons)[i]->get_transform()->set_localScale(VelmoEngine::Vector3(1.0f, 1.0f, 1.0f));
}

// The call goes to TouchBlocker::BlockTouches. It is made when a window opens, when its hide has
// ended, and first thing in both button handlers.
void AdviceManager::ReleaseTouches() { TouchBlocker::BlockTouches(); }

// ---- The game core's requests ----

void AdviceManager::KeepRecord(int32_t kind, Ref<String> firstLine, Ref<String> line2, Ref<String> text,
                               Ref<Callback> closed)
{
    // Replaces the whole record. A callback still held from the record before is overwritten
    // without being run.
    shown = kind;
    title = std::move(firstLine);
    secondLine = std::move(line2);
    body = std::move(text);
    // icon and picture are cleared here, so a caller that has one must set it after this call.
    icon = nullptr;
    onClosed = std::move(closed);
    picture = nullptr;
}

void AdviceManager::ShowDialog(Ref<String> dialogTitle, Ref<String> text, Ref<Callback> closed)
{
    // Without a window the dialog is kept as data, and Close runs its callback; with one it
    // becomes an ordinary notice, whose callback runs on OK.
    if (!IsSome(windowRoot))
    {
        KeepRecord(kDialog, std::move(dialogTitle), nullptr, std::move(text), std::move(closed));
        return;
    }
    ShowNotice(std::move(dialogTitle), std::move(text), std::move(closed));
}

void AdviceManager::ShowAnnouncement(Ref<String> firstLine, Ref<String> line2, Ref<String> text, Ref<Callback> closed,
                                     Ref<GameObject> iconObject, float firstSize, float secondSize)
{
    if (!IsSome(windowRoot))
    {
        KeepRecord(kAnnouncement, std::move(firstLine), std::move(line2), std::move(text), std::move(closed));
        // Assigned after KeepRecord, which has just cleared it.
        icon = std::move(iconObject);
        return;
    }
    Ref<VelmoEngine::Texture> texture;
    // The window takes just the icon's texture, not the object itself. An icon without a mesh
    // sprite leaves the texture null, and the picture is then set to null.
    if (IsSome(iconObject))
        if (const Ref<MeshSpriteBase> sprite = iconObject->GetComponent<MeshSpriteBase>(); IsSome(sprite))
            texture = sprite->get_Texture();
    ShowCaptionedPicture(std::move(firstLine), std::move(line2), std::move(text), std::move(closed), std::move(texture),
                         firstSize, secondSize);
}

void AdviceManager::ShowEnemyCard(int32_t kind)
{
    // Enemy cards are not kept as records, so without a window the request is dropped.
    if (!IsSome(windowRoot))
        return;
    const Ref<EnemyCardRecord> record = managed::New<EnemyCardRecord>();
    record->pictureFrame = kind;
    // The null callback makes this the passive card. Apart from the picture frame, the record
    // keeps its default values.
    ShowEnemyCard(record, nullptr);
}

void AdviceManager::ShowTowerCard(int32_t item, Ref<Callback> closed, bool alternative)
{
    if (!IsSome(windowRoot))
    {
        const Ref<ItemCatalog> catalog = ItemCatalog::get_IsAvailable() ? ItemCatalog::get_Instance() : nullptr;
        // The texts are chosen as on the full card: the tip when alternative is set, otherwise the
        // description, with placeholder strings when there is no catalogue.
        KeepRecord(kTowerCard, catalog ? catalog->GetItemName(item) : amd::AdviceText(""), nullptr,
                   !catalog ? amd::AdviceText("")
                            : (alternative ? catalog->GetItemTip(item) : catalog->GetItemDescription(item)),
                   std::move(closed));
        // Stored in both modes. Close sets it back to -1 in the mode without a window.
        towerCardItem = item;
        return;
    }
    const Ref<TowerCardRecord> record = managed::New<TowerCardRecord>();
    // The name and description keys are not filled in here, so ShowTowerCard takes its texts from
    // the catalogue through the index alone.
    record->catalogueIndex = item;
    towerCardItem = item;
    ShowTowerCard(record, std::move(closed), alternative);
}

void AdviceManager::ShowPowerUpCard(int32_t kind)
{
    // As with the enemy card, nothing is recorded when there is no window to show.
    if (!IsSome(windowRoot))
        return;
    const Ref<PowerUpCardRecord> record = managed::New<PowerUpCardRecord>();
    record->powerUpKind = kind;
    // No callback is passed, so OK has nothing of this card's to run; the card closes without
    // reporting back.
    ShowPowerUpCard(record, nullptr);
}

} // namespace Game
