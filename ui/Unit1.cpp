// The main window and its command handlers: each asks the controller and draws what it says.
#include "Unit1.h"

#include "Unit2.h"
#include "Unit3.h"
#include "bestresults.h"
#include "help.h"
#include "hint.h"
#include "scaling.h"
#include "statistics.h"
#include "core/board.h"
#include "core/errors.h"
#include "core/notation.h"
#include "core/shuffle.h"
#include "play/timeformat.h"
#include "render/bitmap.h"
#include "render/geometry.h"
#include "results/resultsfile.h"
#include "results/scoring.h"
#include "ui/kit/accessibility.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QToolTip>
#include <QGridLayout>
#include <QEvent>
#include <QHash>
#include <QKeySequence>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QScreen>

#include <utility>

namespace zertanki {
namespace {

// What a title bar takes beside its caption: the icon, the close button and their margins.
constexpr int CaptionButtonsWidth = 96;

} // namespace

TForm1::TForm1(ResultsTable& results, std::optional<int> screenHeight, QWidget* parent)
    : QMainWindow(parent), controller_(this), results_(results)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Игра \"ЗЕРТАНКИ\""));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setColour(this, QPalette::Window, buttonFace());
    controller_.setTimeFormat(timeFormatFromLocale(QLocale()));

    auto* client = new QWidget(this);
    setCentralWidget(client);
    Panel1 = new QFrame(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    PaintBox1 = new TPaintBox(Panel1);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->move(1, 1);
    PaintBox1->onPaint = [this] { PaintBox1Paint(); };
    PaintBox1->onMouseDown = [this](QPoint at) { guarded(this, [&] { PaintBox1MouseDown(at); }); };
    PaintBox1->onKeyDown = [this](int key) {
        bool used = false;
        guarded(this, [&] { used = PaintBox1KeyDown(key); });
        return used;
    };
    PaintBox1->onKeyUp = [this](int key) {
        if (key == Qt::Key_Space)
            guarded(this, [&] { peek(false); });
    };
    PaintBox1->onFocusLost = [this] { guarded(this, [&] { peek(false); }); };
    PaintBox1->setFocusPolicy(Qt::StrongFocus);
    installAccessibility();
    exposeAsBoard(PaintBox1, [this] {
        return BoardShown{currentPosition(), shownBoard(), controller_.session().paused()};
    });
    createStatusBar();
    scaling_ = new BoardScaling(*centralWidget(), *Panel1, *PaintBox1, *StatusBar1);
    scaling_->fittedBoard = [] { return mainBoardGeometry(); };
    scaling_->onRescaled = [this] { guarded(this, [&] { boardRescaled(); }); };
    createMenus();
    connectController();
    // The window always takes exactly the size of its menu and client area: the player never resizes it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // FormCreate
    seedRandom();
    setDefaultSize(screenHeight.value_or(QGuiApplication::primaryScreen()->geometry().height()));
    setSurfaceSize(defaultSize());
    N4x41Click();
    PaintBox1->setFocus();
}

TForm2& TForm1::layoutDialog()
{
    if (!layoutDialog_)
        layoutDialog_ = new TForm2(this);
    return *layoutDialog_;
}

TForm3& TForm1::victoryDialog()
{
    if (!victoryDialog_)
        victoryDialog_ = new TForm3(results_, this);
    return *victoryDialog_;
}

HintWindow& TForm1::hintWindow()
{
    if (!hintWindow_) {
        hintWindow_ = new HintWindow(controller_, this);
        connect(hintWindow_, &QDialog::finished, this, [this] { guarded(this, [&] { updateHint(); }); });
        connect(hintWindow_, &HintWindow::hintedCellChanged, this, &TForm1::outlineCell);
        connect(hintWindow_, &HintWindow::asked, this, [this] {
            guarded(this, [&] {
                if (controller_.session().running() && askForHint())
                    updateHint();
            });
        });
    }
    return *hintWindow_;
}

bool TForm1::hintOpen() const
{
    return hintWindow_ && hintWindow_->isVisible();
}

HelpWindow& TForm1::helpWindow()
{
    if (!helpWindow_)
        helpWindow_ = new HelpWindow(*MainMenu1, this);
    return *helpWindow_;
}

