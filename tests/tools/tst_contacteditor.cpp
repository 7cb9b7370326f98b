// SPDX-License-Identifier: LGPL-2.1-or-later
#include "browserwindow.h"
#include "contacteditor.h"
#include "testdatasource.h"
#include "vcarddatasource.h"

#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/abstractcontact.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>

using Orvel::AbstractContact;

namespace
{
// The folder of cards reaches the VCardDataSource through this variable, so useSource() has to set
// it before it makes the source.
const char s_vcardPathVariable[] = "LUMOPEOPLE_VCARD_PATH";
// The file watch of the source answers within a second on a quiet machine.
constexpr int s_watchTimeoutMs = 20000;

// Several tests compare Ann's file with this text byte for byte, and others derive a changed card
// from it with replace(). A replace() whose search text is no longer found here changes nothing,
// so edit the two together.
const QByteArray s_annCard = "BEGIN:VCARD\r\n"
                             "VERSION:4.0\r\n"
                             "UID:ann\r\n"
                             "FN:Ann Example\r\n"
                             "EMAIL:ann@example.org\r\n"
                             "TEL:+1 555 0100\r\n"
                             "ORG:Example Works\r\n"
                             "TITLE:Engineer\r\n"
                             "END:VCARD\r\n";

/** How a field is edited in a case of editsEachKindOfField(). */
enum class Edit { Retype, AddRow, RemoveFirstRow, Note };
}
// Lets Edit be a column of test data, for addColumn() and QFETCH. The macro specializes a template
// of Qt and has to stand outside any namespace, which is why the unnamed one is closed before it
// and opened again after it.
Q_DECLARE_METATYPE(Edit)

namespace
{

// A file that cannot be opened reads as empty, the same as a file without contents.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file in place. The file is closed, and so flushed, by the time the function
// returns, so a caller may have the card read right away.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Finds the button by its role and not by its text, so it works in any language. The result is
// null if the box has no such button.
QPushButton *dialogButton(ContactEditor *editor, QDialogButtonBox::StandardButton which)
{
    return editor->findChild<QDialogButtonBox *>(QStringLiteral("buttons"))->button(which);
}

/** Clicks into @p line and types @p text in place of what it held. */
void retype(QLineEdit *line, const QString &text)
{
    QTest::mouseClick(line, Qt::LeftButton);
    // Selecting everything and deleting it is a step of its own, so that an empty text leaves the
    // field empty: for "Engineer" and an empty text nothing is typed after the deletion, and the
    // title is cleared.
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

/** Adds a row to the list field @p list with the add button and types @p text into it. */
void addRow(QWidget *list, const QString &text)
{
    QTest::mouseClick(list->findChild<QPushButton *>(QStringLiteral("addRow")), Qt::LeftButton);
    QLineEdit *rowEditor = nullptr;
    // The editor of the new row is found as the line edit that holds the keyboard focus. On a
    // timeout the macro leaves only this helper: the test is marked as failed, but its function
    // goes on with the next line.
    QTRY_VERIFY((rowEditor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
    QTest::keyClicks(rowEditor, text);
    QTest::keyClick(rowEditor, Qt::Key_Return);
    // Waits until the row's editor has given up the focus, so that a following addRow() cannot
    // take it for the editor of its own row. The editor may be deleted by then: its pointer is
    // compared but never followed.
    QTRY_VERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()) || QApplication::focusWidget() != rowEditor);
}

void removeFirstRow(QWidget *list)
{
    auto *const rows = list->findChild<QListWidget *>(QStringLiteral("rows"));
    QVERIFY(rows->count() > 0);
    // The item's rectangle is in coordinates of the viewport, which is also the widget that takes
    // the mouse events of a list. The click picks the row that the remove button is to act on.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualItemRect(rows->item(0)).center());
    QTest::mouseClick(list->findChild<QPushButton *>(QStringLiteral("removeRow")), Qt::LeftButton);
}

// Gives an empty string while no message is shown. A label also counts as invisible once its
// dialog is closed, so after a successful save this is empty whatever the label holds; the tests
// check result() as well.
QString shownMessage(ContactEditor *editor)
{
    const auto *const message = editor->findChild<QLabel *>(QStringLiteral("message"));
    return message->isVisible() ? message->text() : QString();
}

/** The cards written into @p folder but Ann's. */
QStringList newCards(const QString &folder)
{
    // A folder that is missing or has no cards gives an empty list. Ann's card is taken out by its
    // file name, which does nothing in the folder "work", so one helper serves both collections.
    QStringList cards = QDir(folder).entryList({QStringLiteral("*.vcf")}, QDir::Files);
    cards.removeAll(QStringLiteral("ann.vcf"));
    for (QString &card : cards) {
        card = folder + QLatin1Char('/') + card;
    }
    return cards;
}
}

/** The browser's contact editor driven as its user drives it, over folders of cards of the test's own. */
class ContactEditorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this once, before the first test, but init() and cleanup() around every test
    // function and around each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    void addsAContactToTheChosenAddressBook_data();
    void addsAContactToTheChosenAddressBook();
    void editsEachKindOfField_data();
    void editsEachKindOfField();
    void picksAPictureAndRefusesAnOversizedOne();
    void showsTheRefusalOfTheSource();
    void showsWhyANewContactCannotBeAdded();
    void saysThatAReadOnlySourceKeepsItsContacts();
    void keepsAChangeByAnotherProgram();
    void keepsAChangeTheSourceHasNotNoticedYet();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void windowOpensTheEditor();
    void windowEditsTheContactPickedInThePanel();
    // The test functions run in the order declared here. This one sets the locale of the process
    // and does not set it back, so a test placed after it would run under that locale.
    void speaksGerman();

private:
    /** Shows @p window over the source now registered and waits until it has a current person. */
    void showWindow(BrowserWindow *window);
    /** Registers a fresh vCard source reading @p folder and waits until it has listed its cards. */
    void useSource(const QString &folder);
    // Takes ownership of @p editor, deletes the dialog shown before it and returns @p editor once
    // it is exposed.
    ContactEditor *show(ContactEditor *editor);
    template<typename Widget>
    Widget *field(const QString &key) const
    {
        // The fields of the dialog carry the property key as their object name. The result is null
        // if there is no such field or if it is not a Widget.
        return m_editor->findChild<Widget *>(key);
    }

