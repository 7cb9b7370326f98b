// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/personpluginmanager.h>

#include <LumoPeople/personmanager.h>
#include <LumoPeopleBackend/basepersonsdatasourcev2.h>
#include "storedpersons.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Orvel;

namespace
{
// Exercises the process-wide data source registry behind PersonPluginManager: hand-made sources,
// sources loaded from plugins, and the add and delete requests passed on to editable ones. Fake
// sources record what they were asked, QPointers show when a source is deleted, and a message
// handler collects what the library logs, so a case can compare answers, calls, lifetimes and
// warnings. The registry and the person database outlive a single case. The early cases therefore
// build on each other, while later ones set the whole registry before they check it.
const char s_category[] = "lumo.people.core";

/** The messages of the library's category, as "type: text", since the last clear. */
QStringList s_messages;
// Receives what qInstallMessageHandler returned, so that recorded messages still reach the normal
// test output.
QtMessageHandler s_previousHandler = nullptr;
// Set once the plugins have been loaded in this process; loading happens only once.
bool s_pluginsLoaded = false;

// Stands in front of the earlier handler: it keeps a copy of the library's messages and forwards
// every message, whatever its category.
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Messages of Qt and other categories stay out of the list; otherwise the exact comparisons of
    // s_messages would fail on unrelated output.
    if (qstrcmp(context.category, s_category) == 0) {
        // Only debug and warning get a prefix of their own; info and critical messages would both
        // be stored as "other: ".
        s_messages.append((type == QtDebugMsg ? QStringLiteral("debug: ") : type == QtWarningMsg ? QStringLiteral("warning: ") : QStringLiteral("other: "))
                          + text);
    }
    s_previousHandler(type, context, text);
}

// Builds the path the way the loader is expected to print it: the plugin directory, the
// "orvel/datasource" subdirectory, then the base name with ".so".
QString pluginFile(const QString &baseName)
{
    return QDir(QStringLiteral(LUMO_TEST_PLUGIN_DIR "/orvel/datasource")).filePath(baseName + QStringLiteral(".so"));
}

// Derives from the first interface only, so a cast to BasePersonsDataSourceV2 yields null. The
// tests use it as the source that must be passed over when contacts are added or deleted.
class PlainSource : public BasePersonsDataSource
{
    Q_OBJECT
public:
    explicit PlainSource(const QString &id)
        : m_id(id)
    {
    }

    QString dataSourceId() const override
    {
        return m_id;
    }

protected:
    AllContactsMonitor *createAllContactsMonitor() override
    {
        return new AllContactsMonitor;
    }

private:
    const QString m_id;
};

/** An editable source that gives @p answer to every request and records the requests. */
class EditableSource : public BasePersonsDataSourceV2
{
    Q_OBJECT
public:
    EditableSource(const QString &id, bool answer)
        : m_id(id)
        , m_answer(answer)
    {
    }

    QString dataSourceId() const override
    {
        return m_id;
    }

    bool addContact(const QVariantMap &properties) override
    {
        // Recorded before the answer is given, so a refused request counts as asked too.
        added.append(properties);
        return m_answer;
    }

    bool deleteContact(const QString &uri) override
    {
        deleted.append(uri);
        return m_answer;
    }

    // Public so that tests can read them directly. Entries are kept in call order, and a repeated
    // request shows up as a second entry.
    QList<QVariantMap> added;
    QStringList deleted;

protected:
    AllContactsMonitor *createAllContactsMonitor() override
    {
        return new AllContactsMonitor;
    }

private:
    const QString m_id;
    const bool m_answer;
};

// The count travels as a dynamic property of the application object, which this program and a
// loaded plugin can both reach without sharing symbols. A property never set reads as an invalid
// variant, which toInt() turns into 0.
int clashingSourcesAlive()
{
    return QCoreApplication::instance()->property("clashingSourcesAlive").toInt();
}

// Test functions do not return to an event loop between their steps, so objects given to
// deleteLater() would stay alive. Naming the DeferredDelete type makes Qt deliver those events
// now, and the null receiver covers objects of the whole thread.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}

