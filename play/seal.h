// The key that seals kept games: made once, kept beside them readable by the player alone.
#pragma once

#include "core/unfinished.h"

#include <QByteArray>

#include <optional>
#include <string>

namespace zertanki {

inline constexpr const char* SealKeyFileName = "unfinished.key";

// HMAC-SHA256 of a kept game's text under a random key kept in a file of its own (mode 0600).
class KeySeal final : public UnfinishedSeal {
public:
    // Reads the key at keyPath; with makeKey, a missing key is made (a damaged one is never replaced: the games
    // it sealed would all read as changed).
    KeySeal(std::string keyPath, bool makeKey);

    bool hasKey() const { return key_.has_value(); }
    std::optional<std::string> checksum(std::string_view text) const override;

private:
    std::optional<QByteArray> key_;
};

} // namespace zertanki
