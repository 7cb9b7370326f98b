// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeopleWidgets/mergedialog.h>

#include <LumoPeopleWidgets/mergedelegate.h>
#include "mergeroles.h"

#include <LumoPeople/match.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include <LumoWidgetsAddons/vpixmapsequence.h>
#include <LumoWidgetsAddons/vpixmapsequencewidget.h>
#include "paintedcheckbox.h"
#include "storedpersons.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testmessagelog.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <clocale>
#include <map>
#include <memory>

using namespace Orvel;

// A group as the URI of its person followed by those of its matched persons.
using Groups = QList<QStringList>;
// Contact pairs declared different persons, as PersonManager lists them.
using ContactPairs = QList<QPair<QString, QString>>;

namespace
{
// Compared as a whole line with what the dialog logs. The tests meet it whenever a search is asked
// for without a model, on a model without rows, or after a search has already been started.
const QString s_refusedWarning = QStringLiteral("MergeDialog failed to launch the duplicates research");
const char s_widgetsCategory[] = "lumo.people.widgets";

// The number is the contact's place in the list a test passes in, and "src" is the key init()
// registers the data source under. A test can therefore read "src:2" as the third name it gave.
QString contactUri(int row)
{
    return QStringLiteral("src:%1").arg(row);
}

// The stored persons, each as its contact URIs, sorted, in the order they were made.
Groups storedPersons()
{
    const QMultiHash<QString, QString> persons = PersonManager::instance()->allPersons();
    // The hash gives its keys in no fixed order. Sorting by the number rather than the text of the
    // URI keeps person 10 after person 9.
    std::map<qlonglong, QStringList> byNumber;
    for (auto it = persons.constBegin(); it != persons.constEnd(); ++it) {
        byNumber[it.key().mid(QStringLiteral("orvel://").size()).toLongLong()].append(it.value());
    }
    Groups result;
    for (auto &person : byNumber) {
        // Contacts under one key come in no order a test could rely on, so they are sorted before
        // they are compared with the expected lists.
        person.second.sort();
        result.append(person.second);
    }
    return result;
}

// The centre is taken from the image received, not from the size asked for, because an icon may
// return a smaller pixmap than requested. A null icon has no pixel to read, so callers use this
// for icons that hold a picture.
QColor centreOf(const QIcon &icon)
{
    const QImage image = icon.pixmap(MergeDelegate::s_decorationSize).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Pixmaps need the GUI application to exist, so this may be called from test and data functions
// but not from a static initializer.
QPixmap solidPixmap(const QColor &colour)
{
    QPixmap pixmap(MergeDelegate::s_decorationSize);
    pixmap.fill(colour);
    return pixmap;
}

/** A persons model whose rows all show one decoration, when one is given. */
class DecoratedPersonsModel : public PersonsModel
{
public:
    // No dataChanged() is emitted when the two fields change, so a test sets them before it hands
    // the model to the dialog.
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DecorationRole && decorated ? decoration : PersonsModel::data(index, role);
    }

    // Kept apart from the value because an invalid QVariant is itself a decoration under test.
    // Without the flag, "no value" could not be told from "leave the model's own decoration".
    bool decorated = false;
    QVariant decoration;
};
}

// Runs MergeDialog against real persons models filled from a test data source, with one person
// database kept for the whole run. For each test, init() builds a fresh source and dialog; the
// use...() helpers then add contacts and load the model, and openDialog() hands it over and waits
// for the search. Tests read the result through the dialog's child objects, press its buttons, and
// check what PersonManager has stored. The search and the merge both finish from the event loop,
// so the state straight after a call differs from the state once events have run.
class MergeDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void builtAsTheDuplicatesManager();
    void listsTheDuplicatesInSortedGroups_data();
    void listsTheDuplicatesInSortedGroups();
    void itemsCarryTheirPersonsAndMatches();
    void modelWithoutRowsIsSearchedOnceInitialized_data();
    void modelWithoutRowsIsSearchedOnceInitialized();
    void withoutModelNothingIsSearched();
    void decorationBecomesTheItemIcon_data();
    void decorationBecomesTheItemIcon();
    void rowsShareOneAvatarSizedPicturePerPerson_data();
    void rowsShareOneAvatarSizedPicturePerPerson();
    void selectingAGroupShowsItsMatches();
    void aGroupOfManyMatchesOpensAScrollingPanel_data();
    void aGroupOfManyMatchesOpensAScrollingPanel();
    void okMergesTheCheckedGroups();
    void clickOnAGroupsBoxTicksItForOk();
    void okWithNothingCheckedMergesNothing();
    void personsThatLeftTheModelBeforeOkAreSkipped();
    void cancelRejectsWithoutStoppingTheMerge();
    void modelDeletedWhileOpenEmptiesTheList_data();
    void modelDeletedWhileOpenEmptiesTheList();
    void extendedModeRatesEveryProposedPerson();
    void notTheSamePersonIsDeclaredOnOk_data();
    void notTheSamePersonIsDeclaredOnOk();
    void cancelDeclaresNothing();
    void personsAreDeclaredDistinctWhollyOrNotAtAll();

