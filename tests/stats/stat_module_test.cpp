/*
 * Checks how a statistics sink and CStatModule work together. The sink reads its module key from
 * the "stats" section of its settings. The module makes a collector for a key, links it to the
 * sink as that sink's owner, and counts the sink's frames into it. Release undoes that link.
 * SetSink has to come before Create, or Create fails and leaves the collector unlinked.
 */
#include "stats/stat_module.h"

#include <gtest/gtest.h>

#include "stat_test_support.h"
#include "stats/stat_sink.h"

namespace {

using namespace stat_test;

// A sink with the "stats" section of its settings naming `key`.
void SetModuleKey(CStatSink& sink, const char* key) {
    omDir settings;
    ASSERT_TRUE(settings.Reset());
    omDir section = settings.GetOrCreateSubDir(kStatSettingsSection);
    ASSERT_TRUE(section.SetString(kStatModuleKey, key));
    // StatModuleKeyOf reads the key back out of this section once the sink holds these settings.
    sink.SetSettings(settings);
}

TEST(StatSink, ModuleKeyComesFromTheStatsSection) {
    CStatSink sink;
    EXPECT_EQ(StatModuleKeyOf(nullptr), nullptr);
    // A sink that never got settings gives null, not an empty string.
    EXPECT_EQ(StatModuleKeyOf(&sink), nullptr) << "no settings";
    SetModuleKey(sink, "L2AddrStat");
    ASSERT_NE(StatModuleKeyOf(&sink), nullptr);
    EXPECT_STREQ(StatModuleKeyOf(&sink), "L2AddrStat");
    EXPECT_EQ(sink.GetDocumentKind(), SinkDocumentKind::kStatistics);
}

TEST(StatModule, CountsTheSinksPacketsIntoItsCollector) {
    CStatSink sink;
    RowRecorder rows;
    CStatModule module(&rows);
    module.SetSink(&sink);
    ASSERT_TRUE(module.Create("L2AddrStat"));
    EXPECT_EQ(module.Key(), "L2AddrStat");
    // Create links the new collector to the sink as that sink's owner.
    EXPECT_EQ(sink.Owner(), module.Collector());

    Addresses addresses;
    Frame frame;
    frame.L2(addresses.New(), addresses.New());
    sink.OnPacket(frame.packet());
    sink.OnPacket(frame.packet());
    // Frames queue in the collector until this call counts them, so the row checks must come after
    // it.
    module.Collector()->CountWaitingFrames();
    EXPECT_EQ(Duplex(*module.Collector()).size(), 2u);
    EXPECT_EQ(rows.offsets.size(), 2u) << "the owner hears of every new row";

    EXPECT_FALSE(module.Create("L2AddrStat")) << "a module is replaced, never made twice";
}

TEST(StatModule, ReleaseDisconnectsTheSinkAndForgetsTheKey) {
    CStatSink sink;
    RowRecorder rows;
    CStatModule module(&rows);
    module.SetSink(&sink);
    ASSERT_TRUE(module.Create("L3AddrStat"));
    // Release hands the collector to the caller and clears the link on both sides, so later frames
    // reach no collector.
    std::unique_ptr<CStatCollectorBase> old = module.Release();
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Owner(), nullptr);
    EXPECT_EQ(sink.Collector(), nullptr);
    EXPECT_EQ(sink.Owner(), nullptr);
    EXPECT_TRUE(module.Key().empty());
    Frame frame;
    sink.OnPacket(frame.packet());  // counts into nothing
    // A second release has nothing left and returns an empty pointer.
    EXPECT_FALSE(module.Release());
    EXPECT_TRUE(module.Create("L2betwL2Stat")) << "a new module after a release";
}

TEST(StatModule, UnknownKeyOrNoSinkGivesFalse) {
    CStatModule unknown(nullptr);
    CStatSink sink;
    unknown.SetSink(&sink);
    // An unknown key fails and no collector is made.
    EXPECT_FALSE(unknown.Create("NoSuchStat"));
    EXPECT_EQ(unknown.Collector(), nullptr);

    CStatModule unconnected(nullptr);
    EXPECT_FALSE(unconnected.Create("L2AddrStat"));
    EXPECT_NE(unconnected.Collector(), nullptr) << "the collector stays, unconnected";
}

}  // namespace
