#include "drawing/PngWriter.h"

#include "platform/foundation/ParallelFor.h"

#include <QImage>

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <queue>
#include <utility>
#include <vector>

namespace {

void appendBigEndian32(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xff));
}

void appendPngChunk(QByteArray &out, const char *type, const QByteArray &content)
{
    appendBigEndian32(out, static_cast<quint32>(content.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(content);
    appendBigEndian32(out,
                      static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef *>(out.constData() + start),
                                                 static_cast<uInt>(out.size() - start))));
}

// Rows converted to straight RGBA bytes by Qt at a time, so that a band is still in the cache as
// it is copied into its stripe.
constexpr int bandRows = 16;
// The rows are compressed in stripes of this many, each on its own and on several threads, joined
// into one stream (each but the last ends on a byte boundary without ending the stream). A fixed
// height keeps the file the same whatever the number of processors.
constexpr int stripeRows = 128;

// ---- deflate ----
// A chart is mostly runs of one colour: a general match finder (zlib's, at its fastest level)
// spends most of its time searching where a comparison with the pixel to the left and the one
// above finds nearly every repeat. So the stream is parsed here against those two first, and
// against the last place the next four bytes were seen only where they find no long match; each
// stripe becomes one block with Huffman codes made for it.

constexpr int minMatch = 3;
constexpr int pixelDistance = 4;
// Below this length of a match left or above, the hashed earlier place is tried too.
constexpr int hashedBelow = 8;
constexpr int hashBits = 12;
constexpr int maxMatch = 258;
constexpr int maxDistance = 32768;
constexpr int endOfBlock = 256;
constexpr int literalLengthSymbols = 286;
constexpr int distanceSymbols = 30;
constexpr int codeLengthSymbols = 19;

constexpr std::array<int, 29> lengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> distanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                              33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                              1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<int, codeLengthSymbols> codeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                11, 4,  12, 3, 13, 2, 14, 1, 15};

// The code of a value: the last one whose base is not above it.
template <std::size_t count> std::uint8_t codeOf(const std::array<int, count> &bases, int value)
{
    std::size_t code = 0;
    while (code + 1 < count && bases[code + 1] <= value)
        ++code;
    return static_cast<std::uint8_t>(code);
}

// The code of each match length, 3 to 258.
const std::array<std::uint8_t, maxMatch + 1> &lengthCodes()
{
    static const std::array<std::uint8_t, maxMatch + 1> codes = [] {
        std::array<std::uint8_t, maxMatch + 1> made{};
        for (int length = 3; length <= maxMatch; ++length)
            made[size_t(length)] = codeOf(lengthBase, length);
        return made;
    }();
    return codes;
}

// The code of a distance, 1 to 32768: one table for the first 256, one per 128 beyond.
int distanceCode(int distance)
{
    static const std::array<std::uint8_t, 512> codes = [] {
        std::array<std::uint8_t, 512> made{};
        for (int d = 1; d <= 256; ++d)
            made[size_t(d) - 1] = codeOf(distanceBase, d);
        for (int slot = 2; slot < 256; ++slot)
            made[256 + size_t(slot)] = codeOf(distanceBase, slot * 128 + 1);
        return made;
    }();
    return distance <= 256 ? codes[size_t(distance) - 1] : codes[256 + size_t((distance - 1) >> 7)];
}

