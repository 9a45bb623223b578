// Reading and writing the results file.
#include "resultsfile.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>

namespace zertanki {
namespace {

constexpr char CtrlZ = 26;

InOutError errorFromErrno(int code)
{
    switch (code) {
    case ENOENT: return InOutError::fileNotFound();
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return InOutError::accessDenied();
    case ENOSPC:
    case EDQUOT: return InOutError::diskFull();
    default: return InOutError::ioError(code);
    }
}

InOutError saveError(const QFileDevice& file)
{
    if (file.error() == QFileDevice::PermissionsError || QFileInfo(file.fileName()).isDir())
        return InOutError::accessDenied();
    return errorFromErrno(errno != 0 ? errno : EIO);
}

} // namespace

QByteArray EncodeCp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    QStringDecoder decoder("windows-1251");
    QByteArray bytes = encoder.encode(text);
    if (decoder.decode(bytes) == text)
        return bytes;
    // The encoder's own substitute (Ctrl-Z) would end the file at the next read: take each code point alone.
    bytes.clear();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, width);
        QStringEncoder single("windows-1251");
        const QByteArray encoded = single.encode(one);
        const bool held = encoded.size() == 1 && !single.hasError() && QStringDecoder("windows-1251").decode(encoded) == one;
        bytes.append(held ? encoded : QByteArray("?"));
        i += width;
    }
    return bytes;
}

QString DecodeCp1251(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

QStringList SplitResultLines(const QByteArray& bytes)
{
    QByteArrayView text(bytes);
    if (const qsizetype end = text.indexOf(CtrlZ); end >= 0)
        text = text.first(end);
    // A single-byte code page maps bytes to characters one for one: decode once, then cut.
    QString decoded = DecodeCp1251(text);
    decoded.remove(u'\r');
    QStringList lines = decoded.split(u'\n');
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void LoadResults(ResultsTable& table, const QString& path)
{
    // The table starts over at one numbered row whether or not the file can be read.
    table.FillFromLines({});
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw file.error() == QFileDevice::PermissionsError ? InOutError::accessDenied() : errorFromErrno(errno);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw errorFromErrno(errno != 0 ? errno : EIO);
    table.FillFromLines(SplitResultLines(bytes));
}

void SaveResults(ResultsTable& table, const QString& path)
{
    const int last = std::min(table.RowCount() - 1, MaxSavedRows - 1);
    QByteArray text;
    for (int r = 0; r <= last; ++r) {
        if (table.Cell(NameColumn, r).isEmpty())
            continue;
        for (int c = NameColumn; c <= TimeColumn; ++c)
            text += EncodeCp1251(table.Cell(c, r)) + "\r\n";
    }

    errno = 0;
    QSaveFile file(path);
    // Unbuffered, so that a short write shows in write()'s count: a buffered QSaveFile can lose the tail of a
    // failed flush and still commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw saveError(file);
    if (file.write(text) != text.size()) {
        const InOutError error = saveError(file);
        file.cancelWriting();
        throw error;
    }
    if (!file.commit())
        throw saveError(file);
    table.SetRowCount(last + 1);
}

} // namespace zertanki
