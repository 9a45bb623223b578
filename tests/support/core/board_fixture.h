// Sets up a layout and board from a short string ("1 2 3/4 5 6/7 8 0") and restores the globals afterwards.
#pragma once

#include "core/board.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace zertanki::testing {

class BoardFixture {
public:
    BoardFixture() : cols_(Cols), rows_(Rows), board_(Board) {}
    ~BoardFixture()
    {
        Cols = cols_;
        Rows = rows_;
        Board = board_;
    }
    BoardFixture(const BoardFixture&) = delete;
    BoardFixture& operator=(const BoardFixture&) = delete;

    // Rows separated by '/', cells by spaces.
    static void Load(const std::string& text)
    {
        std::vector<std::uint8_t> cells;
        int cols = 0;
        int rows = 1;
        int inRow = 0;
        std::istringstream in(text);
        std::string token;
        while (in >> token) {
            if (token == "/") {
                ++rows;
                cols = inRow;
                inRow = 0;
                continue;
            }
            cells.push_back(static_cast<std::uint8_t>(std::stoi(token)));
            ++inRow;
        }
        if (cols == 0)
            cols = inRow;
        SetLayout(static_cast<std::uint8_t>(cols), static_cast<std::uint8_t>(rows));
        Board = cells;
    }

    static std::string Text()
    {
        std::string out;
        for (int i = 0; i < CellCount(); ++i) {
            if (i > 0)
                out += i % Cols == 0 ? " / " : " ";
            out += std::to_string(Board[static_cast<std::size_t>(i)]);
        }
        return out;
    }

private:
    std::uint8_t cols_;
    std::uint8_t rows_;
    std::vector<std::uint8_t> board_;
};

} // namespace zertanki::testing
