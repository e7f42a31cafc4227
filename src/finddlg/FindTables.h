// What the object search reads of the chart engine's own tables: constellation names, star designations
// (Bayer letters with superscripts, Flamsteed numbers) and deep-sky catalogue numbers. Names are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ChartTables.h"

// The first maxBytes bytes of text at most, never ending inside a UTF-8 character.
std::string FindUtf8Prefix(std::string_view text, size_t maxBytes);

// The zero-terminated name at offset of the name block; empty when the offset lies outside it.
std::string FindTableName(const chart::ChartConstellationTable& table, std::uint32_t offset);

enum FindConsNaming { FIND_CONS_JAPANESE = 1006, FIND_CONS_LATIN = 1004, FIND_CONS_ABBREVIATION = 1008 };
std::string FindConsName(const chart::ChartConstellationTable& table, int record, int naming);
// Record numbers in list order: Japanese names by the Japanese collation, Latin names and abbreviations
// by their bytes.
std::vector<int> FindConsOrder(const chart::ChartConstellationTable& table, int naming);
// The record whose name in naming equals name, or -1.
int FindConsRecord(const chart::ChartConstellationTable& table, int naming, const std::string& name);

// Greek lower-case letter of Bayer letter number 1..24 (UTF-8), or "" outside.
const char* FindGreekLetter(int letter);

struct FindBayer {
    int superscript;  // 0: none
    int letter;       // 1..24
};
// The Bayer designations of constellation cons, by superscript and then by letter.
std::vector<FindBayer> FindBayerOf(const std::vector<chart::ChartStarDesignation>& table, int cons);
// "α", "α2".
std::string FindBayerText(const FindBayer& bayer);
// The Flamsteed numbers of constellation cons, ascending.
std::vector<int> FindFlamsteedOf(const std::vector<chart::ChartStarDesignation>& table, int cons);

// The catalogue ranges of the deep-sky search, in list order.
struct FindNebulaRange {
    unsigned nameId;
    int catalogue;  // 0 Messier, 1 NGC, 2 IC
    int first, last;
};
constexpr int FIND_NEBULA_RANGES = 15;
const FindNebulaRange& FindNebulaRangeAt(int index);
const char* FindNebulaPrefix(int catalogue);
// The type check boxes and their mask bits (type codes 0..6).
struct FindNebulaType {
    int checkBox;
    unsigned mask;
};
const FindNebulaType* FindNebulaTypes();  // 7 entries, by type code
unsigned FindNebulaMaskOfBox(int checkBox);  // an unknown box counts as 0x01

struct FindNebulaEntry {
    int number;  // catalogue number
    chart::ChartFixedPos position;
};
// Every object of the range whose type is in mask, by number (table order among equal numbers).
std::vector<FindNebulaEntry> FindNebulaList(const chart::ChartDeepSkyTable& table, int range, unsigned mask);
