#pragma once
// DecoderSlot: the one host decoder of a slice for one purpose (picture or sound).
//
// The slot opens its decoder on the first request and hands every later request the same one.
// Requests that arrive while the decoder is still being created wait for that creation instead
// of starting a second one, so overlapping frame reads never open two decoders. Taking the
// decoder out (a close) starts a new generation: a creation still under way when that happens
// releases its decoder as soon as it arrives, and its waiters get nothing, so closing or
// removing a slice while its decoder opens never leaves a decoder open.
//
// The state lives in a shared block that the creation holds, so the slot's owner may die while
// a creation runs. Owner thread only.
#include <QFuture>
#include <QPromise>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "tressel/embeded_plugin/media_info.h"
#include "tressel/runtime/task_helpers.h"

namespace tressel {

template <typename Decoder>
class DecoderSlot {
public:
    using DecoderPtr = std::shared_ptr<Decoder>;

    // The decoder as it is now; null before the first open and after a take.
    const DecoderPtr& current() const { return _state->decoder; }
    // Counts the takes; a request that sees it change while it waited must not use its result.
    std::uint64_t generation() const { return _state->generation; }
    bool opening() const { return _state->opening.has_value(); }

    // The open decoder, opening it for `info` when there is none. Null when the slot was taken
    // while the creation ran. A failure of the creation reaches the caller.
    QCoro::Task<DecoderPtr> open(MediaInfo info) {
        auto state = _state;
        // A copy: QCoro's return_value moves from any lvalue it is given.
        if (DecoderPtr open = state->decoder) co_return open;
        // The creation may end before _startOpening returns (a host that answers at once), and
        // then it has already cleared `opening`: take the future from the start itself.
        QFuture<DecoderPtr> future = state->opening ? *state->opening : _startOpening(state, info);
        DecoderPtr decoder = co_await future;
        // Taken and perhaps reopened since: this decoder is not the slot's one.
        if (!decoder || decoder != state->decoder) co_return DecoderPtr();
        co_return decoder;
    }

    // Takes the decoder out of the slot (null when there is none) and cancels a creation under
    // way; the caller releases what it got.
    DecoderPtr take() {
        ++_state->generation;
        _state->opening.reset();
        return std::exchange(_state->decoder, nullptr);
    }

    // Takes the decoder and waits for its release. A failed release reaches the caller.
    QCoro::Task<> release() {
        DecoderPtr decoder = take();
        if (decoder) {
            auto destroying = decoder->destroy();
            co_await destroying;
        }
    }

    // Takes the decoder and releases it without waiting.
    void releaseAsync() {
        DecoderPtr decoder = take();
        if (decoder) detach([decoder] { return decoder->destroy(); }, "decoder release");
    }

private:
    struct State {
        DecoderPtr decoder;
        std::optional<QFuture<DecoderPtr>> opening;
        std::uint64_t generation = 0;
    };

    static QFuture<DecoderPtr> _startOpening(const std::shared_ptr<State>& state, MediaInfo info) {
        auto promise = std::make_shared<QPromise<DecoderPtr>>();
        promise->start();
        QFuture<DecoderPtr> future = promise->future();
        state->opening = future;
        [](std::shared_ptr<State> state, std::shared_ptr<QPromise<DecoderPtr>> promise, MediaInfo info,
           std::uint64_t generation) -> QCoro::Task<> {
            DecoderPtr decoder;
            std::exception_ptr failure;
            try {
                auto creating = Decoder::create(info);
                decoder = co_await creating;
            } catch (...) {
                failure = std::current_exception();
            }
            const bool current = state->generation == generation;
            if (current) state->opening.reset();
            if (failure) {
                promise->setException(failure);
                promise->finish();
                co_return;
            }
            if (!current) {
                // Closed while it opened: nobody may keep this decoder.
                promise->addResult(DecoderPtr());
                promise->finish();
                if (decoder) {
                    try {
                        auto destroying = decoder->destroy();
                        co_await destroying;
                    } catch (...) {
                    }
                }
                co_return;
            }
            state->decoder = decoder;
            promise->addResult(decoder);
            promise->finish();
        }(state, std::move(promise), info, state->generation);
        return future;
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tressel
