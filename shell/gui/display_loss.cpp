#include "shell/gui/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace {

std::function<int()>& LostHandler() {
    static std::function<int()> handler;
    return handler;
}

int OnConnectionLost(Display*) {
    // A second loss reported while the first is handled (the handler touched
    // the display after all) ends the process at once.
    static std::atomic<bool> handling{false};
    if (handling.exchange(true)) _exit(1);
    const std::function<int()>& handler = LostHandler();
    _exit(handler ? handler() : 1);
}

}  // namespace

void WatchDisplayLoss(std::function<int()> onLost) {
    LostHandler() = std::move(onLost);
    XSetIOErrorHandler(&OnConnectionLost);
}
