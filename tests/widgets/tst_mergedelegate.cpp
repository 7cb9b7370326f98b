// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeopleWidgets/mergedelegate.h>

#include "mergeroles.h"

#include <LumoPeople/match.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTest>

#include <clocale>
#include <memory>

using namespace Orvel;

namespace
{
// Unlike white and the avatar colours, so a pixel of the separator cannot be mistaken for anything
// else.
const QColor s_windowColour(0x12, 0x34, 0x56);
// One colour for each match of a group, looked up by position: a group in these tests can have at
// most seven matches.
const QList<QColor> s_avatarColours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan, Qt::darkGray};

QIcon solidIcon(const QColor &colour, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Carries out pending deleteLater() calls at once. The tests do not return to an event loop
// between steps, so widgets given up that way would otherwise still be found as children.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}

// Drives the merge delegate on a real list view and checks what it paints and which extender it
// opens. Every test gets a new view, group model and delegate, while the persons that the matches
// point to live in one model shared by all tests. Tests build groups with addGroup(), call the
// delegate's slots directly or through the view's signals, and read the outcome from image pixels
// or from the widgets inside the viewport.
class MergeDelegateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void sizesAndMetaObject();
    void paintsUpToFiveAvatarsFromTheMiddleAndTheSeparator_data();
    void paintsUpToFiveAvatarsFromTheMiddleAndTheSeparator();
    void extenderNamesEveryMatchWithItsReasons();
    void namesShowAsTheyAreNotAsMarkup();
    void selectionMovesTheExtender();
    void doubleClickTogglesTheExtender();
    void ratedExtenderTellsConfidenceAndTakesTheChoice();

private:
    // A group of @p matches persons matched with row 0 of the persons, the n-th with reasons @p reasons.
    QModelIndex addGroup(const QString &name, int matches, const QList<QList<Match::MatchReason>> &reasons = {},
                         const QSize &pictureSize = MergeDelegate::s_decorationSize);
    // The lines of the one extender list the view shows.
    QStringList extenderLines() const;

    QStandardItemModel m_persons;
    std::unique_ptr<QListView> m_view;
    // Owned by the view, like the delegate: both pointers are valid only from init() to cleanup().
    QStandardItemModel *m_groups = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    MergeDelegate *m_delegate = nullptr;
};

void MergeDelegateTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // German texts: glibc ignores LANGUAGE when the messages locale is "C"; C.UTF-8 comes with libc-bin.
    qputenv("LANGUAGE", "de");
    // A null result means the locale is missing; the setup then fails and no test runs with the
    // wrong language. The application object exists by now, so its own locale setup does not
    // override this one.
    QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
    // Ann in row 0 is the first person of every match, and the other seven are the partners in
    // order, enough for the largest group.
    for (const QString &name : {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Carl"), QStringLiteral("Dora"),
                                QStringLiteral("Eve"), QStringLiteral("Finn"), QStringLiteral("Gus"), QStringLiteral("Hal")}) {
        m_persons.appendRow(new QStandardItem(name));
    }
}

void MergeDelegateTest::init()
{
    m_view = std::make_unique<QListView>();
    m_groups = new QStandardItemModel(m_view.get());
    // Watches the group model during the test and aborts at the first breach of the item model
    // rules, for instance when the delegate writes to it.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_groups, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m_view->setModel(m_groups);
    // The parent is what deletes the delegate, as setItemDelegate() does not take ownership.
    m_delegate = new MergeDelegate(m_view.get());
    m_view->setItemDelegate(m_delegate);
}

// The tester goes first because the model it watches is deleted with the view. Deletions still
// pending are then carried out here, so that none reaches into the next test.
void MergeDelegateTest::cleanup()
{
    m_tester.reset();
    m_view.reset();
    runDeferredDeletes();
}

QModelIndex MergeDelegateTest::addGroup(const QString &name, int matches, const QList<QList<Match::MatchReason>> &reasons,
                                        const QSize &pictureSize)
{
    auto *const group = new QStandardItem(name);
    group->setData(true, VExtendableItemDelegate::ShowExtensionIndicatorRole);
    for (int i = 0; i < matches; ++i) {
        // Positions beyond the end of the list get a name match, but an empty entry within it
        // stays empty: with two entries given, the third match has the name as its reason.
        const QList<Match::MatchReason> matchReasons = reasons.value(i, {Match::NameMatch});
        // Match i pairs row 0 with row i + 1, so the first match of a group is Ann with Bob.
        const Match match(matchReasons, m_persons.index(0, 0), m_persons.index(i + 1, 0));
        auto *const child = new QStandardItem;
        child->setData(QVariant::fromValue(match), MergeMatchRole);
        child->setData(solidIcon(s_avatarColours.at(i), pictureSize), Qt::DecorationRole);
        group->appendRow(child);
    }
    // The group enters the model with its children already in place. Only from here on does it
    // have a valid index to return.
    m_groups->appendRow(group);
    return group->index();
}

