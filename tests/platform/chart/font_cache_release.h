#pragma once

// Test programs that draw text: at the end of the run, Cairo's and fontconfig's
// caches are released, so the leak checker reports only what the code under
// test leaves behind. fontconfig is found at run time (the program does not
// link it itself).

#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace chart_test {

class ReleaseFontCaches : public ::testing::Environment {
  public:
    void TearDown() override {
        cairo_debug_reset_static_data();
        if (void* fini = dlsym(RTLD_DEFAULT, "FcFini")) reinterpret_cast<void (*)()>(fini)();
    }
};

inline const bool kFontCachesReleased =
    (::testing::AddGlobalTestEnvironment(new ReleaseFontCaches), true);

}  // namespace chart_test
