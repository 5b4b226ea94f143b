/*
 * Builds the home scene's ten game entries. Seven are "normal"; into04, into05 and into07 have a
 * kind equal to their node name. The four names beginning with "gift" also stand as itemNames in
 * the gift table, so the two tables must agree.
 */
#include "app/config/config_records.h"

// key, nodeName, kind.
void GameIntoTemplate::InitData() {
    using Table = ConfigDataTemplate<GameIntoTemplate>;
    if (!Table::beginLoad()) return;
    // clang-format off
    const GameIntoTemplate rows[] = {
        {"into01", "giftTeapartyN", "normal"},
        {"into02", "musichouse", "normal"},
        {"into03", "giftWindmillN", "normal"},
        {"into04", "gopherGame", "gopherGame"},
        {"into05", "monkeyGame", "monkeyGame"},
        {"into06", "treehole", "normal"},
        {"into07", "anoleGame", "anoleGame"},
        {"into08", "giftTelescopeN", "normal"},
        {"into09", "giftBalloonN", "normal"},
        {"into10", "clothHouse", "normal"},
    };
    // clang-format on
    Table::addRows(rows);
}
