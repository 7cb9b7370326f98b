// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CSVCONTACT_H
#define CSVCONTACT_H

#include <LumoPeopleBackend/abstractcontact.h>

/** One line of the CSV file: a name, an e-mail address and a phone number, each optional but the name. */
class CsvContact : public Orvel::AbstractContact
{
public:
    CsvContact(const QString &name, const QString &email, const QString &phoneNumber);

    QVariant customProperty(const QString &key) const override;

private:
    const QString m_name;
    const QString m_email;
    const QString m_phoneNumber;
};

#endif
