#include "preparedpersons.h"

#include <LumoPeople/personsmodel.h>

#include <QAbstractItemModel>
#include <QElapsedTimer>

namespace
{
// How long one idle pass prepares persons: short enough to leave the window responsive.
constexpr qint64 s_idlePassMs = 8;

QString personUriOf(const QModelIndex &row)
{
    return row.data(Orvel::PersonsModel::PersonUriRole).toString();
}
}

PreparedPersons::PreparedPersons(QObject *parent)
    : QObject(parent)
{
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &PreparedPersons::prepareSome);
}

void PreparedPersons::follow(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &connection : qAsConst(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    m_persons.clear();
    m_model = model;
    m_nextRow = 0;
    m_idle.stop();
    if (!model) {
        return;
    }
    const auto forgetAll = [this] {
        m_persons.clear();
        prepareFrom(0);
    };
    m_connections = {
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &parent, int first) {
                    prepareFrom(parent.isValid() ? parent.row() : first);
                }),
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &PreparedPersons::forgetRows),
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    forgetRows(topLeft.parent(), topLeft.row(), bottomRight.row());
                }),
        connect(model, &QAbstractItemModel::modelReset, this, forgetAll),
    };
    prepareFrom(0);
}

const PersonSearch::Person &PreparedPersons::personOf(const QModelIndex &row)
{
    const QString uri = personUriOf(row);
    if (uri.isEmpty()) {
        m_unknown = PersonSearch::personOf(row);
        return m_unknown;
    }
    auto it = m_persons.find(uri);
    if (it == m_persons.end()) {
        it = m_persons.insert(uri, PersonSearch::personOf(row));
    }
    return it.value();
}

void PreparedPersons::forgetRows(const QModelIndex &parent, int first, int last)
{
    // A change of a contact row is a change of its person.
    if (parent.isValid()) {
        m_persons.remove(personUriOf(parent));
        prepareFrom(parent.row());
        return;
    }
    for (int row = first; row <= last; ++row) {
        m_persons.remove(personUriOf(m_model->index(row, 0)));
    }
    prepareFrom(first);
}

void PreparedPersons::prepareFrom(int row)
{
    m_nextRow = qMin(m_nextRow, row);
    m_idle.start();
}

void PreparedPersons::prepareSome()
{
    QElapsedTimer pass;
    pass.start();
    const int rows = m_model ? m_model->rowCount() : 0;
    while (m_nextRow < rows && pass.elapsed() < s_idlePassMs) {
        personOf(m_model->index(m_nextRow++, 0));
    }
    if (m_nextRow >= rows) {
        m_idle.stop();
    }
}
