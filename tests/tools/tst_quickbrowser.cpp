// SPDX-License-Identifier: LGPL-2.1-or-later
// The QML contact browser driven as a user drives it: its window loaded as the launcher
// loads it, over a few sample cards in a temporary folder and a temporary person
// database, on the offscreen platform with the software renderer.
#include "quickbrowser.h"
#include "testdatasource.h"

#include <LumoPeople/avataruri.h>
#include <LumoPeople/global.h>
#include <LumoPeopleBackend/abstractcontact.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include <LumoPeopleBackend/sourcesynchronization.h>
#include <LumoPeopleBackend/synchronizablesource.h>

#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace
{
// Sample cards, by collection; the two of Mira Solenko are merged into one person.
const QStringList s_personalCards = {QStringLiteral("ada-quillfeather.vcf"), QStringLiteral("bruno-tessaro.vcf"),
                                     QStringLiteral("mira-solenko.vcf")};
// The name mira-solenko.vcf is in both lists, but the two files go to different folders and stay
// two contacts until initTestCase() merges them.
const QStringList s_workCards = {QStringLiteral("front-desk.vcf"), QStringLiteral("mira-solenko.vcf")};
const QString s_mira = QStringLiteral("Mira Solenko");
// A name that would break its line, were it read as rich text.
const QString s_markupName = QStringLiteral("Lou<br>Marsh");
// Her card is not among the samples: addedContactArrives() creates it through the window, later
// cases merge, separate and edit it, and deletedContactLeavesAfterConfirmation() removes it.
const QString s_nora = QStringLiteral("Nora Quickly");
const QString s_bruno = QStringLiteral("Bruno Tessaro");
// Lines end in CR LF, as the vCard format asks. The name holds the same text as s_markupName,
// which is what the rows are compared with.
const QByteArray s_markupCard = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:6c1e0f3a-0000-4000-8000-000000000001\r\n"
                                "FN:Lou<br>Marsh\r\nEMAIL:lou@example.org\r\nEND:VCARD\r\n";

/**
 * A source of two server accounts, without contacts: the first synchronises, the second
 * fails.
 */
class AccountsSource : public TestDataSource, public Orvel::SynchronizableSource
{
    Q_OBJECT
    Q_INTERFACES(Orvel::SynchronizableSource)
public:
    AccountsSource()
        : TestDataSource(QStringLiteral("accounts"))
    {
        // There are no contacts to wait for, so the initial fetch is finished during construction.
        store()->finishInitialFetch(true);
    }

    // synchroniseShowsEachAccount() expects the button for synchronising to be enabled, which
    // needs a source that can do it.
    bool canSynchronize() const override
    {
        return true;
    }

    // Reports both accounts and finishes before it returns, so the caller receives a
    // synchronisation that is already over and has to read its state instead of waiting for a
    // signal.
    Orvel::SourceSynchronization *synchronize() override
    {
        // The number of removed contacts is left unset here, and the window is expected to show it
        // as 0.
        Orvel::SourceSynchronization::Account home;
        home.name = QStringLiteral("home");
        home.added = 2;
        home.changed = 1;
        m_synchronization.report(home);
        Orvel::SourceSynchronization::Account office;
        office.name = QStringLiteral("office");
        // An error in one account stands beside the success of the other; the window has to show
        // both.
        office.error = QStringLiteral("the server refused the password");
        m_synchronization.report(office);
        m_synchronization.finish();
        return &m_synchronization;
    }

private:
    // Handed out by address, so it stays owned by this source, and a caller must not delete it.
    Orvel::SourceSynchronization m_synchronization;
};

// Searches the visual tree below root depth first and returns the first match, or null. An item
// under a hidden parent counts as invisible too, so null also means "not shown". The root must not
// be null and is not tested itself.
QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (child->objectName() == objectName && child->isVisible()) {
            return child;
        }
        if (QQuickItem *found = findItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

// Collects all visible matches in tree order, a parent before its children, so that callers can
// pick one by position, as addressLinkOpensItsUrl() does. It also goes on below an item that
// matched.
QList<QQuickItem *> findItems(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (child->objectName() == objectName && child->isVisible()) {
            found.append(child);
        }
        found += findItems(child, objectName);
    }
    return found;
}

// Reads the display names of the top-level rows from the model, so the result does not depend on
// which rows the view has created.
QStringList rowNames(const QAbstractItemModel *model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) {
        names.append(model->index(row, 0).data().toString());
    }
    return names;
}

// Stops at the first failure and leaves the files copied so far. An existing target counts as a
// failure, because QFile::copy() does not overwrite.
bool copyCards(const QString &from, const QString &to, const QStringList &files)
{
    if (!QDir().mkpath(to)) {
        return false;
    }
    for (const QString &file : files) {
        if (!QFile::copy(from + QLatin1Char('/') + file, to + QLatin1Char('/') + file)) {
            return false;
        }
    }
    return true;
}
}

class QuickBrowserTest : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    // The URL handler that stands in for the desktop's mail program and dialer.
    void openUrl(const QUrl &url);

private Q_SLOTS:
    // Qt Test runs these slots in the order of declaration, and many build on the state an earlier
    // one left: the page that is open, Nora's contact, her note. Moving or dropping one can break
    // those after it.
    void initTestCase();
    void cleanupTestCase();
    void searchShowsMatchingPersons_data();
    void searchShowsMatchingPersons();
    void markupShowsAsWritten();
    void rowShowsSecondLine_data();
    void rowShowsSecondLine();
    void photoIsCroppedIntoACircle();
    void personPageShowsDetails();
    void actionOpensItsUrl_data();
    void actionOpensItsUrl();
    void addressLinkOpensItsUrl();
    // From here to deletedContactLeavesAfterConfirmation() the cases follow one contact, Nora,
    // through its life.
    void addedContactArrives();
    void addedContactGoesToTheChosenAddressBook();
    void selectedPersonsMerge();
    void unmergedContactLeavesItsPerson();
    void editorWritesEveryField();
    void editorRefusalShows();
    void concurrentChangeOffersReload();
    void personMenuOpensTheEditor();
    void deletedContactLeavesAfterConfirmation();
    void synchroniseShowsEachAccount();
    void toolBarFitsANarrowWindow();
    void commandLinePersonOpensItsPage_data();
    void commandLinePersonOpensItsPage();
    void saysWhenNoActionPluginIsFound_data();
    void saysWhenNoActionPluginIsFound();
    void unusableDatabaseShowsInTheWindow();
    void separatedPersonBecomesItsContacts();

