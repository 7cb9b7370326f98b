// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDCONTACT_H
#define VCARDCONTACT_H

#include "vcardheldtext.h"

#include <LumoPeopleBackend/abstracteditablecontact.h>

#include <QPointer>
#include <QString>

class VCardStore;

/**
 * One card of a vCard file, as read at one moment. A changed card becomes a new contact
 * object; changing a property writes it back to the file.
 *
 * It holds nothing but the card's text, shared with the index, and draws each property
 * from the lines it depends on when asked (VCardContactMapping::contactProperty()): a
 * parsed card and its converted properties would take several times the memory of the
 * text, for every contact of an address book. The picture and the whole card of a text
 * held without its photo (VCardHeldText) are read from the file; when the file no longer
 * holds the card, the contact has neither, and the source announces the changed card at
 * its next rescan. Being unchanging, it may be read from any thread.
 */
class VCardContact : public Orvel::AbstractEditableContact
{
public:
    /** The card of text @p text of the file @p fileName in the folder @p collection, named @p uri. */
    VCardContact(const QString &uri, const QString &collection, const QString &fileName, const VCardHeldText &text,
                 VCardStore *store);
    ~VCardContact() override;

    /** The canonical absolute path of the file that holds the card: its VCardFileProperty. */
    QString path() const;

    QVariant customProperty(const QString &key) const override;
    /** Writes the property into the card's file; the changed contact is announced as soon as it is written. */
    bool setCustomProperty(const QString &key, const QVariant &value) override;

private:
    QString const m_uri;
    // Shared with the index: its collections by path, their files by name.
    QString const m_collection;
    QString const m_fileName;
    VCardHeldText const m_text;
    QPointer<VCardStore> const m_store;
};

#endif
