// Fuzzes the time-text parser; whatever it accepts must format and parse back to the same time.
#include "core/errors.h"
#include "core/timetext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zertanki;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const TimeFormat& format : {TimeFormat::russian(), TimeFormat::usEnglish()}) {
        try {
            const std::chrono::seconds parsed = format.parse(text);
            if (format.parse(format.format(parsed)) != parsed)
                std::abort();
        } catch (const ConversionError&) {
        }
    }
    return 0;
}
