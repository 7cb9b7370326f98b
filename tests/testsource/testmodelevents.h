// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTMODELEVENTS_H
#define TESTMODELEVENTS_H

#include "lumopeopletestsource_export.h"

#include <QObject>
#include <QStringList>

class QAbstractItemModel;

/**
 * Records the row insertions, removals and data changes of a two-level persons model in
 * the order views see them, as texts: "+row P", "-row P", "+child P c", "-child P c",
 * "changed P" and "changed P c", where P is the row's PersonUriRole and c a contact's
 * display name.
 */
class LUMOPEOPLETESTSOURCE_EXPORT TestModelEvents : public QObject
{
    Q_OBJECT
public:
    explicit TestModelEvents(QAbstractItemModel *model);
    ~TestModelEvents() override;

    /** The events recorded since the last call. */
    QStringList take();

    /** Sorted compares models that were built in different orders. */
    enum Order { AsShown, Sorted };

    /** The rows of @p model as "P[c1,c2]", with P and c as above. */
    static QStringList layout(const QAbstractItemModel *model, Order order = AsShown);

private:
    static QString kind(const QModelIndex &parent);
    static QString describe(const QModelIndex &index);

    QAbstractItemModel *const m_model;
    QStringList m_events;
    QString m_pendingRemoval;
};

#endif