private:
    // Like useNames(), each contact also with the e-mail address of its entry in @p emails.
    void useCards(const QStringList &names, const QStringList &emails);
    // The extended search's dialog, open, with the extender of group @p groupRow shown.
    void openExtendedAt(int groupRow);
    // The "not the same person" boxes of the open extender, one per match.
    QList<QCheckBox *> distinctBoxes() const;
    // The declared pairs stay in the shared database, and init() only dissolves persons, so tests
    // that look at the pairs call this themselves.
    static void forgetDistinctPairs();

    // Contacts src:0 .. src:<n - 1> with @p names, loaded, and a model over them in that row order.
    void useNames(const QStringList &names);
    // @p count contacts of the name @p name, loaded, and a model over them in any row order.
    void useOneName(const QString &name, int count);
    // The model over the contacts added so far, once they are loaded.
    void loadModel();
    // A dialog over the model, with its search done.
    void openDialog();
    // Looked up in the dialog on each call, so these helpers may be used only while m_dialog
    // exists.
    QStandardItemModel *duplicates() const;
    QListView *view() const;
    VPixmapSequenceWidget *busyIndicator() const;
    QPushButton *button(QDialogButtonBox::StandardButton which) const;
    Groups shownGroups() const;
    void check(int groupRow, Qt::CheckState state = Qt::Checked);

    // Holds the person database, so it has to outlast every test function and not just one.
    QTemporaryDir m_dir;
    // Replaced by init() for each test; contacts are added through its store before or after the
    // model is made, depending on what is tested.
    TestDataSource *m_source = nullptr;
    // The dialog is given a plain pointer to this model, so the fixture decides when it goes,
    // which modelDeletedWhileOpenEmptiesTheList() makes use of.
    std::unique_ptr<DecoratedPersonsModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_modelTester;
    std::unique_ptr<MergeDialog> m_dialog;
    std::unique_ptr<QAbstractItemModelTester> m_duplicatesTester;
};

// Settings that have to be in place before the first dialog or person is made.
void MergeDialogTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // German texts: glibc ignores LANGUAGE when the messages locale is "C"; C.UTF-8 comes with libc-bin.
    qputenv("LANGUAGE", "de");
    // The tests compare German texts literally, so a missing locale has to end the run here
    // instead of failing each text comparison later.
    QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
    QVERIFY(m_dir.isValid());
    // This call with a path comes before the calls without one, so that they all work on the
    // database in the temporary directory.
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    // With autoloading off, the contacts come from the source set in init() and not from whatever
    // plugins the machine has installed.
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
}

void MergeDialogTest::init()
{
    // Persons merged by the previous test are still in the database and would otherwise join this
    // test's contacts into one row.
    QVERIFY(dissolveStoredPersons());
    m_source = new TestDataSource(QStringLiteral("src"));
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("src"), m_source}});
    m_dialog = std::make_unique<MergeDialog>();
    // Attached while the list is still empty, so it sees every row the search adds. Fatal mode
    // aborts at the faulty model change itself, not at a later comparison.
    m_duplicatesTester = std::make_unique<QAbstractItemModelTester>(duplicates(), QAbstractItemModelTester::FailureReportingMode::Fatal);
}

