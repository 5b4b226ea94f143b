#pragma once
// The characters' data: the figure files by model number, the rest animations and the
// dressing tables (slot, attachment base) of the two main characters.
#include <cstddef>

// Rows 0 to 17: the figure and its alternate ("" where there is none). Rows 11 to 17 hold
// a layout file first; the one-argument set-up of model n reads row n + 11 for n 0 to 6.
constexpr int kModelFileRows = 18;
extern const char* const modelFileTable[kModelFileRows][2];

constexpr int kRestAniCount = 4;
extern const char* const restAniNames[kRestAniCount];

struct DressSlot {
    const char* slot;
    const char* base;
};

struct DressTable {
    const DressSlot* rows;
    size_t count;
};

extern const DressTable hatSlotNameGirl;
extern const DressTable hatSlotNameBoy;
extern const DressTable shoeSlotNameGirl;
extern const DressTable shoeSlotNameBoy;
extern const DressTable clothSlotNameGirl;
extern const DressTable clothSlotNameBoy;
extern const DressTable addtionSlotNameGirl;
extern const DressTable addtionSlotNameBoy;
