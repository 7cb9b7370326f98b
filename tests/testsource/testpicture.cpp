// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testpicture.h"

#include <QtEndian>

#include <zlib.h>

namespace
{
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    // A PNG chunk's CRC covers its type and data but not its length, so the two are joined first.
    // The length field counts the data alone.
    const QByteArray typed = type + data;
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    return bigEndian(quint32(data.size())) + typed + bigEndian(crc);
}

// The zlib stream of @p rows rows of zeros of @p rowBytes bytes each, filter byte included.
QByteArray zeroRows(int rowBytes, int rows)
{
    z_stream stream = {};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    QByteArray row(rowBytes, '\0');
    QByteArray compressed;
    QByteArray buffer(64 * 1024, '\0');
    // Runs once more than there are rows: the extra pass gives no input and ends the stream with
    // Z_FINISH.
    for (int i = 0; i <= rows; ++i) {
        const bool last = i == rows;
        stream.next_in = reinterpret_cast<Bytef *>(row.data());
        stream.avail_in = last ? 0 : uInt(row.size());
        // A full output buffer means that deflate may hold more, so it is called again until it
        // leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return compressed;
}
}

QByteArray TestPicture::blackPng(const QSize &size, Pixels pixels)
{
    const bool oneBit = pixels == Pixels::OneBit;
    // Bit depth and colour type (grey or RGBA), then compression, filter and no interlacing.
    const QByteArray format = oneBit ? QByteArray("\x01\x00\x00\x00\x00", 5) : QByteArray("\x08\x06\x00\x00\x00", 5);
    const QByteArray header = bigEndian(quint32(size.width())) + bigEndian(quint32(size.height())) + format;
    // One filter byte, then the pixels, with part bytes rounded up: a row of 10 pixels takes 1 +
    // 17 / 8 = 3 bytes as OneBit and 1 + 40 = 41 as Rgba.
    const int rowBytes = 1 + (oneBit ? (size.width() + 7) / 8 : size.width() * 4);
    // IEND carries no data, yet chunk() still gives it a length of zero and the CRC of its type.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zeroRows(rowBytes, size.height()))
        + chunk("IEND", QByteArray());
}
