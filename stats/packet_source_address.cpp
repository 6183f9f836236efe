#include "stats/packet_source_address.h"

// Packet sources do not carry adapter descriptions yet; until they do, the
// interface statistics show no device address (a null second key part, as for
// an adapter without a MAC address).
IF_AddressInfo* AdapterAddressOf(const CPacketSourceBase*) { return nullptr; }
