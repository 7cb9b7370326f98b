// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_PREPAREDPERSONS_H
#define LUMOPEOPLE_PREPAREDPERSONS_H

#include "personsearch.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <unordered_map>
#include <vector>

class QAbstractItemModel;

/**
 * What the persons of a model are searched by (PersonSearch::Person), made once per
 * person and kept until the person changes, so that a search asks no contact again.
 *
 * The persons are known by their person URI, and each row of the model remembers its
 * person until the rows are laid out anew, so that a search over all rows looks up no
 * URI. Those not asked for yet are made a few at a time whenever the event loop is idle,
 * after rows arrive, so that the first search finds them ready and no pass of the event
 * loop makes all of them at once.
 */
class PreparedPersons : public QObject
{
public:
    explicit PreparedPersons(QObject *parent = nullptr);

    /**
     * Prepares the person rows of @p model from now on. Call it before anyone else
     * connects to the model: a change of a person then reaches this first.
     */
    void follow(QAbstractItemModel *model);

    /**
     * What the person of @p row, a person row of the model followed, is searched by;
     * valid until the next call.
     */
    const PersonSearch::Person &personOf(const QModelIndex &row);

private:
    struct UriHash {
        size_t operator()(const QString &uri) const;
    };

    void insertRows(const QModelIndex &parent, int first, int last);
    void forgetRows(const QModelIndex &parent, int first, int last);
    void removeRows(const QModelIndex &parent, int first, int last);
    void forgetLayout();
    /** Prepares, when idle, the persons from @p row on that are not prepared yet. */
    void prepareFrom(int row);
    void prepareSome();

    QPointer<QAbstractItemModel> m_model;
    QVector<QMetaObject::Connection> m_connections;
    // A map whose elements stay in place while others come and go, for m_rows.
    std::unordered_map<QString, PersonSearch::Person, UriHash> m_persons;
    // For each top-level row of the model, its person in m_persons, or null when not
    // known yet; empty until the rows are first counted and after they are laid out anew.
    std::vector<const PersonSearch::Person *> m_rows;
    // The last row asked for that has no person URI, so is not kept.
    PersonSearch::Person m_unknown;
    QTimer m_idle;
    // The first row that prepareSome() has not looked at since the rows last changed.
    int m_nextRow = 0;
};

#endif