// Takes things down from the outside in: each tester before the model it watches, and the dialog
// before the persons model it was given.
void MergeDialogTest::cleanup()
{
    m_duplicatesTester.reset();
    m_dialog.reset();
    m_modelTester.reset();
    m_model.reset();
    QCoreApplication::processEvents();
    // processEvents() leaves deleteLater() requests pending when no event loop is running, so they
    // are carried out explicitly. Otherwise widgets from this test could live on into the next
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The expected groups are written with contact numbers but the dialog works with model rows, so
// the two are checked to agree. A failed check leaves this helper only; the test is marked as
// failed but its function goes on.
void MergeDialogTest::useNames(const QStringList &names)
{
    for (int row = 0; row < names.size(); ++row) {
        m_source->store()->addContact(contactUri(row), {{AbstractContact::NameProperty, names.at(row)}});
    }
    loadModel();
    for (int row = 0; row < names.size(); ++row) {
        QCOMPARE(m_model->index(row, 0).data(PersonsModel::PersonUriRole).toString(), contactUri(row));
    }
}

// Row order is not checked here, because contacts may already belong to one stored person and then
// share a row, as in personsAreDeclaredDistinctWhollyOrNotAtAll().
void MergeDialogTest::useCards(const QStringList &names, const QStringList &emails)
{
    for (int row = 0; row < names.size(); ++row) {
        m_source->store()->addContact(contactUri(row), {{AbstractContact::NameProperty, names.at(row)},
                                                        {AbstractContact::AllEmailsProperty, QStringList{emails.at(row)}}});
    }
    loadModel();
}

void MergeDialogTest::useOneName(const QString &name, int count)
{
    for (int row = 0; row < count; ++row) {
        m_source->store()->addContact(contactUri(row), {{AbstractContact::NameProperty, name}});
    }
    loadModel();
}

void MergeDialogTest::loadModel()
{
    // The fetch is finished before the model is made, so the model has its rows from the start and
    // setPersonsModel() can search at once. modelWithoutRowsIsSearchedOnceInitialized() covers the
    // opposite order.
    m_source->store()->finishInitialFetch(true);
    m_model = std::make_unique<DecoratedPersonsModel>();
    m_modelTester = std::make_unique<QAbstractItemModelTester>(m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
}

void MergeDialogTest::openExtendedAt(int groupRow)
{
    // Has to come before openDialog(), since handing over the model is what starts the search and
    // the dialog searches once.
    m_dialog->setDuplicatesMode(DuplicatesFinder::ExtendedMode);
    openDialog();
    // Selecting a group is what opens its extender below the row.
    view()->selectionModel()->select(duplicates()->index(groupRow, 0), QItemSelectionModel::ClearAndSelect);
    // An extender the view has replaced stays a child of the viewport until its deferred deletion
    // is carried out, and distinctBoxes() would find its boxes as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The extender's widgets are children of the viewport, and findChildren() returns them in child
// order. Tests rely on this giving box n for match n of the group.
QList<QCheckBox *> MergeDialogTest::distinctBoxes() const
{
    return view()->viewport()->findChildren<QCheckBox *>();
}

void MergeDialogTest::forgetDistinctPairs()
{
    PersonManager *const manager = PersonManager::instance();
    for (const auto &pair : manager->distinctPairs()) {
        QVERIFY(manager->forgetDistinctPair(pair.first, pair.second));
    }
}

// The search fills the list from the event loop and installs the MergeDelegate when done, so the
// delegate marks the end of the search even if no duplicates were found. Waiting for rows would
// time out for names such as Ann and Bob. A model without rows never gets the delegate and must
// not be opened this way.
void MergeDialogTest::openDialog()
{
    m_dialog->setPersonsModel(m_model.get());
    QTRY_VERIFY(qobject_cast<MergeDelegate *>(view()->itemDelegate()));
}

QStandardItemModel *MergeDialogTest::duplicates() const
{
    return m_dialog->findChild<QStandardItemModel *>();
}

// An open extender may be a QListView too, but it sits deeper, under this view's viewport.
// findChild() returns the least nested match, which is the dialog's own list.
QListView *MergeDialogTest::view() const
{
    return m_dialog->findChild<QListView *>();
}

VPixmapSequenceWidget *MergeDialogTest::busyIndicator() const
{
    return m_dialog->findChild<VPixmapSequenceWidget *>();
}

QPushButton *MergeDialogTest::button(QDialogButtonBox::StandardButton which) const
{
    return m_dialog->findChild<QDialogButtonBox *>()->button(which);
}

// The children stand for matches, not persons, so a person matched twice within a group appears
// twice: matches (0, 1), (0, 2) and (1, 2) read as src:0, src:1, src:2, src:2.
Groups MergeDialogTest::shownGroups() const
{
    Groups groups;
    for (int row = 0; row < duplicates()->rowCount(); ++row) {
        const QStandardItem *const group = duplicates()->item(row);
        QStringList uris{group->data(MergeUriRole).toString()};
        for (int child = 0; child < group->rowCount(); ++child) {
            uris.append(group->child(child)->data(MergeUriRole).toString());
        }
        groups.append(uris);
    }
    return groups;
}

// Sets the state on the item itself, without the view or the delegate.
// clickOnAGroupsBoxTicksItForOk() covers the way there by mouse.
void MergeDialogTest::check(int groupRow, Qt::CheckState state)
{
    duplicates()->item(groupRow)->setCheckState(state);
}

void MergeDialogTest::builtAsTheDuplicatesManager()
{
    // German text here also shows that the language chosen in initTestCase() has taken effect.
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Duplikatverwaltung"));
    QCOMPARE(m_dialog->minimumSize(), QSize(450, 350));

    // The position in the layout is checked along with the type, so moving a widget fails here
    // even if findChild() still finds it.
    QLayout *const layout = m_dialog->layout();
    QVERIFY(qobject_cast<QVBoxLayout *>(layout));
    QCOMPARE(layout->count(), 4);
    const auto *const label = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Zusammenzuführende Kontakte auswählen"));
    QCOMPARE(layout->itemAt(1)->widget(), view());
    QCOMPARE(layout->itemAt(2)->widget(), busyIndicator());
    const auto *const buttons = qobject_cast<QDialogButtonBox *>(layout->itemAt(3)->widget());
    QVERIFY(buttons);
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    QCOMPARE(view()->model(), duplicates());
    QCOMPARE(view()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // openDialog() takes the MergeDelegate as the sign of a finished search, which works only as
    // long as a new dialog does not have it yet.
    QVERIFY(!qobject_cast<MergeDelegate *>(view()->itemDelegate()));
    QCOMPARE(duplicates()->rowCount(), 0);

    // The busy animation waits, hidden, for a merge.
    QVERIFY(busyIndicator()->isHidden());
    QCOMPARE(busyIndicator()->interval(), 100);
    // More than one frame shows that the animation was really loaded; an empty sequence would
    // leave the indicator blank during a merge.
    QVERIFY(busyIndicator()->sequence().frameCount() > 1);
    QCOMPARE(busyIndicator()->sequence().frameSize(), QSize(22, 22));
}

void MergeDialogTest::listsTheDuplicatesInSortedGroups_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Groups>("groups");

    QTest::newRow("no duplicates") << QStringList{"Ann", "Bob"} << Groups();
    // The matches (0, 1), (0, 2) and (1, 2): person 1 came in as matched with person 0.
    QTest::newRow("one name thrice") << QStringList{"Ann", "Ann", "Ann"} << Groups{{"src:0", "src:1", "src:2", "src:2"}};
    // Amy is in rows 1, 4 and 6, giving the matches (1, 4), (1, 6) and (4, 6), hence src:6 twice.
    // Carl has rows 3 and 5, Zed rows 0 and 2. Sorted by name the groups start with Amy, although
    // row 0 is a Zed.
    QTest::newRow("groups by name, whatever the rows")
        << QStringList{"Zed", "Amy", "Zed", "Carl", "Amy", "Carl", "Amy"}
        << Groups{{"src:1", "src:4", "src:6", "src:6"}, {"src:3", "src:5"}, {"src:0", "src:2"}};
}

// Follows one search from start to finish: nothing is listed on return from setPersonsModel(), the
// signal comes once with the list complete, and later requests to search are refused without
// touching it.
void MergeDialogTest::listsTheDuplicatesInSortedGroups()
{
    QFETCH(QStringList, names);
    QFETCH(Groups, groups);

    useNames(names);
    const TestMessageLog log(s_widgetsCategory);
    // The groups are in place, sorted, when the dialog says they are listed.
    Groups listedGroups;
    // Takes a copy of the list inside the signal, since a look at it after the wait could not tell
    // whether rows were added or sorted after the emission.
    connect(m_dialog.get(), &MergeDialog::duplicatesListed, this, [this, &listedGroups] {
        listedGroups = shownGroups();
    });
    QSignalSpy listed(m_dialog.get(), &MergeDialog::duplicatesListed);
    m_dialog->setPersonsModel(m_model.get());
    QVERIFY(log.warnings().isEmpty());
    // Still empty although the search was accepted, because the results arrive through the event
    // loop.
    QCOMPARE(duplicates()->rowCount(), 0);

    QTRY_VERIFY(qobject_cast<MergeDelegate *>(view()->itemDelegate()));
    QCOMPARE(shownGroups(), groups);
    QCOMPARE(listed.count(), 1);
    QCOMPARE(listedGroups, groups);
    // The model's report of its load comes after the search has started.
    QTRY_COMPARE(log.warnings(), QStringList{s_refusedWarning});

    // The dialog searches once.
    QMetaObject::invokeMethod(m_dialog.get(), "searchForDuplicates");
    QCOMPARE(log.warnings(), (QStringList{s_refusedWarning, s_refusedWarning}));
    // Had a second search been started, its results would arrive now and change the groups.
    QCoreApplication::processEvents();
    QCOMPARE(shownGroups(), groups);
}

// Group and child items carry the same kind of person data, while the match itself is found on the
// child alone.
void MergeDialogTest::itemsCarryTheirPersonsAndMatches()
{
    useNames({"Bob", "Ann", "Bob"});
    openDialog();
    QCOMPARE(shownGroups(), (Groups{{"src:0", "src:2"}}));

    const QStandardItem *const group = duplicates()->item(0);
    const QStandardItem *const child = group->child(0);
    for (const QStandardItem *item : {group, child}) {
        QVERIFY(item->isCheckable());
        QCOMPARE(item->checkState(), Qt::Unchecked);
        QCOMPARE(item->data(Qt::SizeHintRole).toSize(), QSize(35, 35));
        QCOMPARE(item->data(Qt::UserRole + 200), QVariant(true));
        QCOMPARE(item->text(), QStringLiteral("Bob"));
        // The persons model's placeholder avatar.
        QCOMPARE(item->data(Qt::DecorationRole).userType(), int(QMetaType::QIcon));
        QVERIFY(!item->icon().isNull());
    }
    // A group is the first person of its matches and has no match of its own; each child says why
    // and with whom it was matched.
    QVERIFY(!group->data(MergeMatchRole).isValid());
    QCOMPARE(child->data(MergeMatchRole).userType(), QMetaType::type("Orvel::Match"));
    const Match match = child->data(MergeMatchRole).value<Match>();
    QCOMPARE(match.reasons, QList<Match::MatchReason>{Match::NameMatch});
    // The indexes point into the persons model, not into the list, and are persistent, so they
    // follow their rows or turn invalid when persons leave before Ok.
    QCOMPARE(match.firstIndex, QPersistentModelIndex(m_model->index(0, 0)));
    QCOMPARE(match.secondIndex, QPersistentModelIndex(m_model->index(2, 0)));
}

// The expected warnings count the refused searches. Handing over a model without rows gives the
// first; if the model is still empty once initialized, the second attempt is refused as well,
// making 2.
void MergeDialogTest::modelWithoutRowsIsSearchedOnceInitialized_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Groups>("groups");
    QTest::addColumn<int>("warnings");

    QTest::newRow("contacts come with the load") << QStringList{"Ann", "Bob", "Ann"} << Groups{{"src:0", "src:2"}} << 1;
    QTest::newRow("empty after the load") << QStringList() << Groups() << 2;
}

void MergeDialogTest::modelWithoutRowsIsSearchedOnceInitialized()
{
    QFETCH(QStringList, names);
    QFETCH(Groups, groups);
    QFETCH(int, warnings);

    // Built by hand instead of with loadModel(), because here the fetch has to finish after the
    // dialog has got the model.
    m_model = std::make_unique<DecoratedPersonsModel>();
    m_modelTester = std::make_unique<QAbstractItemModelTester>(m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QCOMPARE(m_model->rowCount(), 0);
    const TestMessageLog log(s_widgetsCategory);
    m_dialog->setPersonsModel(m_model.get());
    QCOMPARE(log.warnings(), QStringList{s_refusedWarning});

    for (int row = 0; row < names.size(); ++row) {
        m_source->store()->addContact(contactUri(row), {{AbstractContact::NameProperty, names.at(row)}});
    }
    // The spy has to exist before the fetch is finished, or it could miss the signal.
    QSignalSpy initialized(m_model.get(), &PersonsModel::modelInitialized);
    m_source->store()->finishInitialFetch(true);
    QTRY_COMPARE(initialized.count(), 1);
    // Lets the search started by the model's initialization put its groups into the list.
    QCoreApplication::processEvents();

    QCOMPARE(shownGroups(), groups);
    QCOMPARE(log.warnings().size(), warnings);
    // The refused search of an empty model leaves the view's first delegate in place.
    QCOMPARE(bool(qobject_cast<MergeDelegate *>(view()->itemDelegate())), !names.isEmpty());
}

// Taking a null model is silent, as it starts no search; an explicit request is what gets refused.
void MergeDialogTest::withoutModelNothingIsSearched()
{
    const TestMessageLog log(s_widgetsCategory);
    m_dialog->setPersonsModel(nullptr);
    QVERIFY(log.warnings().isEmpty());

    QMetaObject::invokeMethod(m_dialog.get(), "searchForDuplicates");
    QCOMPARE(log.warnings(), QStringList{s_refusedWarning});
}

// An invalid colour means the item must end up with a null icon, and an empty warning means none
// may be logged. Null pixmaps and images have an accepted type, so they give a null icon quietly.
// File names and URLs are not loaded as pictures. The warning names the type held, and a variant
// without a value has none to name.
void MergeDialogTest::decorationBecomesTheItemIcon_data()
{
    QTest::addColumn<QVariant>("decoration");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("warning");

    QTest::newRow("icon") << QVariant(QIcon(solidPixmap(Qt::red))) << QColor(Qt::red) << QString();
    QTest::newRow("pixmap") << QVariant(solidPixmap(Qt::green)) << QColor(Qt::green) << QString();
    QTest::newRow("image") << QVariant(solidPixmap(Qt::blue).toImage()) << QColor(Qt::blue) << QString();
    QTest::newRow("null pixmap") << QVariant(QPixmap()) << QColor() << QString();
    QTest::newRow("null image") << QVariant(QImage()) << QColor() << QString();
    QTest::newRow("no value") << QVariant() << QColor() << QStringLiteral("unknown decoration type");
    QTest::newRow("colour") << QVariant(QColor(Qt::red)) << QColor() << QStringLiteral("unknown decoration type QColor");
    QTest::newRow("file name") << QVariant(QStringLiteral("/tmp/avatar.png")) << QColor() << QStringLiteral("unknown decoration type QString");
    QTest::newRow("url") << QVariant(QUrl(QStringLiteral("file:///tmp/avatar.png"))) << QColor() << QStringLiteral("unknown decoration type QUrl");
    QTest::newRow("number") << QVariant(7) << QColor() << QStringLiteral("unknown decoration type int");
}

void MergeDialogTest::decorationBecomesTheItemIcon()
{
    QFETCH(QVariant, decoration);
    QFETCH(QColor, colour);
    QFETCH(QString, warning);

    useNames({"Ann", "Ann"});
    m_model->decorated = true;
    m_model->decoration = decoration;
    const TestMessageLog log(s_widgetsCategory);
    m_dialog->setPersonsModel(m_model.get());
    // Both the group and its match exist once the row is there, so the warnings for both
    // decorations have been logged by now.
    QTRY_COMPARE(duplicates()->rowCount(), 1);

    // The group and its one match; the model's report of its load is refused besides.
    QStringList decorationWarnings = log.warnings();
    decorationWarnings.removeAll(s_refusedWarning);
    QCOMPARE(decorationWarnings, warning.isEmpty() ? QStringList() : (QStringList{warning, warning}));
    for (const QStandardItem *item : {duplicates()->item(0), duplicates()->item(0)->child(0)}) {
        // Whatever the persons model returned, the item holds a QIcon, even if a null one; code
        // reading the role can count on the type.
        QCOMPARE(item->data(Qt::DecorationRole).userType(), int(QMetaType::QIcon));
        QCOMPARE(item->icon().isNull(), !colour.isValid());
        if (colour.isValid()) {
            QCOMPARE(centreOf(item->icon()), colour);
        }
    }
}

// Photos are fitted into 35 by 35 with their proportions kept and are never enlarged. 1024 by 256
// shrinks to a width of 35 and a height of 35 * 256 / 1024 = 8.75, cut to 8.
void MergeDialogTest::rowsShareOneAvatarSizedPicturePerPerson_data()
{
    QTest::addColumn<QSize>("photoSize");
    QTest::addColumn<QSize>("avatarSize");

    QTest::newRow("photos") << QSize(256, 256) << QSize(35, 35);
    QTest::newRow("wide photos") << QSize(1024, 256) << QSize(35, 8);
    QTest::newRow("small photos") << QSize(20, 20) << QSize(20, 20);
}

void MergeDialogTest::rowsShareOneAvatarSizedPicturePerPerson()
{
    QFETCH(QSize, photoSize);
    QFETCH(QSize, avatarSize);

    // One colour per contact, so that the centre pixel of an avatar tells whose picture it is.
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
    for (int row = 0; row < colours.size(); ++row) {
        QImage photo(photoSize, QImage::Format_RGB32);
        photo.fill(colours.at(row));
        m_source->store()->addContact(contactUri(row),
                                      {{AbstractContact::NameProperty, QStringLiteral("Ann")}, {AbstractContact::PictureProperty, photo}});
    }
    loadModel();
    openDialog();
    // The matches (0, 1), (0, 2) and (1, 2), all in the group of person 0.
    QCOMPARE(shownGroups(), (Groups{{"src:0", "src:1", "src:2", "src:2"}}));

    const QStandardItem *const group = duplicates()->item(0);
    const QList<const QStandardItem *> rows{group, group->child(0), group->child(1), group->child(2)};
    // The person behind each row, group first, read off the groups above; person 2 is there twice,
    // once for each match it is second in.
    const QList<int> persons{0, 1, 2, 2};
    for (int i = 0; i < rows.size(); ++i) {
        const QIcon avatar = rows.at(i)->icon();
        // A single available size shows that the icon holds just the scaled picture and not the
        // full photo beside it.
        QCOMPARE(avatar.availableSizes(), QList<QSize>{avatarSize});
        QCOMPARE(centreOf(avatar), colours.at(persons.at(i)));
    }
    // Equal cache keys mean both rows of person 2 share one icon. Without sharing, a group of n
    // persons would hold a picture for each of its n * (n - 1) / 2 matches.
    QCOMPARE(rows.at(2)->icon().cacheKey(), rows.at(3)->icon().cacheKey());
}

// The three Anns in rows 0, 2 and 3 give three matches, so the extender has three lines. Selection
// opens it, and each double click then switches between closed and open.
void MergeDialogTest::selectingAGroupShowsItsMatches()
{
    useNames({"Ann", "Bob", "Ann", "Ann"});
    openDialog();
    auto *const delegate = qobject_cast<MergeDelegate *>(view()->itemDelegate());
    QCOMPARE(delegate->parent(), view());
    const QModelIndex group = duplicates()->index(0, 0);

    view()->selectionModel()->select(group, QItemSelectionModel::ClearAndSelect);
    QVERIFY(delegate->isExtended(group));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QListView *> lists = view()->viewport()->findChildren<QListView *>();
    // Exact mode shows the matches as one list view, unlike extended mode, whose lines are labels
    // with check boxes.
    QCOMPARE(lists.size(), 1);
    const QAbstractItemModel *const lines = lists.constFirst()->model();
    QCOMPARE(lines->rowCount(), 3);
    for (int row = 0; row < lines->rowCount(); ++row) {
        QCOMPARE(lines->index(row, 0).data().toString(), QStringLiteral("Ann: Name"));
    }

    // The signal is emitted directly, so the toggling is tested without depending on where the row
    // is painted.
    Q_EMIT view()->doubleClicked(group);
    QVERIFY(!delegate->isExtended(group));
    Q_EMIT view()->doubleClicked(group);
    QVERIFY(delegate->isExtended(group));
}

// The load grows with the square of the persons: 100 of one name give 100 * 99 / 2 = 4950 matches,
// 1000 give 499500. The 30 groups before test a row that starts out below the visible part of the
// list.
void MergeDialogTest::aGroupOfManyMatchesOpensAScrollingPanel_data()
{
    QTest::addColumn<int>("persons");
    QTest::addColumn<int>("groupsBefore");

    QTest::newRow("100 of one name") << 100 << 0;
    QTest::newRow("100 of one name, last of many groups") << 100 << 30;
    QTest::newRow("1000 of one name") << 1000 << 0;
}

void MergeDialogTest::aGroupOfManyMatchesOpensAScrollingPanel()
{
    QFETCH(int, persons);
    QFETCH(int, groupsBefore);

    // Pairs whose names come first.
    for (int contact = 0; contact < 2 * groupsBefore; ++contact) {
        m_source->store()->addContact(contactUri(persons + contact),
                                      {{AbstractContact::NameProperty, QStringLiteral("Ann %1").arg(contact / 2, 2)}});
    }
    // Loads the model, so the pairs above have to be in the store already.
    useOneName(QStringLiteral("Sam Same"), persons);
    // Geometry and visibility are checked below, and both need a window that is really shown.
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    openDialog();
    QCOMPARE(duplicates()->rowCount(), groupsBefore + 1);
    const QModelIndex group = duplicates()->index(groupsBefore, 0);
    const int matches = persons * (persons - 1) / 2;
    QCOMPARE(duplicates()->rowCount(group), matches);

    // Making the group current also selects it, which opens the extender, and lets the view scroll
    // to it.
    view()->setCurrentIndex(group);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Direct children only, because the panel brings its own viewport and scroll bars, which a
    // full search would count too.
    const QList<QWidget *> extenders = view()->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(extenders.size(), 1);
    const QWidget *const panel = extenders.constFirst();
    // The view brings the grown row into sight once it has laid it out.
    const QRect viewport = view()->viewport()->rect();
    QTRY_VERIFY(panel->isVisible() && viewport.contains(panel->geometry()));

    // The group's own row, avatars and all, stays in sight above the panel.
    const QRect row = view()->visualRect(group);
    // The visual rectangle of an extended row includes the space for the panel, so the row's own
    // part is cut down to the height of a decoration.
    const QRect ownRow(row.topLeft(), QSize(row.width(), MergeDelegate::s_decorationSize.height()));
    QVERIFY2(viewport.contains(ownRow), qPrintable(QStringLiteral("row %1,%2 %3x%4").arg(row.x()).arg(row.y()).arg(row.width()).arg(row.height())));
    // A strip 200 pixels wide from the middle of the row, where the panel must not cover anything.
    const QRect avatars(ownRow.left() + ownRow.width() / 2, ownRow.top(), 5 * 40, ownRow.height());
    QVERIFY(!panel->geometry().intersects(avatars));
    QVERIFY(panel->geometry().top() > ownRow.bottom());

    // Every matched person by name, more of them than the panel shows at once; the last
    // comes into sight at the end of the scroll bar.
    const auto *const lines = qobject_cast<const QListView *>(panel);
    QVERIFY(lines);
    const QAbstractItemModel *const lineModel = lines->model();
    QCOMPARE(lineModel->rowCount(), matches);
    for (int row = 0; row < matches; ++row) {
        QCOMPARE(lineModel->index(row, 0).data().toString(), QStringLiteral("Sam Same: Name"));
    }
    const QModelIndex last = lineModel->index(matches - 1, 0);
    // Out of sight before scrolling; otherwise the check after it would pass without the scroll
    // bar doing anything.
    QVERIFY(!lines->viewport()->rect().intersects(lines->visualRect(last)));
    QScrollBar *const scrollBar = lines->verticalScrollBar();
    QVERIFY(scrollBar->maximum() > 0);
    scrollBar->setValue(scrollBar->maximum());
    QVERIFY(lines->viewport()->rect().contains(lines->visualRect(last)));
}

// Ann has contacts 0, 2 and 5, Bob 1 and 4, Carl 3 and 7, and Dora is alone. Ann and Carl are
// checked, so Bob must stay two persons.
void MergeDialogTest::okMergesTheCheckedGroups()
{
    useNames({"Ann", "Bob", "Ann", "Carl", "Bob", "Ann", "Dora", "Carl"});
    openDialog();
    QCOMPARE(shownGroups(), (Groups{{"src:0", "src:2", "src:5", "src:5"}, {"src:1", "src:4"}, {"src:3", "src:7"}}));
    check(0);
    check(2);
    // A checked match of an unchecked group counts for nothing.
    duplicates()->item(1)->child(0)->setCheckState(Qt::Checked);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    const TestMessageLog log;

    button(QDialogButtonBox::Ok)->click();

    // Looked at before the event loop runs again: the click has locked the list and started the
    // animation, but nothing is merged yet.
    QVERIFY(!view()->isEnabled());
    QVERIFY(busyIndicator()->isVisible());
    QVERIFY(busyIndicator()->findChild<QTimer *>()->isActive());
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(storedPersons(), Groups());

    QTRY_COMPARE(accepted.count(), 1);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(storedPersons(), (Groups{{"src:0", "src:2", "src:5"}, {"src:3", "src:7"}}));
    QVERIFY(log.warnings().isEmpty());
    // The open model shows the merged persons beside the others.
    QCOMPARE(m_model->rowCount(), 5);
    QStringList personContacts;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStringList contacts;
        const QModelIndex person = m_model->index(row, 0);
        for (int child = 0; child < m_model->rowCount(person); ++child) {
            contacts.append(m_model->index(child, 0, person).data(PersonsModel::ContactUriRole).toString());
        }
        // Neither the order of contacts in a person nor that of persons in the model is under
        // test, so both are sorted before comparing.
        contacts.sort();
        personContacts.append(contacts.join(QLatin1Char(' ')));
    }
    personContacts.sort();
    QCOMPARE(personContacts, (QStringList{"src:0 src:2 src:5", "src:1", "src:3 src:7", "src:4", "src:6"}));
}

void MergeDialogTest::clickOnAGroupsBoxTicksItForOk()
{
    useNames({"Ann", "Bob", "Ann"});
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    openDialog();
    // The rows as the list lays them out.
    QCoreApplication::processEvents();
    const QModelIndex group = duplicates()->index(0, 0);
    const QPoint box = paintedCheckBoxCentre(view(), group);
    QVERIFY(!box.isNull());
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);

    // Item views take mouse input on their viewport, and the box position is in its coordinates,
    // so the click goes there and not to the view.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QCOMPARE(duplicates()->itemFromIndex(group)->checkState(), Qt::Checked);
    QTest::mouseClick(button(QDialogButtonBox::Ok), Qt::LeftButton);

    QTRY_COMPARE(accepted.count(), 1);
    QCOMPARE(storedPersons(), (Groups{{"src:0", "src:2"}}));
}

// Ok still closes the dialog as accepted when there is nothing to do; callers waiting for
// accepted() are not left hanging.
void MergeDialogTest::okWithNothingCheckedMergesNothing()
{
    useNames({"Ann", "Ann"});
    openDialog();
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    const TestMessageLog log;

    button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE(accepted.count(), 1);

    QCOMPARE(storedPersons(), Groups());
    QCOMPARE(m_model->rowCount(), 2);
    QVERIFY(log.warnings().isEmpty());
}

// The list was built with the matches (0, 1), (0, 2) and (1, 2). Removing src:1 leaves two of them
// with an index that is no longer valid, and (0, 2) alone is merged, without a warning.
void MergeDialogTest::personsThatLeftTheModelBeforeOkAreSkipped()
{
    useNames({"Ann", "Ann", "Ann", "Bob"});
    openDialog();
    check(0);
    QVERIFY(m_source->store()->removeContact(contactUri(1)));
    QCOMPARE(m_model->rowCount(), 3);
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    const TestMessageLog log;

    button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE(accepted.count(), 1);

    QCOMPARE(storedPersons(), (Groups{{"src:0", "src:2"}}));
    QVERIFY(log.warnings().isEmpty());
}

void MergeDialogTest::cancelRejectsWithoutStoppingTheMerge()
{
    useNames({"Ann", "Ann"});
    openDialog();
    check(0);
    QSignalSpy rejected(m_dialog.get(), &QDialog::rejected);
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);

    // No events run between the two clicks, so Cancel arrives while the merge is still waiting to
    // start. The dialog is rejected at once, yet the merge goes through and accepted() follows.
    button(QDialogButtonBox::Ok)->click();
    button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(rejected.count(), 1);
    QTRY_COMPARE(accepted.count(), 1);

    QCOMPARE(storedPersons(), (Groups{{"src:0", "src:1"}}));
}

