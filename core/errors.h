// The failures the game reports to the player: each carries the message shown in the error box, the
// platform's English texts for failures and a Russian sentence for the game's own refusals.
#pragma once

#include <stdexcept>
#include <string>

namespace zertanki {

// Base of every failure that the UI layer reports and survives.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be opened, read, created or written.
class InOutError : public PlatformError {
public:
    using PlatformError::PlatformError;
    static InOutError fileNotFound() { return InOutError("File not found"); }
    static InOutError accessDenied() { return InOutError("File access denied"); }
    static InOutError diskFull() { return InOutError("Disk full"); }
    static InOutError ioError(int code) { return InOutError("I/O error " + std::to_string(code)); }
    // The one table from a failed call's error number to the messages above.
    static InOutError fromErrno(int code);
};

// A text that should have held a number or a time did not.
class ConversionError : public PlatformError {
public:
    using PlatformError::PlatformError;
    static ConversionError notInteger(const std::string& text)
    {
        return ConversionError("'" + text + "' is not a valid integer value");
    }
    static ConversionError notTime(const std::string& text)
    {
        return ConversionError("'" + text + "' is not a valid time");
    }
};

// Arithmetic that has no result, such as a score over zero tiles.
class FloatingPointError : public PlatformError {
public:
    using PlatformError::PlatformError;
    static FloatingPointError divisionByZero() { return FloatingPointError("Division by zero"); }
    static FloatingPointError invalidOperation() { return FloatingPointError("Invalid floating point operation"); }
};

// A picture file whose content is not a usable bitmap.
class InvalidGraphicError : public PlatformError {
public:
    using PlatformError::PlatformError;
    static InvalidGraphicError bitmapNotValid() { return InvalidGraphicError("Bitmap image is not valid"); }
};

// A file the game declines: a picture too small to cut into tiles or too large to decode, a results file too
// large to be one. Carries a Russian sentence.
class FileRefused : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// A file that ended before the data it announced.
class ReadError : public PlatformError {
public:
    using PlatformError::PlatformError;
    static ReadError streamRead() { return ReadError("Stream read error"); }
};

} // namespace zertanki
