// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONACTIONSMODEL_H
#define ORVEL_PERSONACTIONSMODEL_H

#include <QAbstractListModel>

#include <memory>

namespace Orvel
{
class PersonActionsModelPrivate;

/**
 * The actions that the installed action plugins offer for one person, as a list for QML.
 *
 * Setting personUri looks the actions up; every change of the person's data looks them
 * up again and resets the model, without personChanged(). Every reset emits
 * countChanged(), so that bindings to count follow each look-up. The actions are
 * children of the model; those of an earlier lookup are deleted once the reset that
 * replaced them is over, on the next pass of the event loop.
 */
class PersonActionsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(QString personUri READ personUri WRITE setPersonUri NOTIFY personChanged)
public:
    enum Role {
        IconNameRole = Qt::UserRole + 1, ///< the theme name of the action's icon
        ActionRole, ///< the QAction itself
        ActionTypeRole, ///< the action's "actionType" property; invalid when it has none
    };

    explicit PersonActionsModel(QObject *parent = nullptr);
    ~PersonActionsModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /** Follows the person or contact @p personUri; an empty URI empties the model. */
    void setPersonUri(const QString &personUri);
    QString personUri() const;

    /** Triggers the action in @p row; a row outside the model is logged and ignored. */
    Q_INVOKABLE void triggerAction(int row);

Q_SIGNALS:
    void personChanged();
    /** The rows were replaced: emitted after every reset, also when their number stays. */
    void countChanged();

private:
    void reloadActions();
    void resetActions(bool lookUp);

    std::unique_ptr<PersonActionsModelPrivate> const d;
};

}

#endif