    QTemporaryDir m_dir;
    // The folder the source reads in the current test or data row, with the collections "personal"
    // and "work" below it.
    QString m_contacts;
    QString m_annFile;
    // Ann's URI as the source reports it, read from the listing and not put together here.
    QString m_annUri;
    // The contacts as the source now registered knows them, which can lag behind the files on disk
    // until its file watch answers.
    QSharedPointer<Orvel::AllContactsMonitor> m_listing;
    // The dialog last given to show(). Editors opened by a BrowserWindow are children of that
    // window and are not kept here.
    std::unique_ptr<ContactEditor> m_editor;
};

void ContactEditorTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // The database is chosen once per process, so this first call with a path settles it for all
    // tests. They share it, which is why cleanup() has to take out the persons a test has merged.
    QVERIFY(PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")))->isUsable());
}

void ContactEditorTest::init()
{
    // Two collections, Ann in the first.
    m_contacts = m_dir.filePath(QStringLiteral("contacts-%1").arg(QString::fromLatin1(QTest::currentTestFunction())));
    // All rows of a data-driven test have the same function name, so the row's tag goes into the
    // folder name too and no row finds the cards of another. It is hashed because tags such as
    // "text: name" hold spaces and colons.
    if (QTest::currentDataTag()) {
        m_contacts += QLatin1Char('-') + QString::number(qHash(QByteArray(QTest::currentDataTag())));
    }
    QVERIFY(QDir().mkpath(m_contacts + QStringLiteral("/personal")));
    QVERIFY(QDir().mkpath(m_contacts + QStringLiteral("/work")));
    m_annFile = m_contacts + QStringLiteral("/personal/ann.vcf");
    QVERIFY(writeFile(m_annFile, s_annCard));
    // Ann's card has to be on disk by now, so that the first listing of the source already holds
    // her and her URI can be read from it.
    useSource(m_contacts);
    const QStringList uris = m_listing->contacts().keys();
    QCOMPARE(uris.size(), 1);
    m_annUri = uris.first();
}

void ContactEditorTest::cleanup()
{
    // The dialog goes first, while the source it works on is still registered.
    m_editor.reset();
    PersonManager *const manager = PersonManager::instance();
    // A person is listed once for each of its contacts, so without uniqueKeys() a person merged
    // from two contacts would be unmerged twice. The keys are a copy, so the loop may change the
    // database.
    const QStringList persons = manager->allPersons().uniqueKeys();
    for (const QString &person : persons) {
        QVERIFY(manager->unmergeContact(person));
    }
    // The monitor of the old source is let go before the source is taken out of the registry.
    m_listing.clear();
    Orvel::PersonPluginManager::setDataSourcePlugins({});
}

