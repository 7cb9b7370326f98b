// SPDX-License-Identifier: LGPL-2.1-or-later
#include "browserwindow.h"
#include "elidedlinklabel.h"
#include "personavatar.h"
#include "personsearchmodel.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "vcarddatasource.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoCoreAddons/vpluginmetadata.h>

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include <LumoPeopleWidgets/mergedialog.h>
#include <LumoPeopleWidgets/personactions.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <memory>

using Orvel::PersonsModel;

namespace
{
// A few cards of the sample address book: two Adas and two Miras that look like
// duplicates, and two persons of their own.
const QStringList s_sampleCards = {
    QStringLiteral("personal/ada-quillfeather.vcf"), QStringLiteral("work/ada-quillfeather.vcf"),
    QStringLiteral("personal/mira-solenko.vcf"),     QStringLiteral("work/mira-solenko.vcf"),
    QStringLiteral("personal/bruno-tessaro.vcf"),    QStringLiteral("work/front-desk.vcf"),
};
// These names have to equal the formatted names in the sample cards, since rowsNamed() matches
// them exactly.
const QString s_ada = QStringLiteral("Ada Quillfeather");
const QString s_bruno = QStringLiteral("Bruno Tessaro");
const QString s_frontDesk = QStringLiteral("Brightfield Instruments front desk");
const QString s_mira = QStringLiteral("Mira Solenko");
// Names the folder of cards to read. The tests set it before they make a VCardDataSource.
const char s_vcardPathVariable[] = "LUMOPEOPLE_VCARD_PATH";
// Set only around the key press in synchronizingReportsEachAccount(), to make the test plugin's
// synchronisation fail with the given text.
const char s_syncErrorVariable[] = "TESTPLUGIN_SYNC_ERROR";
// The test cases that make their window themselves, over sources of their own.
// A person whose every value is long, in one card of its own.
const QString s_longName = QStringLiteral("Maximiliane Wilhelmina Ottilie von und zu Hohenlangenbergschwanstein");
// This and the long values after it repeat what s_longCard holds; the detail tests compare the
// two, so they have to change together.
const QString s_longEmail = QStringLiteral("maximiliane.wilhelmina.ottilie.hohenlangenbergschwanstein.private.mailbox@subdomain.example.org");
const QString s_longChat = QStringLiteral("xmpp:maximiliane.wilhelmina.ottilie.hohenlangenbergschwanstein@chat.example.org");
const QString s_longOrganization = QStringLiteral("Internationale Vereinigung der Hersteller von Präzisionsmessinstrumenten und Zubehör");
// The first word offers no place to break a line, so a label that insists on showing it whole
// would widen the window. The commas are plain here and escaped in the card, because the panel
// shows the parsed value.
const QString s_longNote = QStringLiteral("Averyveryverylongwordwithoutanyspacethatnolabelcanwrapanywhereatallwhateverwidthitisgiven and more words after it, "
                                          "over and over again, so that the note takes many lines.");
const QByteArray s_longCard = QByteArrayLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:long-values\r\n"
                                                "FN:Maximiliane Wilhelmina Ottilie von und zu Hohenlangenbergschwanstein\r\n"
                                                "N:von und zu Hohenlangenbergschwanstein;Maximiliane;;;\r\n"
                                                "EMAIL;TYPE=INTERNET:maximiliane.wilhelmina.ottilie.hohenlangenbergschwanstein.private.mailbox@subdomain.example.org\r\n"
                                                "IMPP:xmpp:maximiliane.wilhelmina.ottilie.hohenlangenbergschwanstein@chat.example.org\r\n"
                                                "TEL;TYPE=CELL:+1 555 0199\r\n"
                                                "ORG:Internationale Vereinigung der Hersteller von Präzisionsmessinstrumenten und Zubehör\r\n"
                                                "TITLE:Chief\r\n"
                                                "BDAY:1980-03-22\r\n"
                                                "CATEGORIES:Friends\r\n"
                                                "NOTE:Averyveryverylongwordwithoutanyspacethatnolabelcanwrapanywhereatallwhateverwidthitisgiven and more words after it\\, "
                                                "over and over again\\, so that the note takes many lines.\r\n"
                                                "END:VCARD\r\n");
// The tests that open the window over a folder of their own.
const QByteArrayList s_ownWindowTests = {"saysWhyThereIsNobody", "saysWhichPluginsAreMissing",
                                         "detailsAreLabelledRowsWithLinks", "longValuesKeepTheLayout",
                                         "loadingCountsTheListedContacts", "synchronizingReportsEachAccount",
                                         "failingSourceSaysSo"};

/** One row of the details: its caption, the whole texts of its values, and the links that clicking them opens. */
struct DetailRow {
    // Empty when the caption column holds something other than a QLabel.
    QString caption;
    // A value whose text the mouse cannot select is followed by the entry "<not selectable>",
    // which makes an exact comparison fail.
    QStringList values;
    // A link that its label does not open is kept with the prefix "<not opened> ", so it never
    // equals the expected URL.
    QStringList links;
};

/** The text @p label shows, without markup; its link, if any, into @p link. */
QString labelText(const QLabel *label, QString *link)
{
    // An elided label's own text may be shortened, so the whole text comes from value().
    if (const auto *const elided = qobject_cast<const ElidedLinkLabel *>(label)) {
        *link = elided->url().toString(QUrl::FullyEncoded);
        return elided->value();
    }
    // Labels without rich text return early and leave the link untouched, so the empty string that
    // detailRows() passes in stays empty and means no link.
    if (label->textFormat() != Qt::RichText) {
        return label->text();
    }
    // Matches a label that is one anchor from start to end. Rich text with anything around the
    // anchor comes back with its markup and without a link.
    static const QRegularExpression anchor(QStringLiteral("^<a href=\"([^\"]*)\">(.*)</a>$"));
    const QRegularExpressionMatch match = anchor.match(label->text());
    if (!match.hasMatch()) {
        return label->text();
    }
    *link = match.captured(1);
    return match.captured(2);
}

/** The detail rows @p window shows, in order. */
QList<DetailRow> detailRows(const QWidget *window)
{
    QList<DetailRow> rows;
    // A window without the details area yields no rows instead of a null access, since the list of
    // forms is then empty.
    const auto *const area = window->findChild<QWidget *>(QStringLiteral("personDetailsRows"));
    const QList<QFormLayout *> forms = area ? area->findChildren<QFormLayout *>() : QList<QFormLayout *>();
    // The form of the rows replaced by the last reload may still wait for deletion.
    const auto form = std::find_if(forms.cbegin(), forms.cend(), [](QFormLayout *layout) {
        // The parent widget is asked because a layout has no visibility of its own.
        return layout->parentWidget()->isVisible();
    });
    // With no form on show the result is empty, so a QTRY_COMPARE around this function keeps
    // polling until the reloaded rows appear.
    if (form == forms.cend()) {
        return rows;
    }
    for (int row = 0; row < (*form)->rowCount(); ++row) {
        // Expects an item in both columns of a row: itemAt() returns null for a column that has
        // none, as in a row that spans the form.
        const auto *const caption = qobject_cast<QLabel *>((*form)->itemAt(row, QFormLayout::LabelRole)->widget());
        QWidget *const value = (*form)->itemAt(row, QFormLayout::FieldRole)->widget();
        DetailRow detail{caption ? caption->text() : QString(), {}, {}};
        // findChildren() looks below the value widget but does not return the widget itself, so a
        // value that is a label is put in front of the labels found.
        QList<QLabel *> labels = value->findChildren<QLabel *>();
        if (auto *const label = qobject_cast<QLabel *>(value)) {
            labels.prepend(label);
        }
        for (const QLabel *label : qAsConst(labels)) {
            QString link;
            detail.values.append(labelText(label, &link));
            if (!link.isEmpty()) {
                // A link that the label does not open is no link to the user.
                detail.links.append(label->openExternalLinks() ? link : QStringLiteral("<not opened> ") + link);
            }
            // The marker goes into the values so that each comparison of them checks selectability
            // too: a "Chief" that cannot be selected reads as two entries.
            if (!(label->textInteractionFlags() & Qt::TextSelectableByMouse)) {
                detail.values.append(QStringLiteral("<not selectable>"));
            }
        }
        rows.append(detail);
    }
    return rows;
}

