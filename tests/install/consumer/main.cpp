// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/global.h>
#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include <LumoPeople/personssortfilterproxymodel.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleWidgets/mergedelegate.h>
#include <LumoPeopleWidgets/mergedialog.h>
#include <LumoPeopleWidgets/persondetailsview.h>

// Headers come only in their library's folder, so that a consumer's own global.h or
// match.h can never be shadowed by ours.
#if __has_include(<personsmodel.h>) || __has_include(<abstractcontact.h>) || __has_include(<persondetailsview.h>) \
    || __has_include(<vextendableitemdelegate.h>)
#error "the LumoPeople package offers its headers without their library folder"
#endif

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QListView>
#include <QStandardPaths>
#include <QTextStream>

// Usage: consumer <plugin directory> <database file>
// Loads its data source plugin, merges the plugin's two contacts and checks that a
// persons model and a person data object show them as one person, then shows one of
// them in a person details view and looks for duplicates in the duplicates manager.
int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: consumer <plugin directory> <database file>\n";
        return 2;
    }
    QCoreApplication::addLibraryPath(QString::fromLocal8Bit(argv[1]));
    PersonManager::instance(QString::fromLocal8Bit(argv[2]));

    if (!Orvel::PersonPluginManager::dataSource(QStringLiteral("consumer"))) {
        err << "the installed data source plugin was not found\n";
        return 1;
    }

    Orvel::PersonsModel model;
    Orvel::PersonsSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    bool initialized = false;
    QObject::connect(&model, &Orvel::PersonsModel::modelInitialized, [&](bool success) {
        initialized = success;
        app.quit();
    });
    app.exec();
    if (!initialized || proxy.rowCount() != 2) {
        err << "the model did not show the plugin's two contacts\n";
        return 1;
    }

    const QString person = Orvel::mergeContacts({QStringLiteral("consumer://ada"), QStringLiteral("consumer://bob")});
    const Orvel::PersonData data(QStringLiteral("consumer://bob"));
    if (person != QLatin1String("orvel://1") || model.rowCount() != 1 || data.personUri() != person
        || data.contactUris().size() != 2) {
        err << "merging the plugin's contacts failed: " << person << "\n";
        return 1;
    }
    if (!Orvel::unmergeContact(person) || model.rowCount() != 2) {
        err << "unmerging the person failed\n";
        return 1;
    }

    Orvel::PersonData ada(QStringLiteral("consumer://ada"));
    Orvel::PersonDetailsView view;
    view.setPerson(&ada);
    const auto *const name = view.findChild<QLabel *>(QStringLiteral("nameLabel"));
    const auto *const rows = view.findChild<QFormLayout *>();
    const auto *const value = rows && rows->rowCount() == 1 ? qobject_cast<QLabel *>(rows->itemAt(0, QFormLayout::FieldRole)->widget()) : nullptr;
    if (!name || name->text() != QLatin1String("Ada") || !value || value->text() != QLatin1String("Ada")) {
        err << "the details view did not show the plugin's contact\n";
        return 1;
    }

    // Ada and Bob are no duplicates of each other.
    Orvel::MergeDialog dialog;
    dialog.setPersonsModel(&model);
    QCoreApplication::processEvents();
    const auto *const list = dialog.findChild<QListView *>();
    if (!list || !qobject_cast<MergeDelegate *>(list->itemDelegate()) || list->model()->rowCount() != 0) {
        err << "the duplicates manager did not search the plugin's contacts\n";
        return 1;
    }
    return 0;
}