// Qt Test runs the private slots in the order declared here, and the first cases need it: nothing
// may load plugins before pluginsLoadOnceBesideHandAddedSources, which also expects the "manual"
// source left by the case before it. The two cases at the end need a process whose plugins are not
// loaded yet, and skip themselves otherwise.
class PersonPluginManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void editingBeforeLoadingAsksNobody();
    void autoloadOffKeepsTheRegistryEmpty();
    void handAddedSourceReplacesTheOld();
    void pluginsLoadOnceBesideHandAddedSources();
    void replacedSourceLivesWhileRegisteredElsewhere();
    void addingCreatesTheContactInOneSource_data();
    void addingCreatesTheContactInOneSource();
    void registryOrderIsTheOrderOfRegistration();
    void deletingAsksEveryEditableSource_data();
    void deletingAsksEveryEditableSource();
    void deletedContactLeavesItsPerson_data();
    void deletedContactLeavesItsPerson();
    void replacingAllSourcesDeletesTheOld();
    void replacingAllSourcesBeforeLoadingStopsLoading();
    void oneShotModeReachesThePlugins();

private:
    // Holds the person database; the directory is removed together with the test object, so no run
    // sees persons of an earlier one.
    QTemporaryDir m_dir;
};

void PersonPluginManagerTest::initTestCase()
{
    // Redirects the standard locations to test directories, away from the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    // Opened while Qt still finds its database driver on the library paths.
    QVERIFY(m_dir.isValid());
    // The path is passed here, on the first use; deletedContactLeavesItsPerson later calls
    // instance() without one and works on this database.
    QVERIFY(PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")))->isUsable());
    // The registry searches the library paths once, on its first use.
    QCoreApplication::setLibraryPaths({QStringLiteral(LUMO_TEST_PLUGIN_DIR)});
    // The note about a clashing plugin is a debug message. With the category's debug output off,
    // it would never reach recordMessage.
    QLoggingCategory::setFilterRules(QStringLiteral("lumo.people.core.debug=true"));
    s_previousHandler = qInstallMessageHandler(recordMessage);
}

void PersonPluginManagerTest::init()
{
    // Runs before each test function and each data row, so a case sees only the messages it caused
    // itself.
    s_messages.clear();
}

// Both calls must return false without loading anything as a side effect. Loading would also leave
// messages about the plugins that fail, so the empty list is a second check.
void PersonPluginManagerTest::editingBeforeLoadingAsksNobody()
{
    // The editable plugin would accept both, had it been loaded.
    QVERIFY(!PersonPluginManager::addContact({{QStringLiteral("name"), QStringLiteral("Somebody")}}));
    QVERIFY(!PersonPluginManager::deleteContact(QStringLiteral("editable:1")));
    QCOMPARE(s_messages, QStringList());
}

void PersonPluginManagerTest::autoloadOffKeepsTheRegistryEmpty()
{
    // Stays in force through the next case too, until pluginsLoadOnceBesideHandAddedSources turns
    // it on again.
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    QVERIFY(PersonPluginManager::dataSourcePlugins().isEmpty());
    // Looking up a single identifier must not load plugins either; "editable" is one that a plugin
    // provides once loading is allowed.
    QVERIFY(!PersonPluginManager::dataSource(QStringLiteral("editable")));
    QCOMPARE(s_messages, QStringList());
}

void PersonPluginManagerTest::handAddedSourceReplacesTheOld()
{
    // Autoload is still off: nothing here loads plugins.
    const QPointer<PlainSource> first = new PlainSource(QStringLiteral("first"));
    // Both sources go under the key "manual", which differs from their own identifiers: the
    // registry files a source under the key given to addDataSource, not under dataSourceId().
    const QPointer<PlainSource> second = new PlainSource(QStringLiteral("second"));
    PersonPluginManager::addDataSource(QStringLiteral("manual"), first);
    QCOMPARE(s_messages, QStringList());
    // The second registration wins and is reported, while the replaced source is only scheduled
    // for deletion.
    PersonPluginManager::addDataSource(QStringLiteral("manual"), second);
    QCOMPARE(s_messages, QStringList{QStringLiteral("warning: Attempting to load data source that is already loaded, overriding!")});
    QCOMPARE(PersonPluginManager::dataSource(QStringLiteral("manual")), second.data());
    QCOMPARE(PersonPluginManager::dataSourcePlugins(), QList<BasePersonsDataSource *>{second});

    // The old source lives until the event loop runs.
    QVERIFY(first);
    // Delivers the pending deletion, after which the QPointer reads as null.
    runDeferredDeletes();
    QVERIFY(!first);

    // Registering the same source again, or no source, changes nothing.
    s_messages.clear();
    // Treating this as a replacement would schedule the deletion of the very source that stays
    // registered. The deferred deletes are run below to show that this did not happen.
    PersonPluginManager::addDataSource(QStringLiteral("manual"), second);
    QCOMPARE(s_messages, QStringList());
    // A null source is refused with a warning that names the key, and the entry already there
    // stays.
    PersonPluginManager::addDataSource(QStringLiteral("manual"), nullptr);
    QCOMPARE(s_messages, QStringList{QStringLiteral("warning: Ignoring a null data source for \"manual\"")});
    runDeferredDeletes();
    QVERIFY(second);
    QCOMPARE(PersonPluginManager::dataSource(QStringLiteral("manual")), second.data());
}

void PersonPluginManagerTest::pluginsLoadOnceBesideHandAddedSources()
{
    // Takes the identifier that one of the test plugins also uses, and is registered before
    // loading, so that the plugin's source is the one to give way.
    const QPointer<PlainSource> handmade = new PlainSource(QStringLiteral("handmade"));
    PersonPluginManager::addDataSource(QStringLiteral("handmade"), handmade);
    // Left in the registry by handAddedSourceReplacesTheOld; loading plugins must not drop it.
    BasePersonsDataSource *const manual = PersonPluginManager::dataSource(QStringLiteral("manual"));
    QVERIFY(manual);
    PersonPluginManager::setAutoloadDataSourcePlugins(true);

    const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
    // Loading cannot be undone in this process, so the cases that need a fresh registry check this
    // flag.
    s_pluginsLoaded = true;
    BasePersonsDataSource *const editable = PersonPluginManager::dataSource(QStringLiteral("editable"));
    QVERIFY(editable);
    QCOMPARE(editable->dataSourceId(), QStringLiteral("editable"));
    QVERIFY(qobject_cast<BasePersonsDataSourceV2 *>(editable));
    // With no QObject parent, no parent deletes the source; its lifetime is left to the registry.
    QVERIFY(!editable->parent());
    QVERIFY(!PersonPluginManager::isOneShot());
    QVERIFY(!editable->isOneShot());
    QCOMPARE(PersonPluginManager::dataSource(QStringLiteral("handmade")), handmade.data());
    QCOMPARE(PersonPluginManager::dataSource(QStringLiteral("manual")), manual);
    QVERIFY(!PersonPluginManager::dataSource(QStringLiteral("unknown")));
    // Compared as sets, since this case makes no claim about where a plugin's source lands among
    // the others.
    QCOMPARE(QSet<BasePersonsDataSource *>(sources.cbegin(), sources.cend()), (QSet<BasePersonsDataSource *>{editable, handmade, manual}));

    // The clashing plugin is dropped with a note; the plugins that cannot serve are named.
    QStringList messages = s_messages;
    // The order in which plugins are tried is not fixed here. Sorting puts "debug: " ahead of
    // "warning: " and gives the messages stable positions.
    messages.sort();
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages.at(0), QStringLiteral("debug: Plugin \"handmade\" was already loaded manually, ignoring..."));
    const QString broken = pluginFile(QStringLiteral("brokendatasource"));
    // The loader's own error text is matched by ".+" because its wording is not pinned down; the
    // path must match exactly, and escaping keeps its dots from matching any character.
    QVERIFY2(QRegularExpression(QStringLiteral("^warning: Failed to create data source  \".+\" \"%1\"$").arg(QRegularExpression::escape(broken)))
                 .match(messages.at(1))
                 .hasMatch(),
             qPrintable(messages.at(1)));
    const QString other = pluginFile(QStringLiteral("otherinterfaceplugin"));
    // The two spaces after "source" are intended: the text ends in one and QDebug adds another
    // between items. QDebug also puts the quotes around strings. A single arg() call fills both
    // places marked %1.
    QCOMPARE(messages.at(2),
             QStringLiteral("warning: Failed to create data source  \"VPluginFactory could not create a Orvel::BasePersonsDataSource instance from %1\" \"%1\"")
                 .arg(other));

    // The plugin's source was created before the clash was noticed, so it still exists here and
    // goes with the deferred deletes.
    QCOMPARE(clashingSourcesAlive(), 1);
    runDeferredDeletes();
    QCOMPARE(clashingSourcesAlive(), 0);
    QVERIFY(handmade);

    // Loading is done once: failed plugins are not tried again.
    s_messages.clear();
    // The three are "manual", "handmade" and "editable". An empty message list shows that the two
    // failing plugins were not tried a second time.
    QCOMPARE(PersonPluginManager::dataSourcePlugins().size(), 3);
    QCOMPARE(s_messages, QStringList());

    // Now loaded, the editable plugin takes contacts.
    QVERIFY(PersonPluginManager::addContact({{QStringLiteral("name"), QStringLiteral("Somebody")}}));
    QVERIFY(PersonPluginManager::deleteContact(QStringLiteral("editable:1")));
}