// Each row names the moment at which the persons model is deleted while the dialog still refers to
// it.
void MergeDialogTest::modelDeletedWhileOpenEmptiesTheList_data()
{
    QTest::addColumn<QString>("when");

    QTest::newRow("before the search ran") << QStringLiteral("search");
    QTest::newRow("with the list shown") << QStringLiteral("list");
    QTest::newRow("with an extender open") << QStringLiteral("extender");
    QTest::newRow("while merging") << QStringLiteral("merge");
}

void MergeDialogTest::modelDeletedWhileOpenEmptiesTheList()
{
    QFETCH(QString, when);

    useNames({"Ann", "Ann", "Bob", "Bob"});
    m_dialog->setPersonsModel(m_model.get());
    // For "search" no events run after the model is handed over, so its deletion hits a search
    // that has not listed anything yet.
    if (when != QLatin1String("search")) {
        QTRY_COMPARE(duplicates()->rowCount(), 2);
        check(0);
        check(1);
    }
    if (when == QLatin1String("extender")) {
        view()->selectionModel()->select(duplicates()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    }
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    // The merge is now requested but has not run, so it finds its model gone when its turn comes.
    if (when == QLatin1String("merge")) {
        button(QDialogButtonBox::Ok)->click();
    }

    // The tester goes first, as it watches the model about to be deleted.
    m_modelTester.reset();
    m_model.reset();
    QCoreApplication::processEvents();

    QCOMPARE(duplicates()->rowCount(), 0);
    // In the "merge" case Ok has been clicked already, and a second click could accept the dialog
    // twice.
    if (when != QLatin1String("merge")) {
        button(QDialogButtonBox::Ok)->click();
    }
    QTRY_COMPARE(accepted.count(), 1);
    QCOMPARE(storedPersons(), Groups());
}

// src:0 and src:2 agree in name and address apart from case and accent, which gives a strong
// match. src:3 has the same name turned round but another address, so it is left out.
void MergeDialogTest::extendedModeRatesEveryProposedPerson()
{
    QCOMPARE(m_dialog->duplicatesMode(), DuplicatesFinder::ExactMode);
    useCards({"Zoë Auberlin", "Bob Lee", "zoe auberlin", "Auberlin, Zoë", "Bob Lee"},
             {"zoe@example.org", "bob@example.org", "ZOE@example.org", "other@example.org", "robert@example.org"});
    openExtendedAt(0);
    QCOMPARE(m_dialog->duplicatesMode(), DuplicatesFinder::ExtendedMode);

    // The exact rule would propose nothing here; a name alone against differing
    // addresses is no match, so the two Bob Lees stay apart.
    QCOMPARE(shownGroups(), (Groups{{"src:0", "src:2"}}));
    const QStandardItem *const match = duplicates()->item(0)->child(0);
    // The role holds a real false from the start, not an unset value.
    QCOMPARE(match->data(MergeDistinctRole), QVariant(false));
    QCOMPARE(match->data(MergeMatchRole).value<Match>().confidence(), Match::StrongConfidence);

    const QList<QLabel *> lines = view()->viewport()->findChildren<QLabel *>();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.constFirst()->text(), QStringLiteral("zoe auberlin: Ähnlicher Name, E-Mail (sicher)"));
    const QList<QCheckBox *> boxes = distinctBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.constFirst()->text(), QStringLiteral("Nicht dieselbe Person"));
    QVERIFY(!boxes.constFirst()->isChecked());

    // Ticking the box writes to the match item at once; the widget is just a view of it and may be
    // destroyed with the extender.
    boxes.constFirst()->setChecked(true);
    QCOMPARE(match->data(MergeDistinctRole), QVariant(true));
    // Opened again, the extender shows the choice made.
    view()->selectionModel()->clearSelection();
    view()->selectionModel()->select(duplicates()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    // Removes the boxes of the closed extender, without which two would be found here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(distinctBoxes().size(), 1);
    QVERIFY(distinctBoxes().constFirst()->isChecked());
}

