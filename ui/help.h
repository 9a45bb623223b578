// The help menu's windows: how to play, with every command's key read from the menus themselves, and the box
// about the program.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QList>
#include <QMenuBar>
#include <QTextBrowser>

namespace zertanki {

// The program's version, the same as its package's.
QString programVersion();

// The keys of every command of a menu bar, as HTML table rows: each action with a shortcut, its menu path and
// its keys, in the menus' order.
QString commandKeys(const QMenuBar& menus);

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    // The text is written from the menus when the window is shown, so it always lists the keys they carry.
    explicit HelpWindow(const QMenuBar& menus, QWidget* parent = nullptr);

    QTextBrowser* text;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const QMenuBar& menus_;
};

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    QLabel* icon;
    QLabel* text;
};

} // namespace zertanki