// Covers one source registered under two identifiers: replacing it under one of them must not
// delete it while the other still refers to it.
void PersonPluginManagerTest::replacedSourceLivesWhileRegisteredElsewhere()
{
    const QString overriding = QStringLiteral("warning: Attempting to load data source that is already loaded, overriding!");
    const QPointer<PlainSource> shared = new PlainSource(QStringLiteral("shared"));
    const QPointer<PlainSource> replacement = new PlainSource(QStringLiteral("replacement"));
    PersonPluginManager::addDataSource(QStringLiteral("alias1"), shared);
    PersonPluginManager::addDataSource(QStringLiteral("alias2"), shared);

    // "alias2" still holds the shared source, so running the deferred deletes leaves it alive.
    PersonPluginManager::addDataSource(QStringLiteral("alias1"), replacement);
    runDeferredDeletes();
    QVERIFY(shared);
    QCOMPARE(PersonPluginManager::dataSource(QStringLiteral("alias2")), shared.data());

    // Replaced under its last identifier, it goes.
    PersonPluginManager::addDataSource(QStringLiteral("alias2"), replacement);
    // Still alive at this point because its deletion is deferred, as with any source replaced
    // through addDataSource.
    QVERIFY(shared);
    runDeferredDeletes();
    QVERIFY(!shared);
    QCOMPARE(s_messages, (QStringList{overriding, overriding}));
    QCOMPARE(PersonPluginManager::dataSource(QStringLiteral("alias1")), replacement.data());
    QCOMPARE(PersonPluginManager::dataSource(QStringLiteral("alias2")), replacement.data());
}

