// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVBODYDECODER_H
#define CARDDAVBODYDECODER_H

#include <QByteArray>

#include <memory>

/**
 * Decodes an answer body as it arrives, by its Content-Encoding: gzip and deflate are
 * inflated, anything else is taken as it is.
 *
 * The decoded size is bounded while inflating, piece by piece, so that a small compressed
 * answer never grows in memory beyond the size its reader accepts.
 */
class CardDavBodyDecoder
{
public:
    /** A decoder of a body sent with the Content-Encoding @p encoding (empty: none). */
    explicit CardDavBodyDecoder(const QByteArray &encoding);
    ~CardDavBodyDecoder();
    CardDavBodyDecoder(const CardDavBodyDecoder &) = delete;
    CardDavBodyDecoder &operator=(const CardDavBodyDecoder &) = delete;

    /**
     * Appends what @p data decodes to onto @p decoded, stopping once that holds more than
     * @p limit bytes; false when @p data is no sound continuation of the encoded body.
     */
    bool decode(const QByteArray &data, QByteArray *decoded, qint64 limit);
    /** Whether the body decoded so far is whole: a compressed one reached its end. */
    bool isComplete() const;

    /** The Accept-Encoding of the encodings decoded here. */
    static const QByteArray AcceptedEncodings;

private:
    struct Inflater;
    std::unique_ptr<Inflater> m_inflater; ///< null for a body taken as it is
};

#endif