// A marked match counts even in a group left unchecked, whereas merging needs the group checked.
// The expected pairs follow the order of the matches.
void MergeDialogTest::notTheSamePersonIsDeclaredOnOk_data()
{
    QTest::addColumn<bool>("groupChecked");
    QTest::addColumn<QList<int>>("markedMatches");
    QTest::addColumn<Groups>("merged");
    QTest::addColumn<ContactPairs>("distinct");

    // Three cards of one address: the group of src:0 holds the matches (0, 1), (0, 2) and (1, 2).
    QTest::newRow("nothing marked, checked") << true << QList<int>() << Groups{{"src:0", "src:1", "src:2"}} << ContactPairs();
    QTest::newRow("one marked, unchecked") << false << QList<int>{0} << Groups() << ContactPairs{{"src:0", "src:1"}};
    // The other two matches would join src:0 and src:1 through src:2: only the first of them is merged.
    QTest::newRow("one marked, checked") << true << QList<int>{0} << Groups{{"src:0", "src:2"}} << ContactPairs{{"src:0", "src:1"}};
    QTest::newRow("all marked, checked") << true << QList<int>{0, 1, 2} << Groups()
                                         << ContactPairs{{"src:0", "src:1"}, {"src:0", "src:2"}, {"src:1", "src:2"}};
}

