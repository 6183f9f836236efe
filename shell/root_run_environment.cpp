/*
 * Lists the environment variables through which the toolkit and its libraries load modules or
 * drivers from given paths. It removes those that are set, but only when the effective user id is
 * 0.
 */
#include "shell/root_run_environment.h"

#include <unistd.h>

#include <cstdlib>

namespace {

constexpr const char* kCodeLoadingVariables[] = {
    "GTK_MODULES",
    "GTK3_MODULES",
    "GTK_PATH",
    "GTK_EXE_PREFIX",
    "GTK_DATA_PREFIX",
    "GTK_IM_MODULE_FILE",
    "GIO_EXTRA_MODULES",
    "GIO_MODULE_DIR",
    "GDK_PIXBUF_MODULE_FILE",
    "GDK_PIXBUF_MODULEDIR",
    "GCONV_PATH",
    "LIBGL_DRIVERS_PATH",
    "__EGL_VENDOR_LIBRARY_DIRS",
    "__EGL_VENDOR_LIBRARY_FILENAMES",
    "GST_PLUGIN_PATH",
};

}  // namespace

std::vector<std::string> DropCodeLoadingVariablesOfRootRun() {
    std::vector<std::string> dropped;
    // The effective id is checked, so a setuid-root run counts as a root run too.
    if (geteuid() != 0) return dropped;
    // Only variables that are set are removed and reported, in the table's order. For example,
    // with just GTK_PATH and GCONV_PATH set, the result is those two names.
    for (const char* name : kCodeLoadingVariables) {
        if (!std::getenv(name)) continue;
        ::unsetenv(name);
        dropped.emplace_back(name);
    }
    return dropped;
}
