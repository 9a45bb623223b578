// The main window: the board, the status bar and the menu; its handlers ask the game's controller and draw
// what it says.
#pragma once

#include "play/controller.h"
#include "settings.h"
#include "ui/kit/clipboard.h"
#include "ui/kit/look.h"
#include "ui/kit/shell.h"
#include "ui/kit/widgets.h"
#include "render/painting.h"
#include "results/resultstable.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <memory>

namespace zertanki {

class TForm2;
class TForm3;
class HintWindow;
class HelpWindow;
class StatisticsWindow;
class BoardScaling;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The window and its dialogs, showing the application's results table; screenHeight fixes the default board
    // size, by default the primary screen's.
    explicit TForm1(ResultsTable& results, std::optional<int> screenHeight = std::nullopt, QWidget* parent = nullptr);
    ~TForm1() override;

    // The dialogs, each made the first time it is needed, so that start-up draws the board first.
    TForm2& layoutDialog();
    TForm3& victoryDialog();
    HintWindow& hintWindow();
    HelpWindow& helpWindow();

    QFrame* Panel1;
    TPaintBox* PaintBox1;
    TStatusBar* StatusBar1;
    QTimer* Timer1;
    QMenuBar* MainMenu1;
    QMenu* N1;
    QAction* N8;
    QAction* N2;
    QAction* N4;
    QMenu* N3;
    QAction* N5;
    QMenu* N6;
    QAction* N4x41;
    QAction* N5x51;
    QAction* N6x61;
    QAction* N7;
    // Opens and closes the hint window.
    QAction* hintAction;
    // Shows the best results read afresh from the results file.
    QAction* bestResultsAction;
    // Shows the player's figures, chart and games read afresh from the history.
    QAction* statisticsAction;
    // The board's position to the clipboard, a position from it as a new game, and the last layout again, all in
    // the players' notation; games from a given start are not ranked.
    QAction* copyPositionAction;
    QAction* pastePositionAction;
    QAction* playAgainAction;
    // Pauses and resumes the game; the board is hidden while paused.
    QAction* pauseAction;
    // Takes up the game left running when the program last ended.
    QAction* resumeAction;
    // Opens the settings.
    QAction* settingsAction;
    QMenu* helpMenu;
    QAction* helpAction;
    QAction* aboutAction;
    TOpenPictureDialog OpenPictureDialog1;
    QImage PictureBitmap;

    GameController& controller() { return controller_; }
    GamePlay& game() { return controller_.game(); }
    GameHistory& history() { return controller_.history(); }
    bool numberMode() const { return N8->isChecked(); }

    void Vid();
    void NewVid(std::int16_t a, std::int16_t b);
    void Igrok();

