// The way a reply leaves a query thread: chunk framing, endings that cannot
// be mistaken for each other, and the bounded buffer that makes the query
// wait for a slow client.
#include "ChunkedReplyWriter.h"
#include "ReplyChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace server;

namespace {

class ReplyStreaming : public testing::Test {
protected:
    // Everything queued so far, and how the reply ended.
    std::string drain(ReplyChannel::Ending& ending) {
        std::string bytes;
        // front gives null as soon as the queue is empty, so this takes only what is queued now;
        // the caller reads ending after the loop.
        while (const std::string* piece = channel_.front(ending)) {
            bytes += *piece;
            channel_.pop();
        }
        return bytes;
    }
    // The body starts after the blank line that ends the head; the + 4 skips that "\r\n\r\n".
    static std::string bodyOf(const std::string& reply) { return reply.substr(reply.find("\r\n\r\n") + 4); }

    std::atomic<bool> stopping_ = false;
    std::atomic<int> wakes_ = 0;
    // Declared after stopping_ and wakes_, because members are built in declaration order and the
    // channel needs both. 256 << 10 is 262144 bytes, which is four 64 KiB pieces.
    ReplyChannel channel_{256 << 10, [this] { ++wakes_; }, stopping_};
};

TEST_F(ReplyStreaming, FramesTheBodyInChunksAndEndsWithTheEmptyChunk) {
    ChunkedReplyWriter writer(channel_, {"dssession=A,dssessionexpires=1", true, true, false});
    writer.begin(200);
    // With the 5-byte prefix the body is 150005 bytes, so it splits into chunks of 65536, 65536
    // and 18933.
    const std::string big(150000, 'x');
    EXPECT_TRUE(writer.write("{\"a\":"));
    EXPECT_TRUE(writer.write(big));
    writer.end();
    ReplyChannel::Ending ending;
    const std::string reply = drain(ending);
    EXPECT_EQ(ending, ReplyChannel::Ending::Complete);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(reply.find("\r\nPragma: dssession=A,dssessionexpires=1\r\n"), std::string::npos);
    EXPECT_NE(reply.find("\r\nTransfer-Encoding: chunked\r\n"), std::string::npos);
    // 65536 + 65536 + the rest, then the empty chunk.
    std::string body = bodyOf(reply), joined;
    // Each chunk is a hex size, CRLF, the data and CRLF. stoul with base 16 stops at the CR, and
    // the loop ends on the size-0 chunk.
    for (std::size_t size; (size = std::stoul(body, nullptr, 16)) != 0;) {
        const std::size_t start = body.find("\r\n") + 2;
        EXPECT_LE(size, 65536u);
        joined += body.substr(start, size);
        ASSERT_EQ(body.substr(start + size, 2), "\r\n");
        body.erase(0, start + size + 2);
    }
    EXPECT_EQ(body, "0\r\n\r\n");
    EXPECT_EQ(joined, "{\"a\":" + big);
}

TEST_F(ReplyStreaming, AnAbortedReplyNeverGetsItsLastChunk) {
    {
        ChunkedReplyWriter writer(channel_, {});
        writer.begin(200);
        writer.write(std::string(100000, 'y'));
        // After abort, the ending is Aborted and the terminating empty chunk is never queued.
        writer.abort();
    }
    ReplyChannel::Ending ending;
    const std::string reply = drain(ending);
    EXPECT_EQ(ending, ReplyChannel::Ending::Aborted);
    EXPECT_EQ(reply.find("\r\n0\r\n\r\n"), std::string::npos);
}

TEST_F(ReplyStreaming, AWriterLeftUnfinishedAborts) {
    { ChunkedReplyWriter writer(channel_, {}); writer.begin(200); }
    ReplyChannel::Ending ending;
    drain(ending);
    EXPECT_EQ(ending, ReplyChannel::Ending::Aborted);
}

// Judging by the cases below, the three flags select keep-alive, HTTP/1.1 chunking and a HEAD
// request, in that order.
struct ErrorReplyCase {
    ReplySettings settings;
    std::string head;  // expected in the head
    bool withBody;
};

class ErrorReply : public ReplyStreaming, public testing::WithParamInterface<ErrorReplyCase> {};

TEST_P(ErrorReply, CarriesItsLengthAndConnectionRule) {
    ChunkedReplyWriter writer(channel_, GetParam().settings);
    // complete sends the whole reply with a Content-Length: 13 is the length of {"error":"x"}, and
    // a HEAD request still gets that length but no body.
    writer.complete(400, R"({"error":"x"})");
    ReplyChannel::Ending ending;
    const std::string reply = drain(ending);
    EXPECT_EQ(ending, ReplyChannel::Ending::Complete);
    EXPECT_EQ(reply.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u);
    EXPECT_NE(reply.find("Content-Length: 13\r\n"), std::string::npos);
    EXPECT_NE(reply.find(GetParam().head), std::string::npos) << reply;
    EXPECT_EQ(bodyOf(reply), GetParam().withBody ? R"({"error":"x"})" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorReply,
                         testing::Values(ErrorReplyCase{{"", true, true, false}, "Connection: keep-alive\r\n", true},
                                         ErrorReplyCase{{"", false, true, false}, "Connection: close\r\n", true},
                                         ErrorReplyCase{{"", true, true, true}, "Connection: keep-alive\r\n", false}));

TEST_F(ReplyStreaming, HeadRequestsAndOldClientsGetNoChunks) {
    {
        ChunkedReplyWriter head(channel_, {"", true, true, true});
        head.begin(200);
        EXPECT_FALSE(head.write("body"));  // nobody wants the body: the query stops
        head.end();
        ReplyChannel::Ending ending;
        EXPECT_EQ(bodyOf(drain(ending)), "");
        EXPECT_EQ(ending, ReplyChannel::Ending::Complete);
    }
    // reset lets the same channel carry the second, HTTP/1.0 reply.
    channel_.reset();
    ChunkedReplyWriter old(channel_, {"", true, false, false});  // HTTP/1.0: the body ends with the connection
    old.begin(200);
    old.write("body");
    old.end();
    ReplyChannel::Ending ending;
    const std::string reply = drain(ending);
    EXPECT_EQ(bodyOf(reply), "body");
    EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos);
    EXPECT_EQ(reply.find("Transfer-Encoding"), std::string::npos);
}

TEST_F(ReplyStreaming, AProducerWaitsWhileTheBufferIsFullAndStopsWhenCancelled) {
    std::atomic<int> pushed = 0;
    std::atomic<bool> refused = false;
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i) {
            if (!channel_.push(std::string(64 << 10, 'z'))) {
                refused = true;
                return;
            }
            ++pushed;
        }
    });
    // Four pieces fill the 256 KiB; the fifth waits until one is written.
    for (int i = 0; i < 200 && pushed < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // After four pieces have gone in, a further 100 ms shows that the fifth push is really
    // blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(pushed, 4);
    ReplyChannel::Ending ending;
    ASSERT_NE(channel_.front(ending), nullptr);
    channel_.pop();
    for (int i = 0; i < 200 && pushed < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(pushed, 5);
    // cancel makes the blocked sixth push return false, so the producer returns and join cannot
    // hang.
    channel_.cancel();
    producer.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(pushed, 5);
}

TEST_F(ReplyStreaming, TheConsumerIsWokenOnlyWhenItWaits) {
    ReplyChannel::Ending ending;
    // After the queue is found empty, only the first push wakes the consumer; the second does not,
    // since the consumer has not waited again. The last front inside drain waits once more, so
    // close wakes a second time.
    EXPECT_EQ(channel_.front(ending), nullptr);  // waits now
    channel_.push("a");
    channel_.push("b");
    EXPECT_EQ(wakes_, 1);
    drain(ending);
    channel_.close(ReplyChannel::Ending::Complete);
    EXPECT_EQ(wakes_, 2);
}

TEST_F(ReplyStreaming, AStoppingServerReleasesAWaitingProducer) {
    // The buffer is full, so the push below blocks until the other thread sets stopping_ and then
    // returns false.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(channel_.push(std::string(64 << 10, 'z')));
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stopping_ = true;
    });
    EXPECT_FALSE(channel_.push("more"));
    stopper.join();
}

}  // namespace