/** The captions of @p rows. */
QStringList captionsOf(const QList<DetailRow> &rows)
{
    QStringList captions;
    for (const DetailRow &row : rows) {
        captions.append(row.caption);
    }
    return captions;
}

/** The row of @p rows captioned @p caption; an empty one when there is none. */
DetailRow rowCaptioned(const QList<DetailRow> &rows, const QString &caption)
{
    const auto row = std::find_if(rows.cbegin(), rows.cend(), [&caption](const DetailRow &detail) {
        return detail.caption == caption;
    });
    // Falling back to an empty row lets the caller's comparison fail with a readable difference
    // instead of reading past the end of the list.
    return row == rows.cend() ? DetailRow() : *row;
}

/** Presses the mouse on @p widget at @p from, drags it to @p to and lets go, as a hand does. */
void drag(QWidget *widget, const QPoint &from, const QPoint &to)
{
    // The events are sent directly and handled before sendEvent() returns, so the caller can read
    // the new state at once.
    QMouseEvent press(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // A move names no button that changed, but it has to report the left one as held: a splitter
    // handle ignores moves without it.
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    // After the release no button is held, so the set of held buttons is empty while the button
    // that changed is the left one.
    QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

/** Takes the URLs that the desktop would open. */
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // In the order they were opened, repeats included, so a test also notices a URL that is opened
    // twice.
    QList<QUrl> urls;

public Q_SLOTS:
    // QDesktopServices finds this by the name "open" at run time. It has to stay a slot that takes
    // a QUrl, and renaming it means changing the string in actionsOpenTheirUrls().
    void open(const QUrl &url)
    {
        urls.append(url);
    }
};

/** The sorted groups of contact URIs that the person database file holds, read through a connection of the test's own. */
QList<QStringList> storedPersons(const QString &databasePath)
{
    QList<QStringList> persons;
    {
        // The database and the query live in this inner block because both have to be gone before
        // removeDatabase(); Qt warns about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test"));
        db.setDatabaseName(databasePath);
        QMap<int, QStringList> byPerson;
        QSqlQuery query(db);
        // If the file cannot be opened or read, the result is an empty list, the same as for a
        // database without stored persons.
        if (db.open() && query.exec(QStringLiteral("SELECT personID, contactID FROM persons"))) {
            while (query.next()) {
                // The first row of a person creates its list, later rows add to it. The ids serve
                // only for grouping and are dropped afterwards.
                byPerson[query.value(0).toInt()].append(query.value(1).toString());
            }
        }
        for (QStringList &contacts : byPerson) {
            std::sort(contacts.begin(), contacts.end());
            persons.append(contacts);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test"));
    // Sorting within the groups and then the groups themselves makes the result independent of ids
    // and row order: the rows (2, b), (1, c), (2, a) give {{a, b}, {c}}.
    std::sort(persons.begin(), persons.end());
    return persons;
}

// Sorts its own copy, which brings expected URIs into the order that storedPersons() uses within a
// group.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

void clickRow(QAbstractItemView *view, const QModelIndex &index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A row scrolled out of view has a rectangle outside the viewport, and a click at its centre
    // would miss it.
    view->scrollTo(index);
    // The click goes to the viewport, which is the widget that receives a view's mouse events, and
    // visualRect() is in its coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
}

/** Clicks the button that shows @p action. */
void clickAction(QAction *action)
{
    const QList<QWidget *> widgets = action->associatedWidgets();
    // A tool bar and the button it makes for the action are both associated widgets; the cast
    // picks out the button.
    const auto button = std::find_if(widgets.cbegin(), widgets.cend(), [](QWidget *widget) {
        return qobject_cast<QToolButton *>(widget);
    });
    // As in the other helpers, a failed check returns from this function alone; the test that
    // called it runs on with the failure recorded.
    QVERIFY2(button != widgets.cend(), qPrintable(action->text()));
    QTest::mouseClick(*button, Qt::LeftButton);
}

/** The data source of the plugin @p pluginId, loaded as a plugin; null when it cannot be. */
Orvel::BasePersonsDataSource *dataSourcePlugin(const QString &pluginId)
{
    // Makes the test plugins visible to findPlugins(). The path stays in the application's list
    // afterwards; adding it again for the next data row changes nothing.
    QCoreApplication::addLibraryPath(QStringLiteral(LUMO_TEST_SOURCE_PLUGIN_DIR));
    const QVector<VPluginMetaData> plugins = VPluginMetaData::findPlugins(QStringLiteral("orvel/datasource"), [&pluginId](const VPluginMetaData &data) {
        return data.pluginId() == pluginId;
    });
    return plugins.isEmpty() ? nullptr : VPluginFactory::instantiatePlugin<Orvel::BasePersonsDataSource>(plugins.first()).plugin;
}
}

/** The contact browser driven as its user drives it, over a folder of sample cards and a database of its own. */
class BrowserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase() once before the tests, and init() and cleanup() around each
    // data row, so each row gets a new source and window and leaves the database without merges.
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a test with its rows by name: the slot ending in _data fills the table that
    // QFETCH reads in the slot without the ending. Renaming one means renaming the other.
    void searchFiltersAsYouType_data();
    void searchFiltersAsYouType();
    void searchSortsNobodyAnew();
    void avatarsAreIconsMadeOncePerPicture();
    void selectingAPersonShowsItsDetails();
    void mergingAndUnmergingChangeTheDatabase();
    void duplicatesManagerMergesACheckedGroup();
    void actionsOpenTheirUrls();
    void detailsAreLabelledRowsWithLinks();
    void longValuesKeepTheLayout();
    void listTellsPersonsOfOneNameApart_data();
    void listTellsPersonsOfOneNameApart();
    void avatarsAreRound();
    void panesAreRememberedAfterARestart();
    void saysWhyThereIsNobody_data();
    void saysWhyThereIsNobody();
    void saysWhichPluginsAreMissing_data();
    void saysWhichPluginsAreMissing();
    void shortcutsTriggerTheirActions_data();
    void shortcutsTriggerTheirActions();
    void keyboardReachesSearchListAndDetails();
    void mergeShortcutWritesTheDatabase();
    void deletingAsksFirst_data();
    void deletingAsksFirst();
    void synchronizingReportsEachAccount_data();
    void synchronizingReportsEachAccount();
    void unopenableActionSaysSo();
    void busyDatabaseSaysSo();
    void loadingCountsTheListedContacts();
    void failingSourceSaysSo();
    void contactMenuUnmergesTheSelectedContact();

private:
    /** Opens the browser over the data source now registered, and waits until it settles. */
    void openWindow();
    /** Opens the browser over the sample cards of Bruno and the long-values person, in a folder of their own. */
    void openWindowWithLongValues(const QTemporaryDir &folder);
    // Null when the window has no list, as with no persons to show. The helpers below use it
    // unchecked and so need a window with persons.
    QListView *personList() const;
    QStringList shownNames() const;
    /** The rows of the person list whose name is @p name. */
    QModelIndexList rowsNamed(const QString &name) const;
    void selectOnly(const QString &name);
    /** Selects the person @p name alone and waits until the panel shows it. */
    void showPerson(const QString &name);
    QString countsText() const;
    /** The text of the message bar; empty while it is hidden. */
    QString messageText() const;
    QAction *action(const char *name) const;
    /** Selects the persons @p name and @p other, as a click and a Control-click do. */
    void selectTwo(const QString &name, const QString &other);

    // Deleted from disk together with the test object. It is declared before m_window, so a window
    // that is still open is destroyed first.
    QTemporaryDir m_dir;
    // A copy of the sample cards that keeps their personal and work subfolders, so that
    // deletingAsksFirst() can remove a card without touching the examples.
    QString m_contacts;
    // The file that PersonManager writes and that storedPersons() reads back through a second
    // connection.
    QString m_database;
    // Null until openWindow() or the test itself makes a window, and again after cleanup(). The
    // helpers below dereference it without a check.
    std::unique_ptr<BrowserWindow> m_window;
};

void BrowserTest::initTestCase()
{
    // Comes first so that locations asked of QStandardPaths from here on are the test ones and not
    // the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_contacts = m_dir.filePath(QStringLiteral("contacts"));
    for (const QString &card : s_sampleCards) {
        const QString target = m_contacts + QLatin1Char('/') + card;
        // QFile::copy() creates no folders, so the card's subfolder has to exist before it is
        // copied.
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QVERIFY(QFile::copy(QStringLiteral(LUMO_EXAMPLE_CONTACTS "/") + card, target));
    }
    m_database = m_dir.filePath(QStringLiteral("persondb"));
    // The calls in the tests pass no path and rely on this one having named the database, so it
    // has to run before a window or a test asks for the manager.
    QVERIFY(PersonManager::instance(m_database)->isUsable());
    // The panes as the window lays them out, not as an earlier run left them.
    QSettings().clear();
}

void BrowserTest::init()
{
    // A fresh source for every case, reading the sample folder as the plugin would.
    qputenv(s_vcardPathVariable, QFile::encodeName(m_contacts));
    // Replaces the source of the previous case, whose window cleanup() has already closed. Tests
    // that need another source call this again before they open their window.
    Orvel::PersonPluginManager::setDataSourcePlugins({{QStringLiteral("vcard"), new VCardDataSource(nullptr, {})}});
    // These open the window themselves, in a setting of their own.
    if (!s_ownWindowTests.contains(QTest::currentTestFunction())) {
        // currentTestFunction() leaves out the data row, so one entry in s_ownWindowTests covers
        // the whole test. A renamed test needs its entry renamed too, or a window over the sample
        // cards opens ahead of its own.
        openWindow();
    }
}

void BrowserTest::cleanup()
{
    // The window goes before the settings are cleared because its pane sizes outlive it, as
    // panesAreRememberedAfterARestart() checks. Cleared the other way round, they could reach the
    // next case.
    m_window.reset();
    QSettings().clear();
    PersonManager *const manager = PersonManager::instance();
    // A person has an entry for each of its contacts, so the unique keys name it once. They are
    // copied out before the loop starts to change the database.
    const QStringList persons = manager->allPersons().uniqueKeys();
    for (const QString &person : persons) {
        QVERIFY(manager->unmergeContact(person));
    }
}

void BrowserTest::openWindow()
{
    m_window = std::make_unique<BrowserWindow>();
    // The spy exists before the window is shown, so a signal that comes while the test waits for
    // the exposure is recorded.
    QSignalSpy settled(m_window.get(), &BrowserWindow::settled);
    m_window->resize(900, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The window may have settled during the wait above. Waiting for the signal alone would then
    // run into its timeout, so the state is asked first.
    QVERIFY(m_window->isSettled() || settled.wait());
    // A window without persons has no list.
    if (QListView *const list = personList()) {
        // Checks the model's signals and indexes through whatever the test does next and reports a
        // breach as a test failure. The window owns it, so it goes when the window does.
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_window.get());
    }
}

void BrowserTest::openWindowWithLongValues(const QTemporaryDir &folder)
{
    QVERIFY(folder.isValid());
    QVERIFY(QFile::copy(m_contacts + QStringLiteral("/personal/bruno-tessaro.vcf"), folder.filePath(QStringLiteral("bruno.vcf"))));
    QFile card(folder.filePath(QStringLiteral("long.vcf")));
    QVERIFY(card.open(QIODevice::WriteOnly));
    // QCOMPARE takes two values of one type, hence the cast to what write() returns. A short write
    // fails here and not later as a missing detail.
    QCOMPARE(card.write(s_longCard), qint64(s_longCard.size()));
    // Closing flushes the card to disk before the new source reads the folder.
    card.close();
    // Overrides the folder that init() set, and so has to come before the new VCardDataSource is
    // made.
    qputenv(s_vcardPathVariable, QFile::encodeName(folder.path()));
    Orvel::PersonPluginManager::setDataSourcePlugins({{QStringLiteral("vcard"), new VCardDataSource(nullptr, {})}});
    openWindow();
}

QListView *BrowserTest::personList() const
{
    return m_window->findChild<QListView *>(QStringLiteral("personList"));
}

QStringList BrowserTest::shownNames() const
{
    QStringList names;
    // Reads the model the view shows, so the names come in the order on screen and without those
    // the search leaves out.
    const QAbstractItemModel *const model = personList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        names.append(model->index(row, 0).data().toString());
    }
    return names;
}

