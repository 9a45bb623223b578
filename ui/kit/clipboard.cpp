// Reading the clipboard's text for a paste: off the window's thread under X11, its size judged before it is fetched.
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>

#include <algorithm>
#include <chrono>
#include <limits>

#if ZERTANKI_XCB
#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#endif

namespace zertanki {

PropertyVerdict judgeProperty(PropertyKind kind, int format, std::uint64_t announced, std::uint64_t limit)
{
    switch (kind) {
    case PropertyKind::None:
    case PropertyKind::Other:
        return PropertyVerdict::NoText;
    case PropertyKind::Incremental:
        // The INCR value is a lower bound: over the limit already, nothing of it is worth taking.
        return announced > limit ? PropertyVerdict::TooLong : PropertyVerdict::FetchIncrementally;
    case PropertyKind::Text:
        break;
    }
    // A text is a list of bytes; items of 16 or 32 bits are no text, whatever the type says.
    if (format != 8)
        return PropertyVerdict::NoText;
    if (announced > limit)
        return PropertyVerdict::TooLong;
    return announced == 0 ? PropertyVerdict::NoText : PropertyVerdict::Fetch;
}

bool pieceFits(std::uint64_t received, std::uint64_t piece, std::uint64_t limit)
{
    return received <= limit && piece <= limit - received;
}

std::optional<std::uint32_t> chooseTextTarget(std::span<const std::uint32_t> offered,
                                              std::span<const std::uint32_t> preferred)
{
    if (preferred.empty())
        return std::nullopt;
    if (offered.empty())
        return preferred.front();
    for (const std::uint32_t target : preferred)
        if (std::find(offered.begin(), offered.end(), target) != offered.end())
            return target;
    return std::nullopt;
}

namespace {

using Outcome = ClipboardText::Outcome;

// Qt's own read, on the window's thread. The offscreen platform and a clipboard this program owns hold the text in
// the process already. On Wayland the compositor hands the selection only to the focused client, through that
// client's own connection, so no second connection can read it off this thread, and Qt's QMimeData reads the
// whole offer through a pipe before any size is known: there the bound applies only once the text is in.
ClipboardText readThroughQt()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return {};
    QString text = data->text();
    // Every character is at least a byte of UTF-8: the length rules out most before any copy is made.
    if (static_cast<std::uint64_t>(text.size()) > MaxClipboardText ||
        static_cast<std::uint64_t>(text.toUtf8().size()) > MaxClipboardText)
        return {Outcome::TooLong, {}};
    if (text.isEmpty())
        return {};
    return {Outcome::Text, std::move(text)};
}

#if ZERTANKI_XCB

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

using Clock = std::chrono::steady_clock;
// How long an owner may take over one answer: a program that keeps the clipboard and hangs is not waited on longer.
constexpr auto AnswerWait = std::chrono::seconds(2);
// The stop request is looked at this often while waiting.
constexpr int WaitSliceMs = 50;

// A connection of the worker's own to the X server, with an unmapped window to receive the selection on.
class SelectionReader {
public:
    explicit SelectionReader(std::stop_token stop) : stop_(std::move(stop))
    {
        // The display the program runs on: DISPLAY, as Qt's own connection takes it.
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        if (!screen)
            return;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        const char* names[] = {"CLIPBOARD", "TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "INCR",
                               "ZERTANKI_PASTE"};
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        for (std::size_t i = 0; i < std::size(names); ++i)
            cookies[i] = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
        xcb_atom_t* atoms[] = {&clipboard_, &targets_, &utf8String_, &plainUtf8_, &incr_, &property_};
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
            if (!reply)
                return;
            *atoms[i] = reply->atom;
        }
        ready_ = true;
    }

    ~SelectionReader()
    {
        // The last deletion of the property goes out before the connection ends.
        xcb_flush(connection_);
        xcb_disconnect(connection_);
    }
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    // False when no connection could be made: a display named only on Qt's command line, say.
    bool connected() const { return ready_; }

    ClipboardText read()
    {
        const Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
        if (!owner || owner->owner == XCB_NONE)
            return {};
        const std::optional<xcb_timestamp_t> now = serverTime();
        if (!now)
            return {Outcome::NoAnswer, {}};
        time_ = *now;

        std::vector<std::uint32_t> offered;
        switch (convert(targets_)) {
        case Converted::Timeout:
            return {Outcome::NoAnswer, {}};
        case Converted::Refused:
            break;
        case Converted::Yes:
            offered = offeredTargets();
            break;
        }
        const std::uint32_t preferred[] = {utf8String_, plainUtf8_, XCB_ATOM_STRING};
        const std::optional<std::uint32_t> target = chooseTextTarget(offered, preferred);
        if (!target)
            return {};
        switch (convert(*target)) {
        case Converted::Timeout:
            return {Outcome::NoAnswer, {}};
        case Converted::Refused:
            return {};
        case Converted::Yes:
            break;
        }
        return takeText(*target);
    }

private:
    enum class Converted { Yes, Refused, Timeout };

