#pragma once
// The location service's last location and heading, as the platform's
// location-manager delegate reports them (headings turned to the screen).
#include "Runtime/Core/Misc/BaseTypes.h"

namespace apple
{
struct Location;
struct Heading;
}

enum LocationServiceStatus
{
    kLocationServiceStopped = 0,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3,
};

struct LocationInfo
{
    double timestamp = 0.0; // seconds since 1970
    float latitude = 0.0f, longitude = 0.0f, altitude = 0.0f;
    float horizontalAccuracy = 0.0f, verticalAccuracy = 0.0f;
};

struct HeadingInfo
{
    float magneticHeading = 0.0f, trueHeading = 0.0f; // degrees
    float rawX = 0.0f, rawY = 0.0f, rawZ = 0.0f;
    double timestamp = 0.0; // seconds since 1970
};

struct LocationServiceState
{
    int locationStatus = kLocationServiceStopped;
    int headingStatus = kLocationServiceStopped;
    float desiredAccuracy = 1000.0f; // metres
    float distanceFilter = 500.0f;   // metres
    LocationInfo lastLocation;
    HeadingInfo lastHeading;
};

// The platform delegate's operations.
class LocationServiceDelegate
{
public:
    void DidUpdateToLocation(const apple::Location& location, const apple::Location* previous);
    void DidUpdateHeading(const apple::Heading& heading);
    bool ShouldDisplayHeadingCalibration() const { return false; }
    void DidFailWithError(const char* error);
};

void SetLastLocation(const LocationInfo& location);
void SetLastHeading(const HeadingInfo& heading);
LocationServiceState& GetLocationServiceState();
// Back to the start values (tests).
void ResetLocationServiceState();