QModelIndexList BrowserTest::rowsNamed(const QString &name) const
{
    const QAbstractItemModel *const model = personList()->model();
    // The limit of -1 asks for all matches from the first row on, and an exact match tells letter
    // case apart. In an empty model the start index is invalid and the result is empty.
    return model->match(model->index(0, 0), Qt::DisplayRole, name, -1, Qt::MatchExactly);
}

void BrowserTest::selectOnly(const QString &name)
{
    const QModelIndexList rows = rowsNamed(name);
    QVERIFY(!rows.isEmpty());
    // Where two persons share the name, this takes the upper one. A click without modifiers drops
    // the earlier selection.
    clickRow(personList(), rows.first());
}

void BrowserTest::showPerson(const QString &name)
{
    selectOnly(name);
    auto *const nameLabel = m_window->findChild<QLabel *>(QStringLiteral("nameLabel"));
    QVERIFY(nameLabel);
    // The panel may follow the selection later, so the name is polled. It says nothing yet about
    // the detail rows, which tests wait for separately.
    QTRY_COMPARE(nameLabel->text(), name);
}

QString BrowserTest::countsText() const
{
    return m_window->findChild<QLabel *>(QStringLiteral("counts"))->text();
}

QString BrowserTest::messageText() const
{
    const QWidget *const bar = m_window->findChild<QWidget *>(QStringLiteral("messageBar"));
    // Whatever text a hidden bar still holds does not count as a message, so tests can compare
    // with an empty string to show that nothing was reported.
    return bar->isVisible() ? bar->findChild<QLabel *>(QStringLiteral("messageText"))->text() : QString();
}

QAction *BrowserTest::action(const char *name) const
{
    return m_window->findChild<QAction *>(QLatin1String(name));
}

void BrowserTest::selectTwo(const QString &name, const QString &other)
{
    // The plain click replaces the selection and the Control-click adds to it, which leaves the
    // second person current.
    clickRow(personList(), rowsNamed(name).value(0));
    clickRow(personList(), rowsNamed(other).value(0), Qt::ControlModifier);
    // A name without a row gives an invalid index, whose click selects nothing, so this count also
    // catches a misspelt name.
    QCOMPARE(personList()->selectionModel()->selectedRows().size(), 2);
}