    // Waits for an event that `wanted` accepts, until the deadline, a stop request or a broken connection.
    template <typename Wanted>
    Reply<xcb_generic_event_t> waitFor(Wanted wanted, Clock::time_point deadline)
    {
        for (;;) {
            while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)})
                if (wanted(*event))
                    return event;
            if (xcb_connection_has_error(connection_) || stop_.stop_requested())
                return nullptr;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return nullptr;
            pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&socket, 1, static_cast<int>(std::min<long long>(left, WaitSliceMs)));
        }
    }

    // The server's time now, from a change of no bytes to the window's property: an owner may refuse a request
    // made at CurrentTime, and one stamped with a real time is what the conventions ask for.
    std::optional<xcb_timestamp_t> serverTime()
    {
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, property_, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(connection_);
        const Reply<xcb_generic_event_t> event = waitFor(
            [this](const xcb_generic_event_t& e) {
                return (e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                       reinterpret_cast<const xcb_property_notify_event_t&>(e).window == window_;
            },
            Clock::now() + AnswerWait);
        if (!event)
            return std::nullopt;
        const xcb_timestamp_t time = reinterpret_cast<const xcb_property_notify_event_t&>(*event).time;
        xcb_delete_property(connection_, window_, property_);
        return time;
    }

    Converted convert(xcb_atom_t target)
    {
        xcb_convert_selection(connection_, window_, clipboard_, target, property_, time_);
        xcb_flush(connection_);
        const Reply<xcb_generic_event_t> event = waitFor(
            [this](const xcb_generic_event_t& e) {
                return (e.response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                       reinterpret_cast<const xcb_selection_notify_event_t&>(e).requestor == window_;
            },
            Clock::now() + AnswerWait);
        if (!event)
            return Converted::Timeout;
        return reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property == XCB_NONE ? Converted::Refused
                                                                                                  : Converted::Yes;
    }

    Reply<xcb_get_property_reply_t> property(bool remove, std::uint32_t longs)
    {
        return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, remove ? 1 : 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, longs),
            nullptr));
    }

    std::vector<std::uint32_t> offeredTargets()
    {
        // A list of targets is a few dozen atoms; a longer one is cut, not taken in whole.
        constexpr std::uint32_t MostTargets = 1024;
        const Reply<xcb_get_property_reply_t> list = property(true, MostTargets);
        if (!list || list->type != XCB_ATOM_ATOM || list->format != 32)
            return {};
        const auto* atoms = static_cast<const std::uint32_t*>(xcb_get_property_value(list.get()));
        return {atoms, atoms + xcb_get_property_value_length(list.get()) / 4};
    }

    PropertyKind kindOf(xcb_atom_t type, xcb_atom_t target) const
    {
        if (type == XCB_NONE)
            return PropertyKind::None;
        if (type == incr_)
            return PropertyKind::Incremental;
        return type == target || type == utf8String_ || type == plainUtf8_ || type == XCB_ATOM_STRING
                   ? PropertyKind::Text
                   : PropertyKind::Other;
    }

    ClipboardText takeText(xcb_atom_t target)
    {
        // A read of length 0 fetches nothing and tells the type and the size.
        const Reply<xcb_get_property_reply_t> head = property(false, 0);
        if (!head)
            return {};
        const PropertyKind kind = kindOf(head->type, target);
        std::uint64_t announced = head->bytes_after;
        if (kind == PropertyKind::Incremental) {
            const Reply<xcb_get_property_reply_t> bound = property(false, 1);
            announced = bound && bound->format == 32 && xcb_get_property_value_length(bound.get()) >= 4
                            ? *static_cast<const std::uint32_t*>(xcb_get_property_value(bound.get()))
                            : 0;
        }
        switch (judgeProperty(kind, head->format, announced)) {
        case PropertyVerdict::NoText:
            xcb_delete_property(connection_, window_, property_);
            return {};
        case PropertyVerdict::TooLong:
            // An INCR property is left as it is: deleting it would ask the owner for the first piece. The
            // connection's end takes the window and its property with it.
            if (kind != PropertyKind::Incremental)
                xcb_delete_property(connection_, window_, property_);
            return {Outcome::TooLong, {}};
        case PropertyVerdict::Fetch: {
            const Reply<xcb_get_property_reply_t> whole = property(true, longsFor(announced));
            if (!whole)
                return {};
            return decoded(head->type, bytesOf(*whole));
        }
        case PropertyVerdict::FetchIncrementally:
            return takeIncrementally();
        }
        return {};
    }

    ClipboardText takeIncrementally()
    {
        std::string text;
        xcb_atom_t type = XCB_NONE;
        // Deleting the INCR property asks the owner for the first piece; deleting each piece, for the next.
        xcb_delete_property(connection_, window_, property_);
        xcb_flush(connection_);
        for (;;) {
            const Reply<xcb_generic_event_t> event = waitFor(
                [this](const xcb_generic_event_t& e) {
                    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                    return (e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify.window == window_ &&
                           notify.atom == property_ && notify.state == XCB_PROPERTY_NEW_VALUE;
                },
                Clock::now() + AnswerWait);
            if (!event)
                return {Outcome::NoAnswer, {}};
            const Reply<xcb_get_property_reply_t> head = property(false, 0);
            if (!head)
                return {Outcome::NoAnswer, {}};
            if (head->bytes_after == 0) {
                // The piece of no bytes ends the transfer.
                xcb_delete_property(connection_, window_, property_);
                xcb_flush(connection_);
                return decoded(type, text);
            }
            if (head->format != 8)
                return {};
            if (!pieceFits(text.size(), head->bytes_after))
                return {Outcome::TooLong, {}};
            const Reply<xcb_get_property_reply_t> piece = property(true, longsFor(head->bytes_after));
            if (!piece)
                return {Outcome::NoAnswer, {}};
            type = piece->type;
            text += bytesOf(*piece);
            xcb_flush(connection_);
        }
    }

    static std::uint32_t longsFor(std::uint64_t bytes) { return static_cast<std::uint32_t>((bytes + 3) / 4); }

    static std::string bytesOf(xcb_get_property_reply_t& reply)
    {
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(&reply));
        return {bytes, static_cast<std::size_t>(xcb_get_property_value_length(&reply))};
    }

    ClipboardText decoded(xcb_atom_t type, const std::string& bytes) const
    {
        if (bytes.empty())
            return {};
        const auto size = static_cast<qsizetype>(bytes.size());
        // STRING is Latin-1 by the conventions; the other text types are UTF-8.
        return {Outcome::Text, type == XCB_ATOM_STRING ? QString::fromLatin1(bytes.data(), size)
                                                       : QString::fromUtf8(bytes.data(), size)};
    }

    std::stop_token stop_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE;
    xcb_atom_t targets_ = XCB_NONE;
    xcb_atom_t utf8String_ = XCB_NONE;
    xcb_atom_t plainUtf8_ = XCB_NONE;
    xcb_atom_t incr_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
    bool ready_ = false;
};