private:
    QQuickItem *item(const QString &objectName) const;
    bool click(QQuickItem *item);
    bool type(QQuickItem *field, const QString &text);
    bool search(const QString &text);
    QQuickItem *shownRow(int row) const;
    bool openPage(const QString &name);
    bool pagesSettleAt(int depth) const;
    QString noteShown() const;
    QString personUriOf(const QString &name) const;
    QString noteOf(const QString &name) const;
    QString noraFile() const;
    bool openEditor();

    // Holds the cards and the person database. Declared before the engine, it is removed after the
    // engine is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // This and the model below are taken from the window that the engine loaded; neither is owned
    // here.
    QQuickWindow *m_window = nullptr;
    QAbstractItemModel *m_list = nullptr;
    // Filled by openUrl(). Cases clear it before they click, so that it holds the URLs of that
    // click alone.
    QList<QUrl> m_openedUrls;
    // Mira's URI as a merged person, and below it the URI of one of her two contacts, noted before
    // the merge.
    QString m_miraUri;
    QString m_miraContactUri;
    // Set by selectedPersonsMerge() while Nora is still a lone contact, and read by
    // unmergedContactLeavesItsPerson().
    QString m_noraUri;
};

// QDesktopServices calls this by its name through the meta-object system, so it has to stay a slot
// with this name and a single URL as argument.
void QuickBrowserTest::openUrl(const QUrl &url)
{
    m_openedUrls.append(url);
}

// Prepares the folders, the environment and the database before the window is loaded, because the
// data sources read them when they start. Then it merges Mira's two contacts, so that the cases
// begin with five persons made from six cards.
void QuickBrowserTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    const QString contacts = m_dir.filePath(QStringLiteral("contacts"));
    // The cases add, change and delete cards, so they work on copies and leave the samples as they
    // are.
    QVERIFY(copyCards(QStringLiteral(LUMO_EXAMPLE_CONTACTS "/personal"), contacts + QStringLiteral("/personal"), s_personalCards));
    QVERIFY(copyCards(QStringLiteral(LUMO_EXAMPLE_CONTACTS "/work"), contacts + QStringLiteral("/work"), s_workCards));
    QFile markupCard(contacts + QStringLiteral("/work/lou-marsh.vcf"));
    QVERIFY(markupCard.open(QIODevice::WriteOnly));
    QVERIFY(markupCard.write(s_markupCard) == s_markupCard.size());
    // Closing writes out what is still buffered, so the card is complete on disk before a source
    // reads it.
    markupCard.close();
    // Has to be set before the data source plugins are asked for below, so that they find the
    // temporary folder.
    qputenv("LUMOPEOPLE_VCARD_PATH", QFile::encodeName(contacts));
    QVERIFY(PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")))->isUsable());
    // After the plugins, so that new contacts still go to the vCard folders.
    QVERIFY(!Orvel::PersonPluginManager::dataSourcePlugins().isEmpty());
    Orvel::PersonPluginManager::addDataSource(QStringLiteral("accounts"), new AccountsSource);
    // With these handlers a click on an address or a number ends in openUrl() and starts no
    // program on the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("tel"), this, "openUrl");

    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_window = QuickBrowser::load(m_engine.get());
    QVERIFY(m_window);
    m_window->requestActivate();
    // Keys are delivered to the item with focus in the active window, so typing in the cases
    // depends on this.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // The rows are read right after this, so the window must have finished its first listing.
    QTRY_VERIFY(m_window->property("settled").toBool());

    QQuickItem *const list = item(QStringLiteral("personList"));
    QVERIFY(list);
    // The QML property hands the model over as a plain object, hence the cast; a null result would
    // mean that the list has another kind of model.
    m_list = qobject_cast<QAbstractItemModel *>(list->property("model").value<QObject *>());
    QVERIFY(m_list);
    // A child of the model, so it checks every change during all cases and goes away with the
    // model.
    new QAbstractItemModelTester(m_list, QAbstractItemModelTester::FailureReportingMode::QtTest, m_list);

    // Mira's two cards become one person, as merging them in any application makes them.
    QStringList miras;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QModelIndex index = m_list->index(row, 0);
        if (index.data().toString() == s_mira) {
            miras.append(index.data(Orvel::PersonsModel::PersonUriRole).toString());
        }
    }
    QCOMPARE(miras.size(), 2);
    // Before the merge, the person URI of a row is that of its lone contact.
    // commandLinePersonOpensItsPage() needs one of them to open the merged person through a
    // contact.
    m_miraContactUri = miras.constFirst();
    m_miraUri = Orvel::mergeContacts(miras);
    QVERIFY(!m_miraUri.isEmpty());
    // Waited for, because the list need not show the merge by the time the call returns.
    QTRY_COMPARE(rowNames(m_list).count(s_mira), 1);
}

void QuickBrowserTest::cleanupTestCase()
{
    // Takes the QML side down while the application and the temporary folder still exist.
    m_engine.reset();
}

// Finds visible items only, so cases use a null result as the sign that a button, page or message
// is gone.
QQuickItem *QuickBrowserTest::item(const QString &objectName) const
{
    return findItem(m_window->contentItem(), objectName);
}

