// The one place failures are shown, and the modal seam.
#include "ui/kit/shell.h"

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

QString applicationTitle()
{
    return QStringLiteral("Игра \"Зертанки\"");
}

void setModalHook(ModalHook hook)
{
    modalHook() = std::move(hook);
}

int runModal(QDialog& dialog)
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

void reportError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), message, QMessageBox::Ok, parent);
    runModal(box);
}

void reportCurrentException(QWidget* parent)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        reportError(parent, QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        reportError(parent, QString::fromStdString(e.what()));
    } catch (...) {
        reportError(parent, QStringLiteral("Unknown error"));
    }
}

} // namespace zertanki