void BrowserTest::searchFiltersAsYouType_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("counts");

    // The totals stay the same while a search runs, and the number of matches goes in front: "2 of
    // 6 persons, 6 contacts".
    const QString all = QStringLiteral("6 persons, 6 contacts");
    // "Brightfield" comes before "Bruno" because "i" sorts before "u".
    QTest::newRow("nothing typed shows everyone by name")
        << QString() << QStringList{s_ada, s_ada, s_frontDesk, s_bruno, s_mira, s_mira} << all;
    QTest::newRow("a name, letter case aside") << QStringLiteral("aDA") << QStringList{s_ada, s_ada} << QStringLiteral("2 of ") + all;
    QTest::newRow("part of e-mail addresses")
        << QStringLiteral("CORP.example") << QStringList{s_ada, s_frontDesk, s_mira} << QStringLiteral("3 of ") + all;
    QTest::newRow("a phone number written another way") << QStringLiteral("555-0102") << QStringList{s_bruno} << QStringLiteral("1 of ") + all;
    QTest::newRow("the digits of a phone number") << QStringLiteral("15550113") << QStringList{s_mira} << QStringLiteral("1 of ") + all;
    // Digits are compared as a phone number only when no words stand beside them; otherwise the
    // 0101 here could find somebody.
    QTest::newRow("words are no phone number") << QStringLiteral("ada 0101") << QStringList() << QStringLiteral("0 of ") + all;
    QTest::newRow("nobody") << QStringLiteral("zebra") << QStringList() << QStringLiteral("0 of ") + all;
}

void BrowserTest::searchFiltersAsYouType()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, counts);

    auto *const search = m_window->findChild<QLineEdit *>(QStringLiteral("searchField"));
    QVERIFY(search);
    QTest::keyClicks(search, typed);
    // Compared at once, without polling: the list has to be filtered by the time the key press has
    // been handled.
    QCOMPARE(shownNames(), shown);
    // The status line follows once the list has changed.
    QTRY_COMPARE(countsText(), counts);
}

void BrowserTest::searchSortsNobodyAnew()
{
    // The list filters persons sorted once below it, so a letter typed sorts nobody anew.
    auto *const shown = qobject_cast<QSortFilterProxyModel *>(personList()->model());
    QVERIFY(shown);
    // A sort column of -1 means that this upper model keeps the order of the one below it and only
    // filters.
    QCOMPARE(shown->sortColumn(), -1);
    auto *const sorted = qobject_cast<QSortFilterProxyModel *>(shown->sourceModel());
    QVERIFY(sorted);
    // A QSortFilterProxyModel that sorts its rows announces it as a layout change, so the number
    // of these signals shows whether the lower model sorted again.
    QSignalSpy sortedAnew(sorted, &QAbstractItemModel::layoutChanged);
    QSignalSpy shownAnew(shown, &QAbstractItemModel::layoutChanged);

    auto *const search = m_window->findChild<QLineEdit *>(QStringLiteral("searchField"));
    QTest::keyClicks(search, QStringLiteral("r"));
    // The letter "r" occurs in all four names, so this first step hides nobody.
    QCOMPARE(shownNames(), (QStringList{s_ada, s_ada, s_frontDesk, s_bruno, s_mira, s_mira}));
    QTest::keyClicks(search, QStringLiteral("u"));
    // The field now holds "ru", found in "Bruno" and in the "Instruments" of the front desk.
    QCOMPARE(shownNames(), (QStringList{s_frontDesk, s_bruno}));
    search->clear();
    QCOMPARE(shownNames(), (QStringList{s_ada, s_ada, s_frontDesk, s_bruno, s_mira, s_mira}));
    // One change for each of the three edits: typing "r", typing "u" and clearing the field.
    QCOMPARE(shownAnew.count(), 3);
    QCOMPARE(sortedAnew.count(), 0);
}

void BrowserTest::avatarsAreIconsMadeOncePerPicture()
{
    const QModelIndexList adas = rowsNamed(s_ada);
    const QModelIndexList brunos = rowsNamed(s_bruno);
    QCOMPARE(adas.size(), 2);
    QCOMPARE(brunos.size(), 1);
    // Asks the model afresh on each call, as a repaint does. Equal cache keys from two calls
    // therefore mean that the same icon was kept.
    const auto avatarOf = [](const QModelIndex &row) {
        return row.data(Qt::DecorationRole).value<QIcon>();
    };
    // Bruno has no photo and shows his initials; one of the Adas has a photo.
    const qint64 placeholder = avatarOf(brunos.first()).cacheKey();
    const auto photographed = std::find_if(adas.cbegin(), adas.cend(), [&](const QModelIndex &row) {
        return avatarOf(row).cacheKey() != placeholder;
    });
    QVERIFY(photographed != adas.cend());
    for (const QModelIndex &row : {*photographed, brunos.first()}) {
        const QIcon avatar = avatarOf(row);
        QVERIFY(!avatar.isNull());
        // An icon that offers no sizes yields an invalid one here, which the check below rejects
        // along with anything larger than 32 by 32.
        const QSize size = avatar.availableSizes().value(0);
        QVERIFY2(size.isValid() && size.width() <= 32 && size.height() <= 32, qPrintable(row.data().toString()));
        // Painting the row again scales nothing anew.
        QCOMPARE(avatarOf(row).cacheKey(), avatar.cacheKey());
    }
}

void BrowserTest::selectingAPersonShowsItsDetails()
{
    showPerson(s_bruno);
    // The rows of a reloaded view appear on the next pass of the event loop.
    const auto shown = [this](const QString &text) {
        const QList<QLabel *> labels = m_window->findChildren<QLabel *>();
        // Counts visible labels alone, because rows that a reload replaced can still exist,
        // hidden, until they are deleted.
        return std::count_if(labels.cbegin(), labels.cend(), [&text](QLabel *label) {
            return label->text() == text && label->isVisible();
        });
    };
    // Waiting for Bruno's address shows that the reload is through, so the checks after it need no
    // polling.
    QTRY_COMPARE(rowCaptioned(detailRows(m_window.get()), QStringLiteral("E-mail")).values, QStringList{QStringLiteral("bruno@example.net")});
    // The list view paints its names without labels, so a label with this text would belong to the
    // panel.
    QCOMPARE(shown(QStringLiteral("Ada Quillfeather")), 0);
    auto *const contacts = m_window->findChild<QListWidget *>(QStringLiteral("personContacts"));
    QCOMPARE(contacts->count(), 1);
    QCOMPARE(contacts->item(0)->text(), QStringLiteral("Bruno Tessaro (bruno@example.net)"));
    // A person of one contact that no merge made has nothing to take out.
    contacts->setCurrentRow(0);
    QVERIFY(!m_window->findChild<QPushButton *>(QStringLiteral("unmergeButton"))->isEnabled());
}

void BrowserTest::mergingAndUnmergingChangeTheDatabase()
{
    const QModelIndex bruno = rowsNamed(s_bruno).value(0);
    const QModelIndex desk = rowsNamed(s_frontDesk).value(0);
    // The URIs are read before the merge, which takes the two rows out of the list. They are
    // sorted because storedPersons() sorts its groups.
    const QStringList uris = sorted({bruno.data(PersonsModel::PersonUriRole).toString(), desk.data(PersonsModel::PersonUriRole).toString()});
    auto *const merge = m_window->findChild<QAction *>(QStringLiteral("mergeAction"));
    clickRow(personList(), bruno);
    // One selected person leaves nothing to merge with, so the action waits for the second click.
    QVERIFY(!merge->isEnabled());
    clickRow(personList(), desk, Qt::ControlModifier);
    QVERIFY(merge->isEnabled());

    clickAction(merge);
    // Read through another connection right after the click: the merge has to be committed to the
    // file by then. The list and the counts may follow later.
    QCOMPARE(storedPersons(m_database), QList<QStringList>{uris});
    QTRY_COMPARE(countsText(), QStringLiteral("5 persons, 6 contacts"));
    // The merged person is the one shown, with both its contacts.
    const QString merged = personList()->currentIndex().data(PersonsModel::PersonUriRole).toString();
    QCOMPARE(PersonManager::instance()->contactsForPersonUri(merged).size(), 2);
    auto *const contacts = m_window->findChild<QListWidget *>(QStringLiteral("personContacts"));
    QTRY_COMPARE(contacts->count(), 2);

    auto *const unmerge = m_window->findChild<QPushButton *>(QStringLiteral("unmergeButton"));
    // The list of contacts has no selection after the merge, so there is nothing to take out yet.
    QVERIFY(!unmerge->isEnabled());
    clickRow(contacts, contacts->model()->index(1, 0));
    QVERIFY(unmerge->isEnabled());
    // The tool tip carries the contact's URI. It is read before the click, since the item goes
    // when the contact leaves the person.
    const QString unmerged = contacts->item(1)->toolTip();
    QTest::mouseClick(unmerge, Qt::LeftButton);
    // The other contact stays in the person, on its own.
    QStringList kept = uris;
    // Fails if the tool tip was not one of the two merged URIs, which would make the comparison
    // below meaningless.
    QVERIFY(kept.removeOne(unmerged));
    // The person stays stored with a single contact instead of vanishing from the database.
    QCOMPARE(storedPersons(m_database), QList<QStringList>{kept});
    QTRY_COMPARE(contacts->count(), 1);
    QTRY_COMPARE(countsText(), QStringLiteral("6 persons, 6 contacts"));
    QCOMPARE(shownNames().size(), 6);
}

