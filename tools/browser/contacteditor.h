// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_CONTACTEDITOR_H
#define LUMOPEOPLE_BROWSER_CONTACTEDITOR_H

#include <LumoPeopleBackend/contactmonitor.h>

#include <QDialog>
#include <QHash>
#include <QSharedPointer>
#include <QVariantMap>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ListFieldEditor;

/**
 * Adds a contact to an address book, or edits one, field by field: every field the
 * address books store (name, nickname, e-mail addresses, phone numbers, organization,
 * title, birthday, note, groups, chat addresses and picture).
 *
 * A new contact goes to the address book the user chooses when several take new
 * contacts: every collection of a source that keeps its contacts in collections, and
 * every other editable source. An edit writes only the fields the user changed, through
 * the contact's data source. What a source refuses is said in the dialog, with the
 * reason the source gives; the dialog then stays open with the user's values. A contact
 * changed by another program since the dialog showed it is not written over: the dialog
 * says so and offers to show the current values instead.
 */
class ContactEditor : public QDialog
{
    Q_OBJECT
public:
    /** A dialog that creates a contact. */
    explicit ContactEditor(QWidget *parent = nullptr);
    /** A dialog that edits the contact @p contactUri. */
    explicit ContactEditor(const QString &contactUri, QWidget *parent = nullptr);
    ~ContactEditor() override;

    /** The contact the dialog edits; empty when it creates one. */
    QString contactUri() const;

public Q_SLOTS:
    /** Creates or changes the contact and closes the dialog; keeps it open, saying why, when that fails. */
    void accept() override;
    /** Shows the contact's current values in place of the user's edits. */
    void reload();
    /** Takes the picture of the image file @p path; false, saying why in the dialog, when it cannot be one. */
    bool setPictureFile(const QString &path);

private:
    ContactEditor(const QString &contactUri, bool isNew, QWidget *parent);
    void fillAddressBooks();
    void choosePicture();
    void removePicture();
    void showPicture();
    QVariantMap editedValues() const;
    void showValues(const QVariantMap &values);
    bool addContact();
    bool saveChanges();
    bool changedElsewhere() const;
    void showMessage(const QString &text, bool offerReload = false);

    const QString m_contactUri;
    const bool m_isNew;
    QSharedPointer<Orvel::ContactMonitor> m_monitor;
    QComboBox *const m_addressBook;
    QHash<QString, QLineEdit *> m_lines;
    QHash<QString, ListFieldEditor *> m_lists;
    QPlainTextEdit *const m_note;
    QLabel *const m_picturePreview;
    QPushButton *const m_removePicture;
    QLabel *const m_message;
    QPushButton *const m_reload;
    QDialogButtonBox *const m_buttons;
    // The values the dialog showed, as the contact held them; what the user changed is told against them.
    QVariantMap m_shown;
    QVariant m_picture;
    bool m_showsContact = false;
};

#endif