void ContactEditorTest::useSource(const QString &folder)
{
    m_listing.clear();
    // Has to come before the source is made in the next statement, as the source learns its folder
    // from here.
    qputenv(s_vcardPathVariable, QFile::encodeName(folder));
    auto *const source = new VCardDataSource(nullptr, {});
    Orvel::PersonPluginManager::setDataSourcePlugins({{QStringLiteral("vcard"), source}});
    m_listing = source->allContactsMonitor();
    QVERIFY(m_listing);
    // Complete only means that the source is done looking, not that it found cards: the test with
    // the missing folder passes through here as well. The macro runs the event loop meanwhile, so
    // the source can work.
    QTRY_VERIFY(m_listing->isInitialFetchComplete());
}

ContactEditor *ContactEditorTest::show(ContactEditor *editor)
{
    // Deletes the dialog of an earlier show() in the same test, so field() cannot find widgets of
    // the old one.
    m_editor.reset(editor);
    editor->resize(520, 900);
    editor->show();
    // On failure QVERIFY returns without a value, which does not compile in a function that
    // returns a pointer. The lambda takes that return, so a failure marks the test as failed and
    // the editor is still returned.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(editor)); }();
    return editor;
}

void ContactEditorTest::addsAContactToTheChosenAddressBook_data()
{
    // How often the Down key is pressed in the address book box, which starts at its first entry:
    // none leaves "personal", one reaches "work".
    QTest::addColumn<int>("downPresses");
    QTest::addColumn<QString>("collection");
    QTest::newRow("first collection") << 0 << QStringLiteral("personal");
    QTest::newRow("second collection") << 1 << QStringLiteral("work");
}

void ContactEditorTest::addsAContactToTheChosenAddressBook()
{
    QFETCH(int, downPresses);
    QFETCH(QString, collection);
    show(new ContactEditor);
    auto *const addressBook = m_editor->findChild<QComboBox *>(QStringLiteral("addressBook"));
    QVERIFY(addressBook->isVisible());
    QCOMPARE(addressBook->count(), 2);
    addressBook->setFocus();
    for (int i = 0; i < downPresses; ++i) {
        QTest::keyClick(addressBook, Qt::Key_Down);
    }
    // Only the start is compared, as the entry may say more than the name of the collection.
    QVERIFY(addressBook->currentText().startsWith(collection));

    retype(field<QLineEdit>(AbstractContact::NameProperty), QStringLiteral("Zoe New"));
    addRow(field<QWidget>(AbstractContact::AllEmailsProperty), QStringLiteral("zoe@example.org"));
    addRow(field<QWidget>(AbstractContact::AllEmailsProperty), QStringLiteral("zoe@work.example"));
    addRow(field<QWidget>(AbstractContact::AllPhoneNumbersProperty), QStringLiteral("+1 555 0111"));
    addRow(field<QWidget>(AbstractContact::AllPhoneNumbersProperty), QStringLiteral("+1 555 0122"));
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Save), Qt::LeftButton);

    QCOMPARE(shownMessage(m_editor.get()), QString());
    QCOMPARE(m_editor->result(), int(QDialog::Accepted));
    // The source chooses the file name of a new card, so the card is found as the one file beside
    // Ann's.
    const QStringList written = newCards(m_contacts + QLatin1Char('/') + collection);
    QCOMPARE(written.size(), 1);
    const QByteArray card = fileContents(written.first());
    for (const char *expected : {"FN:Zoe New", "zoe@example.org", "zoe@work.example", "+1 555 0111", "+1 555 0122"}) {
        QVERIFY2(card.contains(expected), card.constData());
    }
    // Two addresses and two numbers were typed, so each has to have a line of its own: neither
    // lost, nor written twice.
    QCOMPARE(card.count("EMAIL"), 2);
    QCOMPARE(card.count("TEL"), 2);
}