TForm1::~TForm1()
{
    // What calls back into the window goes while the window is whole: the hint window (closing, it brings the
    // hint up to date), the board (a screen reader asks it for the game's state, which the window holds) and the
    // clock's watcher (the window hidden on its way out, it would set the controller's clock, gone by then).
    delete std::exchange(clockSightWatcher_, nullptr);
    delete std::exchange(hintWindow_, nullptr);
    delete std::exchange(statisticsWindow_, nullptr);
    delete std::exchange(PaintBox1, nullptr);
    Board.clear();
    Board.shrink_to_fit();
}

void TForm1::createMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    const auto item = [this](QMenu* menu, const char* name, const QString& text, void (TForm1::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, handler] {
            guarded(this, [&] { (this->*handler)(); });
            keyboardBackToBoard();
        });
        return action;
    };

    N1 = MainMenu1->addMenu(QStringLiteral("Файл"));
    N1->setObjectName(QStringLiteral("N1"));
    N8 = item(N1, "N8", QStringLiteral("Играть с числами"), &TForm1::N8Click);
    N8->setCheckable(true);
    N8->setChecked(true);
    N8->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    N2 = item(N1, "N2", QStringLiteral("Открыть файл"), &TForm1::N2Click);
    N2->setShortcut(QKeySequence::Open);
    N4 = item(N1, "N4", QStringLiteral("Выход"), &TForm1::N4Click);
    N4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    N3 = MainMenu1->addMenu(QStringLiteral("Игра"));
    N3->setObjectName(QStringLiteral("N3"));
    N5 = item(N3, "N5", QStringLiteral("Новая"), &TForm1::N5Click);
    N5->setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_N)});
    N6 = N3->addMenu(QStringLiteral("Раскладка"));
    N6->setObjectName(QStringLiteral("N6"));
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    N4x41 = item(N6, "N4x41", QStringLiteral("4x4"), &TForm1::N4x41Click);
    N5x51 = item(N6, "N5x51", QStringLiteral("5x5"), &TForm1::N5x51Click);
    N6x61 = item(N6, "N6x61", QStringLiteral("6x6"), &TForm1::N6x61Click);
    N7 = item(N6, "N7", QStringLiteral("Другая ..."), &TForm1::N7Click);
    for (QAction* radio : {N4x41, N5x51, N6x61, N7}) {
        radio->setCheckable(true);
        group->addAction(radio);
    }
    N4x41->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_4));
    N5x51->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_5));
    N6x61->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_6));
    N7->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));

    hintAction = item(N3, "hintAction", QStringLiteral("Подсказка"), &TForm1::hintActionTriggered);
    hintAction->setCheckable(true);
    hintAction->setShortcut(QKeySequence(Qt::Key_H));
    hintAction->setEnabled(false);
    bestResultsAction =
        item(N3, "bestResultsAction", QStringLiteral("Лучшие результаты"), &TForm1::bestResultsActionTriggered);
    bestResultsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    statisticsAction = item(N3, "statisticsAction", QStringLiteral("Статистика"), &TForm1::statisticsActionTriggered);
    statisticsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    N3->addSeparator();
    copyPositionAction =
        item(N3, "copyPositionAction", QStringLiteral("Копировать позицию"), &TForm1::copyPositionActionTriggered);
    copyPositionAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    pastePositionAction =
        item(N3, "pastePositionAction", QStringLiteral("Вставить позицию"), &TForm1::pastePositionActionTriggered);
    pastePositionAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    playAgainAction =
        item(N3, "playAgainAction", QStringLiteral("Сыграть эту раскладку снова"), &TForm1::playAgainActionTriggered);
    playAgainAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    playAgainAction->setEnabled(false);
    N3->addSeparator();
    pauseAction = item(N3, "pauseAction", QStringLiteral("Пауза"), &TForm1::pauseActionTriggered);
    pauseAction->setCheckable(true);
    pauseAction->setShortcuts({QKeySequence(Qt::Key_P), QKeySequence(Qt::Key_Pause)});
    pauseAction->setEnabled(false);
    resumeAction =
        item(N3, "resumeAction", QStringLiteral("Продолжить прерванную игру"), &TForm1::resumeActionTriggered);
    resumeAction->setShortcut(QKeySequence(Qt::Key_F3));
    // A look at one name, and F3 must work from the first key.
    resumeAction->setEnabled(controller_.hasKeptGame());
    N3->addSeparator();
    settingsAction = item(N3, "settingsAction", QStringLiteral("Настройки…"), &TForm1::settingsActionTriggered);
    settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));

    helpMenu = MainMenu1->addMenu(QStringLiteral("Справка"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpAction = item(helpMenu, "helpAction", QStringLiteral("Как играть"), &TForm1::helpActionTriggered);
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    aboutAction = item(helpMenu, "aboutAction", QStringLiteral("О программе"), &TForm1::aboutActionTriggered);
    aboutAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));

    // A menu closed without a command, or by one that opens and closes a dialog, leaves the keyboard with the
    // board, not on the menu bar where the arrows move nothing; moving on to the next menu keeps it in the bar.
    for (QMenu* menu : {N1, N3, helpMenu}) {
        // Named for a screen reader, which says which menu it moved into; and while one is open the keyboard
        // stays in the menu bar, so that a window manager giving the window back between two menus has the bar
        // read, not the board.
        menu->setAccessibleName(menu->title());
        connect(menu, &QMenu::aboutToShow, this, [this] {
            if (!MainMenu1->hasFocus())
                MainMenu1->setFocus(Qt::MenuBarFocusReason);
        });
        connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { keyboardBackToBoard(); }); });
    }

    // F10 opens the menu bar at its first menu, as desktop programs do.
    auto* menuKey = new QAction(this);
    menuKey->setObjectName(QStringLiteral("MenuKey"));
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    connect(menuKey, &QAction::triggered, this, [this] { MainMenu1->setActiveAction(N1->menuAction()); });
    addAction(menuKey);
}


