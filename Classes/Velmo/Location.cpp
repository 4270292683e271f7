/*
 * Turns the location manager's callbacks into one file-level state that the rest of the program
 * reads through GetLocationServiceState. Each successful update marks its own service running and
 * overwrites the previous reading, with headings first rotated to the screen by the MotionSensors
 * helpers. No lock guards the state.
 */
#include "Classes/Velmo/Location.h"

#include "Classes/Velmo/MotionSensors.h"
#include "Platform/Apple/Sensors.h"

namespace
{
LocationServiceState s_LocationState;
}

void LocationServiceDelegate::DidUpdateToLocation(const apple::Location& location, const apple::Location* /*previous*/)
{
    s_LocationState.locationStatus = kLocationServiceRunning;
    LocationInfo info;
    // Timestamps stay double; the rest narrows to float, so at 120 degrees adjacent longitudes are
    // about 0.0000076 degrees apart.
    info.timestamp = location.timestamp;
    info.latitude = static_cast<float>(location.latitude);
    info.longitude = static_cast<float>(location.longitude);
    info.altitude = static_cast<float>(location.altitude);
    info.horizontalAccuracy = static_cast<float>(location.horizontalAccuracy);
    info.verticalAccuracy = static_cast<float>(location.verticalAccuracy);
    SetLastLocation(info);
}

void LocationServiceDelegate::DidUpdateHeading(const apple::Heading& heading)
{
    s_LocationState.headingStatus = kLocationServiceRunning;
    // Read once, so the raw vector and both headings use the same orientation.
    const int orientation = GetSensorScreenOrientation();
    const Vector3f raw = RotateVectorToScreen(
        Vector3f(static_cast<float>(heading.x), static_cast<float>(heading.y), static_cast<float>(heading.z)),
        orientation);
    HeadingInfo info;
    info.magneticHeading = RotateHeadingToScreen(static_cast<float>(heading.magneticHeading), orientation);
    info.trueHeading = RotateHeadingToScreen(static_cast<float>(heading.trueHeading), orientation);
    info.rawX = raw.x;
    info.rawY = raw.y;
    info.rawZ = raw.z;
    info.timestamp = heading.timestamp;
    SetLastHeading(info);
}

void LocationServiceDelegate::DidFailWithError(const char* /*error*/)
{
    // One error fails both services but keeps the last readings; a later update sets only its own
    // status back to running.
    s_LocationState.locationStatus = kLocationServiceFailed;
    s_LocationState.headingStatus = kLocationServiceFailed;
}

void SetLastLocation(const LocationInfo& location)
{
    s_LocationState.lastLocation = location;
}

void SetLastHeading(const HeadingInfo& heading)
{
    s_LocationState.lastHeading = heading;
}

LocationServiceState& GetLocationServiceState()
{
    return s_LocationState;
}

void ResetLocationServiceState()
{
    s_LocationState = LocationServiceState();
}
