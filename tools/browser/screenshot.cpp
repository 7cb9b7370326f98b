// SPDX-License-Identifier: LGPL-2.1-or-later
#include "screenshot.h"

#include "browserwindow.h"

#include <LumoPeopleWidgets/mergedialog.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace
{
// A run that never settles (a source that never finishes listing) gives up instead of
// running on unseen.
constexpr int s_patienceMs = 60000;
const QSize s_dialogSize(600, 420);
}

Screenshot::Screenshot(BrowserWindow *window, Subject subject, const QString &file)
    : QObject(window)
    , m_window(window)
    , m_subject(subject)
    , m_file(file)
{
    connect(window, &BrowserWindow::settled, this, [this] {
        if (m_subject == DuplicatesManager) {
            shootDuplicatesManager();
        } else {
            saveLater(m_window);
        }
    });
    // Runs from construction and also covers the wait for duplicate groups. The message gives
    // seconds: 60000 / 1000 is 60.
    QTimer::singleShot(s_patienceMs, this, [this] {
        finish(false, QStringLiteral("the window did not settle within %1 s").arg(s_patienceMs / 1000));
    });
}

Screenshot::~Screenshot() = default;

void Screenshot::shootDuplicatesManager()
{
    Orvel::MergeDialog *const dialog = m_window->findDuplicates();
    dialog->resize(s_dialogSize);
    // Without persons the manager has nothing to search: its empty list is the picture.
    if (!m_window->hasPersons()) {
        saveLater(dialog);
        return;
    }
    auto *const view = dialog->findChild<QListView *>();
    if (!view) {
        finish(false, QStringLiteral("the duplicates manager has no list"));
        return;
    }
    // The first group, if the search found any, is opened once the groups are sorted.
    connect(dialog, &Orvel::MergeDialog::duplicatesListed, this, [this, dialog, view] {
        if (view->model()->rowCount() > 0) {
            view->setCurrentIndex(view->model()->index(0, 0));
        }
        saveLater(dialog);
    });
}

void Screenshot::saveLater(QWidget *widget)
{
    // The guarded pointer turns null if the widget is destroyed before the timer fires.
    QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(widget)] {
        if (!target) {
            finish(false, QStringLiteral("the window was closed"));
            return;
        }
        const bool written = target->grab().save(m_file, "PNG");
        finish(written, QStringLiteral("cannot write \"%1\"").arg(m_file));
    });
}

// The problem is printed only on failure; saveLater() passes its text either way.
void Screenshot::finish(bool written, const QString &problem)
{
    if (!written) {
        std::fprintf(stderr, "lumopeople-browser: no screenshot: %s\n", qPrintable(problem));
    }
    QCoreApplication::exit(written ? 0 : 1);
}
