// Repaints of the real board, drawn and presented to the screen (the offscreen platform): what a player waits
// for after a command or a move, on a 10x10 board of 810x810 pixels.
#include "core/board.h"
#include "pictures.h"
#include "core/shuffle.h"
#include "render/geometry.h"
#include "ui/Unit1.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QWindow>

namespace zertanki {
namespace {

// Delivers the update the drawing asked for, as the event loop does next: the paint and the flush to the screen.
void presentNow()
{
    QCoreApplication::processEvents();
}

// The main window on a 1080-pixel screen, shown, with a shuffled 10x10 board filling 810x810 pixels.
void showShuffledBoard(TForm1& form, bool picture)
{
    if (picture) {
        form.PictureBitmap = benchPicture();
        form.N8->setChecked(false);
    }
    setBoardLayout(10, 10);
    form.PaintBox1->setFixedSize(fit({810, 810}));
    ResetBoard();
    seedRandom(3u);
    Shuffle();
    form.show();
    // The window is on the screen only once the platform has exposed it.
    for (int i = 0; i < 10 && !form.windowHandle()->isExposed(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    form.Vid();
    presentNow();
}

void BM_VidOnScreen(benchmark::State& state)
{
    ResultsTable results;
    TForm1 form(results, 1080);
    showShuffledBoard(form, state.range(0) == 1);
    for (auto _ : state) {
        form.Vid();
        presentNow();
    }
}
BENCHMARK(BM_VidOnScreen)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_NewVidOnScreen(benchmark::State& state)
{
    ResultsTable results;
    TForm1 form(results, 1080);
    showShuffledBoard(form, false);
    auto empty = static_cast<std::int16_t>(std::find(Board.begin(), Board.end(), 0) - Board.begin());
    auto tile = static_cast<std::int16_t>(empty % Cols == 0 ? empty + 1 : empty - 1);
    for (auto _ : state) {
        // The tile slides back and forth, each move drawn and presented as a player's move is.
        SwapCells(tile, empty);
        std::swap(tile, empty);
        form.NewVid(tile, empty);
        presentNow();
    }
}
BENCHMARK(BM_NewVidOnScreen)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zertanki