void BrowserTest::duplicatesManagerMergesACheckedGroup()
{
    // Taken while the two rows still exist; after the merge one row is left for both.
    const QStringList miraUris = sorted({rowsNamed(s_mira).at(0).data(PersonsModel::PersonUriRole).toString(),
                                         rowsNamed(s_mira).at(1).data(PersonsModel::PersonUriRole).toString()});
    clickAction(m_window->findChild<QAction *>(QStringLiteral("findDuplicatesAction")));
    // A QPointer turns null when its object is deleted, which is how the test later sees that the
    // dialog has closed and gone.
    const QPointer<Orvel::MergeDialog> dialog = m_window->findChild<Orvel::MergeDialog *>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *const groups = dialog->findChild<QListView *>();
    // One group for the two Adas and one for the two Miras. They are polled because the search for
    // duplicates may still be running when the dialog shows.
    QTRY_COMPARE(groups->model()->rowCount(), 2);
    // With its default arguments match() returns at most one row, so a size of 1 means that the
    // group was found.
    const QModelIndexList mira = groups->model()->match(groups->model()->index(0, 0), Qt::DisplayRole, s_mira);
    QCOMPARE(mira.size(), 1);

    clickRow(groups, mira.first());
    // The click made the row current, and Space toggles the check box of the current row.
    QTest::keyClick(groups, Qt::Key_Space);
    QCOMPARE(mira.first().data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(!dialog);

    // The unchecked group of the two Adas must leave no trace in the database.
    QCOMPARE(storedPersons(m_database), QList<QStringList>{miraUris});
    QCOMPARE(rowsNamed(s_mira).size(), 1);
    QCOMPARE(rowsNamed(s_ada).size(), 2);
    QTRY_COMPARE(countsText(), QStringLiteral("5 persons, 6 contacts"));
}

void BrowserTest::actionsOpenTheirUrls()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    showPerson(s_bruno);
    auto *const actionBar = m_window->findChild<QToolBar *>(QStringLiteral("personActions"));
    const QList<QAction *> actions = actionBar->actions();
    const auto email = std::find_if(actions.cbegin(), actions.cend(), [](QAction *action) {
        // The action is found by its type and not by its text, so wording and translation do not
        // matter.
        return action->property("actionType").toInt() == Orvel::SendEmailAction;
    });
    QVERIFY(email != actions.cend());
    clickAction(*email);
    // From here on mailto links go to the platform again, which unopenableActionSaysSo() depends
    // on.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("mailto:bruno@example.net"))});
}

void BrowserTest::detailsAreLabelledRowsWithLinks()
{
    const QTemporaryDir folder;
    openWindowWithLongValues(folder);
    showPerson(s_bruno);
    // Captions in words, no row for the name the header shows, the address once.
    QTRY_COMPARE(captionsOf(detailRows(m_window.get())), (QStringList{QStringLiteral("E-mail"), QStringLiteral("Phone"), QStringLiteral("Groups")}));
    QCOMPARE(rowCaptioned(detailRows(m_window.get()), QStringLiteral("E-mail")).values, QStringList{QStringLiteral("bruno@example.net")});

    showPerson(s_longName);
    // The exact list also shows that no further rows appear and that their order holds. Once it
    // matches, one snapshot of the rows serves the remaining checks.
    QTRY_COMPARE(captionsOf(detailRows(m_window.get())),
                 (QStringList{QStringLiteral("E-mail"), QStringLiteral("Chat"), QStringLiteral("Phone"), QStringLiteral("Organization"),
                              QStringLiteral("Title"), QStringLiteral("Birthday"), QStringLiteral("Groups"), QStringLiteral("Note")}));
    const QList<DetailRow> rows = detailRows(m_window.get());
    // Every value is selectable (the rows say so otherwise), addresses link to what writes to them.
    const DetailRow email = rowCaptioned(rows, QStringLiteral("E-mail"));
    QCOMPARE(email.values, QStringList{s_longEmail});
    QCOMPARE(email.links, QStringList{QStringLiteral("mailto:") + s_longEmail});
    const DetailRow chat = rowCaptioned(rows, QStringLiteral("Chat"));
    QCOMPARE(chat.values, QStringList{s_longChat});
    // The value is a complete URI already, so it links to itself, unlike the e-mail address, which
    // gets a scheme in front.
    QCOMPARE(chat.links, QStringList{s_longChat});
    const DetailRow phone = rowCaptioned(rows, QStringLiteral("Phone"));
    QCOMPARE(phone.values, QStringList{QStringLiteral("+1 555 0199")});
    // The link drops the spaces that the shown number keeps.
    QCOMPARE(phone.links, QStringList{QStringLiteral("tel:+15550199")});
    QCOMPARE(rowCaptioned(rows, QStringLiteral("Organization")).values, QStringList{s_longOrganization});
    QCOMPARE(rowCaptioned(rows, QStringLiteral("Title")).values, QStringList{QStringLiteral("Chief")});
    QCOMPARE(rowCaptioned(rows, QStringLiteral("Note")).values, QStringList{s_longNote});
    // Leaves the wording of the date open. A count of 1 still shows that the value can be
    // selected, since the marker would make it 2.
    QCOMPARE(rowCaptioned(rows, QStringLiteral("Birthday")).values.size(), 1);
    QCOMPARE(rowCaptioned(rows, QStringLiteral("Groups")).values, QStringList{QStringLiteral("Friends")});
}

void BrowserTest::longValuesKeepTheLayout()
{
    const QTemporaryDir folder;
    openWindowWithLongValues(folder);
    const QSize size(800, 600);
    m_window->resize(size);
    showPerson(s_bruno);
    QTRY_COMPARE(m_window->size(), size);
    // The width beside short values is the reference that the long ones must not change.
    const int listWidth = personList()->width();

    // The details are made with the name; layouts are redone on posted requests.
    showPerson(s_longName);
    // Delivers the posted layout requests now, so that a layout that wants more room has had its
    // chance to grow the window before the sizes are compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QCOMPARE(m_window->size(), size);
    // A minimum width above 800 would keep the user from making the window this narrow again, even
    // if it had not grown yet.
    QVERIFY2(m_window->minimumSizeHint().width() <= size.width(), qPrintable(QString::number(m_window->minimumSizeHint().width())));
    QCOMPARE(personList()->width(), listWidth);
    // The address is elided to the width it has, its whole text in the tool tip.
    const QList<ElidedLinkLabel *> addresses = m_window->findChildren<ElidedLinkLabel *>();
    const auto email = std::find_if(addresses.cbegin(), addresses.cend(), [](ElidedLinkLabel *label) {
        return label->value() == s_longEmail && label->isVisible();
    });
    QVERIFY(email != addresses.cend());
    // right() is the last column inside the label: a label of width 100 at x = 0 ends at 99, which
    // still fits a parent of width 100.
    QVERIFY((*email)->geometry().right() < (*email)->parentWidget()->width());
    QCOMPARE((*email)->toolTip(), s_longEmail);
    // The ellipsis character shows that the text was really shortened and did not happen to fit.
    QVERIFY((*email)->text().contains(QChar(0x2026)));
}

