// The one place failures are shown, and the modal seam.
#include "shell.h"

#include <QMessageBox>
#include <QPointer>

#include <exception>
#include <new>

namespace zertanki {
namespace {

ModalHook& modalHook()
{
    static ModalHook hook;
    return hook;
}

} // namespace

QString ApplicationTitle()
{
    return QStringLiteral("Игра \"Зертанки\"");
}

void SetModalHook(ModalHook hook)
{
    modalHook() = std::move(hook);
}

int RunModal(QDialog& dialog)
{
    // The window under the dialog gets the keyboard back where it had it, whatever the dialog did meanwhile.
    QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    const QPointer<QWidget> focused = owner ? owner->focusWidget() : nullptr;
    std::optional<int> result;
    if (modalHook())
        result = modalHook()(dialog);
    if (!result)
        result = dialog.exec();
    if (focused)
        focused->setFocus();
    return *result;
}

void ReportError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), message, QMessageBox::Ok, parent);
    RunModal(box);
}

void ReportCurrentException(QWidget* parent)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        ReportError(parent, QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        ReportError(parent, QString::fromStdString(e.what()));
    } catch (...) {
        ReportError(parent, QStringLiteral("Unknown error"));
    }
}

} // namespace zertanki
