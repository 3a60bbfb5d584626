#pragma once
// NativeDetail: one lazily resolved engine symbol.
//
// A binding table keeps one optional NativeDetail per symbol, per thread. The record is made on
// the first call that needs the symbol and resolves the address in its constructor; when the
// lookup throws, nothing is stored and the next call tries again. Records are never replaced.
#include <functional>
#include <optional>
#include <string>

#include "quelm/quelm_error.h"

namespace quelm {

// Finds an exported symbol of an opened library; throws SymbolNotFoundError when it is missing.
using SymbolLookup = std::function<void*(const char* name)>;

// The record keeps the lookup it was made with (a per-thread lookup that lives until the
// process ends) and the symbol's name (a literal). It is trivially destructible, so a handle
// dropped while the process exits never reads a destroyed binding.
template <typename F>
struct NativeDetail {
    const SymbolLookup* lookup;
    const char* name;
    F* ptr;

    NativeDetail(const SymbolLookup* lookupFn, const char* symbolName)
        : lookup(lookupFn), name(symbolName), ptr(reinterpret_cast<F*>((*lookup)(name))) {}
};

namespace detail {

// Reads a table's lookup, failing (before any engine call) on a thread that has not bound.
inline const SymbolLookup* requireLookup(const SymbolLookup* lookup, const char* table) {
    if (!lookup) throw UninitializedFieldError(std::string(table) + "._lookup");
    return lookup;
}

template <typename F>
F* resolve(const char* table, const SymbolLookup* lookup, std::optional<NativeDetail<F>>& record, const char* name) {
    if (!record) record.emplace(requireLookup(lookup, table), name);
    return record->ptr;
}

// Keeps a lookup alive until the process ends and returns its lasting address.
const SymbolLookup* keepLookup(SymbolLookup lookup);

} // namespace detail
} // namespace quelm

// Declares, inside a binding table, the per-thread record `_<symbol>Ptr` and the callable
// `<symbol>(...)` that resolves the symbol on first use and calls it with its native signature.
#define QUELM_FFI_SYMBOL(Table, symbol, Result, ...)                                          \
    using symbol##Fn = Result(__VA_ARGS__);                                                   \
    static inline thread_local std::optional<::quelm::NativeDetail<symbol##Fn>> _##symbol##Ptr; \
    template <typename... Args>                                                               \
    static Result symbol(Args... args) {                                                      \
        return ::quelm::detail::resolve<symbol##Fn>(#Table, _lookup, _##symbol##Ptr, #symbol)(args...); \
    }

#define QUELM_FFI_TABLE(Table) static inline thread_local const ::quelm::SymbolLookup* _lookup = nullptr;
