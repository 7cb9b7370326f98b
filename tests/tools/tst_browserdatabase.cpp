// SPDX-License-Identifier: LGPL-2.1-or-later
// The contact browser over a person database it cannot use: a process of its own, as
// the database is chosen once per process.

#include "browserwindow.h"
#include "testcontactstore.h"
#include "testdatasource.h"

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>

#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Puts a browser window over one contact while the person database cannot be used, and checks that
// the window both says so and still lists the contact. The order matters: the database is refused
// first, then the source is registered with its contact and a finished fetch, and only then is the
// window made. Once the window has settled, its message bar and person list are looked up by
// object name.
class BrowserDatabaseTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unusableDatabaseSaysSoAndShowsTheContacts();
};

void BrowserDatabaseTest::unusableDatabaseSaysSoAndShowsTheContacts()
{
    QStandardPaths::setTestModeEnabled(true);
    // A folder where the database file would be.
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The path given is the folder itself, which exists but cannot be opened as a database file.
    QVERIFY(!PersonManager::instance(folder.path())->isUsable());
    auto *const source = new TestDataSource(QStringLiteral("src"));
    source->store()->addContact(QStringLiteral("src:ann"), {{Orvel::AbstractContact::NameProperty, QStringLiteral("Ann")}});
    source->store()->finishInitialFetch(true);
    Orvel::PersonPluginManager::setDataSourcePlugins({{QStringLiteral("src"), source}});

    BrowserWindow window;
    QSignalSpy settled(&window, &BrowserWindow::settled);
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // If the window settled while it was being exposed, wait() would wait for a second signal and
    // time out, so the state is asked first.
    QVERIFY(window.isSettled() || settled.wait());
    const QWidget *const bar = window.findChild<QWidget *>(QStringLiteral("messageBar"));
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("messageText"))->text(),
             QStringLiteral("The person database cannot be used: it is no database, it is damaged or its folder is missing. "
                            "Persons can be neither merged nor unmerged."));
    const QListView *const list = window.findChild<QListView *>(QStringLiteral("personList"));
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Ann"));
}

QTEST_MAIN(BrowserDatabaseTest)

#include "tst_browserdatabase.moc"
