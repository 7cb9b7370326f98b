#include "mergedialog.h"

#include "duplicategroups.h"
#include "mergedelegate.h"
#include "mergeroles.h"
#include "widgetslogging.h"

#include <LumoI18n/vlocalizedstring.h>
#include <LumoPeople/duplicatesfinder.h>
#include <LumoPeople/matchessolver.h>
#include <LumoPeople/personsmodel.h>
#include <LumoWidgetsAddons/vpixmapsequence.h>
#include <LumoWidgetsAddons/vpixmapsequencewidget.h>

#include <QDialogButtonBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace Orvel;

namespace
{
const char s_translationDomain[] = "orvel5";
const char s_searchRefusedWarning[] = "MergeDialog failed to launch the duplicates research";
const char s_unknownDecorationWarning[] = "unknown decoration type";
const QSize s_minimumSize(450, 350);
const QString s_busyIconName = QStringLiteral("process-working");
const int s_busyIconSize = 22;
const int s_busyInterval = 100;

QIcon iconOf(const QVariant &decoration)
{
    switch (decoration.userType()) {
    case QMetaType::QIcon:
        return decoration.value<QIcon>();
    case QMetaType::QPixmap:
        return QIcon(decoration.value<QPixmap>());
    case QMetaType::QImage:
        return QIcon(QPixmap::fromImage(decoration.value<QImage>()));
    }
    // No value has no type name to tell.
    if (const char *const typeName = decoration.typeName()) {
        qCWarning(LUMO_PEOPLE_WIDGETS) << s_unknownDecorationWarning << typeName;
    } else {
        qCWarning(LUMO_PEOPLE_WIDGETS) << s_unknownDecorationWarning;
    }
    return QIcon();
}

// An item for the person at @p person; @p match is the match the item stands for, null on a group.
QStandardItem *newItem(const QPersistentModelIndex &person, const Match *match)
{
    auto *const item = new QStandardItem;
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(MergeDelegate::pictureSize());
    item->setData(true, VExtendableItemDelegate::ShowExtensionIndicatorRole);
    item->setData(person.data(PersonsModel::PersonUriRole).toString(), MergeUriRole);
    if (match) {
        item->setData(QVariant::fromValue(*match), MergeMatchRole);
    }
    item->setData(person.data(Qt::DisplayRole).toString(), Qt::DisplayRole);
    item->setData(iconOf(person.data(Qt::DecorationRole)), Qt::DecorationRole);
    return item;
}
}

class Orvel::MergeDialogPrivate
{
public:
    Q_DISABLE_COPY(MergeDialogPrivate)
    MergeDialogPrivate() = default;

    QPointer<PersonsModel> model;
    QListView *view = nullptr;
    QStandardItemModel *duplicates = nullptr;
    // The search runs once per dialog; the finder deletes itself when done.
    bool searchStarted = false;
    VPixmapSequenceWidget *busyIndicator = nullptr;
};

MergeDialog::MergeDialog(QWidget *parent)
    : QDialog(parent)
    , d(new MergeDialogPrivate)
{
    setWindowTitle(vi18nd(s_translationDomain, "Duplicates Manager").toString());
    auto *const layout = new QVBoxLayout(this);
    setMinimumSize(s_minimumSize);

    d->duplicates = new QStandardItemModel(this);
    d->view = new QListView(this);
    d->view->setModel(d->duplicates);
    d->view->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *const label = new QLabel(vi18nd(s_translationDomain, "Select contacts to be merged").toString());

    auto *const buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &MergeDialog::onMergeButtonClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    d->busyIndicator = new VPixmapSequenceWidget(this);
    d->busyIndicator->setSequence(VPixmapSequence(s_busyIconName, s_busyIconSize));
    d->busyIndicator->setInterval(s_busyInterval);
    d->busyIndicator->hide();

    layout->addWidget(label);
    layout->addWidget(d->view);
    layout->addWidget(d->busyIndicator);
    layout->addWidget(buttons);
}

MergeDialog::~MergeDialog() = default;

void MergeDialog::setPersonsModel(PersonsModel *model)
{
    if (d->model && d->model != model) {
        disconnect(d->model, nullptr, this, nullptr);
        disconnect(d->model, nullptr, d->duplicates, nullptr);
    }
    d->model = model;
    if (!model) {
        return;
    }
    searchForDuplicates();
    connect(model, &PersonsModel::modelInitialized, this, &MergeDialog::searchForDuplicates, Qt::UniqueConnection);
    // The groups point into the model; without it they name no one.
    connect(model, &QObject::destroyed, d->duplicates, &QStandardItemModel::clear, Qt::UniqueConnection);
}

void MergeDialog::searchForDuplicates()
{
    if (!d->model || d->model->rowCount() == 0 || d->searchStarted) {
        qCWarning(LUMO_PEOPLE_WIDGETS) << s_searchRefusedWarning;
        return;
    }
    d->searchStarted = true;
    auto *const finder = new DuplicatesFinder(d->model);
    connect(finder, &VJob::result, this, &MergeDialog::searchForDuplicatesFinished);
    finder->start();
}

void MergeDialog::searchForDuplicatesFinished(VJob *job)
{
    const auto *const finder = qobject_cast<DuplicatesFinder *>(job);
    const QVector<QList<Match>> groups = groupDuplicates(finder ? finder->results() : QList<Match>());
    QList<QStandardItem *> groupItems;
    groupItems.reserve(groups.size());
    for (const QList<Match> &group : groups) {
        QStandardItem *const groupItem = newItem(group.constFirst().firstIndex, nullptr);
        for (const Match &match : group) {
            groupItem->appendRow(newItem(match.secondIndex, &match));
        }
        groupItems.append(groupItem);
    }
    // In one insertion: the view lays the list out once.
    d->duplicates->invisibleRootItem()->appendRows(groupItems);
    d->duplicates->invisibleRootItem()->sortChildren(0);

    auto *const delegate = new MergeDelegate(d->view);
    d->view->setItemDelegate(delegate);
    connect(d->view->selectionModel(), &QItemSelectionModel::selectionChanged, delegate, &MergeDelegate::onSelectedContactsChanged);
    connect(d->view, &QAbstractItemView::doubleClicked, delegate, &MergeDelegate::onClickContactParent);
}

void MergeDialog::onMergeButtonClicked()
{
    // Matches whose persons left the model meanwhile are skipped by the solver.
    QList<Match> matches;
    for (int row = 0, rows = d->duplicates->rowCount(); row < rows; ++row) {
        const QStandardItem *const group = d->duplicates->item(row);
        if (group->checkState() != Qt::Checked) {
            continue;
        }
        for (int child = 0, children = group->rowCount(); child < children; ++child) {
            matches.append(group->child(child)->data(MergeMatchRole).value<Match>());
        }
    }

    auto *const solver = new MatchesSolver(matches, d->model, this);
    solver->start();
    d->busyIndicator->show();
    d->view->setEnabled(false);
    connect(solver, &VJob::finished, this, &QDialog::accept);
}