namespace
{
/** Sources of the given kinds, "source0", "source1", ...: -1 a plain source, 0 an editable one that refuses, 1 one that agrees. */
QList<QPointer<EditableSource>> registerSources(const QVector<int> &kinds)
{
    // A hash keeps no order of its own, yet the data rows count on "source0" being asked first.
    // They rely on the registry ordering the given sources by identifier, which
    // registryOrderIsTheOrderOfRegistration checks.
    QHash<QString, BasePersonsDataSource *> sources;
    QList<QPointer<EditableSource>> editables;
    for (int i = 0; i < kinds.size(); ++i) {
        const QString id = QStringLiteral("source%1").arg(i);
        if (kinds.at(i) < 0) {
            sources.insert(id, new PlainSource(id));
        } else {
            auto *const editable = new EditableSource(id, kinds.at(i) > 0);
            editables.append(editable);
            sources.insert(id, editable);
        }
    }
    // Hands the sources over to the registry, which deletes those of the previous row. The
    // returned QPointers only observe them.
    PersonPluginManager::setDataSourcePlugins(sources);
    return editables;
}

/** The identifiers of the sources among @p editables that were offered a contact. */
QStringList askedToAdd(const QList<QPointer<EditableSource>> &editables)
{
    // The result follows the order of the list passed in, not the order of the calls: it tells who
    // was asked, not who was asked first.
    QStringList asked;
    for (const QPointer<EditableSource> &editable : editables) {
        if (!editable->added.isEmpty()) {
            asked.append(editable->dataSourceId());
        }
    }
    return asked;
}
}

