// The kept games' key and checksum.
#include "seal.h"

#include "core/files.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cerrno>

#include <sys/stat.h>

namespace zertanki {
namespace {

constexpr int KeyBytes = 32;

// The key when the file is one the game made: a regular file of one name, of exactly the key's size.
std::optional<QByteArray> readKey(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
        status.st_size != KeyBytes)
        return std::nullopt;
    try {
        const ReadOnlyFile file(path, false);
        if (file.kind() != ReadOnlyFile::Kind::Regular || file.size() != KeyBytes)
            return std::nullopt;
        QByteArray key(KeyBytes, '\0');
        if (file.readInto(0, key.data(), KeyBytes) != KeyBytes)
            return std::nullopt;
        return key;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

KeySeal::KeySeal(std::string keyPath, bool makeKey) : key_(readKey(keyPath))
{
    struct stat status {};
    if (key_ || !makeKey || ::lstat(keyPath.c_str(), &status) == 0 || errno != ENOENT)
        return;
    QByteArray key(KeyBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), KeyBytes / 4);
    try {
        replaceName(keyPath, std::string_view(key.constData(), KeyBytes), 0600);
        key_ = key;
    } catch (const std::exception&) {
        // No key: the game is kept all the same, and comes back unranked.
    }
}

std::optional<std::string> KeySeal::checksum(std::string_view text) const
{
    if (!key_)
        return std::nullopt;
    const QByteArray sum = QMessageAuthenticationCode::hash(
        QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())), *key_, QCryptographicHash::Sha256);
    return sum.toHex().toStdString();
}

} // namespace zertanki
