// SPDX-License-Identifier: LGPL-2.1-or-later
// The contact browser under real input: a display server of its own (Xvfb), and clicks
// and keys made by xdotool, as a user's come in: the menus and the focus that the
// offscreen platform only plays.

#include "browserwindow.h"
#include "vcarddatasource.h"
#include "virtualdisplay.h"

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

using Orvel::PersonsModel;

namespace
{
// Paths relative to the example contacts folder. The two names below are the display names that
// rowOf() looks up, so they have to match what the list shows for these cards.
const QStringList s_sampleCards = {QStringLiteral("personal/bruno-tessaro.vcf"), QStringLiteral("work/front-desk.vcf")};
const QString s_bruno = QStringLiteral("Bruno Tessaro");
const QString s_frontDesk = QStringLiteral("Brightfield Instruments front desk");

// Runs xdotool and blocks until it ends. True means exit code 0; a program that can't be started
// or that crashes gives a negative code and so false. Success only says that the input was sent,
// so the tests then wait for its effect with QTRY_ macros.
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

/** A click of @p button by the display server at @p point of @p widget, with Control held if @p control. */
bool clickOnScreen(const QWidget *widget, const QPoint &point, int button = 1, bool control = false)
{
    // xdotool moves the pointer in screen coordinates, while callers pass a point relative to the
    // widget.
    const QPoint onScreen = widget->mapToGlobal(point);
    QStringList arguments{QStringLiteral("mousemove"), QString::number(onScreen.x()), QString::number(onScreen.y())};
    // The whole gesture is one xdotool command chain, so Control goes down before the click and is
    // released after it. A left click at (40, 60) with Control becomes "mousemove 40 60 keydown
    // ctrl click 1 keyup ctrl".
    if (control) {
        arguments << QStringLiteral("keydown") << QStringLiteral("ctrl");
    }
    arguments << QStringLiteral("click") << QString::number(button);
    if (control) {
        arguments << QStringLiteral("keyup") << QStringLiteral("ctrl");
    }
    return xdotool(arguments);
}

/** The keys @p keys ("ctrl+f", "Tab") pressed on the display server. */
bool pressOnScreen(const QString &keys)
{
    return xdotool({QStringLiteral("key"), keys});
}
}

// The contacts folder and the person database are made once in initTestCase() and shared by the
// tests. The window is new for each test, and cleanup() undoes merges so that the next test again
// starts with separate persons.
class BrowserClicksTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void contextMenuMergesTheSelectedPersons();
    void keysAndMenuBarReachEveryPart();

private:
    QListView *personList() const;
    QRect rowOf(const QString &name) const;

    QTemporaryDir m_dir;
    std::unique_ptr<BrowserWindow> m_window;
};

