// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_SOURCEWARNINGS_H
#define LUMOPEOPLE_BROWSER_SOURCEWARNINGS_H

#include <QByteArrayList>
#include <QString>
#include <QtGlobal>

class QThread;

/**
 * Keeps the last warning the data sources log while the object lives, as the reason of a
 * refusal: the sources say why they refused a change only in their log. Only warnings
 * logged on the object's thread count; every message still reaches the handler installed
 * before. One object at a time.
 */
class SourceWarnings
{
public:
    SourceWarnings();
    ~SourceWarnings();

    /** The last warning of a data source's category so far, without the category; a null string when there was none. */
    QString last() const;

private:
    Q_DISABLE_COPY(SourceWarnings)
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    const QByteArrayList m_categories;
    QThread *const m_thread;
    QString m_last;
};

#endif
