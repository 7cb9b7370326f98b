// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavbodydecoder.h"

#include <zlib.h>

// Turns the pieces of an answer body into plain bytes as they come, keeping one zlib stream across
// the calls so that a piece may end anywhere in the compressed data. The constructor picks
// inflating or plain copying, decode() feeds the stream, and isComplete() tells at the end whether
// a compressed body was cut short.
const QByteArray CardDavBodyDecoder::AcceptedEncodings("gzip, deflate");

namespace
{
/** Window bits that take the zlib and the gzip format alike. */
constexpr int ZlibOrGzip = MAX_WBITS + 32;
/** The most decoded at once: the limit is checked between pieces. */
constexpr int PieceSize = 64 * 1024;
}

struct CardDavBodyDecoder::Inflater {
    // Zeroed because inflateInit2() reads the allocator and input fields; null ones select zlib's
    // own allocator.
    z_stream stream = {};
    bool sound = false;
    bool ended = false;

    Inflater() { sound = inflateInit2(&stream, ZlibOrGzip) == Z_OK; }
    ~Inflater() { inflateEnd(&stream); }
};

CardDavBodyDecoder::CardDavBodyDecoder(const QByteArray &encoding)
{
    const QByteArray name = encoding.trimmed().toLower();
    if (name == "gzip" || name == "x-gzip" || name == "deflate") {
        m_inflater = std::make_unique<Inflater>();
    }
}

CardDavBodyDecoder::~CardDavBodyDecoder() = default;

bool CardDavBodyDecoder::decode(const QByteArray &data, QByteArray *decoded, qint64 limit)
{
    if (!m_inflater) {
        decoded->append(data);
        return true;
    }
    z_stream &stream = m_inflater->stream;
    // After the end of the stream an empty piece still passes, but further bytes do not belong to
    // the body.
    if (!m_inflater->sound || (m_inflater->ended && !data.isEmpty())) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    while (stream.avail_in > 0 && decoded->size() <= limit) {
        const int start = decoded->size();
        decoded->resize(start + PieceSize);
        stream.next_out = reinterpret_cast<Bytef *>(decoded->data() + start);
        stream.avail_out = PieceSize;
        const int result = inflate(&stream, Z_NO_FLUSH);
        // Cuts the piece to what inflate() filled: with start 1000 and 60000 bytes of room left,
        // the size becomes 1000 + 65536 - 60000 = 6536.
        decoded->resize(start + PieceSize - int(stream.avail_out));
        if (result == Z_STREAM_END) {
            m_inflater->ended = true;
            // Bytes left over behind the end marker make the body unsound.
            return stream.avail_in == 0;
        }
        if (result == Z_BUF_ERROR) {
            break; // the rest of the body is still to come
        }
        if (result != Z_OK) {
            m_inflater->sound = false;
            return false;
        }
    }
    return true;
}

bool CardDavBodyDecoder::isComplete() const
{
    return !m_inflater || m_inflater->ended;
}