void ContactEditorTest::editsEachKindOfField_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("typed");
    // The parts that the saved card must contain, and in the next column one that it must no
    // longer contain. An empty "gone" means that nothing is checked for absence.
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<QByteArray>("gone");
    QTest::newRow("text: name") << AbstractContact::NameProperty << Edit::Retype << QStringLiteral("Ann Other") << QByteArrayList{"FN:Ann Other"}
                                << QByteArray("FN:Ann Example");
    QTest::newRow("text: nickname") << AbstractContact::NicknameProperty << Edit::Retype << QStringLiteral("Annie") << QByteArrayList{"NICKNAME:Annie"}
                                    << QByteArray();
    QTest::newRow("text: organization") << AbstractContact::OrganizationProperty << Edit::Retype << QStringLiteral("Acme Labs")
                                        << QByteArrayList{"ORG:Acme Labs"} << QByteArray("Example Works");
    // Nothing is typed after the old title is deleted. The whole TITLE line has to go, not just
    // its value.
    QTest::newRow("text: title cleared") << AbstractContact::TitleProperty << Edit::Retype << QString() << QByteArrayList{} << QByteArray("TITLE");
    QTest::newRow("date: birthday") << AbstractContact::BirthdayProperty << Edit::Retype << QStringLiteral("1985-04-12")
                                    << QByteArrayList{"BDAY:1985-04-12"} << QByteArray();
    // A birthday without a year: the 29th of February has to be accepted although no year tells
    // whether it is a leap year.
    QTest::newRow("date: day of the year") << AbstractContact::BirthdayProperty << Edit::Retype << QStringLiteral("--0229")
                                           << QByteArrayList{"BDAY:--0229"} << QByteArray();
    QTest::newRow("note") << AbstractContact::NoteProperty << Edit::Note << QStringLiteral("Met at the fair") << QByteArrayList{"NOTE:Met at the fair"}
                          << QByteArray();
    // Both addresses are expected, so a save that replaced the list instead of adding to it would
    // fail.
    QTest::newRow("list: e-mail added") << AbstractContact::AllEmailsProperty << Edit::AddRow << QStringLiteral("ann@work.example")
                                        << QByteArrayList{"ann@example.org", "ann@work.example"} << QByteArray();
    QTest::newRow("list: e-mail removed") << AbstractContact::AllEmailsProperty << Edit::RemoveFirstRow << QString() << QByteArrayList{}
                                          << QByteArray("EMAIL");
    QTest::newRow("list: phone added") << AbstractContact::AllPhoneNumbersProperty << Edit::AddRow << QStringLiteral("+1 555 0199")
                                       << QByteArrayList{"+1 555 0100", "+1 555 0199"} << QByteArray();
    QTest::newRow("list: group") << AbstractContact::GroupsProperty << Edit::AddRow << QStringLiteral("Friends") << QByteArrayList{"CATEGORIES:Friends"}
                                 << QByteArray();
    QTest::newRow("list: chat address") << AbstractContact::AllImppProperty << Edit::AddRow << QStringLiteral("xmpp:ann@example.org")
                                        << QByteArrayList{"IMPP:xmpp:ann@example.org"} << QByteArray();
}

void ContactEditorTest::editsEachKindOfField()
{
    QFETCH(QString, key);
    QFETCH(Edit, edit);
    QFETCH(QString, typed);
    QFETCH(QByteArrayList, expected);
    QFETCH(QByteArray, gone);
    show(new ContactEditor(m_annUri));
    // Shows that the dialog has loaded Ann's values before anything is edited.
    QCOMPARE(field<QLineEdit>(AbstractContact::NameProperty)->text(), QStringLiteral("Ann Example"));
    switch (edit) {
    case Edit::Retype:
        retype(field<QLineEdit>(key), typed);
        break;
    case Edit::AddRow:
        addRow(field<QWidget>(key), typed);
        break;
    case Edit::RemoveFirstRow:
        removeFirstRow(field<QWidget>(key));
        break;
    case Edit::Note:
        // In a plain text edit the viewport takes the mouse events, while the keys go to the
        // widget itself. Ann's card has no note, so nothing needs to be cleared first.
        QTest::mouseClick(field<QPlainTextEdit>(key)->viewport(), Qt::LeftButton);
        QTest::keyClicks(field<QPlainTextEdit>(key), typed);
        break;
    }
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Save), Qt::LeftButton);

    QCOMPARE(shownMessage(m_editor.get()), QString());
    QCOMPARE(m_editor->result(), int(QDialog::Accepted));
    const QByteArray card = fileContents(m_annFile);
    for (const QByteArray &line : qAsConst(expected)) {
        QVERIFY2(card.contains(line), card.constData());
    }
    // Every byte array contains the empty one, so the rows without a "gone" part would fail
    // without this condition.
    if (!gone.isEmpty()) {
        QVERIFY2(!card.contains(gone), card.constData());
    }
    // The other fields are left as they were.
    QVERIFY2(key == AbstractContact::TitleProperty || card.contains("TITLE:Engineer"), card.constData());
}

