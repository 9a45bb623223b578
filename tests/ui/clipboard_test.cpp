// The bounded read of the clipboard: what an X selection's announced size and type decide before anything is
// fetched, and the read through Qt where it is the only one.
#include "ui/kit/clipboard.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include <vector>

namespace zertanki {
namespace {

// Checks three decisions made on plain numbers and one live read. judgeProperty turns a property's
// kind, item format and announced size into a verdict, pieceFits keeps a running total within
// MaxClipboardText, and chooseTextTarget picks what to ask for; each runs through a table of
// cases. The last test puts text on Qt's clipboard and collects what the reader's textRead signal
// delivers.
TEST(ClipboardSizeTest, APropertyIsJudgedByItsKindFormatAndAnnouncedSize)
{
    constexpr std::uint64_t Limit = MaxClipboardText;
    struct Case {
        const char* name;
        PropertyKind kind;
        int format;
        std::uint64_t announced;
        PropertyVerdict verdict;
    };
    // The limit is inclusive: Limit bytes are fetched, Limit + 1 are too long. Kind and format
    // come before size, so another type is NoText even at 100 MB, and 40 items of 16 bits are no
    // text either. For an incremental property 0 is no empty text but a transfer without a known
    // bound, which may start. The ull factor makes the largest case a 64-bit product, 17179869180,
    // instead of one wrapped to 32 bits.
    const Case cases[] = {
        {"a position", PropertyKind::Text, 8, 40, PropertyVerdict::Fetch},
        {"one byte", PropertyKind::Text, 8, 1, PropertyVerdict::Fetch},
        {"exactly the limit", PropertyKind::Text, 8, Limit, PropertyVerdict::Fetch},
        {"a byte over", PropertyKind::Text, 8, Limit + 1, PropertyVerdict::TooLong},
        {"100 MB", PropertyKind::Text, 8, 100'000'000, PropertyVerdict::TooLong},
        {"the largest a property can announce", PropertyKind::Text, 8, 0xffff'ffffu * 4ull, PropertyVerdict::TooLong},
        {"an empty text", PropertyKind::Text, 8, 0, PropertyVerdict::NoText},
        {"items of 16 bits", PropertyKind::Text, 16, 40, PropertyVerdict::NoText},
        {"items of 32 bits", PropertyKind::Text, 32, 40, PropertyVerdict::NoText},
        {"INCR of 100 MB", PropertyKind::Incremental, 32, 100'000'000, PropertyVerdict::TooLong},
        {"INCR a byte over", PropertyKind::Incremental, 32, Limit + 1, PropertyVerdict::TooLong},
        {"INCR at the limit", PropertyKind::Incremental, 32, Limit, PropertyVerdict::FetchIncrementally},
        {"INCR with no bound", PropertyKind::Incremental, 32, 0, PropertyVerdict::FetchIncrementally},
        {"no property", PropertyKind::None, 0, 0, PropertyVerdict::NoText},
        {"another type, small", PropertyKind::Other, 8, 40, PropertyVerdict::NoText},
        {"another type, huge", PropertyKind::Other, 8, 100'000'000, PropertyVerdict::NoText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judgeProperty(c.kind, c.format, c.announced), c.verdict);
    }
}

TEST(ClipboardSizeTest, IncrementalPiecesStopAtTheLimitWithoutOverflow)
{
    constexpr std::uint64_t Limit = MaxClipboardText;
    struct Case {
        std::uint64_t received;
        std::uint64_t piece;
        bool fits;
    };
    // From Limit - 10 a piece of 10 lands on the limit and fits, while 11 does not. 1 plus the
    // largest 64-bit value wraps to 0, so a check that added before comparing would let it in. A
    // total already past the limit refuses even an empty piece.
    for (const Case& c : {Case{0, 1, true}, Case{0, Limit, true}, Case{0, Limit + 1, false}, Case{Limit - 10, 10, true},
                          Case{Limit - 10, 11, false}, Case{Limit, 0, true}, Case{Limit, 1, false},
                          Case{1, ~std::uint64_t{0}, false}, Case{Limit + 1, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.received << " + " << c.piece);
        EXPECT_EQ(pieceFits(c.received, c.piece), c.fits);
    }
}

TEST(ClipboardSizeTest, TheFirstPreferredTextTargetOnOfferIsAskedFor)
{
    // Stand-ins for UTF8_STRING, text/plain;charset=utf-8 and STRING, in that order of preference.
    const std::vector<std::uint32_t> preferred{301, 302, 31};
    struct Case {
        const char* name;
        std::vector<std::uint32_t> offered;
        std::optional<std::uint32_t> chosen;
    };
    // The order of preference decides, not the order of the offer: 301 is chosen though it is
    // offered last. An empty offer differs from one without text: the first gives the top
    // preference, the second gives nothing.
    const Case cases[] = {
        {"all three", {31, 302, 301}, 301},
        {"text/plain and STRING", {500, 31, 302}, 302},
        {"STRING alone", {500, 31}, 31},
        {"a picture only", {500, 501}, std::nullopt},
        {"no list of targets: asked for blind", {}, 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseTextTarget(c.offered, preferred), c.chosen);
    }
}

TEST(ClipboardReaderTest, QtsReadIsBoundedAndSaysWhatItFound)
{
    // The widget tests run offscreen, where Qt's own read is the only one and the answer comes at once.
    struct Case {
        const char* name;
        QString text;
        ClipboardText::Outcome outcome;
    };
    // The limit counts bytes of UTF-8. The Cyrillic letter takes two, so half the limit plus one
    // of them is at least one byte over.
    const Case cases[] = {
        {"a position", QStringLiteral("1 2 3/4 5 6/7 0 8"), ClipboardText::Outcome::Text},
        {"nothing", QString(), ClipboardText::Outcome::Empty},
        {"exactly the limit", QString(static_cast<qsizetype>(MaxClipboardText), u'1'), ClipboardText::Outcome::Text},
        {"a character over", QString(static_cast<qsizetype>(MaxClipboardText) + 1, u'1'),
         ClipboardText::Outcome::TooLong},
        // Fewer characters than the limit, more bytes of UTF-8 than it.
        {"Cyrillic over in bytes", QString(static_cast<qsizetype>(MaxClipboardText) / 2 + 1, u'ж'),
         ClipboardText::Outcome::TooLong},
    };
    ClipboardTextReader reader;
    std::vector<ClipboardText> reads;
    QObject::connect(&reader, &ClipboardTextReader::textRead, [&](const ClipboardText& read) { reads.push_back(read); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText(c.text);
        // Cleared after the clipboard is set, so that only signals from this read() are counted.
        reads.clear();
        reader.read();
        // One signal must have arrived by the time read() returns; the assertion stops the test
        // before front() would touch an empty vector.
        ASSERT_EQ(reads.size(), 1u);
        const ClipboardText& read = reads.front();
        EXPECT_EQ(read.outcome, c.outcome);
        // The text comes along only with the Text outcome; a text that is too long is not handed
        // over in part.
        EXPECT_EQ(read.text, c.outcome == ClipboardText::Outcome::Text ? c.text : QString());
        EXPECT_FALSE(reader.reading());
    }
}

} // namespace
} // namespace zertanki