// Code lengths of a Huffman code for the frequencies, none longer than limit. Symbols of
// frequency 0 get none. At least two symbols must occur, so that the code is complete.
std::vector<std::uint8_t> codeLengths(std::vector<std::uint32_t> frequencies, int limit)
{
    const size_t count = frequencies.size();
    std::vector<std::uint8_t> lengths(count, 0);
    for (;;) {
        // Leaves first, then the inner nodes as they are made; parent of the root is -1.
        std::vector<std::uint64_t> weight;
        std::vector<int> parent, symbolOfLeaf;
        using Entry = std::pair<std::uint64_t, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        for (size_t symbol = 0; symbol < count; ++symbol)
            if (frequencies[symbol]) {
                queue.push({frequencies[symbol], int(weight.size())});
                weight.push_back(frequencies[symbol]);
                parent.push_back(-1);
                symbolOfLeaf.push_back(int(symbol));
            }
        const size_t leaves = weight.size();
        while (queue.size() > 1) {
            const Entry a = queue.top();
            queue.pop();
            const Entry b = queue.top();
            queue.pop();
            const int node = int(weight.size());
            weight.push_back(a.first + b.first);
            parent.push_back(-1);
            parent[size_t(a.second)] = node;
            parent[size_t(b.second)] = node;
            queue.push({a.first + b.first, node});
        }
        // Inner nodes come after their children: depths from the root down.
        std::vector<int> depth(weight.size(), 0);
        for (size_t node = weight.size() - 1; node-- > 0;)
            depth[node] = depth[size_t(parent[node])] + 1;
        int deepest = 0;
        for (size_t leaf = 0; leaf < leaves; ++leaf)
            deepest = std::max(deepest, depth[leaf]);
        if (deepest <= limit) {
            for (size_t leaf = 0; leaf < leaves; ++leaf)
                lengths[size_t(symbolOfLeaf[leaf])] = static_cast<std::uint8_t>(depth[leaf]);
            return lengths;
        }
        // Too deep: flatten the frequencies and build again (rare, and soon short enough).
        for (std::uint32_t &frequency : frequencies)
            if (frequency)
                frequency = (frequency >> 1) | 1;
    }
}

// The canonical codes of the lengths, bit-reversed, as deflate sends them first bit first.
std::vector<std::uint16_t> canonicalCodes(const std::vector<std::uint8_t> &lengths)
{
    std::array<int, 16> perLength{};
    for (std::uint8_t length : lengths)
        ++perLength[length];
    perLength[0] = 0;
    std::array<int, 16> next{};
    for (int bits = 1, code = 0; bits < 16; ++bits) {
        code = (code + perLength[size_t(bits) - 1]) << 1;
        next[size_t(bits)] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const int length = lengths[symbol];
        if (!length)
            continue;
        int code = next[size_t(length)]++, reversed = 0;
        for (int bit = 0; bit < length; ++bit, code >>= 1)
            reversed = (reversed << 1) | (code & 1);
        codes[symbol] = static_cast<std::uint16_t>(reversed);
    }
    return codes;
}

// Gives an unused symbol one occurrence until two symbols occur: the codes stay complete.
void makeTwoOccur(std::vector<std::uint32_t> &frequencies)
{
    for (size_t symbol = 0;
         symbol < frequencies.size() &&
         std::count_if(frequencies.begin(), frequencies.end(), [](std::uint32_t f) { return f != 0; }) < 2;
         ++symbol)
        if (!frequencies[symbol])
            frequencies[symbol] = 1;
}

// Writes bits first bit first at the end of out.
class BitWriter final {
public:
    explicit BitWriter(QByteArray &out) : m_out(out), m_size(out.size()) {}
    ~BitWriter() { m_out.truncate(m_size); }

    void put(std::uint32_t value, int count)
    {
        m_bits |= std::uint64_t(value) << m_count;
        m_count += count;
        if (m_count >= 32) {
            makeRoom(4);
            char *at = m_out.data() + m_size;
            for (int i = 0; i < 4; ++i)
                at[i] = static_cast<char>(m_bits >> (8 * i));
            m_size += 4;
            m_bits >>= 32;
            m_count -= 32;
        }
    }

    // Writes the bits held, the last byte filled with zeros.
    void flushToByte()
    {
        makeRoom(8);
        for (; m_count > 0; m_count -= 8, m_bits >>= 8)
            m_out.data()[m_size++] = static_cast<char>(m_bits);
        m_count = 0;
        m_bits = 0;
    }

    void putBytes(const char *bytes, qsizetype count)
    {
        makeRoom(count);
        std::memcpy(m_out.data() + m_size, bytes, size_t(count));
        m_size += count;
    }

private:
    void makeRoom(qsizetype bytes)
    {
        if (m_out.size() - m_size < bytes)
            m_out.resize(std::max<qsizetype>(2 * m_out.size(), m_size + bytes + 4096));
    }

    QByteArray &m_out;
    qsizetype m_size;
    std::uint64_t m_bits = 0;
    int m_count = 0;
};

// A literal (distance 0) or a match.
struct Token {
    std::uint16_t lengthOrLiteral;
    std::uint16_t distance;
};

// A thread's buffers, kept from stripe to stripe: they are large, and fresh ones would come from
// the system each time. A stripe borrows them into a local for its work: the compiler would
// otherwise look the thread's own variable up again and again in the loops, a call each time in
// a shared library.
struct Scratch {
    std::vector<std::uint8_t> bytes;
    std::vector<Token> tokens;
    std::vector<std::int32_t> lastSeen;
};

