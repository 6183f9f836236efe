#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// The rules the starter keeps because it runs with privilege for a caller who
// has less.

// Who asked for the starter: the user whose program it serves.
struct StarterCaller {
    uid_t uid = 0;
    gid_t gid = 0;
    // True when the starter holds more than the caller could (it was started
    // through pkexec, or its file capabilities took effect).
    bool elevated = false;
};

StarterCaller IdentifyCaller();

// Writes one error line to the standard error; the starter logs nothing else.
void StarterError(const std::string& text);

// The process id named by a prefix "om<pid>" (at most 45 characters);
// nullopt for anything else, so that no prefix can name a path.
std::optional<pid_t> PrefixProcess(const std::string& prefix);

// Opens the folder in which the starter may make its socket: it must be a
// folder (not a link) owned by the caller that nobody else may enter.
// -1 with *error set otherwise.
int OpenCallerFolder(const std::string& folder, uid_t owner, std::string* error);

// While it lives, files the starter makes or opens are made and opened as
// the caller would: with the caller's identity and a umask that keeps them
// private. Nothing changes for a starter that already runs as the caller.
class CallerFileScope {
  public:
    explicit CallerFileScope(const StarterCaller& caller);
    ~CallerFileScope();
    CallerFileScope(const CallerFileScope&) = delete;
    CallerFileScope& operator=(const CallerFileScope&) = delete;
    // False when the caller's identity could not be taken.
    bool Ok() const { return ok_; }

  private:
    bool switched_ = false;
    bool ok_ = true;
    mode_t umask_;
};

// A root starter serving somebody else leaves root's supplementary groups
// before it touches the caller's files. False (with *error) when it cannot.
bool LeaveRootGroups(const StarterCaller& caller, std::string* error);

// A starter whose file capabilities took effect serves only the members of
// its file's group (the capture group of an installed starter). False with
// *error naming the group otherwise.
bool CallerInStarterGroup(std::string* error);

// Gives up everything the open captures no longer need: the identity becomes
// the caller's when the starter runs as root for somebody else, and of the
// capabilities only the capture capability it holds stays, permitted but not
// effective (nothing is inherited or ambient), so that an adapter made again
// can be opened again; no new privileges can be gained and the process cannot
// be inspected by the caller; a signal set for the program's end stays set.
// False when any step fails.
bool DropPrivileges(const StarterCaller& caller, std::string* error);

// While it lives, the capture capability kept by DropPrivileges is effective;
// it is lowered again when the object goes, and a starter that cannot lower
// it ends at once.
class RaisedCaptureCapability {
  public:
    RaisedCaptureCapability();
    ~RaisedCaptureCapability();
    RaisedCaptureCapability(const RaisedCaptureCapability&) = delete;
    RaisedCaptureCapability& operator=(const RaisedCaptureCapability&) = delete;
    // Empty when it was raised (or none was kept), else why not.
    const std::string& Error() const { return error_; }

  private:
    std::string error_;
};