void TForm1::keyboardBackToBoard()
{
    // Another menu open means the player moved on to it; a dialog still open takes the keyboard itself. A box a
    // command asked through gives the keyboard back to where it was before, which for a command chosen in a menu
    // is the menu bar, where the arrows move nothing.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return;
    if (QWidget* focused = focusWidget(); !focused || focused == MainMenu1)
        PaintBox1->setFocus(Qt::OtherFocusReason);
}

void TForm1::createStatusBar()
{
    StatusBar1 = new TStatusBar(2, 200, centralWidget());
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
}

void TForm1::setSurfaceSize(QSize size)
{
    scaling_->setSurface(size);
    if (scaling_->resizable()) {
        scaling_->place();
        return;
    }
    const QSize panel = size + QSize(2, 2);
    Panel1CanResize(panel.width(), panel.height());
    Panel1->setFixedSize(panel);
    PaintBox1->setFixedSize(size);
}

void TForm1::Panel1CanResize(int width, int height)
{
    centralWidget()->setFixedSize(width + 1, height + TStatusBar::BarHeight);
    StatusBar1->setGeometry(0, height, width + 1, TStatusBar::BarHeight);
    StatusBar1->setPanelWidth(0, width / 2);
}

QSize TForm1::defaultSurface() const
{
    return numberMode() ? defaultSize() : clampToPicture(defaultSize(), PictureBitmap.size());
}

void TForm1::refit(QSize from)
{
    setSurfaceSize(fit(fitKeepsTilesVisible(from) ? from : defaultSurface()));
}

BoardStyle TForm1::boardStyle() const
{
    BoardStyle style;
    style.mode = numberMode() ? TileMode::Numbers : TileMode::Picture;
    style.background = buttonFace();
    style.font = PaintBox1->font();
    style.textColor = PaintBox1->palette().color(QPalette::WindowText);
    // A resized window's board: numbers sized to its tiles, pieces cut from the picture scaled with it.
    const BoardGeometry fitted = mainBoardGeometry();
    const BoardGeometry shown = shownBoard();
    style.fontPixels = scaledFontPixels(fitted, shown);
    style.picture = &scaling_->picture(PictureBitmap, fitted, shown);
    return style;
}

void TForm1::drawWholeBoard()
{
    QPainter painter(&PaintBox1->canvas());
    if (controller_.session().paused()) {
        // Nothing of the position shows while the clock stands still: a plain field and the word.
        painter.fillRect(QRect(QPoint(0, 0), PaintBox1->size()), buttonFace());
        QFont font = PaintBox1->font();
        font.setPixelSize(TileFontPixels * 2);
        painter.setFont(font);
        painter.setPen(PaintBox1->palette().color(QPalette::WindowText));
        painter.drawText(QRect(QPoint(0, 0), PaintBox1->size()), Qt::AlignCenter, QStringLiteral("Пауза"));
        return;
    }
    painter_.Vid(painter, shownBoard(), peeking_ ? solvedPosition(Cols, Rows) : currentPosition(), boardStyle());
}

