// The bounded buffer between a query worker, which produces a reply's bytes,
// and the connection's I/O, which writes them to the socket. The worker waits
// while the buffer is full, so a slow reader slows the query instead of
// letting the reply pile up in memory.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace server {

class ReplyChannel {
public:
    enum class Ending { Open, Complete, Aborted };

    // `wake` is called from the producing thread when the I/O side waits for
    // bytes; it must hand the work to the I/O side, not do it. `stopping`
    // ends every wait when the server stops.
    ReplyChannel(std::size_t capacity, std::function<void()> wake, const std::atomic<bool>& stopping);

    // Producer side. push() waits for room; false when the channel was cancelled.
    bool push(std::string piece);
    // No more pieces; `ending` says how the reply ends.
    void close(Ending ending);

    // I/O side. The piece to write next (stays valid until pop()), or nullptr
    // when none is queued; then `ending` tells whether more may come.
    const std::string* front(Ending& ending);
    void pop();
    // The connection failed: producers stop at their next push.
    void cancel();
    // Empties the channel for the next reply on the same connection.
    void reset();

private:
    const std::size_t capacity_;
    const std::function<void()> wake_;
    const std::atomic<bool>& stopping_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::deque<std::string> pieces_;
    std::size_t queued_ = 0;
    Ending ending_ = Ending::Open;
    bool cancelled_ = false;
    bool consumerWaiting_ = false;
};

}  // namespace server
