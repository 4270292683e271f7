#pragma once

// Engine calls of VelmoEngine.NotificationServices (rows: EngineCallTable.h); the application shell binds them.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_NOTIFICATIONSERVICES_CALLS(CALL, LATER)                                                               \
    LATER(NotificationServices, ScheduleLocalNotification, void(Obj* notification))                                 \
    LATER(NotificationServices, CancelAllLocalNotifications, void())

VELMO_DECLARE_ENGINE_CALLS(VELMO_NOTIFICATIONSERVICES_CALLS, kNotificationServicesCalls)
