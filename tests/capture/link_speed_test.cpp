/*
 * Checks that LinkSpeedText, given units of 100 bps, chooses bps, kbps with one decimal, or
 * truncated whole Mbps and Gbps at each range edge.
 */
#include "capture/link_speed.h"

#include <gtest/gtest.h>

TEST(LinkSpeedTextTest, PicksTheUnitByRange) {
    const struct {
        uint32_t speed;
        const char* text;
    } cases[] = {
        {1, "100 bps"},       {999, "99900 bps"},   {1000, "100.0 kbps"},     {9999, "999.9 kbps"},
        {10000, "1 Mbps"},    {15000, "1 Mbps"},    {1000000, "100 Mbps"},    {9999999, "999 Mbps"},
        {10000000, "1 Gbps"}, {25000000, "2 Gbps"}, {0xFFFFFFFF, "429 Gbps"},
    };
    for (const auto& c : cases) EXPECT_EQ(LinkSpeedText(c.speed), c.text) << c.speed;
}