void MergeDialogTest::notTheSamePersonIsDeclaredOnOk()
{
    QFETCH(bool, groupChecked);
    QFETCH(QList<int>, markedMatches);
    QFETCH(Groups, merged);
    QFETCH(ContactPairs, distinct);

    // Called at the start as well as at the end, because a failed check returns early and would
    // leave its pairs to the next data row.
    forgetDistinctPairs();
    useCards({"Ann Lee", "Ann Lee", "ann lee"}, {"ann@example.org", "ann@example.org", "Ann@Example.org"});
    openExtendedAt(0);
    QCOMPARE(shownGroups(), (Groups{{"src:0", "src:1", "src:2", "src:2"}}));
    const QList<QCheckBox *> boxes = distinctBoxes();
    QCOMPARE(boxes.size(), 3);
    for (const int match : markedMatches) {
        boxes.at(match)->setChecked(true);
    }
    if (groupChecked) {
        check(0);
    }
    // Nothing is stored before Ok.
    QCOMPARE(PersonManager::instance()->distinctPairs(), (ContactPairs()));
    QSignalSpy recorded(PersonManager::instance(), &PersonManager::distinctPairRecorded);
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    const TestMessageLog log;

    button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE(accepted.count(), 1);

    QCOMPARE(PersonManager::instance()->distinctPairs(), distinct);
    // One signal for each stored pair, so none is announced twice or left out.
    QCOMPARE(recorded.count(), distinct.size());
    QCOMPARE(storedPersons(), merged);
    QVERIFY(log.warnings().isEmpty());
    forgetDistinctPairs();
}

