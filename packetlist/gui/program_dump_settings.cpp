/*
 * Keeps one program-wide DumpWriterSettings object, made on the first call and then returned by
 * reference.
 */
#include "packetlist/gui/program_dump_settings.h"

DumpWriterSettings& ProgramDumpSettings() {
    static DumpWriterSettings settings;
    return settings;
}
