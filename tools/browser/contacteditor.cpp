// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contacteditor.h"

#include "listfieldeditor.h"
#include "sourcewarnings.h"

#include <LumoI18n/vlocalizedstring.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/abstracteditablecontact.h>
#include <LumoPeopleBackend/basepersonsdatasourcev2.h>
#include <LumoPeopleBackend/newcontactplace.h>
#include <LumoPeopleBackend/sourcedescription.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using Orvel::AbstractContact;

namespace
{
// Side in pixels of the square picture preview; showPicture() scales a picture down or up to fit
// it.
constexpr int s_pictureSide = 96;
constexpr int s_addressBookCharacters = 30;
// Each entry of the address book list carries the id of its source under the first role and, where
// the source names collections, the collection under the second. The first must stay Qt::UserRole,
// because QComboBox::addItem() stores its data argument there and fillAddressBooks() relies on
// that for sources without collections.
constexpr int s_sourceRole = Qt::UserRole;
constexpr int s_collectionRole = Qt::UserRole + 1;

// Translates at run time what QT_TRANSLATE_NOOP only marks in the tables below. The context here
// and in those marks has to be the same string, or the labels are looked up under a context they
// were not extracted for.
QString text(const char *message)
{
    return vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", message).toString();
}

/** A field of the dialog: the contact key it edits and its label. */
struct Field {
    // A reference, so that a table entry stands for AbstractContact's own key instead of a copy of
    // it.
    const QString &key;
    // The untranslated text; it goes through text() when it is shown, since the tables are set up
    // before a translation can be chosen.
    const char *label;
};

// In the order the dialog shows them.
const Field s_lineFields[] = {
    {AbstractContact::NameProperty, QT_TRANSLATE_NOOP("contact editor", "Name")},
    {AbstractContact::NicknameProperty, QT_TRANSLATE_NOOP("contact editor", "Nickname")},
    {AbstractContact::OrganizationProperty, QT_TRANSLATE_NOOP("contact editor", "Organization")},
    {AbstractContact::TitleProperty, QT_TRANSLATE_NOOP("contact editor", "Title")},
    {AbstractContact::BirthdayProperty, QT_TRANSLATE_NOOP("contact editor", "Birthday")},
};
// A key in this table gets a ListFieldEditor and is read and written as a string list, whereas the
// keys of the table above are single lines of text.
const Field s_listFields[] = {
    {AbstractContact::AllEmailsProperty, QT_TRANSLATE_NOOP("contact editor", "E-mail")},
    {AbstractContact::AllPhoneNumbersProperty, QT_TRANSLATE_NOOP("contact editor", "Phone")},
    {AbstractContact::AllImppProperty, QT_TRANSLATE_NOOP("contact editor", "Chat")},
    {AbstractContact::GroupsProperty, QT_TRANSLATE_NOOP("contact editor", "Groups")},
};
const Field s_noteField = {AbstractContact::NoteProperty, QT_TRANSLATE_NOOP("contact editor", "Note")};
const Field s_pictureField = {AbstractContact::PictureProperty, QT_TRANSLATE_NOOP("contact editor", "Picture")};

/** The label of the field that edits @p key. */
QString fieldLabel(const QString &key)
{
    for (const Field &field : s_lineFields) {
        if (field.key == key) {
            return text(field.label);
        }
    }
    for (const Field &field : s_listFields) {
        if (field.key == key) {
            return text(field.label);
        }
    }
    // The picture is the fallback, so a key outside editedKeys() would be labelled as the picture
    // too. Call this only with keys from that list.
    return text(key == s_noteField.key ? s_noteField.label : s_pictureField.label);
}

/** Every key the dialog edits. */
QStringList editedKeys()
{
    QStringList keys;
    for (const Field &field : s_lineFields) {
        keys.append(field.key);
    }
    for (const Field &field : s_listFields) {
        keys.append(field.key);
    }
    return keys << s_noteField.key << s_pictureField.key;
}

/** The value of @p key of @p contact, in the form the dialog edits it. */
QVariant editedValue(const AbstractContact::Ptr &contact, const QString &key)
{
    // A missing contact gives a null value, which the conversions below turn into an empty string
    // or list. The fields can thus be filled without a contact.
    const QVariant value = contact ? contact->customProperty(key) : QVariant();
    // The picture keeps its own type, because it may be an image or a link, and showPicture() and
    // sameValue() tell these apart by type.
    if (key == AbstractContact::PictureProperty) {
        return value;
    }
    // The prefix of the key decides the type: "all-" keys become string lists, others strings.
    // Values from the card then have the same types as those from editedValues(), so that
    // comparing the two finds changes in content and not in type.
    return key.startsWith(QLatin1String("all-")) ? QVariant(value.toStringList()) : QVariant(value.toString());
}

// The result has an entry for every key of editedKeys(), also when the contact is null. It serves
// both as the baseline m_shown and as the current state that changedElsewhere() holds against it.
QVariantMap valuesOf(const AbstractContact::Ptr &contact)
{
    QVariantMap values;
    const QStringList keys = editedKeys();
    for (const QString &key : keys) {
        values.insert(key, editedValue(contact, key));
    }
    return values;
}

/** Whether @p a and @p b are the same value; pictures by their pixels. */
bool sameValue(const QVariant &a, const QVariant &b)
{
    // QImage compares the contents, so two separately decoded copies of one picture are equal. An
    // image against a link or against no picture falls through to the comparison of QVariant.
    if (a.userType() == QMetaType::QImage && b.userType() == QMetaType::QImage) {
        return a.value<QImage>() == b.value<QImage>();
    }
    return a == b;
}

/** Whether @p value leaves its field empty. */
bool isEmptyValue(const QVariant &value)
{
    // Covers the forms that editedValues() produces: a null variant for no picture, an empty
    // string for a line or the note, an empty list for a list field. addContact() leaves such
    // values out, and saveChanges() passes them on as null.
    return value.isNull() || (value.userType() == QMetaType::QString && value.toString().isEmpty())
        || (value.userType() == QMetaType::QStringList && value.toStringList().isEmpty());
}

/** How the user knows the address book of @p source, which keeps no collections. */
QString addressBookName(Orvel::BasePersonsDataSource *source)
{
    // The most telling name wins: the place the source itself gives, then its id together with the
    // destination from its description, and the bare id when neither is there or both are empty.
    const auto *const place = qobject_cast<Orvel::NewContactPlace *>(source);
    if (place && !place->newContactPlace().isEmpty()) {
        return place->newContactPlace();
    }
    const auto *const description = qobject_cast<Orvel::SourceDescription *>(source);
    if (description && !description->newContactDestination().isEmpty()) {
        return vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor: source, where it puts new contacts", "%1: %2")
            .subs(source->dataSourceId())
            .subs(description->newContactDestination())
            .toString();
    }
    return source->dataSourceId();
}

QString changedElsewhereText()
{
    return text("The card was changed by another program. Reload it to see its current values, then make your changes again.");
}

/** The image formats Qt reads, as a file dialog filter. */
QString imageFilter()
{
    QStringList patterns;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QByteArray &format : formats) {
        // Formats such as png and jpeg give "*.png *.jpeg", which is put between the parentheses
        // where QFileDialog looks for its patterns.
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    }
    return vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", "Images (%1)").subs(patterns.join(QLatin1Char(' '))).toString();
}
}

