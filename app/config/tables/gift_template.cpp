/*
 * Builds the thirty decoration rows, whose parallel lists are packed into strings joined by ":".
 * Entries at the same position belong together: in gift18 the types "2:1:3" make waterfall01 a
 * skeleton at giftWater01, lotus a picture at giftLotus and waterlight a particle system at
 * giftWaterlight. Gifts that share places carry the same slotGifts and the same node names: 5 with
 * 20, 8 with 29, and 16 with 26.
 */
#include "app/config/config_records.h"

// key, itemTypes, beforeImages, itemImages, itemHolders, beforeHolders, itemNames, slotGifts, extra1, extra2.
void GiftTemplate::InitData() {
    using Table = ConfigDataTemplate<GiftTemplate>;
    // Nothing here checks the length of the lists, so an added item needs an entry in itemTypes,
    // itemImages, itemHolders and itemNames alike. The before lists pair with each other and may
    // be shorter: gift15 has two items but one before image and one before holder. A later row
    // with a key already present would be dropped by addRows, so each gift needs a key of its own.
    if (!Table::beginLoad()) return;
    // clang-format off
    const GiftTemplate rows[] = {
        {"gift01", "1", "", "star", "giftStar", "", "giftStarN", "1", 0, 0},
        {"gift02", "3", "", "windfly", "giftWindfly", "", "giftWindflyN", "2", 0, 0},
        {"gift03", "1", "", "swing", "giftSwing", "", "giftSwingN", "3", 0, 0},
        {"gift04", "1:1", "", "guidepost:welcome", "giftGuidepost:giftWelcome", "", "giftGuidepostN:giftWelcomeN", "4", 0, 0},
        {"gift05", "1:1", "", "fence00:fence001", "giftFence001:giftFence002", "", "giftFence01N:giftFence02N", "5:20", 0, 0},
        {"gift06", "1", "", "leftcorner", "giftLeftcorner", "", "giftLeftcornerN", "6", 0, 0},
        {"gift07", "3", "", "treeholelight", "giftTreeholelight01", "", "giftTreeholelightN", "7", 0, 0},
        {"gift08", "2", "telescope01", "telescope03", "giftTelescope01", "giftTelescope01", "giftTelescopeN", "8:29", 0, 0},
        {"gift09", "2", "table01", "table02", "giftTeaparty01", "giftTeaparty01", "giftTeapartyN", "9", 0, 0},
        {"gift10", "1", "", "violetmushroom", "giftVioletmushroom", "", "giftVioletmushroomN", "10", 0, 0},
        {"gift11", "2", "", "bird", "giftBrid1", "", "giftBridN", "11", 0, 0},
        {"gift12", "1", "", "whiteflower", "giftWhiteflower", "", "giftWhiteflowerN", "12", 0, 0},
        {"gift13", "2", "balloon01", "balloon02", "giftBalloon01", "giftBalloon01", "giftBalloonN", "13", 0, 0},
        {"gift14", "1", "", "statue", "giftStatue", "", "giftStatueN", "14", 0, 0},
        {"gift15", "1:1", "treehouse00", "treehouse01:starNone", "giftTreehouse01:giftStar", "giftTreehouse00", "giftTreehouseN:giftStarN", "15", 0, 0},
        {"gift16", "1", "", "accessories00", "giftAccessories00", "", "giftAccessoriesN", "16:26", 0, 0},
        {"gift17", "1", "", "windchime", "giftWindchime", "", "giftWindchimeN", "17", 0, 0},
        {"gift18", "2:1:3", "waterfall00", "waterfall01:lotus:waterlight", "giftWater01:giftLotus:giftWaterlight", "giftWater01", "giftWaterN:giftLotusN:giftWaterlightN", "18", 0, 0},
        {"gift19", "1", "", "dorvo01", "giftDorvoBrid1", "", "giftDorvoBridN", "19", 0, 0},
        {"gift20", "1:1", "", "fence01:fence011", "giftFence011:giftFence012", "", "giftFence01N:giftFence02N", "5:20", 0, 0},
        {"gift21", "2", "windmill01", "windmill02", "giftWindmill01", "giftWindmill01", "giftWindmillN", "21", 0, 0},
        {"gift22", "1", "", "bluemushroom", "giftBluemushroom", "", "giftBluemushroomN", "22", 0, 0},
        {"gift23", "2", "", "light", "giftLight01", "", "giftLightN", "23", 0, 0},
        {"gift24", "1", "", "leftmid", "giftLeftmid", "", "giftLeftmidN", "24", 0, 0},
        {"gift25", "1", "", "rainbow", "giftRainbow", "", "giftRainbowN", "25", 0, 0},
        {"gift26", "1", "", "accessories01", "giftAccessories01", "", "giftAccessoriesN", "16:26", 0, 0},
        {"gift27", "2:2:2", "", "butterfly01:butterfly02:butterfly03", "giftButterfly1:giftButterfly2:giftButterfly3", "", "giftButterfly1N:giftButterfly2N:giftButterfly3N", "27", 0, 0},
        {"gift28", "2", "flower01", "flower02", "giftFlower01", "giftFlower01", "giftFlowerN", "28", 0, 0},
        {"gift29", "2", "", "telescope02", "giftTelescope01", "", "giftTelescopeN", "8:29", 0, 0},
        {"gift30", "1", "", "dorvo", "giftDorvo", "", "giftDorvoN", "30", 0, 0},
    };
    // clang-format on
    Table::addRows(rows);
}
