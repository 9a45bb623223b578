// The three windows built as at start-up, on a given screen height, with every modal window answered by script.
#pragma once

#include "core/board.h"
#include "core/gameplay.h"
#include "core/notation.h"
#include "render/geometry.h"
#include "solver/solver.h"
#include "support/render/render_fixture.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>

namespace zertanki::testing {

// What a modal window looked like when it came up.
struct ModalSeen {
    QString objectName;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers modal windows in order; an unexpected one fails the test and is rejected instead of blocking.
class ModalScript {
public:
    using Answer = std::function<int(QDialog&)>;

    ModalScript()
    {
        setModalHook([this](QDialog& dialog) -> std::optional<int> {
            ModalSeen seen{dialog.objectName(), dialog.windowTitle(), {}, QMessageBox::NoIcon};
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                seen.text = box->text();
                seen.icon = box->icon();
            }
            log.push_back(seen);
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected modal window: " << seen.title.toStdString() << "/"
                              << seen.text.toStdString();
                return QDialog::Rejected;
            }
            Answer answer = std::move(answers.front());
            answers.pop_front();
            return answer(dialog);
        });
    }
    ~ModalScript() { setModalHook({}); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    void then(Answer answer) { answers.push_back(std::move(answer)); }
    void thenOk() { then([](QDialog&) { return static_cast<int>(QMessageBox::Ok); }); }
    void thenChooseFile(const QString& path)
    {
        then([path](QDialog& dialog) {
            static_cast<QFileDialog&>(dialog).selectFile(path);
            return static_cast<int>(QDialog::Accepted);
        });
    }
    void thenCancel() { then([](QDialog&) { return static_cast<int>(QDialog::Rejected); }); }

    std::deque<Answer> answers;
    std::vector<ModalSeen> log;
};

// Every caption of a window is shown whole in its label or button, and no part of the window lies outside it:
// what goes wrong when a font is missing and another, wider one stands in.
inline void expectEverythingFits(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        SCOPED_TRACE(label->objectName().toStdString());
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            for (const QString& word : label->text().split(u' ', Qt::SkipEmptyParts))
                EXPECT_LE(metrics.horizontalAdvance(word), label->width()) << word.toStdString();
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
        } else {
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
            EXPECT_LE(metrics.height(), label->height());
        }
    }
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8);
    }
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) {
            EXPECT_TRUE(window.rect().contains(child->geometry())) << child->objectName().toStdString();
        }
    }
}

class WindowsTest : public ::testing::Test {
protected:
    explicit WindowsTest(int screenHeight = 768)
    {
        previousDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        form1 = std::make_unique<TForm1>(results, screenHeight);
        form2 = &form1->layoutDialog();
        form3 = &form1->victoryDialog();
    }
    ~WindowsTest() override
    {
        form1.reset();
        QDir::setCurrent(previousDir);
        MoveCount = 0;
        EXPECT_TRUE(script.answers.empty()) << "modal windows expected but never shown";
    }

    QString statusText(int panel) const { return form1->StatusBar1->panelText(panel); }

    // Opens "Другая ..." and lets the player act in the dialog; the dialog is closed by its button
    // unless the player closed it already.
    void chooseOther(std::function<void(TForm2&)> play)
    {
        script.then([play](QDialog& dialog) {
            auto& layout = static_cast<TForm2&>(dialog);
            layout.show();
            play(layout);
            if (layout.isVisible())
                layout.BitBtn1->click();
            return layout.result();
        });
        form1->N7->trigger();
    }

    // Idle: a solved board, the clock stopped, both status texts without values.
    void expectIdle() const
    {
        EXPECT_TRUE(IsSolved());
        EXPECT_FALSE(form1->Timer1->isActive());
        EXPECT_EQ(statusText(0), QStringLiteral("Время:"));
        EXPECT_EQ(statusText(1), QStringLiteral("Количество ходов:"));
    }
    QSize surface() const { return form1->PaintBox1->size(); }

    // Clicks the centre of a cell, as a player would.
    void clickCell(int cell)
    {
        const QPoint at(cell % Cols * CellWidth + CellWidth / 2, cell / Cols * CellHeight + CellHeight / 2);
        QTest::mouseClick(form1->PaintBox1, Qt::LeftButton, {}, at);
    }

    // A new game from the menu, as "Новая" starts one, whose shuffle dealt `start`: a ranked game from a known
    // position, played through the controller as any other. Precondition: `start` has the layout's shape.
    void newGameFrom(const Position& start)
    {
        form1->controller().setShuffle([start] { return start; });
        form1->N5->trigger();
        form1->controller().setShuffle({});
    }
    void newGameFrom(const char* start) { newGameFrom(*parsePosition(start)); }
    // A new game one move from the end: the empty cell one left of the bottom-right corner.
    void newGameOneMoveFromTheEnd() { newGameFrom(slid(solvedPosition(Cols, Rows), cellCount() - 2)); }

    // Plays the running game to the end by the fewest moves, pressing the tiles as a player would.
    void playToTheEnd()
    {
        Solver solver("");
        const auto answer = solver.solve(currentPosition());
        ASSERT_TRUE(answer);
        for (const int cell : answer->moves)
            clickCell(cell);
        ASSERT_TRUE(IsSolved());
    }

    static int emptyCell() { return static_cast<int>(std::find(Board.begin(), Board.end(), 0) - Board.begin()); }

    RenderFixture boardFixture;
    QTemporaryDir workDir;
    QString previousDir;
    ModalScript script;
    ResultsTable results;
    std::unique_ptr<TForm1> form1;
    TForm2* form2 = nullptr;
    TForm3* form3 = nullptr;
};

} // namespace zertanki::testing
