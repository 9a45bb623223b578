// The one place failures are shown, and the modal seam.
#include "shell.h"

#include <QMessageBox>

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
    if (modalHook()) {
        if (const auto result = modalHook()(dialog))
            return *result;
    }
    return dialog.exec();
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
