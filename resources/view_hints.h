#pragma once

// The hints documents pass to their views' updates (and the application to
// every document's views): the one table of them, each number one name.
namespace viewhint {
inline constexpr int kBufferChanged = 1;         // a capture document's packets changed
inline constexpr int kStartupDone = 2;           // the program has finished starting
inline constexpr int kAddressNamesChanged = 3;   // address names were edited or imported
inline constexpr int kAddressColorChanged = 4;   // an address group's colour changed
inline constexpr int kProtocolColorChanged = 5;  // a protocol's colour changed
inline constexpr int kPacketTypesReset = 6;      // a list's packets were classified again
inline constexpr int kDocumentSaved = 7;         // object: the saved document
inline constexpr int kBufferEmptied = 8;         // a capture document emptied its buffer
inline constexpr int kCollectStarted = 9;        // object: the sink that started
inline constexpr int kCollectStopped = 10;       // object: the sink that stopped
inline constexpr int kRedrawRows = 11;           // rows keep their packets, not their look
inline constexpr int kPacketListFontChanged = 12;
inline constexpr int kStatisticsFontChanged = 13;
inline constexpr int kDisplayMessage = 14;    // object: a message list's row to change
inline constexpr int kColumnsReapplied = 15;  // a list's columns were set again
inline constexpr int kTimeOriginChanged = 16;
inline constexpr int kTimeStatPeriodAdded = 17;  // a load-over-time chart has a new period
inline constexpr int kDecodeFontChanged = 18;    // the decoded-text and hex panes' fonts
}  // namespace viewhint
