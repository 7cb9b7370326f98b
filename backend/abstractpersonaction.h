// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_ABSTRACTPERSONACTION_H
#define ORVEL_ABSTRACTPERSONACTION_H

#include <LumoPeopleBackend/lumopeoplebackend_export.h>

#include <QList>
#include <QObject>

class QAction;

namespace Orvel
{
class PersonData;

/** The object an action plugin provides: things a user can do with a person. */
class LUMOPEOPLEBACKEND_EXPORT AbstractPersonAction : public QObject
{
    Q_OBJECT
public:
    explicit AbstractPersonAction(QObject *parent = nullptr);
    ~AbstractPersonAction() override;

    /**
     * The actions offered for the person described by @p data, each created with
     * @p parent as its QObject parent. An action may carry the dynamic property
     * "actionType" with its kind. An empty list means nothing to offer.
     */
    virtual QList<QAction *> actionsForPerson(const PersonData &data, QObject *parent) const = 0;
};

}

#endif
