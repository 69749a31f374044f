/*
 * A mutex guards a deque of reply pieces and their total size in bytes. The producer blocks in
 * push while that total has reached capacity, checking the server's stop flag every kStopCheck and
 * cancelling the channel when it is set. When the I/O side finds no piece while the reply is still
 * open, front records that it waits, so the next push or close calls wake outside the lock. pop
 * frees bytes and wakes blocked producers.
 */
#include "ReplyChannel.h"

#include <chrono>
#include <utility>

namespace server {

namespace {

// A waiting producer looks at the server's stop flag this often.
constexpr std::chrono::milliseconds kStopCheck{100};

}  // namespace

ReplyChannel::ReplyChannel(std::size_t capacity, std::function<void()> wake, const std::atomic<bool>& stopping)
    : capacity_(capacity), wake_(std::move(wake)), stopping_(stopping) {}

bool ReplyChannel::push(std::string piece) {
    bool wake = false;
    {
        std::unique_lock lock(mutex_);
        // Capacity is in bytes, and a piece is admitted whenever the total is below it, so one
        // piece can overshoot: with capacity 100 and 90 queued, a 50-byte piece makes 140.
        while (!cancelled_ && queued_ >= capacity_) {
            if (stopping_) cancelled_ = true;
            else room_.wait_for(lock, kStopCheck);
        }
        if (cancelled_) return false;
        queued_ += piece.size();
        pieces_.push_back(std::move(piece));
        wake = std::exchange(consumerWaiting_, false);
    }
    if (wake) wake_();
    return true;
}

void ReplyChannel::close(Ending ending) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // Only the first close sets the ending.
        if (ending_ != Ending::Open) return;
        ending_ = ending;
        wake = std::exchange(consumerWaiting_, false);
    }
    if (wake) wake_();
}

const std::string* ReplyChannel::front(Ending& ending) {
    std::lock_guard lock(mutex_);
    ending = ending_;
    if (pieces_.empty()) {
        consumerWaiting_ = ending_ == Ending::Open;
        return nullptr;
    }
    return &pieces_.front();
}

void ReplyChannel::pop() {
    {
        std::lock_guard lock(mutex_);
        queued_ -= pieces_.front().size();
        pieces_.pop_front();
    }
    room_.notify_all();
}

void ReplyChannel::cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        consumerWaiting_ = false;
    }
    room_.notify_all();
}

void ReplyChannel::reset() {
    std::lock_guard lock(mutex_);
    pieces_.clear();
    queued_ = 0;
    ending_ = Ending::Open;
    cancelled_ = false;
    consumerWaiting_ = false;
}

}  // namespace server