// Clicks the centre of an item in the main window, scrolled into view if needed. It returns false
// for null, so a case can pass the result of item() directly and fail cleanly when the item is not
// shown.
bool QuickBrowserTest::click(QQuickItem *item)
{
    if (!item) {
        return false;
    }
    // Scrolled to first, as a user scrolls to a button below the page's fold.
    for (QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
        const qreal contentHeight = parent->property("contentHeight").toReal();
        // Ancestors that do not scroll, and those whose whole content fits, need no change. An
        // item without a contentHeight property yields 0 and is passed over as well.
        if (!parent->inherits("QQuickFlickable") || contentHeight <= parent->height()) {
            continue;
        }
        const auto *const content = parent->property("contentItem").value<QQuickItem *>();
        // Measured within the scrolled content, so that it can be compared with contentY, which
        // uses the same coordinates.
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal shownTop = parent->property("contentY").toReal();
        if (top < shownTop || top + item->height() > shownTop + parent->height()) {
            // Places the item's top at mid-height, within the scroll range. With content of 1000,
            // a view of 400 and a top of 900, 900 - 200 = 700 is cut to 600, the furthest
            // position; a top of 100 gives -100, cut to 0.
            parent->setProperty("contentY", qBound(0.0, top - parent->height() / 2, contentHeight - parent->height()));
        }
    }
    // Laid out first: a layout places its items when the window renders its next frame.
    QSignalSpy rendered(item->window(), &QQuickWindow::frameSwapped);
    // Asks for a frame even if nothing has changed, since otherwise the wait could run out. The
    // spy already exists, so the signal cannot be missed.
    item->window()->update();
    if (!rendered.wait()) {
        return false;
    }
    // Computed after the frame, because scrolling and layout may have moved the item.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

// Replaces the content of a field by single key presses, as a user would, and tells whether the
// field then holds exactly the text. Characters that the field refuses or alters therefore fail
// the case.
bool QuickBrowserTest::type(QQuickItem *field, const QString &text)
{
    if (!field) {
        return false;
    }
    field->forceActiveFocus();
    // Selecting everything and pressing Backspace clears what an earlier case typed.
    QTest::keySequence(m_window, QKeySequence::SelectAll);
    QTest::keyClick(m_window, Qt::Key_Backspace);
    for (const QChar c : text) {
        // Keys are sent as Latin-1, so the text must not contain characters outside that set.
        QTest::keyClick(m_window, c.toLatin1());
    }
    return field->property("text").toString() == text;
}

// The text stays in the field and goes on filtering the list until the next call; an empty text
// shows everybody again. The search field must be visible, so the list has to be the page on top.
bool QuickBrowserTest::search(const QString &text)
{
    return type(item(QStringLiteral("searchField")), text);
}

// Gives the item that the list has made for a row, or null while there is none. The model can be
// ahead of the view, so callers wait for the item and check its text before they use it.
QQuickItem *QuickBrowserTest::shownRow(int row) const
{
    QQuickItem *shown = nullptr;
    QMetaObject::invokeMethod(item(QStringLiteral("personList")), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, shown), Q_ARG(int, row));
    return shown;
}

// Waits until the page stack has the given depth and its transition is over, so that the next
// click does not land on a moving page. Depth 1 is the list, and 2 adds a page on top of it. A
// wait that runs out gives false.
bool QuickBrowserTest::pagesSettleAt(int depth) const
{
    const QQuickItem *const pages = item(QStringLiteral("pages"));
    return pages && QTest::qWaitFor([pages, depth] {
        return pages->property("depth").toInt() == depth && !pages->property("busy").toBool();
    });
}

// Starts from the list and ends on the person's page. The name has to find the wanted person as
// the first row.
bool QuickBrowserTest::openPage(const QString &name)
{
    // The list lays out its rows anew before the next frame.
    const bool shown = search(name) && QTest::qWaitFor([this, &name] {
        const QQuickItem *const row = shownRow(0);
        return row && row->property("text").toString() == name;
    });
    // The order of the operands counts: the row is clicked once it shows the name, and the depth
    // is awaited after the click.
    return shown && click(shownRow(0)) && pagesSettleAt(2);
}

// An empty result means that no note is visible, even if the item exists but is hidden.
QString QuickBrowserTest::noteShown() const
{
    const QQuickItem *const note = item(QStringLiteral("emptyNote"));
    return note ? note->property("text").toString() : QString();
}

// The URI of the person @p name in the list; a lone contact's own.
QString QuickBrowserTest::personUriOf(const QString &name) const
{
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QModelIndex index = m_list->index(row, 0);
        if (index.data().toString() == name) {
            return index.data(Orvel::PersonsModel::PersonUriRole).toString();
        }
    }
    // Persons hidden by the current search are not in the list and yield an empty URI too, so
    // callers clear or match the search first.
    return QString();
}

// Reads the note from the contact held by the model, not from the card or the page. It therefore
// tells when a change on disk has reached the browser.
QString QuickBrowserTest::noteOf(const QString &name) const
{
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QModelIndex index = m_list->index(row, 0);
        if (index.data().toString() == name) {
            const auto contact = index.data(Orvel::PersonsModel::PersonVCardRole).value<Orvel::AbstractContact::Ptr>();
            return contact ? contact->customProperty(Orvel::AbstractContact::NoteProperty).toString() : QString();
        }
    }
    return QString();
}

// The name of the file is chosen by the address book, so the card is found by its content. The
// prefix FN:Nora fits both names she bears, before and after the edit in editorWritesEveryField().
QString QuickBrowserTest::noraFile() const
{
    QDirIterator cards(m_dir.filePath(QStringLiteral("contacts/personal")), {QStringLiteral("*.vcf")}, QDir::Files);
    while (cards.hasNext()) {
        QFile card(cards.next());
        if (card.open(QIODevice::ReadOnly) && card.readAll().contains("FN:Nora")) {
            return cards.filePath();
        }
    }
    return QString();
}

// Opens the editor of Nora's one contact from her page.
bool QuickBrowserTest::openEditor()
{
    // Starts from the list. Waiting until the name field holds Nora's name makes sure that the
    // form has been filled before a case types into it.
    return openPage(s_nora) && click(item(QStringLiteral("editContactButton")))
        && QTest::qWaitFor([this] {
               const QQuickItem *const name = item(QStringLiteral("editNameEditor"));
               return name && name->property("text").toString() == s_nora;
           });
}

// The expected names are in the order of the list, which is sorted by name.
void QuickBrowserTest::searchShowsMatchingPersons_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("note");
    const QString frontDesk = QStringLiteral("Brightfield Instruments front desk");
    const QString ada = QStringLiteral("Ada Quillfeather");
    const QString bruno = QStringLiteral("Bruno Tessaro");
    // Six cards give five persons, since Mira's two are merged.
    QTest::newRow("nothing typed shows everybody by name") << QString() << QStringList{ada, frontDesk, bruno, s_markupName, s_mira} << QString();
    QTest::newRow("part of a name") << QStringLiteral("mira") << QStringList{s_mira} << QString();
    // Mira's corp.example address comes from her work card alone, so this also covers the second
    // contact of a merged person.
    QTest::newRow("e-mail of either merged contact") << QStringLiteral("corp.example") << QStringList{frontDesk, s_mira} << QString();
    QTest::newRow("e-mail in capitals") << QStringLiteral("BRUNO@") << QStringList{bruno} << QString();
    // Her number +1-555-0209 has the digits 15550209, which contain the typed ones.
    QTest::newRow("phone digits without its dashes") << QStringLiteral("5550209") << QStringList{s_mira} << QString();
    QTest::newRow("phone with other separators") << QStringLiteral("(555) 0101") << QStringList{ada} << QString();
    QTest::newRow("nobody") << QStringLiteral("zebra") << QStringList() << QStringLiteral("Nobody matches “zebra”.");
    // A second search without a result, right after the first: the list stays empty, yet the note
    // has to change to the new text.
    QTest::newRow("nobody again") << QStringLiteral("yak") << QStringList() << QStringLiteral("Nobody matches “yak”.");
}

