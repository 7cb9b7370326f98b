// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_JSONWRITER_H
#define LUMOPEOPLE_JSONWRITER_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

/**
 * Writes JSON value by value, laid out byte for byte as QJsonDocument::Indented lays it
 * out, so that a long array can be written out while its elements are still being made
 * instead of being built whole first.
 *
 * Object members come out in the order they are written: write them sorted by key, as a
 * QJsonObject keeps them. A writer may start inside a document (at a nesting depth of
 * its own) to make a part that another writer inserts with insert() at that depth.
 */
class JsonWriter
{
public:
    /** A writer for a whole document, or for a part nested @p depth levels deep. */
    explicit JsonWriter(int depth = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    /** Names the next member of the object being written. */
    void key(const QString &name);
    void value(const QString &text);
    /** An array of the texts @p texts. */
    void value(const QStringList &texts);
    /** A value made by a writer that started at this writer's current depth. */
    void insert(const QByteArray &json);

    /** What was written since the last take(), as UTF-8. */
    QByteArray take();

private:
    /** Separates the next value from the one before it and indents it, unless it follows its key. */
    void beginValue();
    void indent(int depth);
    /** Closes the innermost container with @p bracket. */
    void end(char bracket);
    /** Appends @p text as a JSON string, quoted and escaped as Qt escapes it. */
    void appendQuoted(const QString &text);

    QByteArray m_json;
    const int m_startDepth;
    /** For each open container, whether it has an element yet. */
    QVector<bool> m_filled;
    bool m_afterKey = false;
};

#endif
