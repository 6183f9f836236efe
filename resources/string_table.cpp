#include "resources/string_table.h"

#include <algorithm>

namespace {

// Add rows anywhere, grouped by the subsystem that shows them; ids must be
// unique. Lookups are rare (window set-up, messages), so a linear scan serves.
constexpr omStringRow kRows[] = {
    // Framework texts of documents and templates.
    {61443, "Untitled"},
    {61700, "Failed to create empty document."},

    // Main window: why File menu items are greyed.
    {3054, "No file has been opened or saved yet."},
    {3055, "This program does not print: reports and charts are saved as files."},

    // Filter bits.
    {3004, "Unable to create another filter.\nYou need to close some windows."},

    // Address filter pages, their messages and the named filter sets.
    {147, "MAC Address Filter"},
    {148, "Edit MAC address filter settings"},
    {170, "IPv4 Address Filter"},
    {171, "Edit IPv4 address filter settings"},
    {178, "IPv6 Address Filter"},
    {180, "Edit IPv6 Address Filter Settings"},
    {182, "OSI System ID Filter"},
    {184, "Edit OSI System ID Filter Settings"},
    {189, "IPX Address Filter"},
    {191, "Edit IPX Address Filter Settings"},
    {268, "NetBIOS Address Filter"},
    {269, "Edit NetBIOS Address Filter Settings"},
    {293, "VLAN ID Filter"},
    {294, "Edit VLAN ID Filter Settings"},
    {273, "Address Groups"},
    {274, "Edit Address Group Settings"},
    {166, "Please enter exactly %d characters for the address string."},
    {186,
     "Please enter an even number of characters\nbetween 2 and 16 (usually 12) for the system id "
     "string."},
    {292, "Please enter a VLAN ID between 1 and 4095."},
    {23010, "The text is not an address of this kind."},
    {168, "Save and Load Filter Settings"},
    {169, "Filter"},

    // Packet sinks.
    {130, "Packet List (Ring Buffer)"},
    {146, "Memory Buffer"},
    {215, "Real-Time Statistics"},
    {3007, "Failed to create the packet buffer.\nMaybe insufficient memory."},

    // Packet Sources window and its settings page.
    {110, "Total Lost"},
    {111, "Lost Packets"},
    {113, "Name"},
    {114, "Text Color"},
    {115, "Address"},
    {117, "Medium"},
    {118, "Link Speed"},
    {119, "Description (Registry)"},
    {120, "Description (Device)"},
    {122, "Frame Size"},
    {123, "Packet Sources"},
    {125, "New..."},
    {127, "Select Packet Sources"},
    {150, "Title"},
    {3003, "Please select at least one packet source"},
    {26536, "Default"},
    {26537, "Custom..."},

    // Detail decode.
    {135, "Corrupted"},
    {137, "Dest"},
    {139, "Src"},
    {141, "Remaining Data"},
    {142, "No decoder available"},
    {193, "User Data"},

    // Packet-list files.
    {143, "Failed to read the file.\nVersion mismatch."},
    {144, "Failed to read the file.\nThe file was not created by this application."},
    {156, "Save Options"},
    {23020, "Save Packet List As"},
    {3005, "Are you sure, you want to delete all packets?"},
    {3050, "Stop the capture first (Capture > Stop)."},
    {3051, "The list was read from a damaged file: Save As keeps it under another name."},
    {3052, "The list has no view filter (Packet List > View Filter)."},
    {3053, "No packet of the list is selected."},

    // Charts: the entry or series that stands for the rest.
    {240, "Other"},

    // Report generator, its settings and content pages.
    {221, "Report Generator"},
    {222, "Report Settings"},
    {223, "Edit Report Schedule and Settings"},
    {224, "Report Status"},
    {226, "Report Data"},
    {227, "Select Report Content"},
    {237, "Report"},
    {3014, "Please choose a statistics module for this section."},

    // Statistics documents.
    {3010, "Do you really want to reset the statistics?"},

    // Schedules, scheduled collector and web logger.
    {228, "Output Directory"},
    {254, "Web Logger"},
    {255, "Edit Web Logger Settings"},
    {256, "Web Log Directory"},
    {280, "Packet Collector"},
    {281, "Collection Status"},
    {285, "Scheduled Collector"},
    {287, "Time"},
    {288, "Schedule Settings"},
    {289, "Edit Packet Collection Schedule"},
    {3011, "The end time needs to be greater than the start time."},
    {3012, "Please choose at least one day for the schedule."},

    // Load-over-time statistics and their settings page.
    {248, "Load over Time Statistics"},
    {252, "Load over Time Statistics"},
    {253, "Edit Load over Time Statistics Settings"},
    {3013, "Please select a value in the value list."},

    // Statistics settings page and its module filter.
    {218, "Statistics"},
    {219, "Edit Statistics Settings"},
    {220, "Color"},
    {277, "with / without Protocols;with Protocols;no Protocols"},
    {278, "All (L2 + L3);None;LAN (L2);Internet (L3)"},
    {279, "without Groups;with Groups;only Groups"},

    // Packet-list column settings page.
    {128, "Common"},
    {244, "Packet List Columns"},
    {245, "Edit Packet List Columns"},
    {3009, "Please choose at least one column to display"},

    // Protocol type filter page.
    {158, "Protocol Type Filter"},
    {160, "Edit protocol type filter settings"},

    // Check tree.
    {24531, "Create a new group\nNew Group"},
    {24532, "Delete\nDelete"},
    {24533, "Check all subitems\nCheck All"},
    {24534, "Uncheck all subitems\nUncheck All"},
    {24535, "New Group"},
    {24536, "This name is already in use in this group."},

    // Settings dialog and settings files.
    {23000, "Failed to load settings."},
    {23001, "Failed to save settings."},
    {23002, "The file contains settings data of the wrong type."},
    {23003, "Failed to open file."},
    {23004, "Export Filter Settings"},
    {23005, "Import Filter Settings"},
    {23006, "This page has nothing to save or load."},

    // Shortcut keys page of the customize dialog.
    {3040, "%s is assigned to %s.\nAssign it to %s instead?"},
    {3041, "%s is assigned to %s."},
    {3042, "A key without Ctrl or Alt must be a function key (F1-F24)."},
    {3043, "Not a key: type one as Ctrl+Shift+N or F5."},
    {3044, "Choose a command in the list first, then type its key."},

    // Commands of the context menu.
    {32794, "Show/Edit Properties\nProperties"},

    // Address database files.
    {172, "Failed to open the file for writing."},
    {173, "Failed to write file."},
    {174, "Failed to open file for reading."},
    {176, "Failed to read file."},
    {3006,
     "There are no address descriptions marked as persistent.\nYou can change this in "
     "either filter dialog or by editing."},
    {32795, "Export address descriptions database\nExport Address DB"},
    {32796, "Import address descriptions database\nImport Address DB"},
};

}  // namespace

std::string_view LoadResString(uint32_t id) {
    const auto* row = std::find_if(std::begin(kRows), std::end(kRows),
                                   [id](const omStringRow& r) { return r.id == id; });
    return row == std::end(kRows) ? std::string_view() : row->text;
}

std::string_view LoadResCommandName(uint32_t id) {
    const std::string_view text = LoadResString(id);
    const size_t end = text.find('\n');
    return end == std::string_view::npos ? text : text.substr(end + 1);
}

std::span<const omStringRow> AllResStrings() { return kRows; }
