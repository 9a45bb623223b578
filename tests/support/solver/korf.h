// Korf's 100 random 15-puzzle instances: each line their optimal length, then the 16 cells row by row.
#pragma once

#include "core/position.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zertanki::testing {

struct KorfInstance {
    int length = 0;
    Position position;
};

// The instances of the file at path; none when it cannot be read.
inline std::vector<KorfInstance> readKorfInstances(const char* path)
{
    std::vector<KorfInstance> instances;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        KorfInstance instance;
        fields >> instance.length;
        std::vector<std::uint8_t> cells;
        for (int tile = 0; fields >> tile;)
            cells.push_back(static_cast<std::uint8_t>(tile));
        if (auto position = positionFromCells(4, 4, cells))
            instances.push_back({instance.length, std::move(*position)});
    }
    return instances;
}

} // namespace zertanki::testing
