// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personrecord.h"

#include "jsonwriter.h"

#include <LumoPeopleBackend/abstractcontact.h>
#include <LumoPeople/personsmodel.h>

using Orvel::AbstractContact;
using Orvel::PersonsModel;

namespace
{
// Copies what is printed of one person out of the persons model and writes it as JSON. read()
// takes the merged values from the person row and one entry from each of its child rows; toJson()
// then works from these copies alone and no longer needs the model.
const QString s_contactsKey = QStringLiteral("contacts");
const QString s_emailsKey = QStringLiteral("emails");
const QString s_groupsKey = QStringLiteral("groups");
const QString s_idKey = QStringLiteral("id");
const QString s_nameKey = QStringLiteral("name");
const QString s_phoneNumbersKey = QStringLiteral("phoneNumbers");
const QString s_uriKey = QStringLiteral("uri");
}

PersonRecord PersonRecord::read(const QModelIndex &row)
{
    // The cast is unchecked: the row must be a valid index that comes straight from a
    // PersonsModel, not from a proxy over one.
    const auto *const model = static_cast<const PersonsModel *>(row.model());
    PersonRecord record;
    record.id = row.data(PersonsModel::PersonUriRole).toString();
    record.name = row.data(PersonsModel::FormattedNameRole).toString();
    record.emails = model->contactCustomProperty(row, AbstractContact::AllEmailsProperty).toStringList();
    record.phoneNumbers = model->contactCustomProperty(row, AbstractContact::AllPhoneNumbersProperty).toStringList();
    record.groups = model->contactCustomProperty(row, AbstractContact::GroupsProperty).toStringList();
    const int count = model->rowCount(row);
    record.contacts.reserve(count);
    for (int child = 0; child < count; ++child) {
        const QModelIndex contact = model->index(child, 0, row);
        record.contacts.append({contact.data(PersonsModel::ContactUriRole).toString(), contact.data(PersonsModel::FormattedNameRole).toString()});
    }
    return record;
}

QByteArray PersonRecord::toJson(int depth) const
{
    JsonWriter json(depth);
    json.beginObject();
    // The sorted order comes from the order of these calls, here and inside each contact, so a new
    // key has to be put in at its alphabetical place. Empty lists are written too, which keeps the
    // set of keys the same for each person.
    json.key(s_contactsKey);
    json.beginArray();
    for (const Contact &contact : contacts) {
        json.beginObject();
        json.key(s_nameKey);
        json.value(contact.name);
        json.key(s_uriKey);
        json.value(contact.uri);
        json.endObject();
    }
    json.endArray();
    json.key(s_emailsKey);
    json.value(emails);
    json.key(s_groupsKey);
    json.value(groups);
    json.key(s_idKey);
    json.value(id);
    json.key(s_nameKey);
    json.value(name);
    json.key(s_phoneNumbersKey);
    json.value(phoneNumbers);
    json.endObject();
    return json.take();
}