    // Event handlers.
    void FormActivate();
    void Panel1CanResize(int width, int height);
    void PaintBox1Paint();
    void PaintBox1MouseDown(QPoint at);
    // An arrow key slides the tile on that side of the empty cell into it; returns whether the key is one.
    bool PaintBox1KeyDown(int key);
    void Timer1Timer();
    void N4x41Click();
    void N5x51Click();
    void N6x61Click();
    void N7Click();
    void N8Click();
    void N2Click();
    void N4Click();
    void N5Click();
    void hintActionTriggered();
    void bestResultsActionTriggered();
    void statisticsActionTriggered();
    void copyPositionActionTriggered();
    void pastePositionActionTriggered();
    void playAgainActionTriggered();
    void pauseActionTriggered();
    void resumeActionTriggered();
    // Pauses or resumes a running game, telling the player and a screen reader.
    void setPaused(bool paused);
    void helpActionTriggered();
    void aboutActionTriggered();
    void settingsActionTriggered();
    const Settings& settings() const { return settings_; }
    // Takes the settings at once, and keeps them in the settings file when there is one.
    void applySettings(const Settings& settings);
    // The run's settings file: its settings taken, and the last run's layout when it is remembered. Without one,
    // as in tests, every setting is off and nothing is read or written.
    void useSettingsFile(SettingsFile* file);
    // Space held on the board during a game shows the solved board; let go, the position again.
    void peek(bool on);
    bool peeking() const { return peeking_; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void createStatusBar();
    // The window's side of what the controller says.
    void connectController();
    void redrawBoard();
    void redrawCells(int a, int b);
    void finishGame(const FinishedGame& finished);
    // Once a menu and whatever its command opened have closed, the board has the keyboard again.
    void keyboardBackToBoard();
    void chooseSquareLayout(QAction* item, int side);
    // What every layout and mode command ends with: the board fitted from a surface size, reset, drawn, and
    // the game stopped.
    void applyLayout(QSize from);
    // Sizes the surface; the panel, the window and the status panels follow it.
    void setSurfaceSize(QSize size);
    // Fits the surface from the given size, or from the default when that would leave tiles too small to see.
    void refit(QSize from);
    QSize defaultSurface() const;
    BoardStyle boardStyle() const;
    void drawWholeBoard();
    // The layout of a position's shape, taken as the layout commands take one: its item checked, the board fitted.
    void takeLayoutOf(const Position& position);
    // A game from a given start: the layout changed to its shape as the layout commands do, then started at once.
    void startGivenGame(const Position& start);
    // Brings the hint window and its command up to date with the game: the position while a game runs.
    void updateHint();
    // The first time the hint is asked for in a game that may rank, the player is asked whether to give that up;
    // true when the hint may be shown (the game then no longer ranks).
    bool askForHint();
    // Puts the hint window beside the main window, inside the screen's available area.
    void placeHint();
    // Outlines a cell of the board, or none for -1.
    void outlineCell(int cell);

    // A child of the window: the clock's timer is among the window's objects under its given name, Timer1.
    GameController controller_;
    BoardPainter painter_;
    ResultsTable& results_;
    TForm2* layoutDialog_ = nullptr;
    TForm3* victoryDialog_ = nullptr;
    HintWindow* hintWindow_ = nullptr;
    HelpWindow* helpWindow_ = nullptr;
    StatisticsWindow* statisticsWindow_ = nullptr;
    bool hintOpen() const;
    bool activated_ = false;
    bool peeking_ = false;
    // The picture file in use, kept with an unfinished game.
    QString picturePath_;
    void setPicturePath(const QString& path);
    // A window of ours opened during a game pauses it: help, the about box, the best results, the statistics.
    void pauseForReading();
    // The end box, then the victory dialog when the game ranks.
    void runFinish(const FinishedGame& finished);
    // A note below the window and to a screen reader, now, or once no flow of boxes and dialogs is running.
    void showNote(const QString& note);
    void showNoteWhenFree(const QString& note);
    void sayPendingNotes();
    // The history could not keep a game: said once a session, and kept for the statistics to tell.
    void historyFailed(const QString& message);
    // The settings' hooks into the handlers (settings.cpp).
    // A press slides the whole line up to the cell when the setting says so; false when it is no line slide.
    bool slideLineTo(int cell);
    // The status bar's clock with hundredths, when the setting says so; false when it is not shown.
    bool showClockWithHundredths();
    int clockPeriod(int milliseconds) const;
    // Whether the clock can be seen: the window shown, not minimized, and exposed on the screen.
    bool clockInSight() const;
    void watchClockSight();
    void clockSightChanged();
    QObject* clockSightWatcher_ = nullptr;
    // A layout or mode command has taken effect: kept for the next run when remembered.
    void layoutTaken();
    bool rememberLayoutNow();
    void takeLastLayout(const LastLayout& last);
    void sayNoteOf(SettingsFile& file);
    // The rules the settings change in the game's flows: the timing and the records told.
    void settingsToController();
    // The resizable window (scaling.cpp): the surface as fitted, the board as drawn, and the switch between them.
    QSize surfaceSize() const;
    BoardGeometry shownBoard() const;
    void setResizable(bool on);
    // The drawn board changed size with the window: drawn again, the hint's outline following it.
    void boardRescaled();
    BoardScaling* scaling_ = nullptr;
    Settings settings_;
    SettingsFile* settingsFile_ = nullptr;
    bool finishing_ = false;
    QStringList pendingNotes_;
    QString historyProblem_;
    bool historyProblemSaid_ = false;
    // Reads the clipboard for a paste; the generation counts the games and layouts taken, so that a text read
    // for one is never pasted over another.
    ClipboardTextReader* clipboardReader_ = new ClipboardTextReader(this);
    std::uint64_t gameGeneration_ = 0;
};

} // namespace zertanki
