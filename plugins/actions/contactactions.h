// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CONTACTACTIONS_H
#define CONTACTACTIONS_H

#include <LumoPeopleBackend/abstractpersonaction.h>

#include <QVariantList>

/**
 * Offers a "Send E-mail" action for each e-mail address of a person ("all-email",
 * "email"), a "Call" action for each phone number ("all-phoneNumber", "phoneNumber") and
 * a "Chat" action for each chat address URI ("all-impp") of a chat scheme; a URI of any
 * other scheme gets a warning instead. An address that two contacts of the person share,
 * even written in another case, gives one action. Each action opens its URL with
 * QDesktopServices and keeps nothing of the person.
 */
class ContactActions : public Orvel::AbstractPersonAction
{
    Q_OBJECT
public:
    ContactActions(QObject *parent, const QVariantList &args);

    QList<QAction *> actionsForPerson(const Orvel::PersonData &data, QObject *parent) const override;
};

#endif
