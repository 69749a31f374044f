/*
 * Records how the followed parse ended, so a later load can check with Covers before using the
 * documents gathered along it.
 */
#include "NFeStreamReading.h"

void NFeStreamReading::StreamEnded(const QByteArray& bytes, SafeXmlParser::StreamResult result,
                                   const QString& errorMessage) {
    ended_ = true;
    bytes_ = bytes;
    result_ = result;
    error_ = errorMessage;
}

bool NFeStreamReading::Covers(const QByteArray& bytes) const {
    // A parse that needed the tree leaves nothing usable, and the byte comparison ties the reading
    // to exactly the text it followed.
    return ended_ && result_ != SafeXmlParser::StreamResult::NeedsTree && bytes_ == bytes;
}
