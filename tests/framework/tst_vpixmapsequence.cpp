// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoWidgetsAddons/vpixmapsequence.h>
#include <LumoWidgetsAddons/vpixmapsequencewidget.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Colours = QList<QColor>;

namespace
{
// Tests that VPixmapSequence cuts the frames of an animation out of an icon theme's image, or
// draws its own when the theme has none that fit, and that VPixmapSequenceWidget plays them.
// initTestCase() writes three small themes into a temporary directory and points QIcon at them.
// The images consist of solid squares made by framesImage(), so a frame can be recognised by the
// colour at its centre. The widget tests compare the same colours in grabbed pictures and watch
// the widget's timer.
const QString s_theme = QStringLiteral("lumotest");
const QString s_parentTheme = QStringLiteral("lumoparent");
const QString s_fallbackTheme = QStringLiteral("hicolor");

// A frames image: one solid square per colour, laid out @p columns to a row; an invalid
// colour leaves its cell blank.
QImage framesImage(const Colours &colours, int size, int columns)
{
    // Rounds up, so that a partly filled last row counts: three colours in two columns give (3 + 2
    // - 1) / 2 = 2 rows.
    const int rows = (colours.size() + columns - 1) / columns;
    QImage image(columns * size, rows * size, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so cells left out below would otherwise not be blank.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int i = 0; i < colours.size(); ++i) {
        if (colours.at(i).isValid()) {
            // Fills row by row: with two columns and size 22, colour 2 goes to x = 0, y = 22.
            painter.fillRect((i % columns) * size, (i / columns) * size, size, size, colours.at(i));
        }
    }
    return image;
}

// The centre also works for the grabbed widget, which is larger than the frame it shows.
QColor centreOf(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Yields one colour per frame in playing order, so comparing two lists also compares the number of
// frames.
Colours coloursOf(const VPixmapSequence &sequence)
{
    Colours colours;
    for (int i = 0; i < sequence.frameCount(); ++i) {
        colours.append(centreOf(sequence.frameAt(i)));
    }
    return colours;
}
}

class PixmapSequenceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void framesComeFromTheIconTheme_data();
    void framesComeFromTheIconTheme();
    void withoutThemedFramesTheSequenceDrawsItsOwn_data();
    void withoutThemedFramesTheSequenceDrawsItsOwn();
    void noSizeGivesNoFrames();

    void widgetShowsTheFramesInTurn();
    void widgetAnimatesOnlyWhileVisible();

private:
    // Writes theme @p theme's index.theme: its directories, each "path=size[@scale]".
    void writeIndex(const QString &theme, const QString &inherits, const QStringList &directories);
    void writeIcon(const QString &theme, const QString &directory, const QString &fileName, const QImage &image);

    // Holds the written themes and removes them when the test object is destroyed.
    QTemporaryDir m_icons;
};

void PixmapSequenceTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_icons.isValid());
    writeIndex(s_theme, s_parentTheme, {QStringLiteral("22x22/animations=22"), QStringLiteral("16x16/animations=16"),
                                        QStringLiteral("22x22@2/animations=22@2")});
    writeIndex(s_parentTheme, QString(), {QStringLiteral("animations/22=22")});
    writeIndex(s_fallbackTheme, QString(), {QStringLiteral("22x22/apps=22")});

    // Four cells in a 2 x 2 grid, the last one blank: the sequence should have only three frames.
    writeIcon(s_theme, QStringLiteral("22x22/animations"), QStringLiteral("process-working.png"),
              framesImage({Qt::red, Qt::green, Qt::blue, QColor()}, 22, 2));
    writeIcon(s_theme, QStringLiteral("16x16/animations"), QStringLiteral("process-working.png"),
              framesImage({Qt::yellow, Qt::black}, 16, 2));
    writeIcon(s_theme, QStringLiteral("22x22/animations"), QStringLiteral("strip.png"),
              framesImage({Qt::cyan, Qt::magenta, Qt::gray}, 22, 1));
    // The cells are 44 pixels wide because the directory is meant for 22 pixels at scale 2. No
    // other directory has this icon.
    writeIcon(s_theme, QStringLiteral("22x22@2/animations"), QStringLiteral("dense.png"),
              framesImage({Qt::red, Qt::green}, 44, 2));
    writeIcon(s_parentTheme, QStringLiteral("animations/22"), QStringLiteral("inherited.png"),
              framesImage({Qt::darkRed, Qt::darkGreen}, 22, 2));
    // Neither of the other themes names hicolor as its parent; icon themes fall back to it by
    // convention.
    writeIcon(s_fallbackTheme, QStringLiteral("22x22/apps"), QStringLiteral("fallback.png"), framesImage({Qt::darkBlue}, 22, 1));
    // A 10 pixel image in a directory for 22 pixels has no room for even one frame.
    writeIcon(s_theme, QStringLiteral("22x22/animations"), QStringLiteral("smaller.png"), framesImage({Qt::red}, 10, 1));
    writeIcon(s_theme, QStringLiteral("22x22/animations"), QStringLiteral("blank.png"), framesImage({QColor(), QColor()}, 22, 2));
    // The directory already exists, as icons were written to it above.
    QFile broken(m_icons.filePath(s_theme + QStringLiteral("/22x22/animations/broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();

    // Replaces the search paths, so themes installed on the machine do not decide the outcome.
    QIcon::setThemeSearchPaths({m_icons.path()});
    QIcon::setThemeName(s_theme);
}

void PixmapSequenceTest::writeIndex(const QString &theme, const QString &inherits, const QStringList &directories)
{
    QVERIFY(QDir(m_icons.path()).mkpath(theme));
    QFile index(m_icons.filePath(theme + QStringLiteral("/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Text));
    QStringList paths;
    QByteArray groups;
    for (const QString &directory : directories) {
        // Splits at the equals sign first because the path may itself contain an @.
        // "22x22@2/animations=22@2" gives the path "22x22@2/animations", then size 22 and scale 2.
        const QStringList pathAndSize = directory.split(QLatin1Char('='));
        const QStringList sizeAndScale = pathAndSize.at(1).split(QLatin1Char('@'));
        paths.append(pathAndSize.at(0));
        // Type=Fixed means that the directory serves exactly its stated size, which the rows
        // asking for other sizes rely on.
        groups += "\n[" + pathAndSize.at(0).toUtf8() + "]\nSize=" + sizeAndScale.at(0).toUtf8() + "\nType=Fixed\n";
        if (sizeAndScale.size() > 1) {
            groups += "Scale=" + sizeAndScale.at(1).toUtf8() + '\n';
        }
    }
    // The comment line contains an equals sign on purpose, so that a reader of the file must skip
    // it and not take it for a key.
    index.write("[Icon Theme]\nName=" + theme.toUtf8() + "\n# a comment=ignored\n");
    if (!inherits.isEmpty()) {
        index.write("Inherits=" + inherits.toUtf8() + '\n');
    }
    // The Directories key belongs to the [Icon Theme] group, so the directory groups are collected
    // first and written after it.
    index.write("Directories=" + paths.join(QLatin1Char(',')).toUtf8() + '\n' + groups);
}

void PixmapSequenceTest::writeIcon(const QString &theme, const QString &directory, const QString &fileName, const QImage &image)
{
    QVERIFY(QDir(m_icons.path()).mkpath(theme + QLatin1Char('/') + directory));
    // The format follows from the .png suffix. PNG is lossless and keeps transparency, so exact
    // colours and blank cells survive.
    QVERIFY(image.save(m_icons.filePath(theme + QLatin1Char('/') + directory + QLatin1Char('/') + fileName)));
}

void PixmapSequenceTest::framesComeFromTheIconTheme_data()
{
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<int>("size");
    QTest::addColumn<Colours>("frames");

    QTest::newRow("grid, row by row, without its blank cell")
        << QStringLiteral("process-working") << 22 << Colours{Qt::red, Qt::green, Qt::blue};
    // Yellow and black exist only in the 16 pixel image, so scaled-down frames of the 22 pixel one
    // would be noticed.
    QTest::newRow("the directory of the size asked for") << QStringLiteral("process-working") << 16 << Colours{Qt::yellow, Qt::black};
    QTest::newRow("one column") << QStringLiteral("strip") << 22 << Colours{Qt::cyan, Qt::magenta, Qt::gray};
    QTest::newRow("inherited theme") << QStringLiteral("inherited") << 22 << Colours{Qt::darkRed, Qt::darkGreen};
    QTest::newRow("fallback theme") << QStringLiteral("fallback") << 22 << Colours{Qt::darkBlue};
}

void PixmapSequenceTest::framesComeFromTheIconTheme()
{
    QFETCH(QString, iconName);
    QFETCH(int, size);
    QFETCH(Colours, frames);

    const VPixmapSequence sequence(iconName, size);

    QVERIFY(sequence.isValid());
    QCOMPARE(sequence.frameSize(), QSize(size, size));
    QCOMPARE(coloursOf(sequence), frames);
    for (int i = 0; i < sequence.frameCount(); ++i) {
        QCOMPARE(sequence.frameAt(i).size(), QSize(size, size));
    }
    // An index outside the range gives a null pixmap on either side; the last valid one is
    // frameCount() - 1.
    QVERIFY(sequence.frameAt(-1).isNull());
    QVERIFY(sequence.frameAt(sequence.frameCount()).isNull());

    const VPixmapSequence copy = sequence;
    QCOMPARE(coloursOf(copy), frames);
}

void PixmapSequenceTest::withoutThemedFramesTheSequenceDrawsItsOwn_data()
{
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("warning");

    QTest::newRow("no such icon") << QStringLiteral("no-such-icon") << 22 << QString();
    // The icon exists for 22 pixels only, and it is not scaled to the 16 asked for.
    QTest::newRow("only at other sizes") << QStringLiteral("inherited") << 16 << QString();
    QTest::newRow("only for dense screens") << QStringLiteral("dense") << 22 << QString();
    // Here a file is found but cannot be used, which is reported. In the rows above there is
    // simply no file, so no warning is awaited.
    QTest::newRow("image smaller than a frame") << QStringLiteral("smaller") << 22 << QStringLiteral("has no frame of 22 pixels");
    QTest::newRow("image of blank cells") << QStringLiteral("blank") << 22 << QStringLiteral("has no frame of 22 pixels");
    QTest::newRow("unreadable image") << QStringLiteral("broken") << 22 << QStringLiteral("^Could not read the animation \"broken\"");
}

void PixmapSequenceTest::withoutThemedFramesTheSequenceDrawsItsOwn()
{
    QFETCH(QString, iconName);
    QFETCH(int, size);
    QFETCH(QString, warning);

    if (!warning.isEmpty()) {
        // Registered before the sequence is created, so that it catches the warning; if none
        // matches, the test fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    }
    const VPixmapSequence sequence(iconName, size);

    QVERIFY(sequence.frameCount() > 1);
    QCOMPARE(sequence.frameSize(), QSize(size, size));
    // Collects the frames' pixel data. Equal frames fall together in a set, so its size matches
    // the frame count only if they all differ.
    QSet<QByteArray> distinct;
    for (int i = 0; i < sequence.frameCount(); ++i) {
        // One common format is needed, since both the comparison with the blank image and the raw
        // bytes depend on it.
        const QImage frame = sequence.frameAt(i).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(frame.size(), QSize(size, size));
        QVERIFY2(frame != framesImage({QColor()}, size, 1), "a drawn frame is blank");
        // This constructor copies the bytes, so the set does not refer to the frame destroyed at
        // the end of the pass.
        distinct.insert(QByteArray(reinterpret_cast<const char *>(frame.constBits()), int(frame.sizeInBytes())));
    }
    // An animation, not one picture over and over.
    QCOMPARE(distinct.size(), sequence.frameCount());
}

void PixmapSequenceTest::noSizeGivesNoFrames()
{
    // The icon exists, but with size 0 neither themed nor drawn frames are produced.
    const VPixmapSequence none(QStringLiteral("process-working"), 0);
    QVERIFY(!none.isValid());
    QCOMPARE(none.frameCount(), 0);
    QVERIFY(none.frameSize().isEmpty());
    QVERIFY(none.frameAt(0).isNull());
    QVERIFY(!VPixmapSequence().isValid());
}

void PixmapSequenceTest::widgetShowsTheFramesInTurn()
{
    VPixmapSequenceWidget widget;
    widget.setSequence(VPixmapSequence(QStringLiteral("process-working"), 22));
    QCOMPARE(widget.sizeHint(), QSize(22, 22));
    // Larger than the frame, so the check at the widget's centre expects the frame to be drawn in
    // the middle.
    widget.resize(40, 40);
    // grab() renders the widget although it is not shown yet, and the first frame is already
    // there.
    QCOMPARE(centreOf(widget.grab()), QColor(Qt::red));

    widget.setInterval(10);
    QCOMPARE(widget.interval(), 10);
    widget.show();
    // Starts with the second frame, as red was seen before showing, and ends with red again to
    // prove that the sequence wraps around.
    for (const QColor &next : {QColor(Qt::green), QColor(Qt::blue), QColor(Qt::red)}) {
        QTRY_COMPARE(centreOf(widget.grab()), next);
    }

    // Hidden, the widget holds its frame; a new sequence starts from its first.
    QTRY_COMPARE(centreOf(widget.grab()), QColor(Qt::green));
    widget.hide();
    QCOMPARE(centreOf(widget.grab()), QColor(Qt::green));
    // Cyan is the first frame of "strip", while the old sequence had stopped at its second, so the
    // position must have been reset.
    widget.setSequence(VPixmapSequence(QStringLiteral("strip"), 22));
    QCOMPARE(centreOf(widget.grab()), QColor(Qt::cyan));
}

void PixmapSequenceTest::widgetAnimatesOnlyWhileVisible()
{
    QWidget window;
    auto *const widget = new VPixmapSequenceWidget(&window);
    // The widget's own timer is a child object, so its state can be watched without waiting for
    // frames to change.
    const QTimer *const timer = widget->findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(widget->interval(), 100);
    widget->setSequence(VPixmapSequence(QStringLiteral("process-working"), 22));
    // A sequence alone does not start the timer; the widget is still hidden.
    QVERIFY(!timer->isActive());

    window.show();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 100);
    widget->hide();
    QVERIFY(!timer->isActive());
    widget->show();
    QVERIFY(timer->isActive());
    // The widget itself is not hidden here, only its window, and that must stop the animation as
    // well.
    window.hide();
    QVERIFY(!timer->isActive());
    window.show();
    QVERIFY(timer->isActive());

    // Nothing to animate: no interval, or a single frame.
    widget->setInterval(0);
    QVERIFY(!timer->isActive());
    // A positive interval resumes the animation without the widget being shown again.
    widget->setInterval(50);
    QVERIFY(timer->isActive());
    // "fallback" has one frame only, so the running timer must stop although the widget is visible
    // and the interval is set.
    widget->setSequence(VPixmapSequence(QStringLiteral("fallback"), 22));
    QVERIFY(!timer->isActive());
}

QTEST_MAIN(PixmapSequenceTest)

#include "tst_vpixmapsequence.moc"