void TForm1::Vid()
{
    drawWholeBoard();
    PaintBox1->present(PaintBox1->rect());
    announceBoard(PaintBox1);
}

void TForm1::NewVid(std::int16_t a, std::int16_t b)
{
    const Position now = currentPosition();
    {
        QPainter painter(&PaintBox1->canvas());
        painter_.NewVid(painter, shownBoard(), now, boardStyle(), a, b);
    }
    PaintBox1->present(tileRect(shownBoard(), a));
    PaintBox1->present(tileRect(shownBoard(), b));
    const int filled = now.tileAt(a) != 0 ? a : b;
    announceMove(PaintBox1, filled == a ? b : a, filled);
}

void TForm1::Igrok()
{
    loadResults(results_, ResultsFileName);
}

bool TForm1::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        guarded(this, [&] { FormActivate(); });
    } else if (e->type() == QEvent::LocaleChange) {
        controller_.setTimeFormat(timeFormatFromLocale(QLocale()));
    } else if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && hintOpen()) {
        // The hint window keeps beside the board wherever the window goes, and whatever its size.
        QTimer::singleShot(0, this, [this] { placeHint(); });
    }
    return QMainWindow::event(e);
}

void TForm1::FormActivate()
{
    if (results_.isEmpty())
        Igrok();
    // Left until the window is up, which does not need it: the history's writer, with the games an earlier run
    // could not write.
    controller_.history();
    if (resumeAction->isEnabled())
        showNoteWhenFree(QStringLiteral("Есть прерванная игра: F3"));
}

void TForm1::PaintBox1Paint()
{
    drawWholeBoard();
}

void TForm1::PaintBox1MouseDown(QPoint at)
{
    // A press on the hidden board of a paused game goes on with it.
    if (controller_.session().paused()) {
        setPaused(false);
        return;
    }
    // A peek is not a move, and no move is made blind under it.
    if (!controller_.session().running() || peeking_)
        return;
    const int cell = cellAt(shownBoard(), at);
    if (slideLineTo(cell))
        return;
    // Nothing changes on the board (as it should): a screen reader still hears that the press made no move.
    if (!controller_.move(cell) && controller_.session().running())
        announce(centralWidget(), QStringLiteral("Хода нет"));
}

bool TForm1::PaintBox1KeyDown(int key)
{
    static const QHash<int, Slide> slides{
        {Qt::Key_Left, Slide::Left}, {Qt::Key_Right, Slide::Right}, {Qt::Key_Up, Slide::Up}, {Qt::Key_Down, Slide::Down}};
    if (key == Qt::Key_Space) {
        peek(true);
        return true;
    }
    if (controller_.session().paused()) {
        if (!slides.contains(key))
            return false;
        announce(centralWidget(), QStringLiteral("Пауза: ход не сделан"));
        return true;
    }
    const auto slide = slides.constFind(key);
    if (slide == slides.cend())
        return false;
    if (!controller_.session().running() || peeking_)
        return true;
    if (!controller_.slide(slide.value()))
        announce(centralWidget(), QStringLiteral("Хода нет"));
    return true;
}

void TForm1::Timer1Timer()
{
    if (!showClockWithHundredths())
        controller_.tick();
}

void TForm1::chooseSquareLayout(QAction* item, int side)
{
    item->setChecked(true);
    setBoardLayout(static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(side));
    applyLayout(surfaceSize());
}

void TForm1::applyLayout(QSize from)
{
    ++gameGeneration_;
    refit(from);
    controller_.newLayout();
    Vid();
    announce(centralWidget(), QStringLiteral("Поле %1 на %2").arg(Cols).arg(Rows));
    layoutTaken();
}

void TForm1::N4x41Click()
{
    chooseSquareLayout(N4x41, 4);
}

void TForm1::N5x51Click()
{
    chooseSquareLayout(N5x51, 5);
}

void TForm1::N6x61Click()
{
    chooseSquareLayout(N6x61, 6);
}

