/*
 * Supplies constant data: figure files by row, rest animation names, and the slot lists for
 * dressing a girl and a boy. The slot lists are private arrays that outside code reaches through
 * exported pointer-and-count pairs, so a list can change length without a change to its readers.
 * Nothing is computed while the program runs, and the order of rows carries meaning in the figure
 * table.
 */
#include "play/characters/model_tables.h"

#include <iterator>

// Rows are found by position, so inserting one shifts all that follow: with the n + 11 rule, n = 3
// reads row 14, the seagull. Fewer than kModelFileRows rows would still compile and leave null
// pointers at the end, not empty strings.
const char* const modelFileTable[kModelFileRows][2] = {
    {"game/skeleton/npc/haiou/haiou01",             "game/skeleton/npc/haiou/haiou02"},
    {"game/skeleton/npc/dashu/dashu01",             "game/skeleton/npc/dashu/dashu02"},
    {"game/skeleton/npc/haiou/haiou01",             "game/skeleton/npc/haiou/haiou02"},
    {"game/skeleton/npc/pangdun/pangdun01",         "game/skeleton/npc/pangdun/pangdun02"},
    {"game/skeleton/npc/meirenyu/meirenyu01",       "game/skeleton/npc/meirenyu/meirenyu02"},
    {"game/skeleton/npc/laoyeye/laoyeye01",         "game/skeleton/npc/laoyeye/laoyeye02"},
    {"game/skeleton/npc/dajiejie/dajiejie01",       "game/skeleton/npc/dajiejie/dajiejie02"},
    {"game/skeleton/npc/lanjingling/lanjingling01", "game/skeleton/npc/lanjingling/lanjingling02"},
    {"game/skeleton/MC/Nela",                       ""},
    {"game/skeleton/MC/Tobin",                      ""},
    {"game/skeleton/npc/xiaochouyu/xiaochouyu01",   "game/skeleton/npc/xiaochouyu/xiaochouyu02"},
    {"game/json/npc_alien.json",                    "game/skeleton/npc/alien/alien02"},
    {"game/json/npc_grandpa.json",                  "game/skeleton/npc/gradpa/gradpa02"},
    {"game/json/npc_mermaid.json",                  "game/skeleton/npc/mermaid/mermaid02"},
    {"game/json/npc_seagull.json",                  "game/skeleton/npc/seagull/seagull02"},
    {"game/json/npc_sister.json",                   "game/skeleton/npc/sister/sister02"},
    {"game/json/npc_smurf.json",                    "game/skeleton/npc/smurf/smurf02"},
    {"game/json/npc_uncle.json",                    "game/skeleton/npc/uncle/uncle02"},
};

// The length is fixed by kRestAniCount: a fifth name needs that constant raised, and a dropped
// name leaves a null entry.
const char* const restAniNames[kRestAniCount] = {"aniAngry", "aniSpecial", "aniHappy01", "aniHappy02"};

namespace {

const DressSlot kHatGirl[] = {
    {"hand", "hand"},
    {"tour", "tour"},
    {"toul", "toul"},
};
const DressSlot kHatBoy[] = {
    {"hand", "hand"},
};
const DressSlot kShoes[] = {
    {"shoel",  "shoel"},
    {"shoel2", "shoel2"},
    {"shoer",  "shoer"},
};
// The girl's lower arm slots show the other arm's pieces.
const DressSlot kClothGirl[] = {
    {"bodyh", "bodyh"},
    {"bodys", "bodys"},
    {"bodyx", "bodyx"},
    {"arml1", "arml1"},
    {"arml2", "armr1"},
    {"armr1", "armr1"},
    {"armr2", "arml1"},
    {"legl",  "legl"},
    {"legl2", "legl2"},
    {"legr",  "legr"},
};
// Unlike the girl, the boy has no "bodyx" row, and each of his arm slots takes the base of its own
// name.
const DressSlot kClothBoy[] = {
    {"bodyh", "bodyh"},
    {"bodys", "bodys"},
    {"arml1", "arml1"},
    {"arml2", "arml2"},
    {"armr1", "armr1"},
    {"armr2", "armr2"},
    {"legl",  "legl"},
    {"legl2", "legl2"},
    {"legr",  "legr"},
};
// The boy's additions are the first six rows.
const DressSlot kAdditionGirl[] = {
    {"bag",     "bag"},
    {"chibang", "chibang"},
    {"arml3",   "arml3"},
    {"arml32",  "arml3"},
    {"armr3",   "armr3"},
    {"face",    "face"},
    {"tour2",   "tour"},
    {"toul2",   "toul"},
};

}  // namespace

const DressTable hatSlotNameGirl = {kHatGirl, std::size(kHatGirl)};
const DressTable hatSlotNameBoy = {kHatBoy, std::size(kHatBoy)};
// Both shoe tables point at the same rows, so an edit to kShoes changes the girl and the boy
// together.
const DressTable shoeSlotNameGirl = {kShoes, std::size(kShoes)};
const DressTable shoeSlotNameBoy = {kShoes, std::size(kShoes)};
const DressTable clothSlotNameGirl = {kClothGirl, std::size(kClothGirl)};
const DressTable clothSlotNameBoy = {kClothBoy, std::size(kClothBoy)};
const DressTable addtionSlotNameGirl = {kAdditionGirl, std::size(kAdditionGirl)};
// The literal 6 ends the boy's list at "face" and leaves out "tour2" and "toul2". A row inserted
// above "face" would push "face" out of his table, so girl-only rows belong at the end.
const DressTable addtionSlotNameBoy = {kAdditionGirl, 6};
