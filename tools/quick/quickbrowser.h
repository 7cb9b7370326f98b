// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_QUICK_QUICKBROWSER_H
#define LUMOPEOPLE_QUICK_QUICKBROWSER_H

#include <QString>

class QQmlApplicationEngine;
class QQuickWindow;

/**
 * The contact browser's window, as the launcher and its test load it: the launcher's own
 * QML types registered, the people module found beside the binary (in the build tree as
 * after install), and the main window made from the QML files in the resources.
 */
namespace QuickBrowser
{
/** The folder of QML modules that the binary's installation holds. */
QString moduleFolder();

/**
 * Loads the main window into @p engine, opened on the page of @p personUri (a person or
 * contact URI) unless that is empty, once the data sources have listed their contacts.
 * When none of them has listed it, the page says so and the window's "unknownPersonUri"
 * property holds it. A non-empty @p databaseProblem says why the person database cannot
 * be used: the window then shows that instead of any contact. The window, or null when
 * the QML could not be loaded (the engine has warned why).
 */
QQuickWindow *load(QQmlApplicationEngine *engine, const QString &personUri = QString(), const QString &databaseProblem = QString());
}

#endif
