#pragma once

// A virtual display of the test program's own (an Xvfb server with the
// screen scripts/test gives, or another screen size), so that what a test
// does at screen positions (pointer clicks, a window raised) reaches only the
// program's own windows, whatever else runs on the display the tests were
// started on. The server ends with the object (or End), or with the process
// when that ends first.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/wait_until.h"

class PrivateDisplay {
  public:
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() { End(); }

    // Starts the server with a screen of `geometry` (width x height x depth);
    // false (and why) when it did not start or did not answer within kWaitCap.
    bool Start(std::string* why, const char* geometry = "1280x1024x24") {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return Fail("no pipe", why);
        const pid_t parent = getpid();
        server_ = fork();
        if (server_ < 0) return Fail("cannot fork", why);
        if (server_ == 0) {
            // The server goes with the test program, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            dup2(ready[1], 3);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", geometry, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The server writes its display number once it takes clients.
        std::string number;
        const bool answered = WaitUntil([&] {
            pollfd fd{ready[0], POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) return false;
            char c;
            while (read(ready[0], &c, 1) == 1) {
                if (c == '\n') return true;
                number += c;
            }
            return true;  // ended without a number
        });
        close(ready[0]);
        if (!answered || number.empty()) return Fail("Xvfb did not start", why);
        name_ = ":" + number;
        return true;
    }

    // The server ends, and with it every connection to it.
    void End() {
        if (server_ <= 0) return;
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
        server_ = -1;
    }

    // The display's name (":N") once started.
    const std::string& Name() const { return name_; }

  private:
    static bool Fail(const char* what, std::string* why) {
        *why = what;
        return false;
    }

    pid_t server_ = -1;
    std::string name_;
};
