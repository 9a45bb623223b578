// The shell every handler runs in: failures shown in one error box and never unwound into the event loop,
// the seam every modal window runs through, and the application's title.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace zertanki {

// The program's name outside its windows, and the caption of its message boxes.
QString applicationTitle();

// Every modal dialog and message box runs through here, so tests can answer them without a nested loop. The
// window under it gets its keyboard focus back afterwards.
// A hook returns the dialog's result, or nothing to let the dialog run for real.
using ModalHook = std::function<std::optional<int>(QDialog&)>;
void setModalHook(ModalHook hook);
int runModal(QDialog& dialog);

// Shows a failure's message in a box with an error icon, captioned with the application's title.
void reportError(QWidget* parent, const QString& message);
// Shows whatever a handler threw. Called only from inside a catch block.
void reportCurrentException(QWidget* parent);

// Runs an event handler, reporting any failure so that nothing unwinds into the event loop.
template <typename Handler>
void guarded(QWidget* parent, Handler&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        reportCurrentException(parent);
    }
}

// Connects a signal to a handler that runs guarded, with the form as the parent of any error box.
template <typename Sender, typename Signal, typename Form, typename Handler>
void connectGuarded(Sender* sender, Signal signal, Form* form, Handler handler)
{
    QObject::connect(sender, signal, form, [form, handler] { guarded(form, [&] { handler(); }); });
}

} // namespace zertanki
