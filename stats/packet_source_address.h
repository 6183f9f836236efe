#pragma once

class CPacketSourceBase;
class IF_AddressInfo;

// The address info of the adapter behind a packet source (its MAC address), or
// null when the source or its adapter description has none.
IF_AddressInfo* AdapterAddressOf(const CPacketSourceBase* source);