Scratch &scratchOfThisThread()
{
    thread_local Scratch scratch;
    return scratch;
}

// How many bytes from at equal those distance before it, at most limit.
int matchLength(const std::uint8_t *at, int distance, int limit)
{
    const std::uint8_t *from = at - distance;
    int length = 0;
    while (length + 8 <= limit) {
        std::uint64_t a, b;
        std::memcpy(&a, at + length, 8);
        std::memcpy(&b, from + length, 8);
        if (const std::uint64_t differ = a ^ b)
            return length + __builtin_ctzll(differ) / 8;
        length += 8;
    }
    while (length < limit && at[length] == from[length])
        ++length;
    return length;
}

// bytes[start, end) as one block, matched against earlier bytes, those before start included (a
// row at most). The last block ends the stream; any other ends on a byte boundary.
void deflateBlock(const std::uint8_t *bytes, qsizetype start, qsizetype end, int rowDistance, bool last,
                  Scratch &scratch, QByteArray &out)
{
    // Kept per thread: a stripe's tokens are many, and a fresh vector each time would come from
    // the system each time.
    std::vector<Token> &tokens = scratch.tokens;
    tokens.clear();
    std::vector<std::uint32_t> literalFrequencies(literalLengthSymbols, 0),
        distanceFrequencies(distanceSymbols, 0);
    const auto &lengthCode = lengthCodes();
    // Where each hash of four bytes was last seen (-1: not in this block), for the repeats
    // that are neither left nor above, such as the letters of a name.
    std::vector<std::int32_t> &lastSeen = scratch.lastSeen;
    lastSeen.assign(size_t(1) << hashBits, -1);
    const int rowCandidate = rowDistance <= maxDistance ? rowDistance : 0;
    for (qsizetype at = start; at < end;) {
        const int limit = int(std::min<qsizetype>(maxMatch, end - at));
        int best = pixelDistance <= at ? matchLength(bytes + at, pixelDistance, limit) : 0,
            bestDistance = pixelDistance;
        if (best < limit && rowCandidate && rowCandidate <= at)
            if (const int length = matchLength(bytes + at, rowCandidate, limit); length > best) {
                best = length;
                bestDistance = rowCandidate;
            }
        if (best < hashedBelow && limit >= 4) {
            std::uint32_t four;
            std::memcpy(&four, bytes + at, 4);
            std::int32_t &seen = lastSeen[(four * 2654435761u) >> (32 - hashBits)];
            if (seen >= 0 && at - seen <= maxDistance)
                if (const int length = matchLength(bytes + at, int(at - seen), limit); length > best + 1) {
                    best = length;
                    bestDistance = int(at - seen);
                }
            seen = std::int32_t(at);
        }
        if (best >= minMatch) {
            tokens.push_back({static_cast<std::uint16_t>(best), static_cast<std::uint16_t>(bestDistance)});
            ++literalFrequencies[257 + size_t(lengthCode[size_t(best)])];
            ++distanceFrequencies[size_t(distanceCode(bestDistance))];
            at += best;
        } else {
            tokens.push_back({bytes[at], 0});
            ++literalFrequencies[bytes[at]];
            ++at;
        }
    }
    literalFrequencies[endOfBlock] = 1;
    makeTwoOccur(literalFrequencies);
    makeTwoOccur(distanceFrequencies);
    const std::vector<std::uint8_t> literalLengths = codeLengths(literalFrequencies, 15),
                                    distanceLengths = codeLengths(distanceFrequencies, 15);
    const std::vector<std::uint16_t> literalCodes = canonicalCodes(literalLengths),
                                     distanceCodes = canonicalCodes(distanceLengths);

    // The two codes' lengths as one sequence, runs written with the repeat symbols 16, 17 and 18.
    int literalCount = literalLengthSymbols, distanceCount = distanceSymbols;
    while (literalCount > 257 && !literalLengths[size_t(literalCount) - 1])
        --literalCount;
    while (distanceCount > 1 && !distanceLengths[size_t(distanceCount) - 1])
        --distanceCount;
    std::vector<std::uint8_t> sequence(literalLengths.begin(), literalLengths.begin() + literalCount);
    sequence.insert(sequence.end(), distanceLengths.begin(), distanceLengths.begin() + distanceCount);
    struct LengthToken {
        std::uint8_t symbol, extra;
    };
    std::vector<LengthToken> lengthTokens;
    for (size_t i = 0; i < sequence.size();) {
        const std::uint8_t value = sequence[i];
        size_t run = 1;
        while (i + run < sequence.size() && sequence[i + run] == value)
            ++run;
        i += run;
        if (value == 0) {
            for (; run >= 11; run -= std::min<size_t>(run, 138))
                lengthTokens.push_back({18, static_cast<std::uint8_t>(std::min<size_t>(run, 138) - 11)});
            if (run >= 3) {
                lengthTokens.push_back({17, static_cast<std::uint8_t>(run - 3)});
                run = 0;
            }
        } else {
            lengthTokens.push_back({value, 0});
            --run;
            for (; run >= 3; run -= std::min<size_t>(run, 6))
                lengthTokens.push_back({16, static_cast<std::uint8_t>(std::min<size_t>(run, 6) - 3)});
        }
        for (; run > 0; --run)
            lengthTokens.push_back({value, 0});
    }
    std::vector<std::uint32_t> lengthFrequencies(codeLengthSymbols, 0);
    for (const LengthToken &token : lengthTokens)
        ++lengthFrequencies[token.symbol];
    makeTwoOccur(lengthFrequencies);
    const std::vector<std::uint8_t> lengthLengths = codeLengths(lengthFrequencies, 7);
    const std::vector<std::uint16_t> lengthCodesOfLengths = canonicalCodes(lengthLengths);
    int lengthCount = codeLengthSymbols;
    while (lengthCount > 4 && !lengthLengths[size_t(codeLengthOrder[size_t(lengthCount) - 1])])
        --lengthCount;

    BitWriter writer(out);
    writer.put(last ? 1 : 0, 1);
    writer.put(2, 2); // Huffman codes of its own
    writer.put(std::uint32_t(literalCount - 257), 5);
    writer.put(std::uint32_t(distanceCount - 1), 5);
    writer.put(std::uint32_t(lengthCount - 4), 4);
    for (int i = 0; i < lengthCount; ++i)
        writer.put(lengthLengths[size_t(codeLengthOrder[size_t(i)])], 3);
    for (const LengthToken &token : lengthTokens) {
        writer.put(lengthCodesOfLengths[token.symbol], lengthLengths[token.symbol]);
        if (token.symbol >= 16)
            writer.put(token.extra, token.symbol == 16 ? 2 : token.symbol == 17 ? 3 : 7);
    }
    for (const Token &token : tokens) {
        if (!token.distance) {
            writer.put(literalCodes[token.lengthOrLiteral], literalLengths[token.lengthOrLiteral]);
            continue;
        }
        const size_t length = lengthCode[token.lengthOrLiteral];
        writer.put(literalCodes[257 + length], literalLengths[257 + length]);
        writer.put(std::uint32_t(token.lengthOrLiteral - lengthBase[length]), lengthExtra[length]);
        const size_t distance = size_t(distanceCode(token.distance));
        writer.put(distanceCodes[distance], distanceLengths[distance]);
        writer.put(std::uint32_t(token.distance - distanceBase[distance]), distanceExtra[distance]);
    }
    writer.put(literalCodes[endOfBlock], literalLengths[endOfBlock]);
    if (!last) {
        // An empty stored block: the stream goes on from a byte boundary.
        writer.put(0, 3);
        writer.flushToByte();
        writer.putBytes("\x00\x00\xff\xff", 4);
    }
    writer.flushToByte();
}

