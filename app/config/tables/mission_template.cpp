/*
 * Builds the thirty mission rows. The message key can't be worked out from the mission's number:
 * mission01 uses "mission:msg2" and mission02 uses "mission:msg1". MessageTemplate::usedKeys
 * collects the message keys from these rows, so a new mission also needs its text in each
 * language's file. A game may serve several missions, as game 1 does for missions 1, 6 and 18.
 */
#include "app/config/config_records.h"

// key, asker, game, messageKey.
void MissionTemplate::InitData() {
    using Table = ConfigDataTemplate<MissionTemplate>;
    // The two-digit numbers make the map's byte-wise key order the mission order: "mission02"
    // comes before "mission10", which "mission2" would not.
    if (!Table::beginLoad()) return;
    // clang-format off
    const MissionTemplate rows[] = {
        {"mission01", 1, 1, "mission:msg2"},
        {"mission02", 3, 2, "mission:msg1"},
        {"mission03", 2, 7, "mission:msg3"},
        {"mission04", 1, 9, "mission:msg4"},
        {"mission05", 3, 3, "mission:msg5"},
        {"mission06", 2, 1, "mission:msg6"},
        {"mission07", 1, 5, "mission:msg7"},
        {"mission08", 3, 4, "mission:msg8"},
        {"mission09", 2, 2, "mission:msg9"},
        {"mission10", 1, 9, "mission:msg10"},
        {"mission11", 3, 6, "mission:msg11"},
        {"mission12", 2, 7, "mission:msg12"},
        {"mission13", 3, 7, "mission:msg13"},
        {"mission14", 1, 4, "mission:msg14"},
        {"mission15", 2, 3, "mission:msg15"},
        {"mission16", 3, 2, "mission:msg16"},
        {"mission17", 1, 6, "mission:msg17"},
        {"mission18", 1, 1, "mission:msg18"},
        {"mission19", 2, 9, "mission:msg19"},
        {"mission20", 3, 8, "mission:msg20"},
        {"mission21", 2, 8, "mission:msg21"},
        {"mission22", 2, 8, "mission:msg22"},
        {"mission23", 3, 4, "mission:msg23"},
        {"mission24", 1, 5, "mission:msg24"},
        {"mission25", 1, 8, "mission:msg25"},
        {"mission26", 2, 6, "mission:msg26"},
        {"mission27", 3, 3, "mission:msg27"},
        {"mission28", 2, 5, "mission:msg28"},
        {"mission29", 1, 2, "mission:msg29"},
        {"mission30", 3, 8, "mission:msg30"},
    };
    // clang-format on
    Table::addRows(rows);
}
