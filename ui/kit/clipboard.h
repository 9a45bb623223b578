// Reads the clipboard's text for a paste without a huge selection freezing the window or filling its memory.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <thread>

namespace zertanki {

// The most text a paste takes, in bytes of UTF-8: the largest board's position is a few hundred.
inline constexpr std::uint64_t MaxClipboardText = 64 * 1024;

// What a read of the clipboard gave: the text, or why there is none.
struct ClipboardText {
    enum class Outcome {
        Text,
        // No owner, no text among what the owner offers, or an empty text.
        Empty,
        // More than MaxClipboardText, refused before it was taken in whole.
        TooLong,
        // The owner did not hand the text over in time.
        NoAnswer,
    };
    Outcome outcome = Outcome::Empty;
    QString text;
};

// How an X selection's converted property looks before its contents are fetched.
enum class PropertyKind {
    // The owner refused the conversion, or left no property.
    None,
    // One of the text types asked for.
    Text,
    // INCR: the text comes in pieces, the property holding a lower bound of its size.
    Incremental,
    // Anything else.
    Other,
};

enum class PropertyVerdict { Fetch, FetchIncrementally, TooLong, NoText };

// What to do with a converted property of this kind and format (bits per item) whose announced size is `announced`
// bytes: what remains after a read of length 0 for a text, the INCR value for an incremental one.
PropertyVerdict judgeProperty(PropertyKind kind, int format, std::uint64_t announced,
                              std::uint64_t limit = MaxClipboardText);

// Whether a piece of an incremental transfer still fits under the limit after `received` bytes.
bool pieceFits(std::uint64_t received, std::uint64_t piece, std::uint64_t limit = MaxClipboardText);

// The first of `preferred` that the owner offers; with an empty offer (an owner that does not list its targets),
// the first preferred, to be asked for blind.
std::optional<std::uint32_t> chooseTextTarget(std::span<const std::uint32_t> offered,
                                              std::span<const std::uint32_t> preferred);

// Reads the clipboard's text, at most MaxClipboardText of it, and says what it found in textRead, on this object's
// thread. Under X11 the selection is read on a worker thread over a connection of its own, its announced size
// looked at before anything is fetched, so the window never waits on the owner. Elsewhere Qt's own read is the only
// one (see readThroughQt in clipboard.cpp), and textRead comes before read() returns.
class ClipboardTextReader : public QObject {
    Q_OBJECT
public:
    explicit ClipboardTextReader(QObject* parent = nullptr);
    // Stops a read under way: the worker notices within a few tens of milliseconds.
    ~ClipboardTextReader() override;

    bool reading() const { return reading_; }
    // Starts a read; nothing while one is under way.
    void read();

signals:
    void textRead(const zertanki::ClipboardText& text);

private:
    void finish(const ClipboardText& text);

    std::jthread worker_;
    bool reading_ = false;
};

} // namespace zertanki
