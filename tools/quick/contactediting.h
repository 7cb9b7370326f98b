// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_QUICK_CONTACTEDITING_H
#define LUMOPEOPLE_QUICK_CONTACTEDITING_H

#include <QObject>
#include <QStringList>
#include <QVariantMap>

/**
 * What the QML window changes in the person database and the editable data sources:
 * merging persons, unmerging a contact, and editing the fields of one contact.
 *
 * A contact's fields go to the editor as the texts it shows (lists as lists of strings)
 * and come back the same way. A save writes only the fields the user changed, and none of
 * them when another program changed one of those fields since the editor opened.
 */
class ContactEditing : public QObject
{
    Q_OBJECT
    /** The field whose write the data source refused in the last save, or empty. */
    Q_PROPERTY(QString refusedField READ refusedField NOTIFY refusedFieldChanged)
public:
    enum SaveOutcome {
        Saved,
        NothingChanged,
        /** The data source refused a field; refusedField names it. */
        Refused,
        /** Another program changed a field the user changed, which is left as it was. */
        ChangedElsewhere,
        /** No editable data source holds the contact (any more). */
        NotEditable,
    };
    Q_ENUM(SaveOutcome)

    using QObject::QObject;

    /** The address books a new contact can go to, when a data source offers a choice: the collections of its folder. */
    Q_INVOKABLE QStringList addressBooks() const;
    /**
     * Creates a contact of @p properties in the address book @p addressBook, one of
     * addressBooks(); without one, in the first data source that takes it. Whether one did.
     */
    Q_INVOKABLE bool addContact(const QVariantMap &properties, const QString &addressBook) const;
    /** Merges the persons or contacts @p uris into one person; its URI, or empty when the database refused. */
    Q_INVOKABLE QString merge(const QStringList &uris) const;
    /** Takes the contact @p contactUri out of its person; whether the database did. */
    Q_INVOKABLE bool unmerge(const QString &contactUri) const;
    /** Dissolves the stored person that @p personUri names (its URI or a contact's); whether the database did. */
    Q_INVOKABLE bool separate(const QString &personUri) const;
    /** The contacts of the person that @p personUri names (its URI or a contact's); a lone contact is its own only one. */
    Q_INVOKABLE QStringList contactsOf(const QString &personUri) const;
    /**
     * What tells the contact @p contactUri apart from the person's other contacts: its
     * name and the address book (the folder of its vCard file) that holds it; the URI
     * when no data source holds it.
     */
    Q_INVOKABLE QString label(const QString &contactUri) const;
    /** Whether an editable data source holds the contact @p contactUri. */
    Q_INVOKABLE bool isEditable(const QString &contactUri) const;
    /** The contact's value of each editable field, keyed as the data sources key them. */
    Q_INVOKABLE QVariantMap fields(const QString &contactUri) const;
    /** Writes the fields of @p edited that differ from @p opened, the values the editor opened with. */
    Q_INVOKABLE ContactEditing::SaveOutcome save(const QString &contactUri, const QVariantMap &opened, const QVariantMap &edited);

    QString refusedField() const;

Q_SIGNALS:
    void refusedFieldChanged();

private:
    /** The stored person that @p uri names, a person URI or one of its contacts; empty for a lone contact. */
    static QString storedPerson(const QString &uri);
    void setRefusedField(const QString &key);

    QString m_refusedField;
};

#endif
