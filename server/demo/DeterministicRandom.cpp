/*
 * Produces every random value of the demo from one 64-bit state that each call to next advances,
 * so equal seeds and equal call sequences give equal output. The helpers all draw through between,
 * which calls next once per draw.
 */
#include "DeterministicRandom.h"

namespace server::demo {

// Const, so forking draws nothing from the parent; the child's seed is one next() of a mixer
// seeded from the parent state and the stream number.
DeterministicRandom DeterministicRandom::fork(std::uint64_t stream) const {
    DeterministicRandom mixer(state_ ^ (stream * 0xD1B54A32D192ED03ull + 0x8CB92BA72F3D8DD7ull));
    return DeterministicRandom(mixer.next());
}

std::uint64_t DeterministicRandom::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::int64_t DeterministicRandom::between(std::int64_t low, std::int64_t high) {
    // An empty or reversed range returns low without drawing, so it leaves the state where it was.
    if (high <= low) return low;
    const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<std::int64_t>(next() % span);
}

std::string DeterministicRandom::digits(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + between(0, 9));
    return text;
}

std::string DeterministicRandom::base64(int byteCount) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // For 32 bytes: padding 1 and 44 characters, 43 random then one '='. For 256 bytes: padding 2
    // and 344 characters.
    const int padding = (3 - byteCount % 3) % 3;
    const int characters = (byteCount + 2) / 3 * 4;
    std::string text;
    for (int i = 0; i < characters - padding; ++i) text += kAlphabet[between(0, 63)];
    return text.append(static_cast<std::size_t>(padding), '=');
}

std::string DeterministicRandom::hex(int count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < count; ++i) text += kDigits[between(0, 15)];
    return text;
}

}  // namespace server::demo