void TForm1::N7Click()
{
    N7->setChecked(true);
    controller_.stopGame();
    runModal(layoutDialog());
    // Stopping again changes nothing: the game stopped before the dialog and nothing starts one inside it.
    applyLayout(surfaceSize());
    PaintBox1->setFocus(Qt::OtherFocusReason);
}

void TForm1::N8Click()
{
    N8->setChecked(true);
    setSurfaceSize(defaultSize());
    applyLayout(surfaceSize());
}

void TForm1::N2Click()
{
    if (!OpenPictureDialog1.execute(this))
        return;
    QImage picture;
    try {
        picture = loadBitmapFile(OpenPictureDialog1.FileName);
    } catch (const FileRefused&) {
        throw;
    } catch (...) {
        // A file that is not a bitmap leaves picture mode on and the rest as it was, when there is a picture to
        // show; with none ever loaded, picture mode would be a blank board to play blind, so nothing changes.
        if (!PictureBitmap.isNull()) {
            N8->setChecked(false);
            Vid();
        }
        throw;
    }
    N8->setChecked(false);
    PictureBitmap = picture;
    setPicturePath(QFileInfo(OpenPictureDialog1.FileName).absoluteFilePath());
    setSurfaceSize(clampToPicture(defaultSize(), PictureBitmap.size()));
    applyLayout(surfaceSize());
}

void TForm1::N4Click()
{
    close();
}

void TForm1::N5Click()
{
    controller_.newGame(numberMode() ? Tiles::Numbers : Tiles::Picture);
    announce(centralWidget(), QStringLiteral("Новая игра, %1 на %2").arg(Cols).arg(Rows));
}

void TForm1::hintActionTriggered()
{
    // Open over a game that may still rank, the window shows no count yet: H asks for it rather than closing.
    const bool unasked = hintOpen() && controller_.session().running() && controller_.session().mayRank();
    if (hintOpen() && !unasked) {
        hintWindow_->hide();
    } else if (controller_.session().running()) {
        if (!askForHint()) {
            updateHint();
            return;
        }
        if (!hintOpen()) {
            placeHint();
            hintWindow().show();
            // Its frame is known only once the window manager has framed it: placed again then, so that its title
            // bar stays inside the screen.
            QTimer::singleShot(150, this, [this] { placeHint(); });
        }
    }
    updateHint();
}

void TForm1::placeHint()
{
    hintWindow().placeBeside(frameGeometry(), QRect(PaintBox1->mapToGlobal(QPoint(0, 0)), PaintBox1->size()));
}

