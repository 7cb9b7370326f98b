// SPDX-License-Identifier: LGPL-2.1-or-later
#include "preparedpersons.h"

#include <LumoPeople/personsmodel.h>

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QHash>

namespace
{
// How long one idle pass prepares persons: short enough to leave the window responsive.
constexpr qint64 s_idlePassMs = 8;

QString personUriOf(const QModelIndex &row)
{
    return row.data(Orvel::PersonsModel::PersonUriRole).toString();
}
}

size_t PreparedPersons::UriHash::operator()(const QString &uri) const
{
    return qHash(uri);
}

PreparedPersons::PreparedPersons(QObject *parent)
    : QObject(parent)
{
    // An interval of zero fires once the event loop has handled what is pending, again and again
    // until prepareSome() stops it.
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &PreparedPersons::prepareSome);
}

void PreparedPersons::follow(QAbstractItemModel *model)
{
    // Cut by handle, since two of them lead to lambdas that no member pointer names. m_rows points
    // into m_persons, so the two are emptied together.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    m_rows.clear();
    m_persons.clear();
    m_model = model;
    m_nextRow = 0;
    m_idle.stop();
    if (!model) {
        return;
    }
    // rowsAboutToBeRemoved forgets the persons while their rows can still give their URIs;
    // rowsRemoved then closes the gap in m_rows.
    m_connections = {
        connect(model, &QAbstractItemModel::rowsInserted, this, &PreparedPersons::insertRows),
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &PreparedPersons::forgetRows),
        connect(model, &QAbstractItemModel::rowsRemoved, this, &PreparedPersons::removeRows),
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    forgetRows(topLeft.parent(), topLeft.row(), bottomRight.row());
                }),
        connect(model, &QAbstractItemModel::rowsMoved, this, &PreparedPersons::forgetLayout),
        connect(model, &QAbstractItemModel::layoutChanged, this, &PreparedPersons::forgetLayout),
        connect(model, &QAbstractItemModel::modelReset, this,
                [this] {
                    m_rows.clear();
                    m_persons.clear();
                    prepareFrom(0);
                }),
    };
    prepareFrom(0);
}

const PersonSearch::Person &PreparedPersons::personOf(const QModelIndex &row)
{
    // Row numbers of another model or of contact rows mean something else in m_rows, so those are
    // looked up by URI alone.
    const bool remembered = row.model() == m_model && !row.parent().isValid();
    if (remembered && m_rows.empty()) {
        m_rows.resize(size_t(m_model->rowCount()));
    }
    const size_t position = size_t(row.row());
    if (remembered && position < m_rows.size() && m_rows[position]) {
        return *m_rows[position];
    }
    const QString uri = personUriOf(row);
    // Without a URI there is no key to keep the person under; the next such row overwrites
    // m_unknown, and with it what the returned reference shows.
    if (uri.isEmpty()) {
        m_unknown = PersonSearch::personOf(row);
        return m_unknown;
    }
    // Hit when the row is not known in m_rows but its person is, as after forgetLayout().
    auto it = m_persons.find(uri);
    if (it == m_persons.end()) {
        it = m_persons.emplace(uri, PersonSearch::personOf(row)).first;
    }
    if (remembered && position < m_rows.size()) {
        m_rows[position] = &it->second;
    }
    return it->second;
}

void PreparedPersons::insertRows(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid()) {
        // A new contact changes its person.
        forgetRows(QModelIndex(), parent.row(), parent.row());
        return;
    }
    if (!m_rows.empty()) {
        // Later rows move down with their persons: with rows 2 to 3 inserted, two nulls go in at 2
        // and the old row 2 is found at 4.
        m_rows.insert(m_rows.begin() + first, size_t(last - first + 1), nullptr);
    }
    prepareFrom(first);
}

void PreparedPersons::forgetRows(const QModelIndex &parent, int first, int last)
{
    // A change of a contact row is a change of its person.
    if (parent.isValid()) {
        forgetRows(QModelIndex(), parent.row(), parent.row());
        return;
    }
    // The row's pointer is cleared before erase() destroys the person it points to; personOf()
    // makes both anew.
    for (int row = first; row <= last; ++row) {
        if (size_t(row) < m_rows.size()) {
            m_rows[size_t(row)] = nullptr;
        }
        m_persons.erase(personUriOf(m_model->index(row, 0)));
    }
    prepareFrom(first);
}

void PreparedPersons::removeRows(const QModelIndex &parent, int first, int last)
{
    if (!parent.isValid() && !m_rows.empty()) {
        // The last row is included, hence the + 1: rows 2 to 3 drop two entries.
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    }
}

void PreparedPersons::forgetLayout()
{
    // The persons stay as they are; which row shows which is looked up anew.
    m_rows.clear();
    prepareFrom(0);
}

void PreparedPersons::prepareFrom(int row)
{
    // The smaller row wins, so rows still waiting are not skipped: 10 while 40 waits goes back to
    // 10, and 40 while 10 waits stays at 10.
    m_nextRow = qMin(m_nextRow, row);
    m_idle.start();
}

void PreparedPersons::prepareSome()
{
    QElapsedTimer pass;
    pass.start();
    const int rows = m_model ? m_model->rowCount() : 0;
    // The clock is read between persons, so one slow person can overrun the pass; the rest wait
    // for the next timeout.
    while (m_nextRow < rows && pass.elapsed() < s_idlePassMs) {
        personOf(m_model->index(m_nextRow++, 0));
    }
    if (m_nextRow >= rows) {
        m_idle.stop();
    }
}