void QuickBrowserTest::searchShowsMatchingPersons()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QFETCH(QString, note);
    QVERIFY(search(text));
    // Compared without waiting: the model has to be filtered as soon as the last key is handled.
    QCOMPARE(rowNames(m_list), shown);
    QCOMPARE(noteShown(), note);
}

// Shows a name with markup in the list and on the page. Read as rich text, the <br> would make two
// lines, so a line count of 1 beside the unchanged text proves that it is shown literally.
void QuickBrowserTest::markupShowsAsWritten()
{
    QVERIFY(search(s_markupName));
    // The model is filtered already, but the view creates its rows with a later frame.
    QTRY_VERIFY(shownRow(0) && shownRow(0)->property("text").toString() == s_markupName);
    const QQuickItem *const rowName = findItem(shownRow(0), QStringLiteral("personRowName"));
    QVERIFY(rowName);
    QCOMPARE(rowName->property("lineCount").toInt(), 1);

    QVERIFY(openPage(s_markupName));
    const QQuickItem *const pageName = item(QStringLiteral("personName"));
    QCOMPARE(pageName->property("text").toString(), s_markupName);
    QCOMPARE(pageName->property("lineCount").toInt(), 1);
    // The next cases search, which needs the list on top.
    QVERIFY(click(item(QStringLiteral("backButton"))));
    QVERIFY(pagesSettleAt(1));
}

void QuickBrowserTest::rowShowsSecondLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("secondLine");
    QTest::newRow("the organization") << QStringLiteral("Brightfield Instruments front desk") << QStringLiteral("Brightfield Instruments");
    // Bruno has no organization to show, so his address takes its place.
    QTest::newRow("else the e-mail address") << s_bruno << QStringLiteral("bruno@example.net");
}

void QuickBrowserTest::rowShowsSecondLine()
{
    QFETCH(QString, name);
    QFETCH(QString, secondLine);
    QVERIFY(search(name));
    QTRY_VERIFY(shownRow(0) && shownRow(0)->property("text").toString() == name);
    // Searched within the first row, so that the second line of another row cannot be taken for
    // it.
    const QQuickItem *const line = findItem(shownRow(0), QStringLiteral("personRowSecondLine"));
    QVERIFY(line);
    QCOMPARE(line->property("text").toString(), secondLine);
}

// Asks the image provider directly, without drawing a window, and checks single pixels of a 40 by
// 40 picture.
void QuickBrowserTest::photoIsCroppedIntoACircle()
{
    auto *const provider = dynamic_cast<QQuickImageProvider *>(m_engine->imageProvider(QStringLiteral("lumopeople-round")));
    QVERIFY(provider);
    // Clears the search of the previous case, so that personUriOf() can find Ada and Bruno in the
    // list.
    QVERIFY(search(QString()));
    const QString prefix = QStringLiteral("image://%1/").arg(Orvel::AvatarUri::providerName());
    const QString avatar = Orvel::AvatarUri::forPerson(personUriOf(QStringLiteral("Ada Quillfeather")));
    QVERIFY(avatar.startsWith(prefix));
    QSize size;
    // A provider receives the part of the URL behind its own name, hence the prefix is cut off.
    const QImage round = provider->requestPixmap(avatar.mid(prefix.size()), &size, QSize(40, 40)).toImage();
    QCOMPARE(size, QSize(40, 40));
    QCOMPARE(round.size(), QSize(40, 40));
    // The corner lies about 28 pixels from the centre, outside the radius of 20, so it must be
    // fully transparent, while the pixel in the middle is opaque.
    QCOMPARE(qAlpha(round.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(round.pixel(39, 39)), 0);
    QCOMPARE(qAlpha(round.pixel(20, 20)), 255);
    // A person without a photo has initials instead.
    const QString none = Orvel::AvatarUri::forPerson(personUriOf(s_bruno));
    // A null picture is the answer for a person without a photo.
    QVERIFY(provider->requestPixmap(none.mid(prefix.size()), &size, QSize(40, 40)).isNull());
}

// Leaves Mira's page open, and the next two cases click on it.
void QuickBrowserTest::personPageShowsDetails()
{
    QVERIFY(openPage(s_mira));
    QCOMPARE(item(QStringLiteral("personName"))->property("text").toString(), s_mira);
    // The values of both contacts appear together, the personal card's before the work card's.
    QCOMPARE(item(QStringLiteral("emails"))->property("values").toStringList(),
             (QStringList{QStringLiteral("mira.solenko@example.org"), QStringLiteral("m.solenko@corp.example")}));
    QCOMPARE(item(QStringLiteral("phoneNumbers"))->property("values").toStringList(),
             (QStringList{QStringLiteral("+1 555 0113"), QStringLiteral("+1-555-0209")}));
}

void QuickBrowserTest::actionOpensItsUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QUrl>("opened");
    QTest::newRow("e-mail of the second contact") << QStringLiteral("m.solenko@corp.example") << QUrl(QStringLiteral("mailto:m.solenko@corp.example"));
    // The blanks of the number as displayed are dropped in the URL, while the plus sign stays.
    QTest::newRow("phone number") << QStringLiteral("+1 555 0113") << QUrl(QStringLiteral("tel:+15550113"));
}

// Works on Mira's page, left open by personPageShowsDetails().
void QuickBrowserTest::actionOpensItsUrl()
{
    QFETCH(QString, address);
    QFETCH(QUrl, opened);
    QQuickItem *button = nullptr;
    // All action buttons share one object name, so the wanted one is told by the address at the
    // end of its label.
    const QList<QQuickItem *> buttons = findItems(m_window->contentItem(), QStringLiteral("action"));
    for (QQuickItem *candidate : buttons) {
        if (candidate->property("text").toString().endsWith(address)) {
            button = candidate;
        }
    }
    QVERIFY2(button, qPrintable(address));
    // Drops what the previous row opened; the comparison below then also proves that one click
    // opens one URL.
    m_openedUrls.clear();
    QVERIFY(click(button));
    QCOMPARE(m_openedUrls, QList<QUrl>{opened});
}

void QuickBrowserTest::addressLinkOpensItsUrl()
{
    const QList<QQuickItem *> emails = findItems(m_window->contentItem(), QStringLiteral("emailsValue"));
    QCOMPARE(emails.size(), 2);
    // The second address is that of the work card. click() is not used here, because the centre of
    // a wide line can lie beyond the end of the link.
    QQuickItem *const second = emails.at(1);
    m_openedUrls.clear();
    // On the address itself, at the start of the line.
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, second->mapToScene(QPointF(4, second->height() / 2)).toPoint());
    QCOMPARE(m_openedUrls, QList<QUrl>{QUrl(QStringLiteral("mailto:m.solenko@corp.example"))});
}