// When there is not exactly one list, the count itself is returned as the only line. Tests compare
// with "0 lists" to see that the extender is closed, and a failed comparison shows how many there
// were.
QStringList MergeDelegateTest::extenderLines() const
{
    // An extender closed just before may still await its deletion and would be counted.
    runDeferredDeletes();
    const QList<QListView *> lists = m_view->viewport()->findChildren<QListView *>();
    if (lists.size() != 1) {
        return {QStringLiteral("%1 lists").arg(lists.size())};
    }
    QStringList lines;
    const QAbstractItemModel *const model = lists.constFirst()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        lines.append(model->index(row, 0).data().toString());
    }
    return lines;
}

void MergeDelegateTest::sizesAndMetaObject()
{
    QCOMPARE(MergeDelegate::s_decorationSize, QSize(35, 35));
    QCOMPARE(MergeDelegate::s_arrowSize, QSize(15, 15));
    QCOMPARE(MergeDelegate::pictureSize(), QSize(35, 35));
    // The meta object's name would include a namespace, so this also pins the class outside of
    // one.
    QCOMPARE(MergeDelegate::staticMetaObject.className(), "MergeDelegate");
    // The lookup goes by the normalised signature and gives -1 for a function that is not a slot.
    QVERIFY(MergeDelegate::staticMetaObject.indexOfSlot("onClickContactParent(QModelIndex)") >= 0);
    QVERIFY(MergeDelegate::staticMetaObject.indexOfSlot("onSelectedContactsChanged(QItemSelection,QItemSelection)") >= 0);
    QCOMPARE(m_delegate->parent(), m_view.get());
    // The arrows come from the theme, or from the style where the theme has none.
    QCOMPARE(m_delegate->extendPixmap().size(), MergeDelegate::s_arrowSize);
    QCOMPARE(m_delegate->contractPixmap().size(), MergeDelegate::s_arrowSize);
}

void MergeDelegateTest::paintsUpToFiveAvatarsFromTheMiddleAndTheSeparator_data()
{
    QTest::addColumn<int>("matches");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QSize>("pictureSize");

    const QSize avatar = MergeDelegate::s_decorationSize;
    QTest::newRow("no matches") << 0 << QRect(0, 0, 400, 35) << avatar;
    QTest::newRow("one match") << 1 << QRect(0, 0, 400, 35) << avatar;
    // Halving 401 rounds down, so the avatars start at 200 as they do for a width of 400.
    QTest::newRow("three matches, odd width") << 3 << QRect(0, 0, 401, 35) << avatar;
    QTest::newRow("five matches") << 5 << QRect(0, 0, 400, 35) << avatar;
    QTest::newRow("seven matches") << 7 << QRect(0, 0, 400, 35) << avatar;
    // Shows whether positions are counted from the row instead of from the image: the middle is 30
    // + 400 / 2 = 230.
    QTest::newRow("seven matches, row not at the origin") << 7 << QRect(30, 12, 400, 35) << avatar;
    // Pictures of 8 by 8 must be scaled up to the full 35 by 35, or the corner checks fail.
    QTest::newRow("small pictures fill the avatar") << 3 << QRect(0, 0, 400, 35) << QSize(8, 8);
}

