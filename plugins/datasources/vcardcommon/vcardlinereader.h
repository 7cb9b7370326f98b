// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDLINEREADER_H
#define VCARDLINEREADER_H

#include <QByteArray>

/**
 * Splits vCard bytes into logical lines, folding and 2.1 quoted-printable soft breaks joined.
 * A line ends with CR LF, LF, CR alone or CR CR LF (written by some phones).
 */
class VCardLineReader
{
public:
    struct Line {
        QByteArray text;      ///< the unfolded line, without line break; may refer into the data read
        int number = 0;       ///< number of its first physical line, from 1
        int start = 0;        ///< offset of its first byte in the data
        int end = 0;          ///< offset just past its last line break
        bool tooLong = false; ///< longer than the limit; text is then empty
    };

    /** Reads @p data (which must outlive the reader and its lines), skipping a UTF-8 byte order mark. */
    VCardLineReader(const QByteArray &data, int maxLineLength);

    /** The next logical line into @p line; false at the end of the data. */
    bool next(Line *line);

private:
    void append(const char *text, int length);
    /** Makes the pending line empty for the next one to be read into. */
    void startLine();

    const QByteArray &m_data;
    const int m_maxLineLength;
    int m_position = 0;
    int m_lineNumber = 0;
    bool m_havePending = false;
    Line m_pending;
};

#endif