void QuickBrowserTest::addedContactArrives()
{
    // Leaves Mira's page, which the cases before this one used.
    QVERIFY(click(item(QStringLiteral("backButton"))));
    QVERIFY(pagesSettleAt(1));
    QVERIFY(search(QString()));

    QVERIFY(click(item(QStringLiteral("addContactButton"))));
    QTRY_VERIFY(item(QStringLiteral("newContactName")));
    QVERIFY(type(item(QStringLiteral("newContactEmail")), QStringLiteral("nora@example.org")));
    // The name is typed last, so its field has the focus when Return is pressed to submit the
    // form.
    QVERIFY(type(item(QStringLiteral("newContactName")), QStringLiteral("Nora Quickly")));
    QTest::keyClick(m_window, Qt::Key_Return);

    QTRY_VERIFY(rowNames(m_list).contains(QStringLiteral("Nora Quickly")));
    // The five persons of the start and Nora. The search was cleared above, so all of them are
    // listed.
    QCOMPARE(rowNames(m_list).size(), 6);
    // The card went into the first collection.
    QStringList written;
    QDirIterator cards(m_dir.filePath(QStringLiteral("contacts/personal")), {QStringLiteral("*.vcf")}, QDir::Files);
    while (cards.hasNext()) {
        QFile card(cards.next());
        QVERIFY(card.open(QIODevice::ReadOnly));
        const QByteArray text = card.readAll();
        if (text.contains("FN:Nora Quickly")) {
            written.append(cards.fileName());
            QVERIFY(text.contains("nora@example.org"));
        }
    }
    // Exactly one card carries her name, so the contact was written once.
    QCOMPARE(written.size(), 1);
}

// The form offers the address books in a box with the first one chosen; the Down key moves to the
// second.
void QuickBrowserTest::addedContactGoesToTheChosenAddressBook()
{
    QVERIFY(click(item(QStringLiteral("addContactButton"))));
    QTRY_VERIFY(item(QStringLiteral("newContactName")));
    QQuickItem *const books = item(QStringLiteral("newContactAddressBook"));
    QVERIFY(books);
    QCOMPARE(books->property("currentText").toString(), QStringLiteral("personal"));
    books->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Down);
    QCOMPARE(books->property("currentText").toString(), QStringLiteral("work"));
    QVERIFY(type(item(QStringLiteral("newContactName")), QStringLiteral("Wim Workman")));
    QTest::keyClick(m_window, Qt::Key_Return);

    QTRY_VERIFY(rowNames(m_list).contains(QStringLiteral("Wim Workman")));
    QString written;
    // Searches all collections, so that a card in the wrong folder is found and fails the check of
    // its folder's name.
    QDirIterator cards(m_dir.filePath(QStringLiteral("contacts")), {QStringLiteral("*.vcf")}, QDir::Files, QDirIterator::Subdirectories);
    while (cards.hasNext()) {
        QFile card(cards.next());
        if (card.open(QIODevice::ReadOnly) && card.readAll().contains("FN:Wim Workman")) {
            written = cards.filePath();
        }
    }
    QCOMPARE(QFileInfo(written).dir().dirName(), QStringLiteral("work"));
    // Gone again, for the cases that count the rows.
    QVERIFY(QFile::remove(written));
    QTRY_VERIFY(!rowNames(m_list).contains(QStringLiteral("Wim Workman")));
}

// Merges Nora with Bruno through the selection mode. The next case separates them again, so the
// two belong together.
void QuickBrowserTest::selectedPersonsMerge()
{
    // Taken before the merge, because afterwards the row would give the URI of the merged person.
    m_noraUri = personUriOf(s_nora);
    QVERIFY(!Orvel::isPersonUri(m_noraUri));
    QVERIFY(click(item(QStringLiteral("moreButton"))));
    QTRY_VERIFY(item(QStringLiteral("selectButton")));
    QVERIFY(click(item(QStringLiteral("selectButton"))));
    // The two are chosen under different searches, so the selection has to survive a person being
    // filtered out of the list.
    for (const QString &name : {s_nora, s_bruno}) {
        QVERIFY(search(name));
        QTRY_VERIFY(shownRow(0) && shownRow(0)->property("text").toString() == name);
        QVERIFY(click(shownRow(0)));
        QTRY_VERIFY(shownRow(0)->property("highlighted").toBool());
    }
    // Choosing does not open a page.
    QVERIFY(pagesSettleAt(1));
    QQuickItem *const merge = item(QStringLiteral("mergeButton"));
    QVERIFY(merge);
    QVERIFY(merge->isEnabled());
    QVERIFY(click(merge));

    QVERIFY(search(QString()));
    // Six persons less one, as two rows become one.
    QTRY_COMPARE(rowNames(m_list).size(), 5);
    const PersonManager *const manager = PersonManager::instance();
    const QString person = manager->personUriForContact(m_noraUri);
    QVERIFY(!person.isEmpty());
    QCOMPARE(manager->contactsForPersonUri(person).size(), 2);
    // The add button is visible again, so merging has ended the selection mode.
    QVERIFY(item(QStringLiteral("addContactButton")));
}

void QuickBrowserTest::unmergedContactLeavesItsPerson()
{
    const QString noraUri = m_noraUri;
    const QString person = PersonManager::instance()->personUriForContact(noraUri);
    QVERIFY(!person.isEmpty());
    // Searches by Nora's address, since the merged row may bear either name.
    QVERIFY(search(QStringLiteral("nora@example.org")));
    QTRY_VERIFY(shownRow(0));
    QVERIFY(click(shownRow(0)));
    QVERIFY(pagesSettleAt(2));
    // One row for each merged contact, and Nora's is recognised by its URI below.
    QTRY_COMPARE(findItems(m_window->contentItem(), QStringLiteral("contactRow")).size(), 2);
    QQuickItem *noraRow = nullptr;
    for (QQuickItem *row : findItems(m_window->contentItem(), QStringLiteral("contactRow"))) {
        if (row->property("contactUri").toString() == noraUri) {
            noraRow = row;
        }
    }
    QVERIFY(noraRow);
    // Looked up within her row, so that a button of the same name in the other row is not pressed.
    QVERIFY(click(findItem(noraRow, QStringLiteral("unmergeContactButton"))));

    // The page closes without the back button, because the person it showed is no longer there.
    QVERIFY(pagesSettleAt(1));
    QVERIFY(search(QString()));
    QTRY_COMPARE(rowNames(m_list).size(), 6);
    // A contact that is not merged belongs to no person in the database, which an empty URI
    // expresses.
    QVERIFY(PersonManager::instance()->personUriForContact(noraUri).isEmpty());
}