void MergeDialogTest::cancelDeclaresNothing()
{
    forgetDistinctPairs();
    useCards({"Ann Lee", "ann lee"}, {"ann@example.org", "ann@example.org"});
    openExtendedAt(0);
    distinctBoxes().constFirst()->setChecked(true);
    // Both kinds of work are prepared, a pair to declare and a group to merge, so that Cancel has
    // something to drop in each.
    check(0);

    button(QDialogButtonBox::Cancel)->click();
    // Gives any work that was wrongly queued a chance to run before the database is checked.
    QCoreApplication::processEvents();

    QCOMPARE(PersonManager::instance()->distinctPairs(), (ContactPairs()));
    QCOMPARE(storedPersons(), Groups());
}

void MergeDialogTest::personsAreDeclaredDistinctWhollyOrNotAtAll()
{
    forgetDistinctPairs();
    // A person of two contacts against a third: two pairs, of which the database refuses the second.
    QVERIFY(!PersonManager::instance()->mergeContacts({QStringLiteral("src:0"), QStringLiteral("src:1")}).isEmpty());
    useCards({"Ann Lee", "Ann Lee", "ann lee"}, {"ann@example.org", "ann@example.org", "Ann@Example.org"});
    const QString refuser = QStringLiteral("refuser");
    {
        // A second connection to the same database file. The trigger becomes part of the file's
        // schema, so it also applies to inserts made by PersonManager. The block ends the life of
        // this handle, since a connection should have no handles left when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), refuser);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("persondb")));
        QVERIFY(db.open());
        // The condition counts the rows present before each insert: the first pair finds 0 and is
        // stored, the second finds 1 and is aborted.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TRIGGER refuseSecondPair BEFORE INSERT ON distinctContacts"
                                                  " WHEN (SELECT COUNT(*) FROM distinctContacts) > 0 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
    // Runs on every way out from here on, including a failed check, so that the trigger does not
    // refuse pairs in later tests. The temporary handles end with their statements, before the
    // connection is removed.
    const auto dropTrigger = qScopeGuard([&] {
        QSqlQuery(QSqlDatabase::database(refuser)).exec(QStringLiteral("DROP TRIGGER refuseSecondPair"));
        QSqlDatabase::database(refuser).close();
        QSqlDatabase::removeDatabase(refuser);
    });
    openExtendedAt(0);
    const QList<QCheckBox *> boxes = distinctBoxes();
    QCOMPARE(boxes.size(), 1);
    boxes.constFirst()->setChecked(true);
    QSignalSpy recorded(PersonManager::instance(), &PersonManager::distinctPairRecorded);
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    const TestMessageLog log;

    button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE(accepted.count(), 1);

    // The first insert alone would have succeeded, so an empty list shows it was taken back when
    // the second failed.
    QCOMPARE(PersonManager::instance()->distinctPairs(), (ContactPairs()));
    // No signal either: a pair that is taken back must not have been announced.
    QCOMPARE(recorded.count(), 0);
    QVERIFY(!log.warnings().isEmpty());
}

// Supplies main() with the application object that widgets and pixmaps need, then runs the private
// slots in the order they are declared.
QTEST_MAIN(MergeDialogTest)

#include "tst_mergedialog.moc"