void ContactEditorTest::picksAPictureAndRefusesAnOversizedOne()
{
    const QString picture = m_dir.filePath(QStringLiteral("face.png"));
    QImage face(8, 8, QImage::Format_RGB32);
    face.fill(Qt::red);
    QVERIFY(face.save(picture));
    // A header claiming 10000 × 10000 pixels, which is never decoded.
    const QString oversized = m_dir.filePath(QStringLiteral("huge.ppm"));
    QVERIFY(writeFile(oversized, "P6\n10000 10000\n255\n"));

    show(new ContactEditor(m_annUri));
    QCOMPARE(m_editor->findChild<QLabel *>(QStringLiteral("picturePreview"))->text(), QStringLiteral("No picture"));
    // The oversized file comes first, so that the empty message after the loop also shows that a
    // good picture clears the earlier refusal.
    for (const QString &path : {oversized, picture}) {
        QTest::mouseClick(m_editor->findChild<QPushButton *>(QStringLiteral("choosePicture")), Qt::LeftButton);
        QFileDialog *dialog = nullptr;
        // The file dialog is looked up anew until it is there and visible, since only then can it
        // take the keys. The assignment inside the macro keeps the pointer for the lines below.
        QTRY_VERIFY((dialog = m_editor->findChild<QFileDialog *>(QStringLiteral("pictureFileDialog"))) && dialog->isVisible());
        auto *const fileName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(fileName);
        // Picked as in the dialog's list: typed, the keys would go to the completion's popup.
        dialog->selectFile(path);
        // Makes sure that the selection has reached the line edit before Return accepts it.
        QCOMPARE(fileName->text(), QFileInfo(path).fileName());
        QTest::keyClick(fileName, Qt::Key_Return);
        // Waits until the file dialog is deleted and not merely hidden. Otherwise the next round
        // could find the old dialog under the same name.
        QTRY_VERIFY(!m_editor->findChild<QFileDialog *>(QStringLiteral("pictureFileDialog")));
        if (path == oversized) {
            QVERIFY2(shownMessage(m_editor.get()).contains(QStringLiteral("10000 × 10000 pixels")), qPrintable(shownMessage(m_editor.get())));
        }
    }
    QCOMPARE(shownMessage(m_editor.get()), QString());
    // The preview shows the picture in place of the words.
    QCOMPARE(m_editor->findChild<QLabel *>(QStringLiteral("picturePreview"))->text(), QString());
    QVERIFY(m_editor->findChild<QPushButton *>(QStringLiteral("removePicture"))->isEnabled());
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Save), Qt::LeftButton);

    QCOMPARE(m_editor->result(), int(QDialog::Accepted));
    const QByteArray card = fileContents(m_annFile);
    QVERIFY2(card.contains("PHOTO:data:image/png;base64,"), card.constData());
    const AbstractContact::Ptr ann = m_listing->contacts().value(m_annUri);
    QVERIFY(ann);
    // The picture is read back through the source, so this shows that the saved data decodes again
    // to an image of 8 × 8 pixels.
    QCOMPARE(ann->customProperty(AbstractContact::PictureProperty).value<QImage>().size(), face.size());

    // Removed again in a second editing.
    show(new ContactEditor(m_annUri));
    QTest::mouseClick(m_editor->findChild<QPushButton *>(QStringLiteral("removePicture")), Qt::LeftButton);
    QCOMPARE(m_editor->findChild<QLabel *>(QStringLiteral("picturePreview"))->text(), QStringLiteral("No picture"));
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Save), Qt::LeftButton);
    QCOMPARE(m_editor->result(), int(QDialog::Accepted));
    QVERIFY2(!fileContents(m_annFile).contains("PHOTO"), fileContents(m_annFile).constData());
}

void ContactEditorTest::showsTheRefusalOfTheSource()
{
    show(new ContactEditor(m_annUri));
    // The day comes first and dots separate the parts, unlike "1985-04-12", which the data of
    // editsEachKindOfField() expects to be accepted.
    retype(field<QLineEdit>(AbstractContact::BirthdayProperty), QStringLiteral("12.04.1985"));
    // Has to be set before the click that causes the warning. It is also a check: the test fails
    // if no such warning arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not a date")));
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Save), Qt::LeftButton);

    const QString message = shownMessage(m_editor.get());
    QVERIFY2(message.startsWith(QStringLiteral("The address book refused the new value of “Birthday”: ")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("is not a date")), qPrintable(message));
    QVERIFY(m_editor->isVisible());
    // Reloading is for a card that another program has changed. Here the card is as the dialog
    // read it, and only the typed value is wrong.
    QVERIFY(!m_editor->findChild<QPushButton *>(QStringLiteral("reload"))->isVisible());
    // The refused save must leave the file as it was, byte for byte.
    QCOMPARE(fileContents(m_annFile), s_annCard);
}

