#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "capture/loaded_packet_maker.h"
#include "packetlist/packet_list_file_reader.h"

class CDeviceInfo;
class CPacketNotificationSink;
class IF_LinkProtocolFinder;
class RecordObserver;

// Replays packet-list files (and older packet files) as a packet-list
// document loads them: the real reader, plain files read in place through a
// mapping, every record made into a packet through the virtual source of its
// stored adapter description and classified. Each packet, with the stored
// flags in its decode record, then goes to the mode's sink as a dispatched
// packet would (under the hub lock).
//
// One object serves a whole run: its reader keeps the descriptions of every
// file it read, so descriptions of different files never share an address and
// their packets stay apart.
class PacketListReplay {
  public:
    explicit PacketListReplay(IF_LinkProtocolFinder& linkProtocols);

    // Replays one file into `sink`; notes go to stderr as
    // "vexa-dump: PATH: ...". Returns the exit status the file calls for: a
    // file that cannot be opened or is of an unknown version cannot be read
    // (kExitFileProblem); damage ends the replay after the records before it
    // (kExitDamaged). *frames: the records replayed and the frames their
    // record headers count as lost before them. Without `notes` nothing is
    // written to stderr.
    int Replay(const std::string& path, CPacketNotificationSink& sink, RecordObserver& observer,
               uint64_t* frames, bool notes = true);

    // Records replayed over all files so far.
    uint64_t Records() const { return records_; }

  private:
    class Consumer;
    friend class Consumer;

    CPacketListFileReader reader_;
    LoadedPacketMaker maker_;
    std::set<const CDeviceInfo*> noted_;  // descriptions whose medium was noted
    uint64_t records_ = 0;
};