// Adler-32 of the bytes, as zlib's adler32 gives it, sixteen bytes at a step: zlib's own takes
// one at a time, and a chart's picture is a megabyte or more.
uLong adler32Of(const std::uint8_t *data, std::size_t length)
{
    constexpr std::uint32_t base = 65521;
    // The most bytes before the sums must be reduced (zlib's NMAX), a whole number of steps.
    constexpr std::size_t block = 5552 / 16 * 16;
    std::uint64_t a = 1, b = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i highWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (length >= 16) {
        const std::size_t steps = std::min(length, block) / 16;
        // Per lane: the bytes' sum, the sums before each step, and the bytes by their weight.
        __m128i sums = zero, sumsBefore = zero, weighted = zero;
        for (std::size_t step = 0; step < steps; ++step, data += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data));
            sumsBefore = _mm_add_epi32(sumsBefore, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), lowWeights));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), highWeights));
        }
        const auto total = [](__m128i lanes) {
            alignas(16) std::uint32_t values[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(values), lanes);
            return std::uint64_t(values[0]) + values[1] + values[2] + values[3];
        };
        b += 16 * steps * a + 16 * total(sumsBefore) + total(weighted);
        a += total(sums);
        a %= base;
        b %= base;
        length -= steps * 16;
    }
#endif
    for (std::size_t done = 1; done <= length; ++done, ++data) {
        a += *data;
        b += a;
        if (done % block == 0) {
            a %= base;
            b %= base;
        }
    }
    return uLong((b % base) << 16 | (a % base));
}