void ContactEditorTest::showsWhyANewContactCannotBeAdded()
{
    // A configured folder that is gone is not made anew: it may be a disk not mounted.
    useSource(m_dir.filePath(QStringLiteral("unplugged-disk/contacts")));
    show(new ContactEditor);
    retype(field<QLineEdit>(AbstractContact::NameProperty), QStringLiteral("Zoe New"));
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Save), Qt::LeftButton);

    const QString message = shownMessage(m_editor.get());
    QVERIFY2(message.startsWith(QStringLiteral("The address book cannot take the contact: ")), qPrintable(message));
    QVERIFY(m_editor->isVisible());
    // The parent folder is checked, so this fails even if only a part of the path was made.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("unplugged-disk"))));
}

void ContactEditorTest::saysThatAReadOnlySourceKeepsItsContacts()
{
    auto *const source = new TestDataSource(QStringLiteral("ro"));
    source->store()->addContact(QStringLiteral("ro:rita"), {{AbstractContact::NameProperty, QStringLiteral("Rita Readonly")}});
    source->store()->finishInitialFetch(true);
    Orvel::PersonPluginManager::setDataSourcePlugins({{QStringLiteral("ro"), source}});
    // Takes the place of the vCard listing from init(), so the check below asks the source that is
    // registered now.
    m_listing = source->allContactsMonitor();

    show(new ContactEditor(QStringLiteral("ro:rita")));
    QCOMPARE(field<QLineEdit>(AbstractContact::NameProperty)->text(), QStringLiteral("Rita Readonly"));
    retype(field<QLineEdit>(AbstractContact::NameProperty), QStringLiteral("Rita Changed"));
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Save), Qt::LeftButton);
    QCOMPARE(shownMessage(m_editor.get()), QStringLiteral("This address book does not let its contacts be changed."));
    QVERIFY(m_editor->isVisible());
    // The refused name must not have reached the source either, though the dialog still shows what
    // was typed.
    QCOMPARE(m_listing->contacts().value(QStringLiteral("ro:rita"))->customProperty(AbstractContact::NameProperty).toString(),
             QStringLiteral("Rita Readonly"));

    // Nor does it take new ones.
    show(new ContactEditor);
    // Said as soon as the dialog opens, without any attempt to save, and the save button is
    // disabled with it.
    QCOMPARE(shownMessage(m_editor.get()), QStringLiteral("No address book can take new contacts."));
    QVERIFY(!dialogButton(m_editor.get(), QDialogButtonBox::Save)->isEnabled());
}

void ContactEditorTest::keepsAChangeByAnotherProgram()
{
    show(new ContactEditor(m_annUri));
    // Typed before the file changes, so the dialog then holds both an unsaved title and a name
    // that is out of date.
    retype(field<QLineEdit>(AbstractContact::TitleProperty), QStringLiteral("Manager"));
    // Another program renames Ann while the dialog is open.
    QByteArray rewritten = s_annCard;
    rewritten.replace("FN:Ann Example", "FN:Ann Rewritten-Elsewhere");
    QVERIFY(writeFile(m_annFile, rewritten));
    // Waits until the source has read the new card, so that the save meets a source that already
    // knows of the change. keepsAChangeTheSourceHasNotNoticedYet() covers a save without this
    // wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_listing->contacts().value(m_annUri)->customProperty(AbstractContact::NameProperty).toString(),
                              QStringLiteral("Ann Rewritten-Elsewhere"), s_watchTimeoutMs);
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Save), Qt::LeftButton);

    QVERIFY2(shownMessage(m_editor.get()).startsWith(QStringLiteral("The card was changed by another program.")), qPrintable(shownMessage(m_editor.get())));
    QVERIFY(m_editor->isVisible());
    // The typed title must not have been written either: the file is exactly what the other
    // program left.
    QCOMPARE(fileContents(m_annFile), rewritten);

    auto *const reload = m_editor->findChild<QPushButton *>(QStringLiteral("reload"));
    QVERIFY(reload->isVisible());
    QTest::mouseClick(reload, Qt::LeftButton);
    QCOMPARE(field<QLineEdit>(AbstractContact::NameProperty)->text(), QStringLiteral("Ann Rewritten-Elsewhere"));
    // Reloading drops what was typed: "Manager" gives way to the title in the card.
    QCOMPARE(field<QLineEdit>(AbstractContact::TitleProperty)->text(), QStringLiteral("Engineer"));
    QCOMPARE(shownMessage(m_editor.get()), QString());

    // Over the current values the change goes through, keeping the other program's.
    retype(field<QLineEdit>(AbstractContact::TitleProperty), QStringLiteral("Manager"));
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Save), Qt::LeftButton);
    QCOMPARE(m_editor->result(), int(QDialog::Accepted));
    const QByteArray card = fileContents(m_annFile);
    // Both changes have to be in the card: the name from the other program and the title from the
    // dialog.
    QVERIFY2(card.contains("FN:Ann Rewritten-Elsewhere") && card.contains("TITLE:Manager"), card.constData());
}

