// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testmodelevents.h"

#include <QAbstractItemModel>

// The persons model's PersonUriRole; the test source does not link the model.
static const int s_personUriRole = Qt::UserRole;

// The handlers take fewer arguments than the signals carry, so a range is recorded by its first
// row alone: inserting rows 2 to 4 adds one entry, for row 2.
TestModelEvents::TestModelEvents(QAbstractItemModel *model)
    : m_model(model)
{
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &parent, int first) {
        // A row can be described only while it still exists, so the text is made here and appended
        // once the removal is done.
        m_pendingRemoval = QLatin1Char('-') + kind(parent) + describe(m_model->index(first, 0, parent));
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        m_events.append(m_pendingRemoval);
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first) {
        m_events.append(QLatin1Char('+') + kind(parent) + describe(m_model->index(first, 0, parent)));
    });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
        m_events.append(QStringLiteral("changed ") + describe(topLeft));
    });
}

TestModelEvents::~TestModelEvents() = default;

// The swap leaves m_events empty, so each call returns just the events since the previous one.
QStringList TestModelEvents::take()
{
    QStringList events;
    events.swap(m_events);
    return events;
}

QString TestModelEvents::kind(const QModelIndex &parent)
{
    return parent.isValid() ? QStringLiteral("child ") : QStringLiteral("row ");
}

// A top-level row is described by its person URI, a child by that role's value and its display
// text, as in "uri Alice".
QString TestModelEvents::describe(const QModelIndex &index)
{
    const QString personUri = index.data(s_personUriRole).toString();
    if (index.parent().isValid()) {
        return personUri + QLatin1Char(' ') + index.data().toString();
    }
    return personUri;
}

// Gives one string per person, such as "uri[Alice,Bob]", or "uri[]" without children. Sorted
// orders the contacts and then the rows, so a comparison does not depend on the model's order.
QStringList TestModelEvents::layout(const QAbstractItemModel *model, Order order)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex person = model->index(row, 0);
        QStringList contacts;
        for (int child = 0; child < model->rowCount(person); ++child) {
            contacts.append(model->index(child, 0, person).data().toString());
        }
        if (order == Sorted) {
            contacts.sort();
        }
        rows.append(person.data(s_personUriRole).toString() + QLatin1Char('[') + contacts.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    if (order == Sorted) {
        rows.sort();
    }
    return rows;
}
