// Whole-board and move drawings of a 10x10 board at 810x810 into an image, without presenting them.
#include "core/board.h"
#include "core/shuffle.h"
#include "render/geometry.h"
#include "pictures.h"
#include "render/painting.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace zertanki {
namespace {

void setup()
{
    setBoardLayout(10, 10);
    fit({810, 810});
    ResetBoard();
    seedRandom(3u);
    Shuffle();
}

void BM_VidIntoImage(benchmark::State& state)
{
    setup();
    const QImage picture = benchPicture();
    QImage canvas(810, 810, QImage::Format_RGB32);
    BoardStyle style;
    style.mode = state.range(0) == 0 ? TileMode::Numbers : TileMode::Picture;
    style.background = QColor(240, 240, 240);
    style.picture = &picture;
    BoardPainter board;
    for (auto _ : state) {
        QPainter painter(&canvas);
        board.Vid(painter, mainBoardGeometry(), currentPosition(), style);
    }
}
BENCHMARK(BM_VidIntoImage)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_NewVidIntoImage(benchmark::State& state)
{
    setup();
    const auto empty = static_cast<std::int16_t>(std::find(Board.begin(), Board.end(), 0) - Board.begin());
    const auto tile = static_cast<std::int16_t>(empty % Cols == 0 ? empty + 1 : empty - 1);
    QImage canvas(810, 810, QImage::Format_RGB32);
    BoardStyle style;
    style.background = QColor(240, 240, 240);
    BoardPainter board;
    for (auto _ : state) {
        QPainter painter(&canvas);
        board.NewVid(painter, mainBoardGeometry(), currentPosition(), style, tile, empty);
    }
}
BENCHMARK(BM_NewVidIntoImage)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zertanki