void ContactEditorTest::keepsAChangeTheSourceHasNotNoticedYet()
{
    show(new ContactEditor(m_annUri));
    retype(field<QLineEdit>(AbstractContact::TitleProperty), QStringLiteral("Manager"));
    // A second changed field, so that the test can tell a save that stops after its first field
    // from one that writes them all.
    retype(field<QLineEdit>(AbstractContact::OrganizationProperty), QStringLiteral("Acme Labs"));
    // Saved at once: the source's file watch may not have answered yet.
    QByteArray rewritten = s_annCard;
    rewritten.replace("FN:Ann Example", "FN:Ann Rewritten-Elsewhere");
    QVERIFY(writeFile(m_annFile, rewritten));
    // No event loop runs between writing the file and this click. Whether the organization reaches
    // the card is left unchecked, so the test holds whether or not the source has seen the change
    // by then.
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Save), Qt::LeftButton);

    QVERIFY2(shownMessage(m_editor.get()).startsWith(QStringLiteral("The card was changed by another program.")), qPrintable(shownMessage(m_editor.get())));
    QVERIFY(m_editor->isVisible());
    const QByteArray card = fileContents(m_annFile);
    QVERIFY2(card.contains("FN:Ann Rewritten-Elsewhere"), card.constData());
    // Nothing but the first field the dialog writes, the organization, goes over the card the other program wrote.
    QVERIFY2(card.contains("TITLE:Engineer"), card.constData());
}

void ContactEditorTest::cancelWritesNothing_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::newRow("new contact") << true;
    QTest::newRow("edited contact") << false;
}

void ContactEditorTest::cancelWritesNothing()
{
    QFETCH(bool, isNew);
    // Both forms of the dialog go through the same steps; only the editor made with a URI has an
    // existing card that it could change.
    show(isNew ? new ContactEditor : new ContactEditor(m_annUri));
    retype(field<QLineEdit>(AbstractContact::NameProperty), QStringLiteral("Zoe New"));
    addRow(field<QWidget>(AbstractContact::AllEmailsProperty), QStringLiteral("zoe@example.org"));
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Cancel), Qt::LeftButton);

    QCOMPARE(m_editor->result(), int(QDialog::Rejected));
    QVERIFY(!m_editor->isVisible());
    QCOMPARE(fileContents(m_annFile), s_annCard);
    // Both collections are searched, so a card written to either of them is noticed.
    QCOMPARE(newCards(m_contacts + QStringLiteral("/personal")), QStringList());
    QCOMPARE(newCards(m_contacts + QStringLiteral("/work")), QStringList());
}

void ContactEditorTest::showWindow(BrowserWindow *window)
{
    QSignalSpy settled(window, &BrowserWindow::settled);
    window->resize(900, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // settled.wait() only sees a signal that is still to come, so a window that has settled by now
    // is asked directly.
    QVERIFY(window->isSettled() || settled.wait());
    auto *const list = window->findChild<QListView *>(QStringLiteral("personList"));
    QVERIFY(list);
    // Checks the consistency of the person list's model on every change and reports a violation as
    // a test failure. The window is its parent, so it watches for as long as the window lives.
    new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, window);
    // The editContact slot works on the current person, so a test may call it only after this.
    QTRY_VERIFY(list->currentIndex().isValid());
}