// Fills every field of the form, saves, and then checks the result twice: in the card on disk and
// on the page. At the end it restores the name but keeps the other fields, and
// concurrentChangeOffersReload() relies on the note.
void QuickBrowserTest::editorWritesEveryField()
{
    QVERIFY(openEditor());
    QVERIFY(type(item(QStringLiteral("editOrganizationEditor")), QStringLiteral("Quill & Co")));
    QVERIFY(type(item(QStringLiteral("editTitleEditor")), QStringLiteral("Archivist")));
    QVERIFY(type(item(QStringLiteral("editBirthdayEditor")), QStringLiteral("1980-03-22")));
    QVERIFY(type(item(QStringLiteral("editNoteEditor")), QStringLiteral("Met at the fair")));
    // Two groups, on a line each.
    QVERIFY(type(item(QStringLiteral("editGroupsEditor")), QStringLiteral("Friends")));
    // Return starts a new line in this field. The second group is typed key by key, because type()
    // would clear the first.
    QTest::keyClick(m_window, Qt::Key_Return);
    for (const char c : QByteArrayLiteral("Climbing")) {
        if (c) {
            QTest::keyClick(m_window, c);
        }
    }
    QVERIFY(type(item(QStringLiteral("editChatAddressesEditor")), QStringLiteral("xmpp:nora@chat.example")));
    QVERIFY(type(item(QStringLiteral("editPhoneNumbersEditor")), QStringLiteral("+1 555 0199")));
    // A second address on a line of its own.
    QQuickItem *const emails = item(QStringLiteral("editEmailsEditor"));
    emails->forceActiveFocus();
    // Moves to the end of the whole text, so that the existing address is kept and the new one
    // follows it.
    QTest::keyClick(m_window, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(m_window, Qt::Key_Return);
    for (const char c : QByteArrayLiteral("nq@work.example")) {
        if (c) {
            QTest::keyClick(m_window, c);
        }
    }
    QVERIFY(type(item(QStringLiteral("editNameEditor")), QStringLiteral("Nora Quickly-Eds")));
    QVERIFY(click(item(QStringLiteral("saveContactButton"))));
    // The form closes once saving has succeeded; a refusal would leave it open, as
    // editorRefusalShows() expects.
    QTRY_VERIFY(!item(QStringLiteral("editNameEditor")));

    QFile card(noraFile());
    QVERIFY(card.open(QIODevice::ReadOnly));
    const QByteArray text = card.readAll();
    // The two groups were typed on separate lines and have to arrive in one CATEGORIES line,
    // parted by a comma.
    for (const QByteArray &line : {QByteArrayLiteral("FN:Nora Quickly-Eds"), QByteArrayLiteral("Quill & Co"),
                                   QByteArrayLiteral("TITLE:Archivist"), QByteArrayLiteral("1980-03-22"),
                                   QByteArrayLiteral("Met at the fair"), QByteArrayLiteral("CATEGORIES:Friends,Climbing"),
                                   QByteArrayLiteral("xmpp:nora@chat.example"), QByteArrayLiteral("+1 555 0199"),
                                   QByteArrayLiteral("nora@example.org"), QByteArrayLiteral("nq@work.example")}) {
        QVERIFY2(text.contains(line), line.constData());
    }
    // The page takes the new name when the change has come back from the address book, so it is
    // waited for.
    QTRY_COMPARE(item(QStringLiteral("personName"))->property("text").toString(), QStringLiteral("Nora Quickly-Eds"));
    // The page shows each field under its label.
    const QList<QPair<QString, QStringList>> shown = {
        {QStringLiteral("emails"), {QStringLiteral("nora@example.org"), QStringLiteral("nq@work.example")}},
        {QStringLiteral("phoneNumbers"), {QStringLiteral("+1 555 0199")}},
        {QStringLiteral("organization"), {QStringLiteral("Quill & Co")}},
        {QStringLiteral("jobTitle"), {QStringLiteral("Archivist")}},
        {QStringLiteral("birthday"), {QStringLiteral("1980-03-22")}},
        {QStringLiteral("note"), {QStringLiteral("Met at the fair")}},
        {QStringLiteral("groups"), {QStringLiteral("Friends"), QStringLiteral("Climbing")}},
        {QStringLiteral("chatAddresses"), {QStringLiteral("xmpp:nora@chat.example")}},
    };
    // The first part of each pair is the object name of a field on the page, the second the values
    // it has to show.
    for (const auto &row : shown) {
        QQuickItem *const details = item(row.first);
        QVERIFY2(details, qPrintable(row.first));
        QCOMPARE(details->property("values").toStringList(), row.second);
    }
    // Back to the name the later cases look for.
    QVERIFY(click(item(QStringLiteral("editContactButton"))));
    QTRY_VERIFY(item(QStringLiteral("editNameEditor")));
    // openEditor() and the checks of the list look for s_nora, so the longer name must not remain.
    QVERIFY(type(item(QStringLiteral("editNameEditor")), s_nora));
    QVERIFY(click(item(QStringLiteral("saveContactButton"))));
    QTRY_VERIFY(!item(QStringLiteral("editNameEditor")));
    QVERIFY(click(item(QStringLiteral("backButton"))));
    QVERIFY(pagesSettleAt(1));
}

void QuickBrowserTest::editorRefusalShows()
{
    QVERIFY(openEditor());
    // Not a date, so the address book has to refuse the field. The form then stays open, names the
    // field by its label, and nothing reaches the card.
    QVERIFY(type(item(QStringLiteral("editBirthdayEditor")), QStringLiteral("soon")));
    QVERIFY(click(item(QStringLiteral("saveContactButton"))));
    QTRY_VERIFY(item(QStringLiteral("editFailure")));
    QCOMPARE(item(QStringLiteral("editFailure"))->property("text").toString(),
             QStringLiteral("The address book refused the field “Birthday (YYYY-MM-DD)”."));
    QFile card(noraFile());
    QVERIFY(card.open(QIODevice::ReadOnly));
    QVERIFY(!card.readAll().contains("soon"));
    // Cancelling drops the refused input, so the following cases find the card as it was saved
    // before.
    QVERIFY(click(item(QStringLiteral("cancelEditButton"))));
    QTRY_VERIFY(!item(QStringLiteral("editNameEditor")));
    QVERIFY(click(item(QStringLiteral("backButton"))));
    QVERIFY(pagesSettleAt(1));
}

void QuickBrowserTest::concurrentChangeOffersReload()
{
    // The form holds the card as it is now, and the change below makes that state outdated.
    QVERIFY(openEditor());
    // Another program changes the note while the form is open.
    QFile card(noraFile());
    QVERIFY(card.open(QIODevice::ReadOnly));
    QByteArray text = card.readAll();
    card.close();
    // Replaces the note that editorWritesEveryField() saved. Without that note the text would stay
    // the same, and the wait below would fail.
    text.replace("Met at the fair", "Moved abroad");
    // The new note is three characters shorter, so the old content has to be cut off before
    // writing.
    QVERIFY(card.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(card.write(text), text.size());
    card.close();

    // The source notices the change, as it does long before a user saves.
    QTRY_VERIFY(noteOf(s_nora) == QLatin1String("Moved abroad"));

    QVERIFY(type(item(QStringLiteral("editNoteEditor")), QStringLiteral("Sings")));
    // Saving must fail here, since it would overwrite the change of the other program; the file is
    // read again below to prove that it did not.
    QVERIFY(click(item(QStringLiteral("saveContactButton"))));
    QTRY_VERIFY(item(QStringLiteral("reloadContactButton")));
    QVERIFY(item(QStringLiteral("editFailure"))->property("text").toString().startsWith(QStringLiteral("This contact was changed by another program.")));
    QVERIFY(card.open(QIODevice::ReadOnly));
    QVERIFY(card.readAll().contains("Moved abroad"));
    card.close();

    // Reloading gives up the typed "Sings" and fills the form with the card's present note. The
    // failure message goes with it.
    QVERIFY(click(item(QStringLiteral("reloadContactButton"))));
    QCOMPARE(item(QStringLiteral("editNoteEditor"))->property("text").toString(), QStringLiteral("Moved abroad"));
    QVERIFY(!item(QStringLiteral("editFailure")));
    QVERIFY(click(item(QStringLiteral("cancelEditButton"))));
    // The form is closed, but Nora's page stays open, and the next case starts by leaving it.
    QTRY_VERIFY(!item(QStringLiteral("editNameEditor")));
}

void QuickBrowserTest::personMenuOpensTheEditor()
{
    QVERIFY(click(item(QStringLiteral("backButton"))));
    QVERIFY(pagesSettleAt(1));
    QVERIFY(search(s_nora));
    QTRY_VERIFY(shownRow(0) && shownRow(0)->property("text").toString() == s_nora);
    // A press and hold on the row, as a finger does.
    QQuickItem *const row = shownRow(0);
    // Computed once, so that press and release hit the same point even if something moves in
    // between.
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    // The button is held until the menu shows its entry. A release before that would be a plain
    // click, which opens the page.
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, centre);
    QTRY_VERIFY(item(QStringLiteral("editPersonItem")));
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, centre);
    // Waits until the entry is fully opaque, so that the click does not fall into the menu's
    // opening animation.
    QTRY_VERIFY(item(QStringLiteral("editPersonItem"))->property("opacity").toReal() == 1.0);
    QVERIFY(item(QStringLiteral("editPersonItem"))->isEnabled());
    QVERIFY(click(item(QStringLiteral("editPersonItem"))));

    QVERIFY(pagesSettleAt(2));
    QTRY_VERIFY(item(QStringLiteral("editNameEditor")));
    QCOMPARE(item(QStringLiteral("editNameEditor"))->property("text").toString(), s_nora);
    QVERIFY(click(item(QStringLiteral("cancelEditButton"))));
    // Leaves Nora's page open, where the next case finds the delete button.
    QTRY_VERIFY(!item(QStringLiteral("editNameEditor")));
}