ContactEditor::ContactEditor(QWidget *parent)
    : ContactEditor(QString(), true, parent)
{
}

ContactEditor::ContactEditor(const QString &contactUri, QWidget *parent)
    : ContactEditor(contactUri, false, parent)
{
}

// Both public constructors end here. The form is the same for a new and an existing contact; only
// the last part differs. A new contact gets a choice of address books and empty fields, an
// existing one a monitor on its URI, from which reload() fills the fields.
ContactEditor::ContactEditor(const QString &contactUri, bool isNew, QWidget *parent)
    : QDialog(parent)
    , m_contactUri(contactUri)
    , m_isNew(isNew)
    , m_addressBook(new QComboBox(this))
    , m_note(new QPlainTextEdit(this))
    , m_picturePreview(new QLabel(this))
    , m_removePicture(new QPushButton(text("Remove"), this))
    , m_message(new QLabel(this))
    , m_reload(new QPushButton(text("Reload"), this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(m_isNew ? text("New Contact") : text("Edit Contact"));

    // Has no parent yet; the scroll area takes ownership of it in setWidget() below.
    auto *const fields = new QWidget;
    auto *const form = new QFormLayout(fields);
    m_addressBook->setObjectName(QStringLiteral("addressBook"));
    // A long folder path is elided, not a reason for a wider dialog.
    m_addressBook->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_addressBook->setMinimumContentsLength(s_addressBookCharacters);
    form->addRow(text("Address book"), m_addressBook);
    for (const Field &field : s_lineFields) {
        auto *const line = new QLineEdit(fields);
        line->setObjectName(field.key);
        // The widgets are kept by contact key, so showValues() and editedValues() can go through
        // them without knowing the single fields. A field added to one of the tables is thereby
        // shown, read and saved as well.
        m_lines.insert(field.key, line);
        form->addRow(text(field.label), line);
    }
    m_lines.value(AbstractContact::BirthdayProperty)->setPlaceholderText(text("YYYY-MM-DD or --MM-DD"));
    for (const Field &field : s_listFields) {
        auto *const list = new ListFieldEditor(fields);
        list->setObjectName(field.key);
        m_lists.insert(field.key, list);
        form->addRow(text(field.label), list);
    }
    m_note->setObjectName(s_noteField.key);
    // Tab moves on to the next field instead of putting a tab character into the note.
    m_note->setTabChangesFocus(true);
    m_note->setMaximumHeight(m_note->fontMetrics().lineSpacing() * 4);
    form->addRow(text(s_noteField.label), m_note);

    auto *const picture = new QWidget(fields);
    auto *const choosePicture = new QPushButton(text("Choose…"), picture);
    choosePicture->setObjectName(QStringLiteral("choosePicture"));
    m_removePicture->setObjectName(QStringLiteral("removePicture"));
    m_picturePreview->setObjectName(QStringLiteral("picturePreview"));
    m_picturePreview->setFixedSize(s_pictureSide, s_pictureSide);
    m_picturePreview->setAlignment(Qt::AlignCenter);
    m_picturePreview->setWordWrap(true);
    auto *const pictureLayout = new QHBoxLayout(picture);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->addWidget(m_picturePreview);
    pictureLayout->addWidget(choosePicture, 0, Qt::AlignBottom);
    pictureLayout->addWidget(m_removePicture, 0, Qt::AlignBottom);
    pictureLayout->addStretch();
    form->addRow(text(s_pictureField.label), picture);

    // The fields scroll, so that the dialog fits small screens.
    auto *const scroll = new QScrollArea(this);
    scroll->setWidget(fields);
    // Lets the form follow the width of the dialog; otherwise it would stay at its own size inside
    // the scroll area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    // Messages can contain file paths and reasons given by a source, which must appear literally
    // and not be interpreted as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
    m_reload->setObjectName(QStringLiteral("reload"));
    m_reload->hide();
    m_buttons->setObjectName(QStringLiteral("buttons"));

    auto *const messageLayout = new QHBoxLayout;
    messageLayout->addWidget(m_message, 1);
    messageLayout->addWidget(m_reload, 0, Qt::AlignTop);
    auto *const layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(messageLayout);
    layout->addWidget(m_buttons);

    connect(choosePicture, &QPushButton::clicked, this, &ContactEditor::choosePicture);
    connect(m_removePicture, &QPushButton::clicked, this, &ContactEditor::removePicture);
    connect(m_reload, &QPushButton::clicked, this, &ContactEditor::reload);
    // Save does not close the dialog by itself: accept() does so only after the contact has been
    // stored.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &ContactEditor::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &ContactEditor::reject);

    if (m_isNew) {
        // Has to come before the count is read, since the list is empty until then.
        fillAddressBooks();
        // One address book needs no choice.
        const bool chooses = m_addressBook->count() > 1;
        m_addressBook->setVisible(chooses);
        form->labelForField(m_addressBook)->setVisible(chooses);
        // An empty map clears the fields and puts the preview and its Remove button into the state
        // for no picture.
        showValues(QVariantMap());
        return;
    }
    // The address book of an existing contact cannot be changed here, so the row is hidden along
    // with its label.
    form->labelForField(m_addressBook)->hide();
    m_addressBook->hide();
    Orvel::BasePersonsDataSource *const source = Orvel::PersonPluginManager::dataSource(m_contactUri.section(QLatin1Char(':'), 0, 0));
    // The dialog holds on to the monitor for as long as it is open, as saving asks it for the
    // current contact again and again. Without a source it stays null, which reload() and
    // changedElsewhere() treat like a missing contact.
    m_monitor = source ? source->contactMonitor(m_contactUri) : QSharedPointer<Orvel::ContactMonitor>();
    reload();
    if (m_monitor) {
        // A source still reading delivers the contact later.
        connect(m_monitor.data(), &Orvel::ContactMonitor::contactChanged, this, [this] {
            // Only a dialog that has no contact yet is filled from here. Once one is shown,
            // reloading would throw away what the user has typed; a change made meanwhile is found
            // by changedElsewhere() when saving.
            if (!m_showsContact) {
                reload();
            }
        });
    }
}

ContactEditor::~ContactEditor() = default;

QString ContactEditor::contactUri() const
{
    return m_contactUri;
}

// Lists the places a new contact can go to. A source with two collections and one without any give
// three entries: two reading "collection in place" and one with the name of the source.
void ContactEditor::fillAddressBooks()
{
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    for (Orvel::BasePersonsDataSource *source : sources) {
        // Sources that do not implement the second version of the interface are left out of the
        // choice.
        if (!qobject_cast<Orvel::BasePersonsDataSourceV2 *>(source)) {
            continue;
        }
        const QString id = source->dataSourceId();
        const auto *const place = qobject_cast<Orvel::NewContactPlace *>(source);
        // The list is empty when the source is no NewContactPlace, so the loop below runs only
        // where place is not null.
        const QStringList collections = place ? place->newContactCollections() : QStringList();
        for (const QString &collection : collections) {
            m_addressBook->addItem(vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor: collection in folder", "%1 in %2")
                                       .subs(collection)
                                       .subs(place->newContactPlace())
                                       .toString());
            // The entry was just appended and is therefore the last one, at count() - 1.
            m_addressBook->setItemData(m_addressBook->count() - 1, id, s_sourceRole);
            m_addressBook->setItemData(m_addressBook->count() - 1, collection, s_collectionRole);
        }
        if (collections.isEmpty()) {
            // No collection is stored with this entry. addContact() then reads an empty string for
            // it and sends no collection to the source.
            m_addressBook->addItem(addressBookName(source), id);
        }
    }
    if (m_addressBook->count() == 0) {
        showMessage(text("No address book can take new contacts."));
        m_buttons->button(QDialogButtonBox::Save)->setEnabled(false);
    }
}

// Drops the edits in the fields and starts again from the contact as the monitor has it now. It
// runs when the dialog opens on an existing contact, when a contact arrives late and when the user
// presses Reload.
void ContactEditor::reload()
{
    m_message->hide();
    m_reload->hide();
    const AbstractContact::Ptr contact = m_monitor ? m_monitor->contact() : AbstractContact::Ptr();
    m_showsContact = contact.data() != nullptr;
    // Without a contact there is nothing to save into; a later reload that finds one enables the
    // button again.
    m_buttons->button(QDialogButtonBox::Save)->setEnabled(m_showsContact);
    if (!m_showsContact) {
        showMessage(text("The contact is no longer in its address book."));
    }
    // The baseline for saving: saveChanges() writes only what differs from it, and
    // changedElsewhere() takes a card that differs from it as changed by others. It must be
    // renewed together with the fields.
    m_shown = valuesOf(contact);
    showValues(m_shown);
}

// Goes through the widgets and not through the map, so a key missing from the map empties its
// field instead of leaving the old text there.
void ContactEditor::showValues(const QVariantMap &values)
{
    for (auto line = m_lines.cbegin(); line != m_lines.cend(); ++line) {
        line.value()->setText(values.value(line.key()).toString());
    }
    for (auto list = m_lists.cbegin(); list != m_lists.cend(); ++list) {
        list.value()->setValues(values.value(list.key()).toStringList());
    }
    m_note->setPlainText(values.value(AbstractContact::NoteProperty).toString());
    m_picture = values.value(AbstractContact::PictureProperty);
    showPicture();
}

// Collects what the fields hold now, under the same keys as editedKeys(). White space around lines
// and around the note is removed, so a name of blanks counts as empty. The picture comes from
// m_picture, as the preview has only a scaled copy or a text.
QVariantMap ContactEditor::editedValues() const
{
    QVariantMap values;
    for (auto line = m_lines.cbegin(); line != m_lines.cend(); ++line) {
        values.insert(line.key(), line.value()->text().trimmed());
    }
    for (auto list = m_lists.cbegin(); list != m_lists.cend(); ++list) {
        values.insert(list.key(), list.value()->values());
    }
    values.insert(AbstractContact::NoteProperty, m_note->toPlainText().trimmed());
    values.insert(AbstractContact::PictureProperty, m_picture);
    return values;
}

void ContactEditor::choosePicture()
{
    auto *const dialog = new QFileDialog(this, text("Choose a Picture"), QString(), imageFilter());
    dialog->setObjectName(QStringLiteral("pictureFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The dialog does not block; the file arrives through this signal. If the user cancels, it is
    // not emitted and the picture stays as it was.
    connect(dialog, &QFileDialog::fileSelected, this, &ContactEditor::setPictureFile);
    dialog->open();
}

// Replaces the picture in the dialog only; the card gets it on Save. When the file is refused, a
// message says why, false is returned and the previous picture remains.
bool ContactEditor::setPictureFile(const QString &path)
{
    QImageReader reader(path);
    // The header first: a picture too large to decode is never decoded.
    const QSize size = reader.size();
    // A size the reader cannot determine passes this check, but is caught below, where nothing is
    // read without a valid size.
    if (size.isValid() && !AbstractContact::isAllowedPictureSize(size)) {
        showMessage(vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", "The picture has %1 × %2 pixels; a picture may have at most %3 million.")
                        .subs(QString::number(size.width()))
                        .subs(QString::number(size.height()))
                        .subs(QString::number(AbstractContact::MaximumPicturePixels / 1000000))
                        .toString());
        return false;
    }
    // A file whose header gives no size is not decoded at all, since its size could not be held
    // against the limit first. It ends as a null image and is reported as unreadable.
    const QImage image = size.isValid() ? reader.read() : QImage();
    if (image.isNull()) {
        showMessage(vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", "“%1” cannot be read as a picture: %2").subs(path).subs(reader.errorString()).toString());
        return false;
    }
    m_message->hide();
    m_picture = image;
    showPicture();
    return true;
}

void ContactEditor::removePicture()
{
    // A null variant means no picture. For an existing contact that had one, saveChanges() sees
    // the difference and takes the property out of the card.
    m_picture = QVariant();
    showPicture();
}

void ContactEditor::showPicture()
{
    m_removePicture->setEnabled(!m_picture.isNull());
    if (m_picture.userType() == QMetaType::QImage) {
        // Only the preview is scaled, m_picture keeps the full image. The proportions are kept, so
        // 400 × 200 pixels become 96 × 48.
        const QImage image = m_picture.value<QImage>().scaled(s_pictureSide, s_pictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_picturePreview->setPixmap(QPixmap::fromImage(image));
        return;
    }
    // A picture the card only links to is kept as it is, unless the user replaces it.
    m_picturePreview->setText(m_picture.isNull() ? text("No picture") : text("Linked picture"));
}

// Closes the dialog only if the contact was stored. Otherwise it stays open with the entries and a
// message, and the user can correct them and try again.
void ContactEditor::accept()
{
    if (m_isNew ? addContact() : saveChanges()) {
        QDialog::accept();
    }
}

// Returns true once the source has taken the contact. Each refusal shows its reason and returns
// false, with the fields untouched.
bool ContactEditor::addContact()
{
    const QVariantMap values = editedValues();
    if (values.value(AbstractContact::NameProperty).toString().isEmpty()) {
        showMessage(text("A new contact needs a name."));
        m_lines.value(AbstractContact::NameProperty)->setFocus();
        return false;
    }
    QVariantMap properties;
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        // Fields left empty are not sent, so the new card does not get empty properties.
        if (!isEmptyValue(value.value())) {
            properties.insert(value.key(), value.value());
        }
    }
    const QString sourceId = m_addressBook->currentData(s_sourceRole).toString();
    const QString collection = m_addressBook->currentData(s_collectionRole).toString();
    if (!collection.isEmpty()) {
        properties.insert(AbstractContact::CollectionProperty, collection);
    }
    const auto *const place = qobject_cast<Orvel::NewContactPlace *>(Orvel::PersonPluginManager::dataSource(sourceId));
    const QString refusal = place ? place->newContactRefusal() : QString();
    // A null string means that the place accepts contacts. The test is isNull() and not isEmpty(),
    // so an empty but non-null answer still counts as a refusal.
    if (!refusal.isNull()) {
        showMessage(vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", "The address book cannot take the contact: %1").subs(refusal).toString());
        return false;
    }
    // Must exist before the source is called, for its last() is asked afterwards for the reason of
    // a failure. When there is none, the message does without it.
    const SourceWarnings warnings;
    if (Orvel::PersonPluginManager::addContact(properties, sourceId)) {
        return true;
    }
    const QString reason = warnings.last();
    showMessage(reason.isEmpty() ? text("The address book did not create the contact.")
                                 : vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", "The address book did not create the contact: %1").subs(reason).toString());
    return false;
}

// Writes the changed fields one at a time and stops at the first failure. Fields written before
// that stay in the card, and m_shown already has them, so pressing Save again goes on with the
// rest. If only the phone numbers were edited, there is a single write.
bool ContactEditor::saveChanges()
{
    // Checked before anything is written, so that values from another program are not overwritten
    // unseen. A false result also guarantees that m_monitor and its contact are not null, which
    // the loop relies on.
    if (changedElsewhere()) {
        showMessage(changedElsewhereText(), true);
        return false;
    }
    const QVariantMap values = editedValues();
    const QStringList keys = editedKeys();
    for (const QString &key : keys) {
        const QVariant value = values.value(key);
        if (sameValue(value, m_shown.value(key))) {
            continue;
        }
        // Asked for anew for each changed key, so that a write goes to the contact the monitor has
        // after the previous one.
        const AbstractContact::Ptr contact = m_monitor->contact();
        auto *const editable = dynamic_cast<Orvel::AbstractEditableContact *>(contact.data());
        if (!editable) {
            showMessage(text("This address book does not let its contacts be changed."));
            return false;
        }
        // Made per field, so that a reason reported below belongs to this write and not to an
        // earlier one.
        const SourceWarnings warnings;
        // A null value takes the property out of the card; an empty one would leave it there, empty.
        if (!editable->setCustomProperty(key, isEmptyValue(value) ? QVariant() : value)) {
            // A card that no longer matches the baseline is the more useful explanation for the
            // refusal, and one that Reload can resolve. Otherwise the refusal is reported with the
            // label of the field and the reason, if there is one.
            if (changedElsewhere()) {
                showMessage(changedElsewhereText(), true);
                return false;
            }
            const QString reason = warnings.last();
            const VLocalizedString refused = reason.isEmpty()
                ? vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", "The address book refused the new value of “%1”.").subs(fieldLabel(key))
                : vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", "The address book refused the new value of “%1”: %2").subs(fieldLabel(key)).subs(reason);
            showMessage(refused.toString());
            return false;
        }
        // As the source stored it: the next check for changes by others compares with that.
        m_shown.insert(key, editedValue(m_monitor->contact(), key));
        // A source that had not yet noticed a change by another program takes it in when
        // writing; the fields not written yet are then left alone.
        if (changedElsewhere()) {
            // The value just written is kept. Reload then shows it next to the other program's
            // values, while edits not yet written are lost and have to be made again.
            showMessage(changedElsewhereText(), true);
            return false;
        }
    }
    return true;
}

// Compares the contact of the monitor with m_shown, for the keys the dialog edits; a change to
// another property of the card goes unnoticed. With one phone number in m_shown and two in the
// card the result is true.
bool ContactEditor::changedElsewhere() const
{
    const AbstractContact::Ptr contact = m_monitor ? m_monitor->contact() : AbstractContact::Ptr();
    if (!contact) {
        // A contact that has disappeared counts as changed, so callers may use the monitor's
        // contact after a false result.
        return true;
    }
    const QVariantMap current = valuesOf(contact);
    for (auto value = current.cbegin(); value != current.cend(); ++value) {
        if (!sameValue(value.value(), m_shown.value(value.key()))) {
            return true;
        }
    }
    return false;
}

void ContactEditor::showMessage(const QString &message, bool offerReload)
{
    m_message->setText(message);
    m_message->show();
    // Set on each call, so a message without the offer also removes a Reload button left from an
    // earlier one.
    m_reload->setVisible(offerReload);
}
