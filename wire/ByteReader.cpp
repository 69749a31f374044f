/*
 * Builds the message for a read past the end of the bytes. It names the scope (or "data set
 * truncated"), the field, the bytes it needs, its offset in the whole data set and the bytes that
 * are left.
 */
#include "ByteReader.h"

#include "DataSet.h"

namespace wire {

void ByteReader::fail(std::size_t count, std::string_view what) const {
    const std::string scope = scope_.empty() ? std::string("data set truncated") : std::string(scope_) + " ends early";
    throw WireError(scope + ": " + std::string(what) + " needs " + std::to_string(count) + " bytes at offset " +
                    std::to_string(offset()) + ", " + std::to_string(remaining()) + " left");
}

}  // namespace wire