void PersonPluginManagerTest::addingCreatesTheContactInOneSource_data()
{
    QTest::addColumn<QVector<int>>("kinds");
    QTest::addColumn<QString>("sourceId"); // empty: none named
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("messages");
    const QString source0 = QStringLiteral("source0");
    const QString source1 = QStringLiteral("source1");
    QTest::newRow("none") << QVector<int>{} << QString() << false << QStringList() << QStringList();
    QTest::newRow("plain only") << QVector<int>{-1} << QString() << false << QStringList() << QStringList();
    QTest::newRow("plain and agreeing") << QVector<int>{-1, 1} << QString() << true << QStringList{source1} << QStringList();
    QTest::newRow("plain and refusing") << QVector<int>{-1, 0} << QString() << false << QStringList{source1} << QStringList();
    // The first source agrees, so neither the refusing nor the second agreeing one may be offered
    // the contact; a second offer could create it twice.
    QTest::newRow("the first of two agreeing") << QVector<int>{1, 0, 1} << QString() << true << QStringList{source0} << QStringList();
    // Source0 refuses, source1 agrees and the search ends there, so source2 is missing from the
    // asked list.
    QTest::newRow("the next after a refusal") << QVector<int>{0, 1, 1} << QString() << true << QStringList{source0, source1} << QStringList();
    QTest::newRow("the source named") << QVector<int>{1, 1} << source1 << true << QStringList{source1} << QStringList();
    // Source0 would agree, but naming a source rules out falling back to another one.
    QTest::newRow("the source named refuses") << QVector<int>{1, 0} << source1 << false << QStringList{source1} << QStringList();
    // A source that exists but cannot be edited is reported in the same words as an unknown one.
    // Source1 would agree and is still not asked.
    QTest::newRow("a plain source named") << QVector<int>{-1, 1} << source0 << false << QStringList()
                                          << QStringList{QStringLiteral("warning: Cannot add a contact: no editable data source \"source0\"")};
    QTest::newRow("an unknown source named") << QVector<int>{1} << QStringLiteral("nowhere") << false << QStringList()
                                             << QStringList{QStringLiteral("warning: Cannot add a contact: no editable data source \"nowhere\"")};
}

void PersonPluginManagerTest::addingCreatesTheContactInOneSource()
{
    QFETCH(QVector<int>, kinds);
    QFETCH(QString, sourceId);
    QFETCH(bool, expected);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, messages);

    const QList<QPointer<EditableSource>> editables = registerSources(kinds);
    const QVariantMap properties{{QStringLiteral("name"), QStringLiteral("Somebody")}};
    // An empty sourceId selects the call without a source, so the rows cover both ways of adding.
    QCOMPARE(sourceId.isEmpty() ? PersonPluginManager::addContact(properties) : PersonPluginManager::addContact(properties, sourceId), expected);
    QCOMPARE(askedToAdd(editables), asked);
    for (const QPointer<EditableSource> &editable : editables) {
        // A source that was asked must have been asked exactly once, with the properties
        // unchanged.
        QVERIFY(editable->added.isEmpty() || editable->added == QList<QVariantMap>{properties});
    }
    QCOMPARE(s_messages, messages);
}

void PersonPluginManagerTest::registryOrderIsTheOrderOfRegistration()
{
    // More sources than a hash keeps in the order of their identifiers.
    QHash<QString, BasePersonsDataSource *> given;
    QStringList ids;
    for (int i = 0; i < 20; ++i) {
        // Padded to two digits so that text order equals number order: 5 becomes "given05".
        // Unpadded, "given10" would sort before "given2" and the expected list would be wrong.
        const QString id = QStringLiteral("given%1").arg(i, 2, 10, QLatin1Char('0'));
        ids.append(id);
        given.insert(id, new PlainSource(id));
    }
    PersonPluginManager::setDataSourcePlugins(given);
    // Added ones go last, a replaced one keeps its place.
    for (const QString &id : {QStringLiteral("zulu"), QStringLiteral("alpha"), QStringLiteral("given05")}) {
        // The third identifier, "given05", is already registered, so this replaces its source,
        // while "zulu" and "alpha" are new.
        PersonPluginManager::addDataSource(id, new PlainSource(id));
    }
    runDeferredDeletes();
    // "zulu" precedes "alpha" because it was added first; sorting the whole registry by identifier
    // would swap them.
    ids << QStringLiteral("zulu") << QStringLiteral("alpha");
    QStringList listed;
    const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
    for (BasePersonsDataSource *source : sources) {
        listed.append(source->dataSourceId());
    }
    QCOMPARE(listed, ids);
    // The old and new sources share an identifier, so the list of names cannot tell them apart.
    // Comparing pointers shows that position 5 holds the registered replacement.
    QCOMPARE(PersonPluginManager::dataSource(QStringLiteral("given05")), sources.at(5));
    PersonPluginManager::setDataSourcePlugins({});
}

