#pragma once
// Requests from scripts for permission to use capture devices. A request for
// kinds not yet authorized stays pending until the dialog (a script component
// on a hidden game object, made on the GUI dispatch) replies. Bits 0 and 1 are
// authorized from the start; granted kinds are never withdrawn. Main thread.
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Component;
class GameObject;
class UserAuthorizationManager;

// The operation of a pending request: done once the request is answered.
class UserAuthorizationManagerOperation : public AsyncOperation
{
public:
    explicit UserAuthorizationManagerOperation(UserAuthorizationManager& manager) : m_Manager(&manager) {}
    bool IsDone() override;
    float GetProgress() override { return 0.0f; }

private:
    friend class UserAuthorizationManager;
    UserAuthorizationManager* m_Manager; // null once the manager is gone
};

// Answers a request that needs no dialog (or a refused second one): done at once.
class UserAuthorizationManagerErrorOperation : public AsyncOperation
{
public:
    bool IsDone() override { return true; }
    float GetProgress() override { return 0.0f; }
};

class UserAuthorizationManager
{
public:
    UserAuthorizationManager() = default;
    // Drops its reference on a pending operation and destroys the dialog.
    ~UserAuthorizationManager();
    UserAuthorizationManager(const UserAuthorizationManager&) = delete;
    UserAuthorizationManager& operator=(const UserAuthorizationManager&) = delete;

    // A new operation with one reference for the caller (who releases it).
    // Already authorized: done at once. A second request while one is pending
    // is reported and answered with a done operation; the first one stays.
    AsyncOperation* RequestUserAuthorization(int mode);
    // granted: the requested kinds become authorized. Completes the pending
    // operation either way. remember has no effect.
    void ReplyToUserAuthorizationRequest(bool granted, bool remember);
    // Every bit of mode is authorized.
    bool HasUserAuthorization(int mode) const { return (m_Authorized & mode) == mode; }
    // The kinds of the pending request; 0 when none is pending.
    int GetRequestMode() const { return m_Requested; }
    // Called by the GUI dispatch for each event: makes the dialog while a
    // request is pending (destroys it once none is) and returns its script
    // component, or null.
    Component* GetDialogComponent();

    // The dialog's game object while it exists, else null.
    GameObject* GetDialogGameObject() const;
    bool IsPendingOperation(const AsyncOperation* operation) const { return operation == m_PendingOperation; }

private:
    void DestroyDialog();

    SInt32 m_Authorized = 3;
    SInt32 m_Requested = 0;
    UserAuthorizationManagerOperation* m_PendingOperation = nullptr;
    SInt32 m_DialogID = 0; // instance ID of the dialog game object
};

// The one of the process.
UserAuthorizationManager& GetUserAuthorizationManager();
