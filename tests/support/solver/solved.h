// Positions kept with the length of their shortest solutions, one a line after that length; lines starting with
// '#' are comments. Korf's 100 15-puzzle instances give the 16 cells row by row ("14 13 15 7 11 ..."); the
// game's own samples give a position in its notation ("14 12 13/11 10 9/...").
#pragma once

#include "core/position.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zertanki::testing {

struct SolvedPosition {
    int length = 0;
    Position position;
};

// The lines of the file at path, each position read by `position` from the text after the length; none when the
// file cannot be read, and no line whose position is not read.
template <typename ReadPosition>
std::vector<SolvedPosition> readSolvedLines(const char* path, ReadPosition position)
{
    std::vector<SolvedPosition> read;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        SolvedPosition kept;
        std::string rest;
        if (!(fields >> kept.length) || !std::getline(fields, rest))
            continue;
        if (auto found = position(rest)) {
            kept.position = std::move(*found);
            read.push_back(std::move(kept));
        }
    }
    return read;
}

inline std::vector<SolvedPosition> readKorfInstances(const char* path)
{
    return readSolvedLines(path, [](const std::string& text) {
        std::istringstream fields(text);
        std::vector<std::uint8_t> cells;
        for (int tile = 0; fields >> tile;)
            cells.push_back(static_cast<std::uint8_t>(tile));
        return positionFromCells(4, 4, cells);
    });
}

inline std::vector<SolvedPosition> readSolvedPositions(const char* path)
{
    return readSolvedLines(path, [](const std::string& text) { return parsePosition(text); });
}

} // namespace zertanki::testing