#endif

// Whether the read goes over a connection of its own: under X11, unless the clipboard is this program's own.
bool readsOffTheWindowsThread()
{
#if ZERTANKI_XCB
    return QGuiApplication::platformName() == QLatin1String("xcb") && !QGuiApplication::clipboard()->ownsClipboard();
#else
    return false;
#endif
}

} // namespace

ClipboardTextReader::ClipboardTextReader(QObject* parent) : QObject(parent) {}

// The worker is asked to stop and joined as it goes (std::jthread); news it already posted goes with this object.
ClipboardTextReader::~ClipboardTextReader() = default;

void ClipboardTextReader::read()
{
    if (reading_)
        return;
    if (!readsOffTheWindowsThread()) {
        emit textRead(readThroughQt());
        return;
    }
#if ZERTANKI_XCB
    reading_ = true;
    if (worker_.joinable())
        worker_.join();
    worker_ = std::jthread([this](std::stop_token stop) {
        SelectionReader reader(stop);
        std::optional<ClipboardText> text;
        if (reader.connected())
            text = reader.read();
        // Without a connection of its own the read falls back to Qt's, on the window's thread.
        if (!stop.stop_requested())
            QMetaObject::invokeMethod(
                this, [this, text = std::move(text)] { finish(text ? *text : readThroughQt()); }, Qt::QueuedConnection);
    });
#endif
}

void ClipboardTextReader::finish(const ClipboardText& text)
{
    reading_ = false;
    emit textRead(text);
}

} // namespace zertanki