void MergeDelegateTest::paintsUpToFiveAvatarsFromTheMiddleAndTheSeparator()
{
    QFETCH(int, matches);
    QFETCH(QRect, rect);
    QFETCH(QSize, pictureSize);

    const QModelIndex group = addGroup(QStringLiteral("G"), matches, {}, pictureSize);
    // Room right of the row, where a sixth and seventh avatar would go.
    QImage image(rect.right() + 100, rect.bottom() + 10, QImage::Format_ARGB32);
    // Pixels that the delegate leaves alone stay white, which is how the checks below recognise
    // empty space.
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(m_view.get());
    option.rect = rect;
    // The separator is expected in the window colour. The base is white, so that a painted
    // background looks the same as an untouched one.
    option.palette.setColor(QPalette::Window, s_windowColour);
    option.palette.setColor(QPalette::Base, Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        m_delegate->paint(&painter, option, group);
    }

    const int middle = rect.left() + rect.width() / 2;
    const int drawn = qMin(5, matches);
    for (int i = 0; i < s_avatarColours.size(); ++i) {
        // An avatar of 35 pixels and a gap of 5 make a step of 40: in a row of width 400 at the
        // origin, five avatars start at 200, 240, 280, 320 and 360.
        const int left = middle + i * 40;
        const QPoint centre(left + 17, rect.top() + 17);
        // Places without an avatar must be empty. With seven matches these are the sixth and
        // seventh, at 400 and 440, already right of the row.
        if (i >= drawn) {
            QCOMPARE(image.pixelColor(centre), QColor(Qt::white));
            continue;
        }
        const QColor colour = s_avatarColours.at(i);
        // Both opposite corners are filled and the pixels just left and right are not, which fixes
        // the place and the width of 35 exactly.
        QCOMPARE(image.pixelColor(left, rect.top()), colour);
        QCOMPARE(image.pixelColor(left + 34, rect.top() + 34), colour);
        QCOMPARE(image.pixelColor(left - 1, centre.y()), QColor(Qt::white));
        QCOMPARE(image.pixelColor(left + 35, centre.y()), QColor(Qt::white));
        // A row at the top of the image has no pixel above it to look at.
        if (rect.top() > 0) {
            QCOMPARE(image.pixelColor(left, rect.top() - 1), QColor(Qt::white));
        }
    }

    // One pixel wide, 35 pixels left of the middle, from 5 below the top to 5 above the bottom.
    const int separator = middle - 35;
    // In a row of height 35 at the origin bottom() is 34, so the line covers y from 5 to 29, and 4
    // and 30 must be white.
    for (int y = rect.top() + 5; y <= rect.bottom() - 5; ++y) {
        QCOMPARE(image.pixelColor(separator, y), s_windowColour);
    }
    QCOMPARE(image.pixelColor(separator, rect.top() + 4), QColor(Qt::white));
    QCOMPARE(image.pixelColor(separator, rect.bottom() - 4), QColor(Qt::white));
    QCOMPARE(image.pixelColor(separator - 1, rect.center().y()), QColor(Qt::white));
    QCOMPARE(image.pixelColor(separator + 1, rect.center().y()), QColor(Qt::white));
}