void QuickBrowserTest::deletedContactLeavesAfterConfirmation()
{
    // The path is noted now, because noraFile() could not find the card once it is deleted.
    const QString file = noraFile();
    QVERIFY(!file.isEmpty());
    QVERIFY(click(item(QStringLiteral("deleteContactButton"))));
    QTRY_VERIFY(item(QStringLiteral("confirmDeleteButton")));
    QCOMPARE(item(QStringLiteral("deleteQuestion"))->property("text").toString(),
             QStringLiteral("Delete “Nora Quickly in personal” from its address book? This cannot be undone."));
    // The question alone must not delete anything; the card goes after the confirmation.
    QVERIFY(QFile::exists(file));
    QVERIFY(click(item(QStringLiteral("confirmDeleteButton"))));

    // Her page closes by itself, as its only contact is gone.
    QVERIFY(pagesSettleAt(1));
    QVERIFY(!QFile::exists(file));
    QVERIFY(search(QString()));
    QTRY_VERIFY(!rowNames(m_list).contains(s_nora));
    // Back to the five persons that the cases started with.
    QCOMPARE(rowNames(m_list).size(), 5);
}

// Uses the accounts of AccountsSource, one of which fails, and checks that the results can be
// closed without changing the page.
void QuickBrowserTest::synchroniseShowsEachAccount()
{
    QVERIFY(pagesSettleAt(1));
    QVERIFY(!item(QStringLiteral("syncResults")));
    QVERIFY(click(item(QStringLiteral("moreButton"))));
    QTRY_VERIFY(item(QStringLiteral("synchroniseButton")));
    QVERIFY(item(QStringLiteral("synchroniseButton"))->isEnabled());
    QVERIFY(click(item(QStringLiteral("synchroniseButton"))));
    QVERIFY(pagesSettleAt(1));
    // One line per account in the order reported: counts for the one that succeeded, the error for
    // the other.
    QTRY_COMPARE(item(QStringLiteral("syncResults"))->property("text").toString(),
                 QStringLiteral("home: 2 added, 1 changed, 0 removed\noffice: failed: the server refused the password"));
    QVERIFY(click(item(QStringLiteral("closeSyncResults"))));
    QTRY_VERIFY(!item(QStringLiteral("syncResults")));
    QVERIFY(pagesSettleAt(1));
}

void QuickBrowserTest::toolBarFitsANarrowWindow()
{
    // Kept to restore the window at the end, since the later cases use it too.
    const QSize size = m_window->size();
    m_window->resize(360, 640);
    const QQuickItem *const field = item(QStringLiteral("searchField"));
    // If the field is missing, the message gives the depth of the page stack, which tells whether
    // another page covers the list.
    QVERIFY2(field, qPrintable(QString::number(item(QStringLiteral("pages"))->property("depth").toInt())));
    // Resizing takes effect later, so the positions are measured after the content has its new
    // width.
    QTRY_COMPARE(m_window->contentItem()->width(), 360.0);
    QTRY_VERIFY(field->width() >= 150);
    for (const QString &name : {QStringLiteral("addContactButton"), QStringLiteral("moreButton")}) {
        const QQuickItem *const button = item(name);
        QVERIFY2(button, qPrintable(name));
        const QRectF shown = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        // The button has to end within the window and begin to the right of the search field, so
        // neither overlaps or is cut off.
        QVERIFY2(shown.right() <= 360 && shown.left() >= field->mapRectToScene(QRectF(0, 0, field->width(), 1)).right(), qPrintable(name));
        // A finger hits it.
        QVERIFY2(shown.width() >= 40 && shown.height() >= 40, qPrintable(name));
    }
    m_window->resize(size);
}