void BrowserTest::listTellsPersonsOfOneNameApart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines"); // sorted

    // Capitals sort before small letters, so "Brightfield" precedes "ada".
    QTest::newRow("the organization, else the e-mail address")
        << s_ada << QStringList{QStringLiteral("Brightfield Instruments"), QStringLiteral("ada.quill@example.org")};
    QTest::newRow("no organization") << s_bruno << QStringList{QStringLiteral("bruno@example.net")};
    QTest::newRow("an organization and an e-mail address") << s_frontDesk << QStringList{QStringLiteral("Brightfield Instruments")};
}

void BrowserTest::listTellsPersonsOfOneNameApart()
{
    QFETCH(QString, name);
    QFETCH(QStringList, lines);

    const QModelIndexList rows = rowsNamed(name);
    QStringList shown;
    for (const QModelIndex &row : rows) {
        shown.append(row.data(PersonSearchModel::DetailLineRole).toString());
        // Each row has room for the name and the line under it.
        QVERIFY(personList()->visualRect(row).height() >= 2 * personList()->fontMetrics().height());
    }
    // The two Adas may stand in either order in the list, so their lines are sorted like the
    // expected ones.
    shown.sort();
    QCOMPARE(shown, lines);
    // The view then takes one size for all rows, which fits because each has the same two lines.
    QVERIFY(personList()->uniformItemSizes());
}

void BrowserTest::avatarsAreRound()
{
    const int side = personList()->iconSize().width();
    const auto avatarOf = [side](const QModelIndex &row) {
        // The conversion gives the pixels plain, unmultiplied colour and alpha, so they can be
        // compared with colours directly.
        return row.data(Qt::DecorationRole).value<QIcon>().pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage initials = avatarOf(rowsNamed(s_bruno).value(0));
    QCOMPARE(initials.size(), QSize(side, side));
    // Transparent around the circle, its colour the name's, above the letters.
    QCOMPARE(qAlpha(initials.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(initials.pixel(side - 1, side - 1)), 0);
    // For a side of 32 this is the pixel (16, 4): within the circle, whose top is at y = 0 there,
    // and above the initials in the middle.
    QCOMPARE(QColor(initials.pixel(side / 2, side / 8)).rgb(), PersonAvatar::colorOf(s_bruno).rgb());
    QCOMPARE(PersonAvatar::initialsOf(s_bruno), QStringLiteral("BT"));
    QVERIFY(PersonAvatar::colorOf(s_bruno) != PersonAvatar::colorOf(s_mira));

    // The Ada of the personal book has a photo, cropped into the same circle.
    const QModelIndexList adas = rowsNamed(s_ada);
    const auto photographed = std::find_if(adas.cbegin(), adas.cend(), [](const QModelIndex &row) {
        // The detail line tells the two Adas apart, since the name is the same for both.
        return row.data(PersonSearchModel::DetailLineRole).toString() == QLatin1String("ada.quill@example.org");
    });
    QVERIFY(photographed != adas.cend());
    const QImage photo = avatarOf(*photographed);
    QCOMPARE(qAlpha(photo.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(photo.pixel(side - 1, 0)), 0);
    QCOMPARE(qAlpha(photo.pixel(side / 2, side / 2)), 255);
    // The middle has to be opaque and differ from the colour behind the initials, or the
    // placeholder was drawn in place of the photo.
    QVERIFY(QColor(photo.pixel(side / 2, side / 2)).rgb() != PersonAvatar::colorOf(s_ada).rgb());
}

void BrowserTest::panesAreRememberedAfterARestart()
{
    auto *splitter = m_window->findChild<QSplitter *>(QStringLiteral("panes"));
    QVERIFY(splitter);
    // Panes that could collapse might be dragged to a width of zero and be remembered that way.
    QVERIFY(!splitter->childrenCollapsible());
    const QList<int> before = splitter->sizes();
    // Handle 1 lies between the first two panes; handle 0 sits before the first one and stays
    // hidden.
    QSplitterHandle *const handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    drag(handle, grip, grip + QPoint(120, 0));
    const QList<int> moved = splitter->sizes();
    // The first pane grows by exactly the distance dragged, which also shows that no width limit
    // cut the drag short.
    QCOMPARE(moved.value(0), before.value(0) + 120);

    // Stands for the restart. The settings are left alone here, unlike in cleanup(), so the new
    // window can find the sizes.
    m_window.reset();
    openWindow();
    splitter = m_window->findChild<QSplitter *>(QStringLiteral("panes"));
    QVERIFY(splitter);
    QCOMPARE(splitter->sizes(), moved);
}

void BrowserTest::saysWhyThereIsNobody_data()
{
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("reason"); // %1: the empty folder

    // The null reason skips the check of the ending, since no source exists that could give one.
    QTest::newRow("no data source") << false << QStringLiteral("No data source is installed") << QString();
    // In the source's own words.
    QTest::newRow("an empty address book") << true << QStringLiteral("The address book is empty.")
                                           << QStringLiteral("\n\nThe address book is empty: no contact cards in \"%1\".");
}

void BrowserTest::saysWhyThereIsNobody()
{
    QFETCH(bool, withSource);
    QFETCH(QString, said);
    QFETCH(QString, reason);

    const QTemporaryDir emptyFolder;
    qputenv(s_vcardPathVariable, QFile::encodeName(emptyFolder.path()));
    QHash<QString, Orvel::BasePersonsDataSource *> sources;
    if (withSource) {
        sources.insert(QStringLiteral("vcard"), new VCardDataSource(nullptr, {}));
    }
    Orvel::PersonPluginManager::setDataSourcePlugins(sources);
    openWindow();
    auto *const empty = m_window->findChild<QLabel *>(QStringLiteral("emptyPage"));
    QVERIFY(empty->isVisible());
    // The text opens with the window's own sentence and ends with the source's reason, so the two
    // ends are checked separately.
    QVERIFY2(empty->text().startsWith(said), qPrintable(empty->text()));
    if (!reason.isNull()) {
        // The folder's path takes the place of %1, which shows that the message names the folder
        // set for this case.
        QVERIFY2(empty->text().endsWith(reason.arg(emptyFolder.path())), qPrintable(empty->text()));
    }
    QVERIFY(!m_window->findChild<QLineEdit *>(QStringLiteral("searchField"))->isVisible());
    QVERIFY(!m_window->findChild<QAction *>(QStringLiteral("findDuplicatesAction"))->isEnabled());
}

void BrowserTest::saysWhichPluginsAreMissing_data()
{
    QTest::addColumn<bool>("ownPluginPath");      // else the test's, with every plugin
    QTest::addColumn<QStringList>("pluginKinds"); // the plugin namespaces copied onto the own path
    QTest::addColumn<QString>("said");            // empty: no note at all

    const QString noDetails = QStringLiteral("No detail plugins found: phone numbers, organizations, groups and notes are not shown.");
    const QString noActions = QStringLiteral("No action plugins found: there are no buttons to write, call or chat.");
    QTest::newRow("every plugin") << false << QStringList() << QString();
    // With both kinds missing, the two sentences share one note with a space between them.
    QTest::newRow("no plugin") << true << QStringList() << noDetails + QLatin1Char(' ') + noActions;
    QTest::newRow("actions only") << true << QStringList{QStringLiteral("orvel/actions")} << noDetails;
    QTest::newRow("details only") << true << QStringList{QStringLiteral("orvel/widgets")} << noActions;
}

void BrowserTest::saysWhichPluginsAreMissing()
{
    QFETCH(bool, ownPluginPath);
    QFETCH(QStringList, pluginKinds);
    QFETCH(QString, said);

    // A plugin path that holds only the plugins of the given kinds, copied from the build's.
    const QTemporaryDir pluginPath;
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    if (ownPluginPath) {
        // Has to name a single directory, since the subfolder of each kind is appended to it.
        const QString buildPlugins = qEnvironmentVariable("QT_PLUGIN_PATH");
        for (const QString &kind : qAsConst(pluginKinds)) {
            const QDir from(buildPlugins + QLatin1Char('/') + kind);
            const QStringList files = from.entryList(QDir::Files);
            // An empty folder would make plugins look missing for a reason the test did not
            // intend.
            QVERIFY(!files.isEmpty());
            QVERIFY(QDir().mkpath(pluginPath.filePath(kind)));
            for (const QString &file : files) {
                QVERIFY(QFile::copy(from.filePath(file), pluginPath.filePath(kind + QLatin1Char('/') + file)));
            }
        }
        // Replaces the whole list instead of adding to it, so that the build's plugins cannot be
        // found through another path.
        QCoreApplication::setLibraryPaths({pluginPath.path()});
    }
    openWindow();
    // Restored before the checks, because a failing check returns at once and would leave later
    // tests with the reduced list.
    QCoreApplication::setLibraryPaths(libraryPaths);

    auto *const note = m_window->findChild<QLabel *>(QStringLiteral("missingPluginsNote"));
    if (said.isEmpty()) {
        // findChild() finds hidden widgets too, so this asks that the note was not even created.
        QVERIFY(!note);
    } else {
        QVERIFY(note);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), said);
    }
    // The persons show all the same.
    QVERIFY(!shownNames().isEmpty());
}

void BrowserTest::shortcutsTriggerTheirActions_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QByteArray>("action");

    QTest::newRow("Ctrl+M merges") << QKeySequence(Qt::CTRL | Qt::Key_M) << QByteArray("mergeAction");
    QTest::newRow("Delete deletes a contact") << QKeySequence(Qt::Key_Delete) << QByteArray("deleteAction");
    QTest::newRow("Ctrl+F finds") << QKeySequence(Qt::CTRL | Qt::Key_F) << QByteArray("findAction");
    QTest::newRow("Ctrl+Q quits") << QKeySequence(Qt::CTRL | Qt::Key_Q) << QByteArray("quitAction");
}

