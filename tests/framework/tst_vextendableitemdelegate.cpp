// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoItemViews/vextendableitemdelegate.h>

#include "paintedcheckbox.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace
{
// Tests how VExtendableItemDelegate shows an extra widget, the extender, below an item of a list
// view. Before each test init() builds a shown view with three rows, and cleanup() takes it down
// again. The tests extend or contract a row, call layOut() so that geometry is up to date, and
// then compare row rectangles, sizeHintChanged signals, painted pixels or the lifetime of the
// extender. Extenders given up by the delegate may be deleted only later, so tests watch them
// through QPointer and call runDeferredDeletes() first.
const int s_rowWidth = 200;

// The 10 pixel square matters: the pixel positions in the indicator, editor and click tests are
// worked out from it.
QPixmap solidPixmap(const QColor &colour)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(colour);
    return pixmap;
}

// Carries out pending deleteLater() calls for all objects, as the receiver is null.
// processEvents() called outside an event loop leaves these deletions pending.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so a
// test may delete the model or the view without affecting the next one.
class ExtendableItemDelegateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void extenderSitsBelowItsItemInARowGrownForIt();
    void contractingGivesTheRowItsOwnHeightBack();
    void extenderHeightKeepsToItsLimits_data();
    void extenderHeightKeepsToItsLimits();
    void indicatorShowsWhetherTheItemIsExtended_data();
    void indicatorShowsWhetherTheItemIsExtended();
    void extendersFollowTheModel_data();
    void extendersFollowTheModel();
    void extendingAgainReplacesTheExtender();
    void extendersOfOtherModelsOrNoItemAreDeleted();
    void extenderDeletedElsewhereContractsItsItem();
    void editorsStayOnTheItem();
    void clicksTickTheCheckBoxWhereItIsPainted_data();
    void clicksTickTheCheckBoxWhereItIsPainted();
    void viewGoesWithOpenExtenders();

private:
    QModelIndex row(int number) const;
    QLabel *newExtender(const QString &text) const;
    // Lets the view lay its items out and paint, which places the extenders.
    void layOut();
    QImage paintRow(const QModelIndex &index, int height) const;

    // Owns the view and, as their QObject parent, the model and the delegate. The two raw pointers
    // below dangle once the view is reset.
    std::unique_ptr<QListView> m_view;
    QStandardItemModel *m_model = nullptr;
    // Has no parent, so it is owned here and is reset before the model it watches is destroyed.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    VExtendableItemDelegate *m_delegate = nullptr;
};

void ExtendableItemDelegateTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void ExtendableItemDelegateTest::init()
{
    m_view = std::make_unique<QListView>();
    m_model = new QStandardItemModel(m_view.get());
    // In Fatal mode an inconsistent signal or index from the model aborts the test program at
    // once.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const QString &text : {QStringLiteral("plain"), QStringLiteral("extendable"), QStringLiteral("other")}) {
        auto *const item = new QStandardItem(text);
        // Row 0, "plain", gets false and so has no indicator; rows 1 and 2 get true.
        item->setData(text != QLatin1String("plain"), VExtendableItemDelegate::ShowExtensionIndicatorRole);
        m_model->appendRow(item);
    }
    m_view->setModel(m_model);
    // setItemDelegate() does not take ownership, so the view is made the parent to have the
    // delegate deleted with it.
    m_delegate = new VExtendableItemDelegate(m_view.get());
    // Red stands for "can be extended" and blue for "is extended"; the painting test tells the two
    // states apart by these colours.
    m_delegate->setExtendPixmap(solidPixmap(Qt::red));
    m_delegate->setContractPixmap(solidPixmap(Qt::blue));
    m_view->setItemDelegate(m_delegate);
    m_view->resize(s_rowWidth, 300);
    m_view->show();
    // Layout and painting need a window that is really on screen. If this fails, the test function
    // is not run.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

// The tester goes before the model, which the view destroys as its child. Tests that have already
// reset these pointers are covered, since resetting an empty one does nothing.
void ExtendableItemDelegateTest::cleanup()
{
    m_tester.reset();
    m_view.reset();
    runDeferredDeletes();
}

// Rows as init() fills them: 0 is "plain", 1 is "extendable", 2 is "other". It needs m_model, so
// it must not be called after the model was deleted.
QModelIndex ExtendableItemDelegateTest::row(int number) const
{
    return m_model->index(number, 0);
}