bool TForm1::askForHint()
{
    if (!controller_.session().mayRank())
        return true;
    QMessageBox question(QMessageBox::Question, applicationTitle(),
                         QStringLiteral("Игра с подсказкой в таблицу результатов не попадает. Показать подсказку?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    question.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    question.setDefaultButton(QMessageBox::Yes);
    question.setEscapeButton(QMessageBox::No);
    // The clock stands while the question is up, as under the finish's boxes, and the board is hidden as in a
    // pause, so that the time asked is never time to think for free.
    const bool wasPaused = controller_.session().paused();
    controller_.pause();
    Vid();
    const int answer = runModal(question);
    if (!wasPaused && controller_.session().paused()) {
        controller_.resume();
        Vid();
    }
    if (answer != QMessageBox::Yes)
        return false;
    controller_.markHinted();
    return true;
}

void TForm1::bestResultsActionTriggered()
{
    pauseForReading();
    BestResultsWindow view(this);
    view.load(ResultsFileName, controller_.timeFormat());
    runModal(view);
}

void TForm1::statisticsActionTriggered()
{
    pauseForReading();
    if (!statisticsWindow_) {
        statisticsWindow_ = new StatisticsWindow(this);
        statisticsWindow_->setHistoryProblem(historyProblem_);
    }
    statisticsWindow_->load(HistoryFileName, Cols, Rows);
    statisticsWindow_->show();
    statisticsWindow_->raise();
    statisticsWindow_->activateWindow();
}

void TForm1::pauseForReading()
{
    if (controller_.session().running())
        setPaused(true);
}

void TForm1::pauseActionTriggered()
{
    setPaused(!controller_.session().paused());
}

void TForm1::setPaused(bool paused)
{
    if (!controller_.session().running() || paused == controller_.session().paused()) {
        pauseAction->setChecked(controller_.session().paused());
        return;
    }
    if (paused)
        controller_.pause();
    else
        controller_.resume();
    Vid();
    outlineCell(paused || !hintOpen() ? -1 : hintWindow_->hintedCell());
    updateHint();
    announce(centralWidget(), paused ? QStringLiteral("Пауза") : QStringLiteral("Игра продолжается"));
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        guarded(this, [&] { setPaused(true); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    guarded(this, [&] { controller_.keep(); });
    QMainWindow::closeEvent(event);
}

void TForm1::resumeActionTriggered()
{
    const auto refuse = [this](const QString& cause) {
        QMessageBox refused(QMessageBox::Warning, applicationTitle(),
                            QStringLiteral("Прерванную игру продолжить нельзя: %1.").arg(cause), QMessageBox::Ok, this);
        runModal(refused);
    };
    const KeptGameTaken taken = controller_.takeKeptGame();
    if (!taken.game)
        return refuse(taken.refusal);
    const UnfinishedGame& game = *taken.game;

    QString pictureProblem;
    QImage picture;
    if (game.tiles == Tiles::Picture) {
        const QString picturePath = QFile::decodeName(QByteArray::fromStdString(game.picture));
        try {
            picture = loadBitmapFile(picturePath);
        } catch (const std::exception& error) {
            pictureProblem = QStringLiteral("Картинку «%1» прочитать нельзя (%2): игра продолжается с числами.")
                                 .arg(picturePath, QString::fromStdString(error.what()));
        }
        if (!picture.isNull())
            setPicturePath(picturePath);
    }
    if (!picture.isNull()) {
        PictureBitmap = picture;
        N8->setChecked(false);
        setSurfaceSize(clampToPicture(defaultSize(), PictureBitmap.size()));
    } else if (!numberMode()) {
        N8->setChecked(true);
        setSurfaceSize(defaultSize());
    }
    const Position& start = game.start;
    takeLayoutOf(start);
    controller_.resumeKeptGame(game, numberMode() ? Tiles::Numbers : Tiles::Picture);
    announce(centralWidget(), QStringLiteral("Прерванная игра продолжается, %1 на %2").arg(Cols).arg(Rows));
    // Left while paused, it comes back paused: the clock stands until the player goes on.
    if (game.paused)
        setPaused(true);
    if (!pictureProblem.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, applicationTitle(), pictureProblem, QMessageBox::Ok, this);
        runModal(box);
    }
}

void TForm1::copyPositionActionTriggered()
{
    // The hidden position of a paused game is not to be solved elsewhere while its clock stands.
    if (controller_.session().paused()) {
        showNote(QStringLiteral("Позиция не скопирована: игра на паузе."));
        return;
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(positionText(currentPosition())));
    announce(centralWidget(), QStringLiteral("Позиция скопирована"));
}

void TForm1::pastePositionActionTriggered()
{
    // The text comes later where the clipboard is read off the window's thread; a second Ctrl+V meanwhile is the
    // same paste.
    if (clipboardReader_->reading())
        return;
    const std::uint64_t generation = gameGeneration_;
    connect(
        clipboardReader_, &ClipboardTextReader::textRead, this,
        [this, generation](const ClipboardText& read) {
            // A game, a layout or a dialog taken up meanwhile is the player's newer word: the paste gives way.
            if (generation != gameGeneration_ || finishing_ || QApplication::activeModalWidget())
                return;
            guarded(this, [&] {
                PositionRead pasted;
                if (read.outcome == ClipboardText::Outcome::TooLong)
                    pasted.cause = PasteTooLong;
                else if (read.outcome == ClipboardText::Outcome::NoAnswer)
                    pasted.cause = "программа, в которой скопирован текст, не отдала его";
                else
                    pasted = controller_.readPasted(read.text);
                if (!pasted.position) {
                    QMessageBox refused(QMessageBox::Warning, applicationTitle(),
                                        QStringLiteral("Позиция не принята: %1.").arg(QString::fromStdString(pasted.cause)),
                                        QMessageBox::Ok, this);
                    runModal(refused);
                    return;
                }
                if (controller_.keepBeforeReplacing())
                    startGivenGame(*pasted.position);
            });
            keyboardBackToBoard();
        },
        Qt::SingleShotConnection);
    clipboardReader_->read();
}

void TForm1::playAgainActionTriggered()
{
    if (const std::optional<Position> start = controller_.playAgainStart(); start && controller_.keepBeforeReplacing())
        startGivenGame(*start);
}

void TForm1::takeLayoutOf(const Position& position)
{
    QAction* square = position.cols != position.rows ? nullptr
                      : position.cols == 4            ? N4x41
                      : position.cols == 5            ? N5x51
                      : position.cols == 6            ? N6x61
                                                      : nullptr;
    (square ? square : N7)->setChecked(true);
    setBoardLayout(position.cols, position.rows);
    applyLayout(surfaceSize());
}

void TForm1::startGivenGame(const Position& start)
{
    takeLayoutOf(start);
    controller_.startGiven(start, numberMode() ? Tiles::Numbers : Tiles::Picture);
    showNote(QStringLiteral("Заданная позиция, %1 на %2: игра в таблицу результатов не попадает.").arg(Cols).arg(Rows));
}

void TForm1::showNote(const QString& note)
{
    // Said where it neither covers the board nor asks for a click: below the window, and to a screen reader.
    QToolTip::showText(frameGeometry().bottomLeft() + QPoint(0, 4), note, this, {}, 6000);
    announce(centralWidget(), note);
}

void TForm1::showNoteWhenFree(const QString& note)
{
    pendingNotes_.append(note);
    sayPendingNotes();
}

void TForm1::sayPendingNotes()
{
    if (pendingNotes_.isEmpty())
        return;
    // Nothing cuts into a flow of boxes and dialogs: the note waits until the last of them has closed.
    if (finishing_ || QApplication::activeModalWidget()) {
        QTimer::singleShot(250, this, [this] { sayPendingNotes(); });
        return;
    }
    showNote(pendingNotes_.join(u'\n'));
    pendingNotes_.clear();
}

void TForm1::historyFailed(const QString& message)
{
    // "История игр games.tsv: это папка." — the statistics say the cause alone.
    historyProblem_ = message.section(QStringLiteral(": "), 1);
    if (historyProblem_.endsWith(u'.'))
        historyProblem_.chop(1);
    if (statisticsWindow_)
        statisticsWindow_->setHistoryProblem(historyProblem_);
    if (std::exchange(historyProblemSaid_, true))
        return;
    showNoteWhenFree(message);
}

void TForm1::helpActionTriggered()
{
    pauseForReading();
    helpWindow().show();
    helpWindow().raise();
    helpWindow().activateWindow();
}

void TForm1::aboutActionTriggered()
{
    pauseForReading();
    AboutBox about(this);
    runModal(about);
}

void TForm1::setPicturePath(const QString& path)
{
    picturePath_ = path;
    controller_.setPicturePath(QFile::encodeName(path).toStdString());
}

void TForm1::peek(bool on)
{
    if (on == peeking_ || (on && (!controller_.session().running() || controller_.session().paused())))
        return;
    peeking_ = on;
    Vid();
    // The hint's outline belongs to the position, not to the goal shown over it.
    outlineCell(on || !hintOpen() ? -1 : hintWindow_->hintedCell());
}

void TForm1::outlineCell(int cell)
{
    // The outline marks a tile of the position; over the goal shown by a peek it would mark the wrong tile.
    const bool shown = cell >= 0 && !peeking_;
    PaintBox1->setOutline(shown ? std::optional(tileRect(shownBoard(), cell)) : std::nullopt);
}

void TForm1::updateHint()
{
    const bool running = controller_.session().running();
    const bool open = hintOpen();
    pauseAction->setEnabled(running);
    pauseAction->setChecked(controller_.session().paused());
    if (open && controller_.session().paused()) {
        hintAction->setEnabled(true);
        hintAction->setChecked(true);
        hintWindow_->showPaused();
        outlineCell(-1);
        return;
    }
    hintAction->setEnabled(running || open);
    hintAction->setChecked(open);
    if (!open) {
        if (hintWindow_)
            hintWindow_->showPosition(std::nullopt);
        outlineCell(-1);
        return;
    }
    hintWindow_->setPictureMode(!numberMode());
    if (running && controller_.session().mayRank()) {
        hintWindow_->showUnasked();
        outlineCell(-1);
        return;
    }
    hintWindow_->showPosition(running ? std::optional(currentPosition()) : std::nullopt);
}

void TForm1::connectController()
{
    Timer1 = controller_.clockTimer();
    controller_.setClockPeriod([this] { return clockPeriod(ClockPeriodMs); });
    connectGuarded(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(&controller_, &GameController::boardChanged, this, &TForm1::redrawBoard);
    connect(&controller_, &GameController::moved, this, &TForm1::redrawCells);
    connect(&controller_, &GameController::timeTextChanged, this,
            [this](const QString& text) { StatusBar1->setPanelText(0, text); });
    connect(&controller_, &GameController::moveTextChanged, this,
            [this](const QString& text) { StatusBar1->setPanelText(1, text); });
    connect(&controller_, &GameController::clockRunning, this, [this](bool running) {
        if (!running)
            peeking_ = false;
        updateHint();
    });
    connect(&controller_, &GameController::started, this, [this] { playAgainAction->setEnabled(true); });
    connect(&controller_, &GameController::finished, this, &TForm1::finishGame);
    connect(&controller_, &GameController::failed, this, [this](const QString& message) { reportError(this, message); });
    connect(&controller_, &GameController::keptGamesChanged, resumeAction, &QAction::setEnabled);
    // A game the history could not keep is said so, without a box inside the finish's boxes; the finish, the
    // ranking and the results file go on.
    connect(&controller_, &GameController::historyFailed, this, &TForm1::historyFailed);
    // An open statistics window shows the game just finished once its line is on the disk.
    connect(&controller_, &GameController::historySettled, this, [this] {
        if (statisticsWindow_)
            statisticsWindow_->refresh();
    });
}

void TForm1::redrawBoard()
{
    ++gameGeneration_;
    Vid();
    updateHint();
}

void TForm1::redrawCells(int a, int b)
{
    NewVid(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b));
    updateHint();
}

void TForm1::finishGame(const FinishedGame& finished)
{
    finishing_ = true;
    guarded(this, [&] { runFinish(finished); });
    finishing_ = false;
    sayPendingNotes();
}

void TForm1::runFinish(const FinishedGame& finished)
{
    // The end box takes the focus at once: the winning move is said before it, not lost under it.
    if (const int filled = currentCell(PaintBox1); filled >= 0)
        announce(centralWidget(), QStringLiteral("Плитка %1 на месте, поле собрано").arg(currentPosition().tileAt(filled)));
    // One reading of the clock for the game: the results file and the history keep the same time.
    const GameResult result = controller_.resultOf(finished);
    StatusBar1->setPanelText(0, QString::fromUtf8(TimeLabel) +
                                    (settings_.hundredths ? clockWithHundredths(finished.time) : result.time));
    // Said once the end box and the victory dialog have closed, never as a box among them.
    if (!controller_.newRecord().isEmpty())
        showNoteWhenFree(controller_.newRecord());

    // An unranked game's box says why it does not rank; a ranked game's box is as it always was.
    QString overText = QStringLiteral("Игра ЗАКОНЧЕНА");
    if (finished.ranking == Ranking::Hint)
        overText += QStringLiteral("\nВ таблицу результатов не попадает: была подсказка.");
    else if (finished.ranking == Ranking::Given)
        overText += QStringLiteral("\nВ таблицу результатов не попадает: позиция была задана.");
    QMessageBox over(QMessageBox::NoIcon, applicationTitle(), overText, QMessageBox::Ok, this);
    // A screen reader says the result with the message.
    over.setAccessibleDescription(QStringLiteral("Время: %1, ходов: %2").arg(result.time).arg(result.moves));
    // At least as wide as its caption with the title bar's buttons, so the caption is never cut short.
    if (auto* grid = qobject_cast<QGridLayout*>(over.layout())) {
        const int caption = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(over.windowTitle());
        grid->addItem(new QSpacerItem(caption + CaptionButtonsWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Centred on the screen, not over the window.
    over.adjustSize();
    if (const QScreen* screen = this->screen())
        over.move(screen->availableGeometry().center() - over.rect().center());
    runModal(over);
    // A game played with the hint ends as any other, but is not ranked.
    if (!finished.ranked())
        return;

    TForm3& victory = victoryDialog();
    victory.setTimeFormat(controller_.timeFormat());
    if (!makeRoomForResult(results_, result, controller_.timeFormat()))
        return;
    victory.prepareForEntry(result);
    runModal(victory);
}

} // namespace zertanki