void PersonPluginManagerTest::deletingAsksEveryEditableSource_data()
{
    QTest::addColumn<QVector<int>>("kinds");
    QTest::addColumn<bool>("expected");
    QTest::newRow("none") << QVector<int>{} << false;
    QTest::newRow("plain only") << QVector<int>{-1} << false;
    QTest::newRow("plain and agreeing") << QVector<int>{-1, 1} << true;
    QTest::newRow("plain and refusing") << QVector<int>{-1, 0} << false;
    // One agreement is enough for true, and neither the agreement of source0 nor the refusal of
    // source1 may keep source2 from being asked.
    QTest::newRow("agreeing, refusing, agreeing") << QVector<int>{1, 0, 1} << true;
}

void PersonPluginManagerTest::deletingAsksEveryEditableSource()
{
    QFETCH(QVector<int>, kinds);
    QFETCH(bool, expected);

    const QList<QPointer<EditableSource>> editables = registerSources(kinds);
    QCOMPARE(PersonPluginManager::deleteContact(QStringLiteral("source:1")), expected);
    for (const QPointer<EditableSource> &editable : editables) {
        QVERIFY(editable);
        // Exactly one request per editable source, with the URI unchanged, whatever the other
        // sources answered.
        QCOMPARE(editable->deleted, QStringList{QStringLiteral("source:1")});
    }
    QCOMPARE(s_messages, QStringList());
}

void PersonPluginManagerTest::deletedContactLeavesItsPerson_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<bool>("sourceDeletes");
    QTest::addColumn<QStringList>("remaining");

    const QStringList two{QStringLiteral("source:1"), QStringLiteral("source:2")};
    QTest::newRow("one of two contacts") << two << QStringLiteral("source:1") << true << QStringList{QStringLiteral("source:2")};
    QTest::newRow("the last contact") << QStringList{QStringLiteral("source:1")} << QStringLiteral("source:1") << true << QStringList();
    // The source deletes the contact although no person holds it, so the call succeeds and the
    // stored person keeps both contacts.
    QTest::newRow("a contact of no person") << two << QStringLiteral("source:3") << true << two;
    // A refusal must leave the person untouched, or the contact would still exist but have lost
    // its person.
    QTest::newRow("refused by its source") << two << QStringLiteral("source:1") << false << two;
}

void PersonPluginManagerTest::deletedContactLeavesItsPerson()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, deleted);
    QFETCH(bool, sourceDeletes);
    QFETCH(QStringList, remaining);
    PersonManager *const manager = PersonManager::instance();
    QVERIFY(dissolveStoredPersons());
    // Person 1 of the stored contacts, one of them alone if so.
    const QString person = QStringLiteral("orvel://1");
    const QString helper = QStringLiteral("source:helper");
    // A merge takes at least two contacts, so the helper makes a person possible even for a single
    // stored one. Unmerging it then leaves exactly the stored contacts: "source:1" plus the helper
    // becomes "source:1" alone.
    QCOMPARE(manager->mergeContacts(stored + QStringList{helper}), person);
    QVERIFY(manager->unmergeContact(helper));
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("source"), new EditableSource(QStringLiteral("source"), sourceDeletes)}});
    // Created after the helper was unmerged, so that removal is not counted.
    QSignalSpy removed(manager, &PersonManager::contactRemovedFromPerson);

    QCOMPARE(PersonPluginManager::deleteContact(deleted), sourceDeletes);
    QCOMPARE(manager->contactsForPersonUri(person), remaining);
    // One signal for each contact that left: 2 - 1 = 1 for one of two contacts, 1 - 0 = 1 for the
    // last one, and 2 - 2 = 0 when nothing was removed.
    QCOMPARE(removed.count(), stored.size() - remaining.size());
    // Deleting a contact that belongs to no person is not a failure, and neither is a refusal by
    // the source.
    QCOMPARE(manager->lastFailure(), PersonManager::Failure::None);
    if (remaining.isEmpty()) {
        // Gone with its last contact, the person takes no merges.
        QVERIFY(manager->mergeContacts({person, QStringLiteral("source:9")}).isNull());
        QCOMPARE(manager->lastFailure(), PersonManager::Failure::NotAPerson);
    }
    QCOMPARE(s_messages, QStringList());
}