// The view is only the first parent; extendItem() moves the label to the viewport. The minimum
// height makes the label's size hint at least 40 pixels, so the growth of a row is easy to
// measure.
QLabel *ExtendableItemDelegateTest::newExtender(const QString &text) const
{
    auto *const label = new QLabel(text, m_view.get());
    label->setMinimumHeight(40);
    return label;
}

void ExtendableItemDelegateTest::layOut()
{
    // Pending layout work has to come first, so that the immediate repaint below places extenders
    // by the new row rectangles.
    QCoreApplication::processEvents();
    m_view->viewport()->repaint();
}

// Paints one item with the delegate alone, outside the view. The item starts at the image's origin
// and fills it, so tests can compute pixel positions directly from the given height.
QImage ExtendableItemDelegateTest::paintRow(const QModelIndex &index, int height) const
{
    QImage image(s_rowWidth, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(m_view.get());
    option.rect = image.rect();
    // With the base colour equal to the fill, a background painted by the style still counts as
    // empty in the pixel checks.
    option.palette.setColor(QPalette::Base, Qt::white);
    QPainter painter(&image);
    m_delegate->paint(&painter, option, index);
    return image;
}

void ExtendableItemDelegateTest::extenderSitsBelowItsItemInARowGrownForIt()
{
    layOut();
    const QStyleOptionViewItem option;
    // The heights and positions without extender are taken first, since the checks below are all
    // differences from them.
    const int ownHeight = m_view->visualRect(row(1)).height();
    const QSize ownHint = m_delegate->sizeHint(option, row(1));
    const int nextTop = m_view->visualRect(row(2)).top();
    QSignalSpy changed(m_delegate, &QAbstractItemDelegate::sizeHintChanged);
    QLabel *const label = newExtender(QStringLiteral("more about the item"));
    const int extenderHeight = label->sizeHint().height();
    QVERIFY(extenderHeight >= 40);

    m_delegate->extendItem(label, row(1));

    QVERIFY(m_delegate->isExtended(row(1)));
    QVERIFY(!m_delegate->isExtended(row(0)));
    QVERIFY(!m_delegate->isExtended(row(2)));
    // Exactly one announcement, for the extended row, is expected; the view relies on it to lay
    // the rows out anew.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), row(1));
    QCOMPARE(m_delegate->sizeHint(option, row(1)).height(), ownHint.height() + extenderHeight);

    layOut();
    const QRect grown = m_view->visualRect(row(1));
    QCOMPARE(grown.height(), ownHeight + extenderHeight);
    QCOMPARE(label->parentWidget(), m_view->viewport());
    QVERIFY(label->isVisible());
    // QRect::bottom() is top + height - 1, hence the + 1. For a row at top 20 with height 60 and
    // an extender of 40, bottom is 79 and the extender starts at 79 - 40 + 1 = 40.
    QCOMPARE(label->geometry(), QRect(grown.left(), grown.bottom() - extenderHeight + 1, grown.width(), extenderHeight));
    QCOMPARE(m_view->visualRect(row(2)).top(), nextTop + extenderHeight);

    // The extender moves with its item when the view scrolls.
    m_view->resize(s_rowWidth, ownHeight * 2);
    layOut();
    m_view->scrollTo(row(2), QAbstractItemView::PositionAtTop);
    layOut();
    // Both values are in viewport coordinates, because the label is now a child of the viewport,
    // so they stay comparable after scrolling.
    QCOMPARE(label->geometry().bottom(), m_view->visualRect(row(1)).bottom());
}

void ExtendableItemDelegateTest::contractingGivesTheRowItsOwnHeightBack()
{
    layOut();
    const int ownHeight = m_view->visualRect(row(1)).height();
    QPointer<QLabel> label = newExtender(QStringLiteral("details"));
    m_delegate->extendItem(label, row(1));
    layOut();
    // Created after extending, so that it counts only the signal for contracting.
    QSignalSpy changed(m_delegate, &QAbstractItemDelegate::sizeHintChanged);

    m_delegate->contractItem(row(1));

    QVERIFY(!m_delegate->isExtended(row(1)));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), row(1));
    // The extender is hidden at once but still exists; its deletion waits for the deferred deletes
    // run next.
    QVERIFY(label && !label->isVisible());
    runDeferredDeletes();
    QVERIFY(label.isNull());
    layOut();
    QCOMPARE(m_view->visualRect(row(1)).height(), ownHeight);

    // Contracting what is not extended changes nothing.
    m_delegate->contractItem(row(1));
    // An invalid index is accepted and, like the contracted row before it, gives no further
    // signal.
    m_delegate->contractItem(QModelIndex());
    QCOMPARE(changed.count(), 1);
}