void BrowserTest::shortcutsTriggerTheirActions()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QByteArray, action);

    // Two persons selected, the current one of a single contact: every action can act.
    selectTwo(s_ada, s_bruno);
    // The fetched variable named action hides the member function, hence the explicit this.
    QSignalSpy triggered(this->action(action.constData()), &QAction::triggered);
    QTest::keySequence(personList(), keys);
    // A key sequence shared by two enabled actions is ambiguous and triggers neither, so a count
    // of 1 also rules out a clash.
    QCOMPARE(triggered.count(), 1);
    // The vCard source has no accounts to synchronise.
    QVERIFY(!this->action("synchronizeAction")->isVisible());
}

void BrowserTest::keyboardReachesSearchListAndDetails()
{
    showPerson(s_bruno);
    personList()->setFocus();
    QTest::keySequence(personList(), QKeySequence::Find);
    auto *const search = m_window->findChild<QLineEdit *>(QStringLiteral("searchField"));
    QTRY_VERIFY(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("brx"));
    // Delete and Backspace edit the search; they delete no contact.
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Left);
    QTest::keyClick(search, Qt::Key_Delete);
    // Backspace takes the "x", Left steps in front of the "r" and Delete takes that, which leaves
    // "b".
    QCOMPARE(search->text(), QStringLiteral("b"));
    // The question before deleting is a child of the window, so it would be found here if a key
    // had reached the delete action.
    QVERIFY(!m_window->findChild<QMessageBox *>());
    QTest::keyClicks(search, QStringLiteral("runo"));
    QCOMPARE(shownNames(), QStringList{s_bruno});

    // Tab goes to whichever widget has the focus, as from a real keyboard, so the steps follow the
    // window's own tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), personList());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The panel is reached as the parent of its list of contacts. Which of its widgets takes the
    // focus first is left open.
    auto *const panel = m_window->findChild<QListWidget *>(QStringLiteral("personContacts"))->parentWidget();
    QVERIFY(QApplication::focusWidget());
    QVERIFY2(panel->isAncestorOf(QApplication::focusWidget()), qPrintable(QApplication::focusWidget()->objectName()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), personList());
}

void BrowserTest::mergeShortcutWritesTheDatabase()
{
    const QStringList uris = sorted({rowsNamed(s_bruno).value(0).data(PersonsModel::PersonUriRole).toString(),
                                     rowsNamed(s_frontDesk).value(0).data(PersonsModel::PersonUriRole).toString()});
    selectTwo(s_bruno, s_frontDesk);
    QTest::keySequence(personList(), QKeySequence(Qt::CTRL | Qt::Key_M));
    QCOMPARE(storedPersons(m_database), QList<QStringList>{uris});
    QTRY_COMPARE(countsText(), QStringLiteral("5 persons, 6 contacts"));
    // A merge that succeeds reports nothing; busyDatabaseSaysSo() checks the message of one that
    // fails.
    QCOMPARE(messageText(), QString());
}

void BrowserTest::deletingAsksFirst_data()
{
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("Delete") << true;
    QTest::newRow("Cancel") << false;
}

void BrowserTest::deletingAsksFirst()
{
    QFETCH(bool, confirmed);

    const QString card = m_contacts + QStringLiteral("/personal/bruno-tessaro.vcf");
    showPerson(s_bruno);
    personList()->setFocus();
    QTest::keyClick(personList(), Qt::Key_Delete);
    QMessageBox *question = nullptr;
    // The box is looked up again on each poll, since it may appear some time after the key press.
    QTRY_VERIFY((question = m_window->findChild<QMessageBox *>(QStringLiteral("deleteQuestion"))) && question->isVisible());
    QVERIFY2(question->text().contains(s_bruno), qPrintable(question->text()));
    const QList<QAbstractButton *> buttons = question->buttons();
    const auto answer = std::find_if(buttons.cbegin(), buttons.cend(), [&](QAbstractButton *button) {
        // The answer is chosen by its role, so the texts of the buttons do not matter.
        return question->buttonRole(button) == (confirmed ? QMessageBox::DestructiveRole : QMessageBox::RejectRole);
    });
    QVERIFY(answer != buttons.cend());
    QTest::mouseClick(*answer, Qt::LeftButton);

    if (confirmed) {
        QVERIFY(!QFile::exists(card));
        QTRY_COMPARE(rowsNamed(s_bruno).size(), 0);
        // Both numbers fall, since the contact itself is gone. After a merge the contacts stay at
        // 6.
        QTRY_COMPARE(countsText(), QStringLiteral("5 persons, 5 contacts"));
        // The folder is filled once, in initTestCase(), so the card goes back for the tests that
        // follow.
        QVERIFY(QFile::copy(QStringLiteral(LUMO_EXAMPLE_CONTACTS "/personal/bruno-tessaro.vcf"), card));
    } else {
        QVERIFY(QFile::exists(card));
        QCOMPARE(rowsNamed(s_bruno).size(), 1);
    }
    QCOMPARE(messageText(), QString());
}

