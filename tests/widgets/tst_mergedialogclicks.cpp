// SPDX-License-Identifier: LGPL-2.1-or-later
// The duplicates manager under real mouse input: a display server of its own (Xvfb) and
// clicks made by xdotool at screen positions, as a user's clicks come in.

#include <LumoPeopleWidgets/mergedialog.h>

#include <LumoPeopleWidgets/mergedelegate.h>

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "paintedcheckbox.h"
#include "storedpersons.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "virtualdisplay.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Orvel;

namespace
{
// Drives a merge dialog with clicks that go through the X server, from ticking a group of
// same-named contacts to the merged person in the database. Each data row fills a new source with
// contacts, opens the dialog on a model of them, finds the painted checkbox of the last group and
// clicks it, then clicks Ok. The clicks come from another process, so their effects are polled
// for, and the stored persons are read only after the dialog was accepted.
QString contactUri(int row)
{
    return QStringLiteral("src:%1").arg(row);
}

// A left click by the display server at @p point of @p widget.
bool clickOnScreen(const QWidget *widget, const QPoint &point)
{
    const QPoint onScreen = widget->mapToGlobal(point);
    // execute() blocks until xdotool exits and gives its exit code, or a negative number if it
    // can't start or crashes. True means that the click was sent; the widget gets it later, from
    // the event loop.
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(onScreen.x()),
                                                         QString::number(onScreen.y()), QStringLiteral("click"), QStringLiteral("1")})
        == 0;
}
}

class MergeDialogClicksTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void clickOnAGroupsBoxTicksItForOk_data();
    void clickOnAGroupsBoxTicksItForOk();

private:
    QTemporaryDir m_dir;
};

void MergeDialogClicksTest::initTestCase()
{
    // xdotool talks to an X server, so under another platform plugin its clicks would miss the
    // dialog.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
}

void MergeDialogClicksTest::clickOnAGroupsBoxTicksItForOk_data()
{
    QTest::addColumn<int>("groupsBefore");

    QTest::newRow("the only group") << 0;
    QTest::newRow("the last of many groups, scrolled to") << 30;
}

void MergeDialogClicksTest::clickOnAGroupsBoxTicksItForOk()
{
    QFETCH(int, groupsBefore);

    // The first data row stores a person made of src:0 and src:2, and the second row uses the same
    // URIs again.
    QVERIFY(dissolveStoredPersons());
    auto *const source = new TestDataSource(QStringLiteral("src"));
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("src"), source}});
    // The two Zoes make the last group; pairs of other names come before it.
    source->store()->addContact(contactUri(0), {{AbstractContact::NameProperty, QStringLiteral("Zoe")}});
    source->store()->addContact(contactUri(1), {{AbstractContact::NameProperty, QStringLiteral("Bob")}});
    source->store()->addContact(contactUri(2), {{AbstractContact::NameProperty, QStringLiteral("Zoe")}});
    // With 30 groups before Zoe this adds src:3 to src:62, two to a name, from "Ann  0" to "Ann
    // 29"; padding to two places keeps the names in numeric order as text. Bob has no namesake and
    // makes no group.
    for (int contact = 0; contact < 2 * groupsBefore; ++contact) {
        source->store()->addContact(contactUri(3 + contact),
                                    {{AbstractContact::NameProperty, QStringLiteral("Ann %1").arg(contact / 2, 2)}});
    }
    source->store()->finishInitialFetch(true);
    PersonsModel model;
    MergeDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.setPersonsModel(&model);
    auto *const view = dialog.findChild<QListView *>();
    // The delegate may be set only after some passes of the event loop, so the groups are counted
    // once it is there.
    QTRY_VERIFY(qobject_cast<MergeDelegate *>(view->itemDelegate()));
    const auto *const groups = dialog.findChild<QStandardItemModel *>();
    QCOMPARE(groups->rowCount(), groupsBefore + 1);
    const QModelIndex zoe = groups->index(groupsBefore, 0);
    view->scrollTo(zoe);
    QCoreApplication::processEvents();
    const QPoint box = paintedCheckBoxCentre(view, zoe);
    QVERIFY(!box.isNull());
    QSignalSpy accepted(&dialog, &QDialog::accepted);

    QVERIFY(clickOnScreen(view->viewport(), box));
    QTRY_COMPARE(groups->itemFromIndex(zoe)->checkState(), Qt::Checked);
    const QPushButton *const ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    QVERIFY(clickOnScreen(ok, ok->rect().center()));

    QTRY_COMPARE(accepted.count(), 1);
    // Keys are persons, values their contacts. One key with src:0 and src:2 shows that no unticked
    // pair was merged; the values are sorted because a hash has no fixed order.
    const QMultiHash<QString, QString> persons = PersonManager::instance()->allPersons();
    QCOMPARE(persons.uniqueKeys().size(), 1);
    QStringList merged = persons.values();
    merged.sort();
    QCOMPARE(merged, (QStringList{contactUri(0), contactUri(2)}));
}

int main(int argc, char **argv)
{
    return execOnVirtualDisplay<MergeDialogClicksTest>(argc, argv);
}

#include "tst_mergedialogclicks.moc"