void ExtendableItemDelegateTest::extenderHeightKeepsToItsLimits_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("expected");

    // The lines' size hint is well over 100 pixels.
    QTest::newRow("capped by its maximum") << 0 << 60 << 60;
    // QWIDGETSIZE_MAX is Qt's default and means no upper limit. The minimum of 500 wins over the
    // smaller size hint of the ten lines.
    QTest::newRow("raised to its minimum") << 500 << QWIDGETSIZE_MAX << 500;
}

void ExtendableItemDelegateTest::extenderHeightKeepsToItsLimits()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, expected);

    layOut();
    const int ownHeight = m_view->visualRect(row(1)).height();
    auto *const lines = new QLabel(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"), m_view.get());
    // Guards the premise of the first row: only a hint above the maximum of 60 shows that the cap
    // takes effect.
    QVERIFY(lines->sizeHint().height() > 100);
    lines->setMinimumHeight(minimum);
    lines->setMaximumHeight(maximum);

    m_delegate->extendItem(lines, row(1));
    layOut();

    // The room reserved in the row and the height of the widget must agree, otherwise there would
    // be a gap or an overlap.
    QCOMPARE(m_view->visualRect(row(1)).height(), ownHeight + expected);
    QCOMPARE(lines->height(), expected);
}

void ExtendableItemDelegateTest::indicatorShowsWhetherTheItemIsExtended_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("extend");
    QTest::addColumn<QColor>("indicator");

    QTest::newRow("extendable item") << 1 << false << QColor(Qt::red);
    QTest::newRow("extended item") << 1 << true << QColor(Qt::blue);
    // No colour: neither indicator is drawn.
    QTest::newRow("item without indicator") << 0 << false << QColor();
    // The role decides only whether an indicator is painted. An item without it can still be
    // extended through extendItem().
    QTest::newRow("extended item without indicator") << 0 << true << QColor();
}

void ExtendableItemDelegateTest::indicatorShowsWhetherTheItemIsExtended()
{
    QFETCH(int, row);
    QFETCH(bool, extend);
    QFETCH(QColor, indicator);

    // A fixed height for the item's own part, independent of the style. The extender's height is
    // added to it, and the delegate has to subtract that again to find the item's middle.
    const int ownHeight = 30;
    int height = ownHeight;
    if (extend) {
        QLabel *const label = newExtender(QStringLiteral("details"));
        height += label->sizeHint().height();
        // The fetched variable row hides the method of the same name, hence this->.
        m_delegate->extendItem(label, this->row(row));
    }
    const QImage image = paintRow(this->row(row), height);

    // The indicator is centred in its margins before the item's text, at the item's middle;
    // the extender's room stays empty.
    const int indicatorCentre = 3 + 5;
    // Samples x = 8 and y = 15: the left margin of 3 plus half of the 10 pixel pixmap, at half of
    // the item's own 30 pixels.
    const QColor atIndicator = image.pixelColor(indicatorCentre, ownHeight / 2);
    if (indicator.isValid()) {
        QCOMPARE(atIndicator, indicator);
        // The pixmap covers x 3 to 12 and y 10 to 19. The three samples at x = 2, x = 13 and y = 9
        // lie just outside it, so a shifted or scaled indicator is noticed.
        QVERIFY(image.pixelColor(indicatorCentre - 6, ownHeight / 2) != indicator);
        QVERIFY(image.pixelColor(indicatorCentre + 5, ownHeight / 2) != indicator);
        QVERIFY(image.pixelColor(indicatorCentre, ownHeight / 2 - 6) != indicator);
    } else {
        QVERIFY(atIndicator != QColor(Qt::red) && atIndicator != QColor(Qt::blue));
    }
    if (extend) {
        // Samples just under the item and near the bottom of the image. The label is a widget of
        // its own and does not appear here, so both must be white.
        QCOMPARE(image.pixelColor(indicatorCentre, ownHeight + 5), QColor(Qt::white));
        QCOMPARE(image.pixelColor(s_rowWidth / 2, height - 2), QColor(Qt::white));
    }
}

