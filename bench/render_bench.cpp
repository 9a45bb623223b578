// Whole-board and move repaints of a 10x10 board at 810x810.
#include "core/board.h"
#include "core/shuffle.h"
#include "render/geometry.h"
#include "render/painting.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace zertanki {
namespace {

QImage Picture()
{
    QImage picture(810, 810, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return picture;
}

void Setup()
{
    SetLayout(10, 10);
    Fit({810, 810});
    ResetBoard();
    SeedRandom(3u);
    Shuffle();
}

void BM_Vid(benchmark::State& state)
{
    Setup();
    const QImage picture = Picture();
    QImage canvas(810, 810, QImage::Format_RGB32);
    BoardStyle style;
    style.mode = state.range(0) == 0 ? TileMode::Numbers : TileMode::Picture;
    style.background = QColor(240, 240, 240);
    style.picture = &picture;
    BoardPainter board;
    for (auto _ : state) {
        QPainter painter(&canvas);
        board.Vid(painter, MainBoardGeometry(), style);
    }
}
BENCHMARK(BM_Vid)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_NewVid(benchmark::State& state)
{
    Setup();
    const auto empty = static_cast<std::int16_t>(std::find(Board.begin(), Board.end(), 0) - Board.begin());
    const auto tile = static_cast<std::int16_t>(empty % Cols == 0 ? empty + 1 : empty - 1);
    QImage canvas(810, 810, QImage::Format_RGB32);
    BoardStyle style;
    style.background = QColor(240, 240, 240);
    BoardPainter board;
    for (auto _ : state) {
        QPainter painter(&canvas);
        board.NewVid(painter, MainBoardGeometry(), style, tile, empty);
    }
}
BENCHMARK(BM_NewVid)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zertanki