void ContactEditorTest::windowOpensTheEditor()
{
    BrowserWindow window;
    showWindow(&window);
    auto *const list = window.findChild<QListView *>(QStringLiteral("personList"));

    // Ann alone in her person: her only contact is edited.
    QVERIFY(QMetaObject::invokeMethod(&window, "editContact"));
    auto *editor = window.findChild<ContactEditor *>();
    QVERIFY(editor);
    QTRY_VERIFY(editor->isVisible());
    QCOMPARE(editor->contactUri(), m_annUri);
    QCOMPARE(editor->findChild<QLineEdit *>(AbstractContact::NameProperty)->text(), QStringLiteral("Ann Example"));
    QTest::mouseClick(dialogButton(editor, QDialogButtonBox::Cancel), Qt::LeftButton);
    // Waits for the dialog to be deleted, as the next one is looked up by its type alone and the
    // old one would be found instead. The pointer in editor is not to be used from here until it
    // is assigned again.
    QTRY_VERIFY(!window.findChild<ContactEditor *>());

    // The slot is called by its name, so this also fails if the window has no slot of that name.
    QVERIFY(QMetaObject::invokeMethod(&window, "newContact"));
    QTRY_VERIFY((editor = window.findChild<ContactEditor *>()) && editor->isVisible());
    // An empty URI marks the dialog for a new contact.
    QCOMPARE(editor->contactUri(), QString());
    QVERIFY(editor->findChild<QComboBox *>(QStringLiteral("addressBook"))->isVisible());
    retype(editor->findChild<QLineEdit *>(AbstractContact::NameProperty), QStringLiteral("Zoe New"));
    QTest::mouseClick(dialogButton(editor, QDialogButtonBox::Save), Qt::LeftButton);
    QTRY_VERIFY(!window.findChild<ContactEditor *>());
    // The new person is listed.
    QTRY_VERIFY(!list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Zoe New"), 1, Qt::MatchExactly).isEmpty());
}

void ContactEditorTest::windowEditsTheContactPickedInThePanel()
{
    // Ann's work card, merged with her personal one into one person.
    const QString workFile = m_contacts + QStringLiteral("/work/ann-work.vcf");
    QByteArray workCard = s_annCard;
    // The new UID makes this a contact of its own, and the new address tells its row from Ann's in
    // the panel. Name and phone number stay the same.
    workCard.replace("UID:ann", "UID:ann-work").replace("ann@example.org", "ann@work.example");
    QVERIFY(writeFile(workFile, workCard));
    // The source from init() listed only Ann. A fresh one is made so that both cards are in its
    // first listing.
    useSource(m_contacts);
    const QStringList uris = m_listing->contacts().keys();
    QCOMPARE(uris.size(), 2);
    // The result is the URI of the merged person and is empty if the merge failed.
    QVERIFY(!Orvel::mergeContacts(uris).isEmpty());
    // The order of the keys is not fixed, so the work card is the one that is not Ann's: if she is
    // at 0 it is at 1, otherwise it is at 0.
    const QString workUri = uris.at(uris.at(0) == m_annUri ? 1 : 0);

    BrowserWindow window;
    showWindow(&window);
    auto *const panelContacts = window.findChild<QListWidget *>(QStringLiteral("personContacts"));
    QVERIFY(panelContacts);
    QTRY_COMPARE(panelContacts->count(), 2);
    // Which of the two is not for the window to guess.
    QVERIFY(QMetaObject::invokeMethod(&window, "editContact"));
    // With two contacts and none selected no dialog may open; the status bar asks for a choice
    // instead.
    QVERIFY(!window.findChild<ContactEditor *>());
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Select which of the person's contacts to edit."));

    // A row is matched by a part of its text, the address that only the work card has.
    const QList<QListWidgetItem *> workRows = panelContacts->findItems(QStringLiteral("ann@work.example"), Qt::MatchContains);
    QCOMPARE(workRows.size(), 1);
    QTest::mouseClick(panelContacts->viewport(), Qt::LeftButton, Qt::NoModifier, panelContacts->visualItemRect(workRows.first()).center());
    QVERIFY(QMetaObject::invokeMethod(&window, "editContact"));
    auto *const editor = window.findChild<ContactEditor *>();
    QVERIFY(editor);
    QCOMPARE(editor->contactUri(), workUri);
    // The address of the work card is the first row, so the dialog has loaded the picked contact
    // and not just taken its URI.
    QCOMPARE(editor->findChild<QWidget *>(AbstractContact::AllEmailsProperty)->findChild<QListWidget *>()->item(0)->text(),
             QStringLiteral("ann@work.example"));
}

void ContactEditorTest::speaksGerman()
{
    // glibc ignores LANGUAGE when the messages locale is "C"; C.UTF-8 comes with libc-bin.
    qputenv("LANGUAGE", "de");
    // Gives null if the system does not have this locale, and the test then fails here and not at
    // the German texts.
    QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
    // Made only after the language is set, so that its texts are looked up in German.
    show(new ContactEditor);
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Neuer Kontakt"));
    QTest::mouseClick(dialogButton(m_editor.get(), QDialogButtonBox::Save), Qt::LeftButton);
    // Nothing was typed, so saving is refused for want of a name. This message is made when the
    // button is clicked and has to be in German like the title.
    QCOMPARE(shownMessage(m_editor.get()), QStringLiteral("Ein neuer Kontakt braucht einen Namen."));
    // Taken back only once the last text has been compared, since texts are still looked up while
    // the dialog is in use.
    qunsetenv("LANGUAGE");
}

// Makes a QApplication, which the widgets need, and runs the test functions in it.
QTEST_MAIN(ContactEditorTest)
#include "tst_contacteditor.moc"