void ExtendableItemDelegateTest::extendersFollowTheModel_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("kept");
    // Read only when the extender is kept; -1 marks the rows where the item is gone.
    QTest::addColumn<int>("rowAfterwards");

    QTest::newRow("its row removed") << QStringLiteral("remove own") << false << -1;
    QTest::newRow("a row above removed") << QStringLiteral("remove above") << true << 0;
    // Two rows are inserted at the top, so the extended item moves from row 1 to row 3.
    QTest::newRow("rows inserted above") << QStringLiteral("insert above") << true << 3;
    // In descending order the texts are "plain", "other", "extendable", which puts the extended
    // item last, in row 2.
    QTest::newRow("sorted elsewhere") << QStringLiteral("sort") << true << 2;
    QTest::newRow("model reset") << QStringLiteral("reset") << false << -1;
    QTest::newRow("model deleted") << QStringLiteral("delete") << false << -1;
}

void ExtendableItemDelegateTest::extendersFollowTheModel()
{
    QFETCH(QString, change);
    QFETCH(bool, kept);
    QFETCH(int, rowAfterwards);

    QPointer<QLabel> label = newExtender(QStringLiteral("details"));
    m_delegate->extendItem(label, row(1));
    layOut();

    if (change == QLatin1String("remove own")) {
        m_model->removeRow(1);
    } else if (change == QLatin1String("remove above")) {
        m_model->removeRow(0);
    } else if (change == QLatin1String("insert above")) {
        m_model->insertRows(0, 2);
    } else if (change == QLatin1String("sort")) {
        m_model->sort(0, Qt::DescendingOrder);
    } else if (change == QLatin1String("reset")) {
        // clear() resets the model, which invalidates the index the extender was attached to.
        m_model->clear();
    } else {
        // The tester must stop watching before the model goes. Deleting the model also removes it
        // from the view's children, so the view will not delete it a second time.
        m_tester.reset();
        delete m_model;
        m_model = nullptr;
    }
    runDeferredDeletes();

    QCOMPARE(!label.isNull(), kept);
    // Also keeps row() from being called after the model was deleted, when m_model is null.
    if (kept) {
        QVERIFY(m_delegate->isExtended(row(rowAfterwards)));
        layOut();
        QCOMPARE(label->geometry().bottom(), m_view->visualRect(row(rowAfterwards)).bottom());
    }
}

void ExtendableItemDelegateTest::extendingAgainReplacesTheExtender()
{
    QPointer<QLabel> first = newExtender(QStringLiteral("first"));
    QPointer<QLabel> second = newExtender(QStringLiteral("second"));
    m_delegate->extendItem(first, row(1));
    // The row is still extended at this point, so the first label has to be given up in favour of
    // the second.
    m_delegate->extendItem(second, row(1));
    runDeferredDeletes();
    layOut();

    QVERIFY(first.isNull());
    QVERIFY(second && second->isVisible());
    QCOMPARE(second->geometry().bottom(), m_view->visualRect(row(1)).bottom());
    // One call is enough to contract the row: the replaced extender leaves no second entry behind.
    m_delegate->contractItem(row(1));
    QVERIFY(!m_delegate->isExtended(row(1)));
}

void ExtendableItemDelegateTest::extendersOfOtherModelsOrNoItemAreDeleted()
{
    QStandardItemModel other;
    other.appendRow(new QStandardItem(QStringLiteral("elsewhere")));
    QPointer<QLabel> forOther = newExtender(QStringLiteral("other model"));
    QPointer<QLabel> forNothing = newExtender(QStringLiteral("no item"));
    QSignalSpy changed(m_delegate, &QAbstractItemDelegate::sizeHintChanged);

    // extendItem() takes over the widget even when it cannot use it: a foreign or invalid index
    // leads to its deletion, so the caller has nothing to free.
    m_delegate->extendItem(forOther, other.index(0, 0));
    m_delegate->extendItem(forNothing, QModelIndex());
    m_delegate->extendItem(nullptr, row(1));

    // No deferred deletes are run before this check, so the rejected widgets must be deleted
    // immediately.
    QVERIFY(forOther.isNull());
    QVERIFY(forNothing.isNull());
    QVERIFY(!m_delegate->isExtended(other.index(0, 0)));
    QVERIFY(!m_delegate->isExtended(row(1)));
    QCOMPARE(changed.count(), 0);
}

