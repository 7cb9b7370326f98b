// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personactionsmodel.h"

#include <LumoPeople/persondata.h>
#include <LumoPeopleWidgets/personactions.h>

#include <QAction>
#include <QDebug>
#include <QPointer>
#include <QSet>

using namespace Orvel;

// Turns the actions found for one person into list rows. Setting a URI creates a PersonData whose
// dataChanged() leads back to the same look-up, so rows are always replaced as a whole through
// resetActions(). That method also records which child objects a look-up added, so that the next
// reset can dispose of exactly those.
static const char s_actionTypeProperty[] = "actionType";

class Orvel::PersonActionsModelPrivate
{
public:
    PersonActionsModelPrivate() = default;
    Q_DISABLE_COPY(PersonActionsModelPrivate)

    QList<QAction *> actions;
    QString personUri;
    PersonData *person = nullptr;
    // What the lookup made for the current rows: the actions and the plugin objects that
    // they rely on, all children of the model. Guarded, as a plugin may delete its own.
    QVector<QPointer<QObject>> lookedUp;
};

PersonActionsModel::PersonActionsModel(QObject *parent)
    : QAbstractListModel(parent)
    , d(new PersonActionsModelPrivate)
{
    // Rows change through model resets alone, so this one connection keeps bindings to count
    // current.
    connect(this, &QAbstractItemModel::modelReset, this, &PersonActionsModel::countChanged);
}

PersonActionsModel::~PersonActionsModel() = default;

int PersonActionsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : d->actions.size();
}

QVariant PersonActionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= d->actions.size()) {
        return QVariant();
    }
    QAction *const action = d->actions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return action->text();
    case Qt::DecorationRole:
        return action->icon();
    case Qt::ToolTipRole:
        return action->toolTip();
    case IconNameRole:
        return action->icon().name();
    case ActionRole:
        // Stored as a QObject pointer, the form in which QML can use the properties and methods of
        // the action.
        return QVariant::fromValue<QObject *>(action);
    case ActionTypeRole:
        return action->property(s_actionTypeProperty);
    }
    return QVariant();
}

QHash<int, QByteArray> PersonActionsModel::roleNames() const
{
    QHash<int, QByteArray> roles = QAbstractListModel::roleNames();
    roles.insert(IconNameRole, QByteArrayLiteral("iconName"));
    roles.insert(ActionRole, QByteArrayLiteral("action"));
    roles.insert(ActionTypeRole, QByteArrayLiteral("actionType"));
    return roles;
}

void PersonActionsModel::setPersonUri(const QString &personUri)
{
    if (personUri == d->personUri) {
        return;
    }
    // Deleting the old person first also ends its connection, so its data can no longer reload the
    // rows. The new URI must be stored before reloadActions(), because the look-up reads it from
    // there.
    delete d->person;
    d->person = nullptr;
    d->personUri = personUri;
    if (personUri.isEmpty()) {
        resetActions(false);
    } else {
        d->person = new PersonData(personUri, this);
        connect(d->person, &PersonData::dataChanged, this, &PersonActionsModel::reloadActions);
        reloadActions();
    }
    // Emitted last, so that receivers already find the new rows; countChanged() has come before
    // it.
    Q_EMIT personChanged();
}

QString PersonActionsModel::personUri() const
{
    return d->personUri;
}

void PersonActionsModel::triggerAction(int row)
{
    if (row < 0 || row >= d->actions.size()) {
        qWarning() << "no action in row" << row << ". Actions available:" << d->actions.size();
        return;
    }
    d->actions.at(row)->trigger();
}

void PersonActionsModel::reloadActions()
{
    resetActions(true);
}

void PersonActionsModel::resetActions(bool lookUp)
{
    // Taking the old list out first leaves lookedUp empty for the new look-up and keeps the old
    // objects alive until the reset is over.
    const QVector<QPointer<QObject>> previous = std::exchange(d->lookedUp, {});
    beginResetModel();
    d->actions.clear();
    if (lookUp) {
        // Children present before the look-up, among them the PersonData and the previous actions,
        // must not be recorded as its result. With one person and two old actions as children, a
        // look-up that adds three objects leaves exactly those three in lookedUp.
        const QSet<QObject *> earlier(children().cbegin(), children().cend());
        d->actions = actionsForPerson(d->personUri, this);
        for (QObject *child : children()) {
            if (!earlier.contains(child)) {
                d->lookedUp.append(child);
            }
        }
    }
    endResetModel();
    // Not before the next pass of the event loop: views and QML bindings may still hold
    // an earlier action while they handle the reset.
    for (const QPointer<QObject> &object : previous) {
        if (object) {
            object->deleteLater();
        }
    }
}
