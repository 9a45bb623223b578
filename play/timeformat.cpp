// Building the time text's shape from a locale.
#include "timeformat.h"

#include "results/resultsfile.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace zertanki {
namespace {

// What the results file makes of a text, read back: "?" for every character the code page lacks.
QString asStored(const QString& text)
{
    return decodeCp1251(encodeCp1251(text));
}

// A text the time's model can show and store: present, in the code page, and never mistaken for the time.
bool usablePiece(const QString& text)
{
    return !text.isEmpty() && asStored(text) == text &&
           std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The length of the run of `letter` (either case when both count) starting at `at`.
qsizetype runLength(const QString& pattern, qsizetype at, QStringView letters)
{
    qsizetype end = at;
    while (end < pattern.size() && letters.contains(pattern[end]))
        ++end;
    return end - at;
}

// Every locale's AM/PM texts as shown and as a Windows-1251 file stored them.
const std::vector<std::pair<std::string, std::string>>& everyLocalesMarkers()
{
    static const auto markers = [] {
        std::vector<std::pair<std::string, std::string>> all;
        QSet<QString> seen;
        const auto add = [&](const QString& am, const QString& pm) {
            if (am.isEmpty() || pm.isEmpty() || seen.contains(am + u'\n' + pm))
                return;
            seen.insert(am + u'\n' + pm);
            all.emplace_back(am.toStdString(), pm.toStdString());
        };
        for (const QLocale& locale :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            for (const auto& [am, pm] : {std::pair(locale.amText(), locale.pmText()),
                                         std::pair(locale.amText().toUpper(), locale.pmText().toUpper())}) {
                add(am, pm);
                add(asStored(am), asStored(pm));
            }
        }
        return all;
    }();
    return markers;
}

} // namespace

TimeFormat timeFormatFromLocale(const QLocale& locale)
{
    TimeFormat format;
    format.otherMarkers = everyLocalesMarkers();
    const TimeFormat fallback = format;

    // Quoted literals and the time zone are no part of an elapsed time.
    QString pattern = locale.timeFormat(QLocale::LongFormat);
    pattern.remove(QRegularExpression(QStringLiteral("'[^']*'")));
    const qsizetype hour = pattern.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    const qsizetype minute = pattern.indexOf(u'm');
    const qsizetype second = pattern.indexOf(u's');
    if (hour < 0 || minute < 0 || second < 0)
        return fallback;
    const qsizetype hourLength = runLength(pattern, hour, u"hH");
    const qsizetype minuteLength = runLength(pattern, minute, u"m");
    const QString firstSeparator = pattern.mid(hour + hourLength, minute - hour - hourLength).trimmed();
    const QString secondSeparator = pattern.mid(minute + minuteLength, second - minute - minuteLength).trimmed();
    if (minute < hour || second < minute || minuteLength != 2 || runLength(pattern, second, u"s") != 2 ||
        firstSeparator != secondSeparator || !usablePiece(firstSeparator))
        return fallback;

    format.leadingZeroHour = hourLength >= 2;
    format.separator = firstSeparator.toStdString();
    const qsizetype marker = pattern.indexOf(QRegularExpression(QStringLiteral("[aA]")));
    if (marker >= 0) {
        // "AP" shows the texts in capitals, "ap" in small letters, "a" or "A" as the locale has them.
        const qsizetype markerLength = runLength(pattern, marker, u"aApP");
        const QStringView shape = QStringView(pattern).mid(marker, markerLength);
        const auto shown = [&](const QString& text) {
            return shape == u"AP" ? text.toUpper() : shape == u"ap" ? text.toLower() : text;
        };
        const QString am = shown(locale.amText());
        const QString pm = shown(locale.pmText());
        if (!usablePiece(am) || !usablePiece(pm))
            return fallback;
        format.twelveHour = true;
        format.markerFirst = marker < hour;
        format.amText = am.toStdString();
        format.pmText = pm.toStdString();
    }
    return format;
}

} // namespace zertanki