void BrowserClicksTest::initTestCase()
{
    // xdotool talks to an X server, so its events reach the window only on the xcb platform.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    const QString contacts = m_dir.filePath(QStringLiteral("contacts"));
    for (const QString &card : s_sampleCards) {
        const QString target = contacts + QLatin1Char('/') + card;
        // QFile::copy() doesn't create folders, so "personal" and "work" must exist first.
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QVERIFY(QFile::copy(QStringLiteral(LUMO_EXAMPLE_CONTACTS "/") + card, target));
    }
    // Set before init() creates the data source and the window.
    qputenv("LUMOPEOPLE_VCARD_PATH", QFile::encodeName(contacts));
    // This call comes before the ones without a path, and puts the database in the temporary
    // folder.
    QVERIFY(PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")))->isUsable());
}

void BrowserClicksTest::init()
{
    Orvel::PersonPluginManager::setDataSourcePlugins({{QStringLiteral("vcard"), new VCardDataSource(nullptr, {})}});
    m_window = std::make_unique<BrowserWindow>();
    // The spy is connected before show(). Since wait() only notices a later signal, isSettled() is
    // asked first, in case loading ended while the window was being exposed.
    QSignalSpy settled(m_window.get(), &BrowserWindow::settled);
    m_window->resize(900, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_window->isSettled() || settled.wait());
    m_window->activateWindow();
    // Key presses go to the window that has the input focus, so a test must not start before this
    // one is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void BrowserClicksTest::cleanup()
{
    m_window.reset();
    PersonManager *const manager = PersonManager::instance();
    // The keys are copied to a list first, as unmerging changes what the manager holds.
    const QStringList persons = manager->allPersons().uniqueKeys();
    for (const QString &person : persons) {
        QVERIFY(manager->unmergeContact(person));
    }
}

QListView *BrowserClicksTest::personList() const
{
    return m_window->findChild<QListView *>(QStringLiteral("personList"));
}

QRect BrowserClicksTest::rowOf(const QString &name) const
{
    const QAbstractItemModel *const model = personList()->model();
    // The rectangle is in viewport coordinates, which is why clicks are aimed at viewport(). A
    // name without a row gives an invalid index and an empty rectangle, so the row must be in the
    // list already.
    return personList()->visualRect(model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly).value(0));
}

void BrowserClicksTest::contextMenuMergesTheSelectedPersons()
{
    QVERIFY(clickOnScreen(personList()->viewport(), rowOf(s_bruno).center()));
    // The plain click before selected Bruno alone; Control adds the second row instead of
    // replacing the first.
    QVERIFY(clickOnScreen(personList()->viewport(), rowOf(s_frontDesk).center(), 1, true));
    QTRY_COMPARE(personList()->selectionModel()->selectedRows().size(), 2);

    QVERIFY(clickOnScreen(personList()->viewport(), rowOf(s_frontDesk).center(), 3));
    auto *const menu = m_window->findChild<QMenu *>(QStringLiteral("personContextMenu"));
    QTRY_VERIFY(menu->isVisible());
    // The selection stays what the menu acts on.
    QCOMPARE(personList()->selectionModel()->selectedRows().size(), 2);
    QAction *const merge = m_window->findChild<QAction *>(QStringLiteral("mergeAction"));
    QVERIFY(menu->actions().contains(merge));
    // actionGeometry() is relative to the menu, so the menu is the widget to click, once it is
    // visible.
    QVERIFY(clickOnScreen(menu, menu->actionGeometry(merge).center()));

    // A merge keeps both contacts but files them under one person: one unique key, two entries.
    QTRY_COMPARE(PersonManager::instance()->allPersons().uniqueKeys().size(), 1);
    QCOMPARE(PersonManager::instance()->allPersons().size(), 2);
    QTRY_VERIFY(!menu->isVisible());
}

void BrowserClicksTest::keysAndMenuBarReachEveryPart()
{
    auto *const search = m_window->findChild<QLineEdit *>(QStringLiteral("searchField"));
    QVERIFY(clickOnScreen(personList()->viewport(), rowOf(s_frontDesk).center()));
    QTRY_VERIFY(personList()->hasFocus());

    QVERIFY(pressOnScreen(QStringLiteral("ctrl+f")));
    QTRY_VERIFY(search->hasFocus());
    // The text goes to whatever has the focus, hence the check before it. The filter then leaves
    // one of the two rows.
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("bruno")}));
    QTRY_COMPARE(personList()->model()->rowCount(), 1);
    // The clear button fades in; an animation still running when the window goes is never freed.
    const QToolButton *const clear = search->findChild<QToolButton *>();
    QVERIFY(clear);
    QTRY_COMPARE(clear->property("opacity").toReal(), 1.0);
    QVERIFY(pressOnScreen(QStringLiteral("Tab")));
    QTRY_VERIFY(personList()->hasFocus());
    QVERIFY(pressOnScreen(QStringLiteral("Down")));
    QTRY_COMPARE(personList()->currentIndex().data().toString(), s_bruno);

    // The person's own actions are in the menu bar's Person menu.
    auto *const personMenu = m_window->findChild<QMenu *>(QStringLiteral("personMenu"));
    QVERIFY(clickOnScreen(m_window->menuBar(), m_window->menuBar()->actionGeometry(personMenu->menuAction()).center()));
    QTRY_VERIFY(personMenu->isVisible());
    const QList<QAction *> actions = personMenu->actions();
    // Looks for the text among all the actions, so the entry's position in the menu doesn't
    // matter.
    QVERIFY(std::any_of(actions.cbegin(), actions.cend(), [](QAction *action) {
        return action->text() == QStringLiteral("Send E-mail to bruno@example.net");
    }));
    // The menu is closed by key and seen to be hidden before cleanup() destroys the window.
    QVERIFY(pressOnScreen(QStringLiteral("Escape")));
    QTRY_VERIFY(!personMenu->isVisible());
}

int main(int argc, char **argv)
{
    return execOnVirtualDisplay<BrowserClicksTest>(argc, argv);
}

#include "tst_browserclicks.moc"
