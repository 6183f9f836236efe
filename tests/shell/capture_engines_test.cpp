#include "shell/capture_engines.h"

#include <gtest/gtest.h>

#include "decode/decode_data_elem.h"

namespace {

// Damaged link-layer and NetBIOS headers name themselves once the engines
// are loaded, as they do in the program and its tools.
TEST(CaptureEngines, NameTheCorruptedDescriptor) {
    const CaptureEngines engines;
    EXPECT_STREQ(CorruptedDescriptor()->name, "Corrupted");
    EXPECT_STREQ(CorruptedDescriptor()->description, "Corrupted");
}

}  // namespace
