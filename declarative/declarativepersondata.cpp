// SPDX-License-Identifier: LGPL-2.1-or-later
#include "declarativepersondata.h"

#include <LumoPeople/avataruri.h>

DeclarativePersonData::DeclarativePersonData(QObject *parent)
    : QObject(parent)
{
}

void DeclarativePersonData::setPersonUri(const QString &personUri)
{
    if (personUri == m_personUri) {
        return;
    }
    m_personUri = personUri;
    delete m_person;
    m_person = nullptr;
    if (!personUri.isEmpty()) {
        m_person = new Orvel::PersonData(personUri, this);
        connect(m_person, &Orvel::PersonData::dataChanged, this, &DeclarativePersonData::photoImageProviderUriChanged);
    }
    // Emitted one after the other rather than chained to personChanged(), which would
    // reach the avatar's receivers before those of the person that came later.
    Q_EMIT personChanged();
    Q_EMIT photoImageProviderUriChanged();
}

QString DeclarativePersonData::personUri() const
{
    return m_personUri;
}

Orvel::PersonData *DeclarativePersonData::person() const
{
    return m_person;
}

QString DeclarativePersonData::photoImageProviderUri() const
{
    return Orvel::AvatarUri::forPerson(m_personUri);
}
