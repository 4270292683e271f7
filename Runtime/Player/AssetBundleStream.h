#pragma once
// The asset bundle's side of its web stream (AssetBundleStream.cpp): the
// reference the bundle holds and the owner record.
class WebStream;

void RetainBundleStream(WebStream& stream);
void ReleaseBundleStream(WebStream& stream);
void SetBundleStreamOwner(WebStream& stream, int instanceID);
