// Positions kept with the length of their shortest solutions: each line the length, then the position in the
// game's notation ("14 12 13/11 10 9/..."); lines starting with '#' are comments.
#pragma once

#include "core/position.h"

#include <fstream>
#include <string>
#include <vector>

namespace zertanki::testing {

struct SolvedPosition {
    int length = 0;
    Position position;
};

// The positions of the file at path; none when it cannot be read.
inline std::vector<SolvedPosition> readSolvedPositions(const char* path)
{
    std::vector<SolvedPosition> read;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        if (auto position = parsePosition(std::string_view(line).substr(space + 1)))
            read.push_back({std::stoi(line.substr(0, space)), std::move(*position)});
    }
    return read;
}

} // namespace zertanki::testing