void PersonPluginManagerTest::replacingAllSourcesDeletesTheOld()
{
    const QPointer<PlainSource> first = new PlainSource(QStringLiteral("first"));
    const QPointer<PlainSource> kept = new PlainSource(QStringLiteral("kept"));
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("first"), first}, {QStringLiteral("kept"), kept}});
    QCOMPARE(PersonPluginManager::dataSourcePlugins().size(), 2);

    // Deleted at once, except a source handed in again; null entries are dropped.
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("kept"), kept}, {QStringLiteral("none"), nullptr}});
    // No deferred deletes are run before this check: unlike addDataSource, replacing the whole
    // registry deletes old sources immediately, so pointers to them must not be used afterwards.
    QVERIFY(!first);
    QVERIFY(kept);
    QCOMPARE(PersonPluginManager::dataSourcePlugins(), QList<BasePersonsDataSource *>{kept});
    QVERIFY(!PersonPluginManager::dataSource(QStringLiteral("none")));

    PersonPluginManager::setDataSourcePlugins({});
    QVERIFY(!kept);
    QVERIFY(PersonPluginManager::dataSourcePlugins().isEmpty());
    // The null entry was dropped silently, whereas addDataSource warns about a null source.
    QCOMPARE(s_messages, QStringList());
}

void PersonPluginManagerTest::replacingAllSourcesBeforeLoadingStopsLoading()
{
    if (s_pluginsLoaded) {
        QSKIP("Plugins were loaded earlier in this process; this case runs in a process of its own.");
    }
    const QPointer<PlainSource> given = new PlainSource(QStringLiteral("given"));
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("given"), given}});
    // Autoload is turned on only after the registry was set. The given source must still be the
    // only one, so setting the registry counts as having loaded.
    PersonPluginManager::setAutoloadDataSourcePlugins(true);
    QCOMPARE(PersonPluginManager::dataSourcePlugins(), QList<BasePersonsDataSource *>{given});
    QVERIFY(!PersonPluginManager::dataSource(QStringLiteral("editable")));
    QCOMPARE(s_messages, QStringList());
    QCOMPARE(clashingSourcesAlive(), 0);
}

void PersonPluginManagerTest::oneShotModeReachesThePlugins()
{
    if (s_pluginsLoaded) {
        QSKIP("Plugins were loaded earlier in this process; this case runs in a process of its own.");
    }
    // Set before the first lookup, since the mode has to be in place when the plugins create their
    // sources.
    PersonPluginManager::setOneShot(true);
    QVERIFY(PersonPluginManager::isOneShot());
    // This lookup is what loads the plugins, as nothing before it in this process has asked the
    // registry for a source.
    BasePersonsDataSource *const editable = PersonPluginManager::dataSource(QStringLiteral("editable"));
    QVERIFY(editable);
    QVERIFY(editable->isOneShot());
    // A source made by hand is one-shot only when its maker asks for it.
    QVERIFY(!PlainSource(QStringLiteral("plain")).isOneShot());
    // Deleted while their plugins are still loaded.
    PersonPluginManager::setDataSourcePlugins({});
    runDeferredDeletes();
}

// Creates a QCoreApplication without a GUI, which the library paths, the posted events and the
// shared property all need.
QTEST_GUILESS_MAIN(PersonPluginManagerTest)

#include "tst_personpluginmanager.moc"