struct Stripe {
    QByteArray deflated;
    uLong adler = 0;
};

// The stripe's rows, each with filter type 0 (the row as it is), after the row before it (which
// its matches may reach back to).
Stripe compressStripe(const QImage &image, int top, int rows)
{
    const qsizetype rowBytes = qsizetype(image.width()) * 4 + 1;
    const int first = std::max(0, top - 1);
    Scratch scratch = std::move(scratchOfThisThread());
    std::vector<std::uint8_t> &bytes = scratch.bytes;
    bytes.resize(size_t(rowBytes * (top + rows - first)));
    for (int bandTop = first; bandTop < top + rows; bandTop += bandRows) {
        const int count = std::min(bandRows, top + rows - bandTop);
        // A view of the band's rows, converted on its own.
        const QImage band =
            QImage(image.constScanLine(bandTop), image.width(), count, image.bytesPerLine(), image.format())
                .convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < count; ++y) {
            std::uint8_t *row = bytes.data() + rowBytes * (bandTop - first + y);
            row[0] = 0;
            std::memcpy(row + 1, band.constScanLine(y), size_t(rowBytes) - 1);
        }
    }
    Stripe stripe;
    const qsizetype start = rowBytes * (top - first);
    stripe.adler = adler32Of(bytes.data() + start, static_cast<uInt>(qsizetype(bytes.size()) - start));
    deflateBlock(bytes.data(), start, qsizetype(bytes.size()), int(std::min<qsizetype>(rowBytes, INT_MAX)),
                 top + rows == image.height(), scratch, stripe.deflated);
    scratchOfThisThread() = std::move(scratch);
    return stripe;
}

} // namespace

QByteArray PngWriter::pngData(const QImage &picture, std::size_t maxThreads)
{
    if (picture.isNull())
        return {};
    // A band is a view of the image's rows: formats with a colour table are converted first.
    const QImage image = picture.colorCount() > 0 ? picture.convertToFormat(QImage::Format_ARGB32) : picture;
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian32(header, quint32(image.width()));
    appendBigEndian32(header, quint32(image.height()));
    header.append(char(8));             // bits per channel
    header.append(char(6));             // colour type: RGBA
    header.append(QByteArray(3, '\0')); // deflate, adaptive filtering, no interlace
    appendPngChunk(out, "IHDR", header);

    const int stripeCount = (image.height() + stripeRows - 1) / stripeRows;
    std::vector<Stripe> stripes;
    stripes.resize(size_t(stripeCount));
    parallelFor(size_t(stripeCount),
                [&](size_t begin, size_t end) {
                    for (size_t i = begin; i < end; ++i) {
                        const int top = int(i) * stripeRows;
                        stripes[i] = compressStripe(image, top, std::min(stripeRows, image.height() - top));
                    }
                },
                {.maxThreads = maxThreads});

    const qsizetype rowBytes = qsizetype(image.width()) * 4 + 1;
    QByteArray compressed("\x78\x01", 2); // deflate, 32 KiB window, fastest
    uLong adler = adler32(0, nullptr, 0);
    for (int i = 0; i < stripeCount; ++i) {
        const Stripe &stripe = stripes[size_t(i)];
        compressed.append(stripe.deflated);
        const int rows = std::min(stripeRows, image.height() - i * stripeRows);
        adler = adler32_combine(adler, stripe.adler, z_off_t(rowBytes * rows));
    }
    appendBigEndian32(compressed, quint32(adler));
    appendPngChunk(out, "IDAT", compressed);
    appendPngChunk(out, "IEND", {});
    return out;
}
