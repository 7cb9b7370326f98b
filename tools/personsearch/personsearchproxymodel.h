// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_PERSONSEARCHPROXYMODEL_H
#define LUMOPEOPLE_PERSONSEARCHPROXYMODEL_H

#include "personsearch.h"
#include "preparedpersons.h"

#include <QSortFilterProxyModel>

/**
 * The persons of its source, a PersonsModel or a proxy over one, that PersonSearch's
 * rule finds for the text searched for, in the order of the source; the contacts of a
 * person shown are all shown. The search models of both contact browsers build on it.
 *
 * It does not sort, so a new search only filters the rows anew, in one pass; sorting
 * belongs to a proxy below it, which sorts the persons once and not for every letter
 * typed. A sorting proxy would also remove and insert each run of rows that a search
 * hides or shows, a pass over all its rows per run.
 */
class PersonSearchProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit PersonSearchProxyModel(QObject *parent = nullptr);
    ~PersonSearchProxyModel() override;

    /** The text searched for, without the blanks around it; empty shows everyone. */
    QString searchedText() const;

    void setSourceModel(QAbstractItemModel *sourceModel) override;

protected:
    /** Shows the persons that @p text finds from now on; surrounding blanks do not count. */
    void searchFor(const QString &text);

    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    PersonSearch m_search;
    // What the persons are searched by, made once each.
    mutable PreparedPersons m_prepared;
};

#endif
