/*
 * Checks the built-in resource tables against themselves and against a few known entries. String
 * rows and menu rows must have unique keys and must come back through their lookup functions.
 * Named string ids must have text, and the built-in images must decode to the expected sizes as
 * packed three-byte pixels. Command ids must survive the round trip into the wx id range and back.
 * Unknown ids are probed to show that each lookup reports absence (empty text, no value, or false)
 * rather than failing.
 */
#include <gtest/gtest.h>

#include <set>

#include "resources/image_resources.h"
#include "resources/menu_table.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

TEST(StringTable, IdsAreUniqueAndLookupsFindTheirText) {
    std::set<uint32_t> seen;
    for (const omStringRow& row : AllResStrings()) {
        // set::insert gives false in .second when the id is already present, so a repeated id
        // fails here. The lookup must also give back exactly the row's text.
        EXPECT_TRUE(seen.insert(row.id).second) << "duplicate string id " << row.id;
        EXPECT_EQ(LoadResString(row.id), row.text);
    }
    EXPECT_EQ(LoadResString(kStrUntitled), "Untitled");
    // Id 1 is expected to have no row, and a missing id yields empty text.
    EXPECT_TRUE(LoadResString(1).empty());
}

TEST(StringTable, SharedIdsNameTexts) {
    for (const uint32_t id :
         {kStrPacketSources, kStrCommonGroup, kStrDefaultColour, kMsgNoFilterBitLeft,
          kMsgChooseAColumn, kMsgSettingsLoadFailed, kMsgSettingsSaveFailed, kMsgSettingsWrongType,
          kMsgSettingsOpenFailed}) {
        EXPECT_FALSE(LoadResString(id).empty()) << "string id " << id;
    }
}

TEST(MenuTable, CommandTextsPerMenu) {
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (const omMenuRow& row : AllMenuRows()) {
        // Only the (menu, command) pair must be unique, so the same command may appear under
        // different menus.
        EXPECT_TRUE(seen.insert({row.menuId, row.commandId}).second)
            << "menu " << row.menuId << " lists command " << row.commandId << " twice";
    }
    EXPECT_EQ(FindMenuCommandText(res::kMenuContext, 32794), "&Properties");
    EXPECT_FALSE(FindMenuCommandText(res::kMenuContext, 1).has_value());
    // An unknown menu gives no text, even for a command that another menu lists.
    EXPECT_FALSE(FindMenuCommandText(99999, 32794).has_value());
    EXPECT_TRUE(MenuExists(res::kMenuContext));
    EXPECT_FALSE(MenuExists(99999));
}

TEST(ImageResources, BuiltInImagesDecode) {
    struct Case {
        uint32_t id;
        int width;
        int height;
    } cases[] = {{res::kBitmapHorzBar, 64, 12},
                 {res::kBitmapHorzBarThin, 48, 10},
                 {res::kIconMainFrame, 16, 16}};
    for (const Case& c : cases) {
        omRgbImage image;
        ASSERT_TRUE(LoadImageResource(c.id, image)) << c.id;
        EXPECT_EQ(image.width, c.width) << c.id;
        EXPECT_EQ(image.height, c.height) << c.id;
        // Three bytes per pixel with no row padding: for the 64 by 12 bar that is 64 * 12 * 3 =
        // 2304 bytes.
        EXPECT_EQ(image.rgb.size(), static_cast<size_t>(c.width * c.height * 3)) << c.id;
    }
    // The bar pictures are white around their round ends, so cells show their
    // background there.
    omRgbImage bar;
    ASSERT_TRUE(LoadImageResource(res::kBitmapHorzBar, bar));
    EXPECT_EQ(bar.rgb[0], 0xFF);
    EXPECT_EQ(bar.rgb[1], 0xFF);
    EXPECT_EQ(bar.rgb[2], 0xFF);
}

TEST(ImageResources, UnknownIdLoadsNothing) {
    omRgbImage image;
    EXPECT_TRUE(FindImageResource(4242).empty());
    EXPECT_FALSE(LoadImageResource(4242, image));
    // A failed load leaves the image untouched, so its width stays 0.
    EXPECT_EQ(image.width, 0);
}

}  // namespace

#include "resources/command_ids.h"

namespace {

TEST(CommandIds, MapIntoWxRangeAndBack) {
    // The list covers low ids, ids already below 0x7FFF, and ids from 32768 upward, which must be
    // moved into 0..0x7FFE and mapped back unchanged.
    for (int command : {1, 1007, 24531, 32768, 32794, 42767, 57344, 57600, 61439}) {
        const int wxId = cmd::WxIdFromCommand(command);
        EXPECT_GE(wxId, 0) << command;
        EXPECT_LT(wxId, 0x7FFF) << command;
        EXPECT_EQ(cmd::CommandFromWxId(wxId), command) << command;
    }
    EXPECT_EQ(cmd::WxIdFromCommand(24531), 24531);  // already in range
}

}  // namespace