void ExtendableItemDelegateTest::extenderDeletedElsewhereContractsItsItem()
{
    layOut();
    const int ownHeight = m_view->visualRect(row(1)).height();
    QLabel *const label = newExtender(QStringLiteral("details"));
    m_delegate->extendItem(label, row(1));
    layOut();
    QSignalSpy changed(m_delegate, &QAbstractItemDelegate::sizeHintChanged);

    // Simulates other code destroying the extender without telling the delegate.
    delete label;

    QVERIFY(!m_delegate->isExtended(row(1)));
    // The state is correct at once, but the signal may arrive through the event loop, so this
    // waits for it.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), row(1));
    layOut();
    QCOMPARE(m_view->visualRect(row(1)).height(), ownHeight);
}

void ExtendableItemDelegateTest::editorsStayOnTheItem()
{
    QLabel *const label = newExtender(QStringLiteral("details"));
    const int extenderHeight = label->sizeHint().height();
    m_delegate->extendItem(label, row(1));
    QStyleOptionViewItem option;
    option.initFrom(m_view.get());
    // The rectangle as a view would pass it for an extended row: 30 pixels for the item with the
    // extender's height below.
    option.rect = QRect(0, 0, s_rowWidth, 30 + extenderHeight);
    QLineEdit editor;

    m_delegate->updateEditorGeometry(&editor, option, row(1));

    // The item's part covers y 0 to 29, so an editor reaching 30 would lie over the extender.
    QVERIFY2(editor.geometry().bottom() < 30, qPrintable(QStringLiteral("editor bottom %1").arg(editor.geometry().bottom())));
    // The indicator's pixmap is 10 pixels wide, and the editor must not cover it.
    QVERIFY(editor.geometry().left() >= 10);

    // In right-to-left layouts the indicator is on the right, so the same room must stay free at
    // that end.
    option.direction = Qt::RightToLeft;
    m_delegate->updateEditorGeometry(&editor, option, row(1));
    QVERIFY(editor.geometry().right() <= s_rowWidth - 10);
}

void ExtendableItemDelegateTest::clicksTickTheCheckBoxWhereItIsPainted_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<Qt::CheckState>("expected");

    QTest::newRow("on the box") << QStringLiteral("box") << false << Qt::Checked;
    QTest::newRow("on the box of an extended item") << QStringLiteral("box") << true << Qt::Checked;
    // A click on the indicator must not tick the box, so the item keeps the unchecked state it
    // starts with.
    QTest::newRow("on the indicator") << QStringLiteral("indicator") << false << Qt::Unchecked;
}

void ExtendableItemDelegateTest::clicksTickTheCheckBoxWhereItIsPainted()
{
    QFETCH(QString, target);
    QFETCH(bool, extended);
    QFETCH(Qt::CheckState, expected);

    // Makes the item checkable, which gives it an unchecked box to paint and click.
    m_model->item(1)->setCheckable(true);
    if (extended) {
        m_delegate->extendItem(newExtender(QStringLiteral("details")), row(1));
    }
    layOut();
    const QPoint box = paintedCheckBoxCentre(m_view.get(), row(1));
    QVERIFY(!box.isNull());
    // The indicator is centred in its margins before the item.
    const QPoint indicator(m_view->visualRect(row(1)).left() + 3 + 5, box.y());
    // Makes sure that the two click targets are apart: the box's centre lies beyond the right half
    // of the indicator.
    QVERIFY(box.x() > indicator.x() + 5);

    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, target == QLatin1String("box") ? box : indicator);

    QCOMPARE(m_model->item(1)->checkState(), expected);
}

void ExtendableItemDelegateTest::viewGoesWithOpenExtenders()
{
    QPointer<QLabel> first = newExtender(QStringLiteral("first"));
    QPointer<QLabel> second = newExtender(QStringLiteral("second"));
    // Two open extenders, so that the teardown has more than one entry to deal with.
    m_delegate->extendItem(first, row(0));
    m_delegate->extendItem(second, row(2));
    layOut();

    m_tester.reset();
    m_view.reset();
    // Gives events still queued by the destroyed objects a chance to show trouble. Deferred
    // deletes are not run, so the extenders must have gone with the view.
    QCoreApplication::processEvents();

    QVERIFY(first.isNull());
    QVERIFY(second.isNull());
}

// Widgets need a QApplication, which QTEST_MAIN creates when QtWidgets is in use.
QTEST_MAIN(ExtendableItemDelegateTest)

#include "tst_vextendableitemdelegate.moc"
