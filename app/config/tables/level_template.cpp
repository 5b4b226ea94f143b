/*
 * Builds the fifteen level rows. Each exp is one level's own step, not a running total: going from
 * level01 to level03 takes 150 + 200 = 350. The -1 of level15 is a marker and must stay out of
 * such sums.
 */
#include "app/config/config_records.h"

// key, exp.
void LevelTemplate::InitData() {
    using Table = ConfigDataTemplate<LevelTemplate>;
    if (!Table::beginLoad()) return;
    // clang-format off
    const LevelTemplate rows[] = {
        {"level01", 150},
        {"level02", 200},
        {"level03", 250},
        {"level04", 300},
        {"level05", 340},
        {"level06", 380},
        {"level07", 420},
        {"level08", 460},
        {"level09", 500},
        {"level10", 550},
        {"level11", 600},
        {"level12", 700},
        {"level13", 850},
        {"level14", 1000},
        {"level15", -1},
    };
    // clang-format on
    Table::addRows(rows);
}