void BrowserTest::synchronizingReportsEachAccount_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QString>("said");

    const QString testPlugin = QStringLiteral("testdatasourceplugin");
    // One summary line, then a line for each account with its own result.
    QTest::newRow("added") << testPlugin << QByteArray() << QStringLiteral("The synchronisation is done.\ntestplugin: 2 added, 0 changed, 0 removed");
    QTest::newRow("failed") << testPlugin << QByteArray("the server is gone")
                            << QStringLiteral("The synchronisation failed for an account.\ntestplugin: failed: the server is gone");
    // The tests' CardDAV configuration has no accounts.
    QTest::newRow("no account") << QStringLiteral("carddavdatasource") << QByteArray() << QStringLiteral("There is no account to synchronise.");
}

void BrowserTest::synchronizingReportsEachAccount()
{
    QFETCH(QString, plugin);
    QFETCH(QByteArray, error);
    QFETCH(QString, said);

    Orvel::BasePersonsDataSource *const source = dataSourcePlugin(plugin);
    QVERIFY(source);
    // Registers the source under the id it reports itself, so the same code serves both plugins.
    Orvel::PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    openWindow();
    QAction *const synchronize = action("synchronizeAction");
    QVERIFY(synchronize->isVisible());
    QVERIFY(synchronize->isEnabled());
    qputenv(s_syncErrorVariable, error);
    QTest::keyClick(personList(), Qt::Key_F5);
    // The variable is gone again before the event loop runs, so a plugin has to read it while the
    // key press is being handled.
    qunsetenv(s_syncErrorVariable);
    // The accounts answer from the event loop; until then the status bar shows the sync going on.
    auto *const progress = m_window->findChild<QProgressBar *>(QStringLiteral("syncProgress"));
    QVERIFY(progress->isVisible());
    // Disabled while a synchronisation runs, so a second one cannot start on top of it.
    QVERIFY(!synchronize->isEnabled());
    QTRY_COMPARE(messageText(), said);
    QVERIFY(!progress->isVisible());
    QVERIFY(synchronize->isEnabled());
}

void BrowserTest::unopenableActionSaysSo()
{
    // No program takes the address on this platform.
    showPerson(s_bruno);
    const QList<QAction *> actions = m_window->findChild<QToolBar *>(QStringLiteral("personActions"))->actions();
    const auto email = std::find_if(actions.cbegin(), actions.cend(), [](QAction *action) {
        return action->property("actionType").toInt() == Orvel::SendEmailAction;
    });
    QVERIFY(email != actions.cend());
    clickAction(*email);
    // The message has to be there when the click returns, since the text is read without polling.
    QCOMPARE(messageText(), QStringLiteral("No program could open \"mailto:bruno@example.net\"."));
}

void BrowserTest::busyDatabaseSaysSo()
{
    PersonManager *const manager = PersonManager::instance();
    // A merge that meets the lock gives up after 50 ms instead of holding up the test for the
    // usual timeout.
    manager->setBusyTimeout(50);
    {
        // Another program writes to the database all along.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        db.setDatabaseName(m_database);
        QVERIFY(db.open());
        QSqlQuery hold(db);
        // SQLite then lets no other connection write until the transaction ends, so the merge
        // below finds the file locked.
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        selectTwo(s_bruno, s_frontDesk);
        QTest::keySequence(personList(), QKeySequence(Qt::CTRL | Qt::Key_M));
        // Ends the lock before storedPersons() reads the file. Its empty result then means that
        // nothing was written, not that the read was refused.
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    manager->setBusyTimeout(10000);
    QCOMPARE(messageText(), QStringLiteral("The person database is busy: another program holds it."));
    QCOMPARE(storedPersons(m_database), QList<QStringList>());
}

void BrowserTest::loadingCountsTheListedContacts()
{
    // More contacts than the model takes in on one pass of the event loop.
    constexpr int contacts = 12345;
    // This source has not finished its first listing, so the window cannot settle. openWindow()
    // waits for that and is therefore not used here.
    auto *const source = new TestDataSource(QStringLiteral("src"));
    Orvel::PersonPluginManager::setDataSourcePlugins({{QStringLiteral("src"), source}});
    m_window = std::make_unique<BrowserWindow>();
    QSignalSpy settled(m_window.get(), &BrowserWindow::settled);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QPointer<PersonsModel> model;
    // The window may create its model after it is shown, so it is looked up until it exists.
    QTRY_VERIFY((model = m_window->findChild<PersonsModel *>()));
    auto *const loading = m_window->findChild<QLabel *>(QStringLiteral("loadingLabel"));
    QVERIFY(loading->isVisible());
    QCOMPARE(loading->text(), QStringLiteral("Loading contacts…"));

    // A source that fills its listing as it reads, and hands it over at the end.
    for (int contact = 0; contact < contacts; ++contact) {
        source->store()->insertContactQuietly(QStringLiteral("src:%1").arg(contact),
                                              {{Orvel::AbstractContact::NameProperty, QStringLiteral("Person %1").arg(contact)}});
    }
    source->store()->finishInitialFetch(true);
    // Counted before the model has made a row of them.
    QCOMPARE(model->rowCount(), 0);
    // The number is formatted by the locale, for example with a separator for the thousands, so
    // the expected text is built the same way.
    QCOMPARE(loading->text(), QStringLiteral("Loading contacts… %1 so far").arg(QLocale().toString(contacts)));
    QVERIFY(loading->isVisible());
    // The empty model above shows that the signal is still to come; wait() counts only signals
    // emitted after it is called.
    QVERIFY(settled.wait());
    QCOMPARE(model->rowCount(), contacts);
    QVERIFY(personList()->isVisible());
}

void BrowserTest::failingSourceSaysSo()
{
    auto *const source = new TestDataSource(QStringLiteral("src"));
    source->store()->addContact(QStringLiteral("src:ann"), {{Orvel::AbstractContact::NameProperty, QStringLiteral("Ann")}});
    // The listing ends as failed before the window opens, so the window still settles and
    // openWindow() can wait for it.
    source->store()->finishInitialFetch(false);
    Orvel::PersonPluginManager::setDataSourcePlugins({{QStringLiteral("src"), source}});
    openWindow();
    QCOMPARE(messageText(), QStringLiteral("A data source could not list all its contacts."));
    // What it did list is shown.
    QCOMPARE(shownNames(), QStringList{QStringLiteral("Ann")});
}

void BrowserTest::contactMenuUnmergesTheSelectedContact()
{
    selectTwo(s_bruno, s_frontDesk);
    // The merge makes a person with two contacts, which the unmerging below needs.
    QTest::keySequence(personList(), QKeySequence(Qt::CTRL | Qt::Key_M));
    auto *const contacts = m_window->findChild<QListWidget *>(QStringLiteral("personContacts"));
    QTRY_COMPARE(contacts->count(), 2);
    QAction *const unmerge = action("unmergeAction");
    QVERIFY(!unmerge->isEnabled());
    const QModelIndex second = contacts->model()->index(1, 0);
    clickRow(contacts, second);
    QVERIFY(unmerge->isEnabled());
    const QString unmerged = contacts->item(1)->toolTip();
    // The group as stored after the merge, less the contact about to leave, is what the database
    // should hold at the end.
    QStringList kept = storedPersons(m_database).value(0);
    QVERIFY(kept.removeOne(unmerged));

    // The menu key of the keyboard, on the selected contact.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, contacts->visualRect(second).center());
    QApplication::sendEvent(contacts->viewport(), &menuKey);
    auto *const menu = m_window->findChild<QMenu *>(QStringLiteral("contactContextMenu"));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(menu->actions().contains(action("deleteAction")));
    // Clicks the entry inside the menu, so the test also covers that the menu offers the action
    // and passes the click on.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(unmerge).center());
    QCOMPARE(storedPersons(m_database), QList<QStringList>{kept});
    QTRY_COMPARE(contacts->count(), 1);
}

// Supplies a main() with a QApplication, which widgets need, and runs the slots in their order of
// declaration. The moc output is included below it because UrlCatcher and BrowserTest are Q_OBJECT
// classes defined in a source file.
QTEST_MAIN(BrowserTest)

#include "tst_browser.moc"
