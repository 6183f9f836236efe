/*
 * Bridges the transport layer named by the network layer to the single descriptor "OSI TP", which
 * another library decodes. init_lib keeps the manager and registers the one-element descriptor
 * array. The libraries-ready event then parents that array using the kept manager, so it needs
 * init_lib to have run first. The info and dump functions pass the packet on to that descriptor
 * without reading any bytes, and the info function records it at the transport layer.
 */
#include "decode/libraries/iso_transport.h"

#include <iterator>

#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/packet.h"

namespace DecodeIsoTransport {
namespace {

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "ISO Transport Layer";

// Bound by name to the X.224 library.
omDecodeDataElem g_osiTp[1] = {{"OSI TP", "OSI TP"}};

// Set only by init_lib; while it is null, event_call does nothing and returns 0.
IF_DecodeModuleManager* g_manager = nullptr;

// Rebuilt on each call from the same globals, so registration and parenting both name the same
// element under the same library name.
omDecodeDataElemArray OsiTpArray() { return {kLibraryName, 1, sizeof(omDecodeDataElem), g_osiTp}; }

}  // namespace

// ---------------------------------------------------------------------------
// Info and dump functions

int info_ISO_Transport_Layer(CPacket* packet) {
    // Reads nothing, so the protocol handed over to starts at the same length indicator.
    return HandOverInfo(*packet, kLayerTransport, &g_osiTp[0]);
}

int dump_ISO_Transport_Layer(CPacket* packet, CDumpWriter* writer) {
    return writer->HandOver(packet, &g_osiTp[0]);
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kIsoTransportLibInfo; }

// A null manager returns 0 and registers nothing; the later event_call then also returns 0.
int init_lib(IF_DecodeModuleManager* manager) {
    if (!manager) return 0;
    g_manager = manager;
    manager->RegisterProtocolArray(OsiTpArray());
    return 1;
}

// Handles only the libraries-ready event, after init_lib has stored the manager; any other event
// returns 0 without acting.
int event_call(int event, const char** /*parentPairs*/) {
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfArray(OsiTpArray());
    return 1;
}

namespace {

constexpr omDecodeProtocolEntry kIsoTransportProtocols[] = {
    {"ISO Transport Layer", info_ISO_Transport_Layer, dump_ISO_Transport_Layer},
};

}  // namespace
}  // namespace DecodeIsoTransport

const omDecodeLibInfo kIsoTransportLibInfo{"#DecodeIsoTransport", "ISO Transport Layer",
                                           "2003-08-01"};
// The protocol count comes from the table itself, so adding a row needs no separate count change.
const omDecodeLibFuncs kIsoTransportLibFuncs{
    DecodeIsoTransport::init_lib, DecodeIsoTransport::get_lib_info, DecodeIsoTransport::event_call,
    static_cast<uint32_t>(std::size(DecodeIsoTransport::kIsoTransportProtocols)),
    DecodeIsoTransport::kIsoTransportProtocols};
