// Shuffle and move costs.
#include "core/board.h"
#include "core/gameplay.h"
#include "core/shuffle.h"

#include <benchmark/benchmark.h>

namespace zertanki {
namespace {

void BM_Shuffle(benchmark::State& state)
{
    const auto side = static_cast<std::uint8_t>(state.range(0));
    setBoardLayout(side, side);
    seedRandom(1u);
    for (auto _ : state) {
        ResetBoard();
        Shuffle();
        benchmark::DoNotOptimize(Board.data());
    }
}
BENCHMARK(BM_Shuffle)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);

class SilentView final : public GameView {
public:
    void redrawBoard() override {}
    void redrawCells(std::int16_t, std::int16_t) override {}
    void showTimeText(const std::string&) override {}
    void showMoveText(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
    void setClockInterval(int) override {}
    void finishGame() override {}
};

// A move and its way back: two TryMove calls that leave the board as it was.
void BM_TryMove(benchmark::State& state)
{
    setBoardLayout(10, 10);
    ResetBoard();
    SwapCells(98, 99); // empty cell at 98, board unsolved
    SilentView view;
    SteadyClock clock;
    GamePlay game(view, clock);
    for (auto _ : state) {
        game.TryMove(97);
        game.TryMove(98);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TryMove);

} // namespace
} // namespace zertanki