void QuickBrowserTest::commandLinePersonOpensItsPage_data()
{
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("name");

    // The URIs of Mira are known once the window of the test case has listed them.
    QTest::newRow("a merged person") << QStringLiteral("mira") << s_mira;
    QTest::newRow("a contact of a merged person") << QStringLiteral("mira's contact") << s_mira;
    QTest::newRow("an unknown person number") << QStringLiteral("orvel://99") << QString();
    QTest::newRow("an unknown contact") << QStringLiteral("vcard:/nowhere/nobody.vcf") << QString();
}

// Loads a second window with a person given at the start, beside the shared one. Known and unknown
// persons both open a page; the latter shows a note in place of a name.
void QuickBrowserTest::commandLinePersonOpensItsPage()
{
    QFETCH(QString, person);
    QFETCH(QString, name);
    // The table holds placeholders for Mira's two URIs, which are put in here.
    if (person == QLatin1String("mira")) {
        person = m_miraUri;
    } else if (person == QLatin1String("mira's contact")) {
        person = m_miraContactUri;
    }

    QQmlApplicationEngine engine;
    QQuickWindow *const window = QuickBrowser::load(&engine, person);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->property("settled").toBool());
    // Depth 2 holds for the unknown person too, as the note stands on a page above the list.
    QCOMPARE(findItem(window->contentItem(), QStringLiteral("pages"))->property("depth").toInt(), 2);
    const QQuickItem *const note = findItem(window->contentItem(), QStringLiteral("unknownPersonNote"));
    const QQuickItem *const shownName = findItem(window->contentItem(), QStringLiteral("personName"));
    if (name.isEmpty()) {
        QVERIFY(note);
        QCOMPARE(note->property("text").toString(), QStringLiteral("No person “%1”.").arg(person));
        QVERIFY(!shownName);
        // The window keeps the URI that it could not resolve, and leaves this property empty for a
        // known person.
        QCOMPARE(window->property("unknownPersonUri").toString(), person);
    } else {
        QVERIFY(!note);
        QVERIFY(shownName);
        QTRY_COMPARE(shownName->property("text").toString(), name);
        QCOMPARE(window->property("unknownPersonUri").toString(), QString());
    }
}

void QuickBrowserTest::saysWhenNoActionPluginIsFound_data()
{
    QTest::addColumn<bool>("withPlugins");
    QTest::newRow("the build's plugins") << true;
    QTest::newRow("no plugin") << false;
}

void QuickBrowserTest::saysWhenNoActionPluginIsFound()
{
    QFETCH(bool, withPlugins);

    // A window of its own, loaded over a plugin path without plugins.
    const QTemporaryDir emptyPluginPath;
    // The library paths belong to the whole process, so they are saved here and put back right
    // after loading, before a failing check could leave the function.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    if (!withPlugins) {
        QCoreApplication::setLibraryPaths({emptyPluginPath.path()});
    }
    QQmlApplicationEngine engine;
    QQuickWindow *const window = QuickBrowser::load(&engine);
    QCoreApplication::setLibraryPaths(libraryPaths);
    QVERIFY(window);
    QTRY_VERIFY(window->property("settled").toBool());

    // Only shown items are found.
    const QQuickItem *const note = findItem(window->contentItem(), QStringLiteral("missingPluginsNote"));
    // The note has to appear exactly when there are no plugins, so the row with the build's
    // plugins proves that it stays away.
    QCOMPARE(note != nullptr, !withPlugins);
    if (note) {
        QCOMPARE(note->property("text").toString(), QStringLiteral("No action plugins found: there are no buttons to write, call or chat."));
    }
    // The persons show all the same.
    const QQuickItem *const list = findItem(window->contentItem(), QStringLiteral("personList"));
    QVERIFY(list);
    // The data sources were registered in initTestCase(), so the changed path takes away the
    // actions and not the persons.
    QVERIFY(list->property("count").toInt() > 0);
}

// The problem is passed in as text, so the database itself stays usable. The window has to show
// the message in place of the list, not above an empty one.
void QuickBrowserTest::unusableDatabaseShowsInTheWindow()
{
    const QString problem = QStringLiteral("cannot use the person database \"/nowhere\": another program holds it");
    QQmlApplicationEngine engine;
    QQuickWindow *const window = QuickBrowser::load(&engine, QString(), problem);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->property("settled").toBool());
    const QQuickItem *const note = findItem(window->contentItem(), QStringLiteral("databaseProblem"));
    QVERIFY(note);
    QCOMPARE(note->property("text").toString(), QStringLiteral("The contacts cannot be shown: %1.").arg(problem));
    QVERIFY(!findItem(window->contentItem(), QStringLiteral("personList")));
}

// Last: the other cases know Mira as one person.
void QuickBrowserTest::separatedPersonBecomesItsContacts()
{
    QVERIFY(pagesSettleAt(1));
    QVERIFY(openPage(s_mira));
    QVERIFY(click(item(QStringLiteral("personMoreButton"))));
    QTRY_VERIFY(item(QStringLiteral("pageSeparateItem")));
    // Two contacts are edited one by one, from their rows.
    QVERIFY(!item(QStringLiteral("pageEditItem"))->isEnabled());
    // Separating removes the person but not its contacts, so the list shows two rows named Mira
    // afterwards.
    QVERIFY(click(item(QStringLiteral("pageSeparateItem"))));

    QVERIFY(pagesSettleAt(1));
    QVERIFY(search(QString()));
    QTRY_COMPARE(rowNames(m_list).count(s_mira), 2);
    // Checked from both sides: the former person has no contacts left, and the contact belongs to
    // no person.
    QVERIFY(PersonManager::instance()->contactsForPersonUri(m_miraUri).isEmpty());
    QVERIFY(PersonManager::instance()->personUriForContact(m_miraContactUri).isEmpty());
}

// Windows, fonts and key events need a GUI application, so the variant without one would not do.
QTEST_MAIN(QuickBrowserTest)
#include "tst_quickbrowser.moc"
