// The shape of the elapsed-time text under the player's locale.
#pragma once

#include "core/timetext.h"

#include <QLocale>

namespace zertanki {

// The long time format's shape as the locale gives it, where its separator and AM/PM texts fit one
// separator, two-digit minutes and seconds, and Windows-1251; otherwise the 24-hour "H:mm:ss" shape, so that
// every stored time reads back. Either way it also knows every locale's AM/PM texts, to read what other
// locales wrote.
TimeFormat timeFormatFromLocale(const QLocale& locale);

} // namespace zertanki
