#pragma once
// Errors of the engine bindings.
//
// Every failure of the binding layer is a QuelmError; the subclasses let callers and tests tell
// a library that did not open from a missing symbol or from a thread that never bound the
// engine. Each message names what failed (the library, the symbol or the field).
#include <stdexcept>
#include <string>

namespace quelm {

class QuelmError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A library could not be opened; the message is the loader's, which names the library.
class LibraryLoadError : public QuelmError {
public:
    using QuelmError::QuelmError;
};

// A symbol is not exported by its library. Nothing is cached, so the next use looks again.
class SymbolNotFoundError : public QuelmError {
public:
    SymbolNotFoundError(std::string symbol, const std::string& detail)
        : QuelmError("Failed to lookup symbol '" + symbol + "'" + (detail.empty() ? "" : ": " + detail)),
          _symbol(std::move(symbol)) {}
    const std::string& symbol() const { return _symbol; }

private:
    std::string _symbol;
};

// A per-thread field read before it was set: the thread has not bound the engine (or the
// plugin library), so nothing is called.
class UninitializedFieldError : public QuelmError {
public:
    explicit UninitializedFieldError(std::string field)
        : QuelmError("Field '" + field + "' has not been initialized."), _field(std::move(field)) {}
    const std::string& field() const { return _field; }

private:
    std::string _field;
};

// A set-once per-thread field set a second time (binding one thread twice).
class AlreadyInitializedError : public QuelmError {
public:
    explicit AlreadyInitializedError(std::string field)
        : QuelmError("Field '" + field + "' has already been initialized."), _field(std::move(field)) {}
    const std::string& field() const { return _field; }

private:
    std::string _field;
};

// A texture-channel call that the host side answered with an error, or a channel with no host.
class PlatformError : public QuelmError {
public:
    using QuelmError::QuelmError;
};

} // namespace quelm