void MergeDelegateTest::extenderNamesEveryMatchWithItsReasons()
{
    // More matches than avatars, as the extender must list them all. The third has no reasons and
    // keeps its colon and space; from the fourth on the default reason applies.
    const QModelIndex group = addGroup(QStringLiteral("Ann"), 7, {{Match::NameMatch}, {Match::NameMatch, Match::EmailMatch}, {}});

    m_delegate->onSelectedContactsChanged(QItemSelection(group, group), QItemSelection());

    QVERIFY(m_delegate->isExtended(group));
    QCOMPARE(extenderLines(), (QStringList{"Bob: Name", "Carl: Name, E-Mail", "Dora: ", "Eve: Name", "Finn: Name", "Gus: Name", "Hal: Name"}));
    // A framed list, which scrolls once the lines outgrow the view.
    const auto *const panel = qobject_cast<QListView *>(m_view->viewport()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // Null also if the viewport's direct child is some other widget: the list itself must be the
    // extender, not something inside a wrapper.
    QVERIFY(panel);
    QCOMPARE(panel->frameStyle(), 54);
    QCOMPARE(panel->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void MergeDelegateTest::namesShowAsTheyAreNotAsMarkup()
{
    // Tags, quotes and an ampersand must come out neither interpreted nor escaped.
    m_persons.item(1)->setText(QStringLiteral("<img src=\"/etc/passwd\"><b>Bob</b> & co"));
    const QModelIndex group = addGroup(QStringLiteral("Ann"), 1);

    m_delegate->onClickContactParent(group);

    // A list shows plain text.
    QCOMPARE(extenderLines(), QStringList{"<img src=\"/etc/passwd\"><b>Bob</b> & co: Name"});
    // The persons are shared by all tests, so the name is put back.
    m_persons.item(1)->setText(QStringLiteral("Bob"));
}

void MergeDelegateTest::selectionMovesTheExtender()
{
    const QModelIndex first = addGroup(QStringLiteral("Ann"), 1);
    const QModelIndex second = addGroup(QStringLiteral("Bob"), 2);

    m_delegate->onSelectedContactsChanged(QItemSelection(first, first), QItemSelection());
    QVERIFY(m_delegate->isExtended(first));

    // Opening the second must close the first, and the single list that extenderLines() accepts
    // confirms it.
    m_delegate->onSelectedContactsChanged(QItemSelection(second, second), QItemSelection(first, first));
    QVERIFY(!m_delegate->isExtended(first));
    QVERIFY(m_delegate->isExtended(second));
    QCOMPARE(extenderLines(), (QStringList{"Bob: Name", "Carl: Name"}));

    // Nothing selected any more: the extender closes and no other opens.
    m_delegate->onSelectedContactsChanged(QItemSelection(), QItemSelection(second, second));
    QVERIFY(!m_delegate->isExtended(first));
    QVERIFY(!m_delegate->isExtended(second));
    QCOMPARE(extenderLines(), QStringList{"0 lists"});

    // Through the view's own selection.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, m_delegate, &MergeDelegate::onSelectedContactsChanged);
    // In the view's default single selection mode, making an index current also selects it, so the
    // signal reports the new selection along with the old one.
    m_view->setCurrentIndex(first);
    QVERIFY(m_delegate->isExtended(first));
    m_view->setCurrentIndex(second);
    QVERIFY(!m_delegate->isExtended(first));
    QVERIFY(m_delegate->isExtended(second));
}

void MergeDelegateTest::doubleClickTogglesTheExtender()
{
    // Only the first match has a reason given; Carl falls back to the name.
    const QModelIndex group = addGroup(QStringLiteral("Ann"), 2, {{Match::EmailMatch}});
    m_delegate->onSelectedContactsChanged(QItemSelection(group, group), QItemSelection());
    // Kept to compare with later: a double click must open the same extender as a selection does.
    const QStringList selectedLines = extenderLines();
    m_delegate->contractItem(group);
    QCOMPARE(extenderLines(), QStringList{"0 lists"});

    m_delegate->onClickContactParent(group);
    QVERIFY(m_delegate->isExtended(group));
    QCOMPARE(extenderLines(), selectedLines);
    QCOMPARE(selectedLines, (QStringList{"Bob: E-Mail", "Carl: Name"}));

    m_delegate->onClickContactParent(group);
    QVERIFY(!m_delegate->isExtended(group));
    QCOMPARE(extenderLines(), QStringList{"0 lists"});

    // Through the view's signal.
    connect(m_view.get(), &QAbstractItemView::doubleClicked, m_delegate, &MergeDelegate::onClickContactParent);
    // Emitted by hand, so no mouse event or visible view is needed.
    Q_EMIT m_view->doubleClicked(group);
    QVERIFY(m_delegate->isExtended(group));
    // An invalid index must leave the open extender as it is.
    m_delegate->onClickContactParent(QModelIndex());
    QVERIFY(m_delegate->isExtended(group));
}

void MergeDelegateTest::ratedExtenderTellsConfidenceAndTakesTheChoice()
{
    QVERIFY(!m_delegate->ratedMatches());
    // Set before the extender opens, because the mode decides what is built: labels and check
    // boxes in place of the plain list.
    m_delegate->setRatedMatches(true);
    QVERIFY(m_delegate->ratedMatches());
    const QModelIndex group = addGroup(QStringLiteral("Ann"), 2, {{Match::SimilarNameMatch, Match::PhoneMatch}});
    // The second match is rated strong, the first keeps the weak rating of a plain match.
    const QModelIndex strongItem = m_groups->index(1, 0, group);
    // A copy, since the next step empties the role it comes from.
    const Match plain = strongItem.data(MergeMatchRole).value<Match>();
    // Matches compare equal whatever their confidence, and Qt 6 keeps a value that equals the new one.
    m_groups->setData(strongItem, QVariant(), MergeMatchRole);
    m_groups->setData(strongItem, QVariant::fromValue(Match(plain.reasons, plain.firstIndex, plain.secondIndex, Match::StrongConfidence)),
                      MergeMatchRole);
    // Only the second match has a stored choice, so its box must start checked and the first,
    // without a value, unchecked.
    m_groups->setData(strongItem, true, MergeDistinctRole);

    m_delegate->onClickContactParent(group);
    runDeferredDeletes();

    QVERIFY(m_delegate->isExtended(group));
    QStringList lines;
    for (const QLabel *label : m_view->viewport()->findChildren<QLabel *>()) {
        lines.append(label->text());
    }
    // Carl's match is the one rated strong, and the texts are German because of the language set
    // in initTestCase().
    QCOMPARE(lines, (QStringList{"Bob: Ähnlicher Name, Telefon (unsicher)", "Carl: Name (sicher)"}));
    const QList<QCheckBox *> boxes = m_view->viewport()->findChildren<QCheckBox *>();
    // The accesses by position below need both boxes to exist.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0)->text(), QStringLiteral("Nicht dieselbe Person"));
    QVERIFY(!boxes.at(0)->isChecked());
    QVERIFY(boxes.at(1)->isChecked());

    // Each box is switched to the opposite of its start, so both directions of writing back to the
    // match's item are covered, and a mix-up of the two rows would show.
    boxes.at(0)->setChecked(true);
    boxes.at(1)->setChecked(false);
    QCOMPARE(m_groups->index(0, 0, group).data(MergeDistinctRole), QVariant(true));
    QCOMPARE(strongItem.data(MergeDistinctRole), QVariant(false));
}

// Widgets and pixmaps need a full QApplication, which this macro creates.
QTEST_MAIN(MergeDelegateTest)

#include "tst_mergedelegate.moc"
