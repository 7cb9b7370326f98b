// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mergedialog.h"

#include "duplicategroups.h"
#include "mergedelegate.h"
#include "mergeroles.h"
#include "widgetslogging.h"

#include <LumoI18n/vlocalizedstring.h>
#include <LumoPeople/duplicatesfinder.h>
#include <LumoPeople/matchessolver.h>
#include <LumoPeople/persongroups.h>
#include <LumoPeople/personmanager.h>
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

#include <algorithm>

using namespace Orvel;

namespace
{
const char s_searchRefusedWarning[] = "MergeDialog failed to launch the duplicates research";
const char s_unknownDecorationWarning[] = "unknown decoration type";
const char s_distinctFailedWarning[] = "MergeDialog failed to declare different persons:";
const QSize s_minimumSize(450, 350);
const QString s_busyIconName = QStringLiteral("process-working");
const int s_busyIconSize = 22;
const int s_busyInterval = 100;

// The avatars of the list: one per person, shared by every row that shows it, and one
// per picture, shared by the persons that show the same one, such as the placeholder.
struct Avatars {
    QSize size; ///< in device pixels
    qreal devicePixelRatio = 1;
    QHash<QPersistentModelIndex, QIcon> ofPerson;
    // By the picture's type and cache key: images and pixmaps count their keys apart.
    QHash<QPair<int, qint64>, QIcon> ofPicture;
};

QPixmap asPixmap(const QImage &image)
{
    return QPixmap::fromImage(image);
}

QPixmap asPixmap(const QPixmap &pixmap)
{
    return pixmap;
}

// @p picture (a QImage or QPixmap) no larger than an avatar: the rows keep what they paint,
// whatever the size of the photo.
template<typename Picture>
QIcon avatarOf(const Picture &picture, Avatars &avatars)
{
    if (picture.isNull()) {
        return QIcon();
    }
    QIcon &avatar = avatars.ofPicture[{qMetaTypeId<Picture>(), picture.cacheKey()}];
    if (avatar.isNull()) {
        if (picture.width() > avatars.size.width() || picture.height() > avatars.size.height()) {
            QPixmap scaled = asPixmap(picture.scaled(avatars.size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            scaled.setDevicePixelRatio(avatars.devicePixelRatio);
            avatar = QIcon(scaled);
        } else {
            avatar = QIcon(asPixmap(picture));
        }
    }
    return avatar;
}

QIcon avatarOf(const QVariant &decoration, Avatars &avatars)
{
    switch (decoration.userType()) {
    case QMetaType::QIcon:
        return decoration.value<QIcon>();
    case QMetaType::QPixmap:
        return avatarOf(decoration.value<QPixmap>(), avatars);
    case QMetaType::QImage:
        return avatarOf(decoration.value<QImage>(), avatars);
    }
    // No value has no type name to tell.
    if (const char *const typeName = decoration.typeName()) {
        qCWarning(LUMO_PEOPLE_WIDGETS) << s_unknownDecorationWarning << typeName;
    } else {
        qCWarning(LUMO_PEOPLE_WIDGETS) << s_unknownDecorationWarning;
    }
    return QIcon();
}

// A model may hand out a new picture on every request, one read from a file for one.
QIcon avatarOf(const QPersistentModelIndex &person, Avatars &avatars)
{
    const auto known = avatars.ofPerson.constFind(person);
    if (known != avatars.ofPerson.cend()) {
        return *known;
    }
    const QIcon avatar = avatarOf(person.data(Qt::DecorationRole), avatars);
    avatars.ofPerson.insert(person, avatar);
    return avatar;
}

// An item for the person at @p person; @p match is the match the item stands for, null on a group.
QStandardItem *newItem(const QPersistentModelIndex &person, const Match *match, DuplicatesFinder::Mode mode, Avatars &avatars)
{
    auto *const item = new QStandardItem;
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(MergeDelegate::pictureSize());
    item->setData(true, VExtendableItemDelegate::ShowExtensionIndicatorRole);
    item->setData(person.data(PersonsModel::PersonUriRole).toString(), MergeUriRole);
    if (match) {
        item->setData(QVariant::fromValue(*match), MergeMatchRole);
        if (mode == DuplicatesFinder::ExtendedMode) {
            item->setData(false, MergeDistinctRole);
        }
    }
    item->setData(person.data(Qt::DisplayRole).toString(), Qt::DisplayRole);
    item->setData(avatarOf(person, avatars), Qt::DecorationRole);
    return item;
}

// The URI of the person at @p person; empty once the row left the model.
QString uriOf(const QPersistentModelIndex &person)
{
    return person.data(PersonsModel::PersonUriRole).toString();
}

// The matches the solver may carry out: in order, each unless it would join, into one
// person, two persons of one of the @p distinct matches; the solver joins matches that
// share a person, so leaving out the distinct match alone would not keep them apart.
QList<Match> mergeableMatches(const QList<Match> &matches, const QList<Match> &distinct)
{
    if (distinct.isEmpty()) {
        return matches;
    }
    QSet<QPair<QString, QString>> apart;
    for (const Match &match : distinct) {
        const QString first = uriOf(match.firstIndex);
        const QString second = uriOf(match.secondIndex);
        apart.insert({first, second});
        apart.insert({second, first});
    }
    const auto keptApart = [&apart](const QStringList &persons, const QStringList &others) {
        return std::any_of(persons.cbegin(), persons.cend(), [&](const QString &person) {
            return std::any_of(others.cbegin(), others.cend(), [&](const QString &other) {
                return apart.contains({person, other});
            });
        });
    };
    // The persons that the matches taken so far join.
    PersonGroups persons;
    QList<Match> mergeable;
    for (const Match &match : matches) {
        const QString first = uriOf(match.firstIndex);
        const QString second = uriOf(match.secondIndex);
        if (!persons.areJoined(first, second) && keptApart(persons.groupOf(first), persons.groupOf(second))) {
            continue;
        }
        persons.join(first, second);
        mergeable.append(match);
    }
    return mergeable;
}

bool isDistinct(const QStandardItem *matchItem)
{
    return matchItem->data(MergeDistinctRole).toBool();
}

QStringList contactsOf(const QPersistentModelIndex &person)
{
    QStringList contacts;
    const QAbstractItemModel *const model = person.model();
    // A persistent index whose row is gone has no model; the list is then empty and
    // recordDistinct() records nothing for that person.
    for (int row = 0, rows = model ? model->rowCount(person) : 0; row < rows; ++row) {
        contacts.append(model->index(row, 0, person).data(PersonsModel::ContactUriRole).toString());
    }
    return contacts;
}
}

class Orvel::MergeDialogPrivate
{
public:
    Q_DISABLE_COPY(MergeDialogPrivate)
    MergeDialogPrivate() = default;

    // Turns null by itself when the model is destroyed, which searchForDuplicates() checks for.
    QPointer<PersonsModel> model;
    QListView *view = nullptr;
    QStandardItemModel *duplicates = nullptr;
    // The search runs once per dialog; the finder deletes itself when done.
    bool searchStarted = false;
    DuplicatesFinder::Mode mode = DuplicatesFinder::ExactMode;
    VPixmapSequenceWidget *busyIndicator = nullptr;
};

MergeDialog::MergeDialog(QWidget *parent)
    : QDialog(parent)
    , d(new MergeDialogPrivate)
{
    setWindowTitle(vi18nd(LUMO_TRANSLATION_DOMAIN, "Duplicates Manager").toString());
    auto *const layout = new QVBoxLayout(this);
    setMinimumSize(s_minimumSize);

    d->duplicates = new QStandardItemModel(this);
    d->view = new QListView(this);
    d->view->setModel(d->duplicates);
    d->view->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *const label = new QLabel(vi18nd(LUMO_TRANSLATION_DOMAIN, "Select contacts to be merged").toString());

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
    // Both receivers are cut off, as the connections below go partly to the dialog and partly to
    // the item model. Setting the same model again keeps them, and UniqueConnection prevents
    // doubles.
    if (d->model && d->model != model) {
        disconnect(d->model, nullptr, this, nullptr);
        disconnect(d->model, nullptr, d->duplicates, nullptr);
    }
    d->model = model;
    if (!model) {
        return;
    }
    // A model that already has rows is searched right away. An empty one makes this call warn and
    // return, and modelInitialized() brings the next attempt.
    searchForDuplicates();
    connect(model, &PersonsModel::modelInitialized, this, &MergeDialog::searchForDuplicates, Qt::UniqueConnection);
    // The groups point into the model; without it they name no one.
    connect(model, &QObject::destroyed, d->duplicates, &QStandardItemModel::clear, Qt::UniqueConnection);
}

void MergeDialog::setDuplicatesMode(DuplicatesFinder::Mode mode)
{
    // Set this before setPersonsModel(), which may start the search at once: the finder takes the
    // mode at that moment.
    d->mode = mode;
}

DuplicatesFinder::Mode MergeDialog::duplicatesMode() const
{
    return d->mode;
}

void MergeDialog::searchForDuplicates()
{
    if (!d->model || d->model->rowCount() == 0 || d->searchStarted) {
        qCWarning(LUMO_PEOPLE_WIDGETS) << s_searchRefusedWarning;
        return;
    }
    // Set only after the checks above, so a call refused for an empty model can be repeated, while
    // a second search would list the groups twice.
    d->searchStarted = true;
    auto *const finder = new DuplicatesFinder(d->model);
    finder->setMode(d->mode);
    connect(finder, &VJob::result, this, &MergeDialog::searchForDuplicatesFinished);
    finder->start();
}

void MergeDialog::searchForDuplicatesFinished(VJob *job)
{
    const auto *const finder = qobject_cast<DuplicatesFinder *>(job);
    const QVector<QList<Match>> groups = groupDuplicates(finder ? finder->results() : QList<Match>());
    QList<QStandardItem *> groupItems;
    groupItems.reserve(groups.size());
    Avatars avatars;
    avatars.devicePixelRatio = d->view->devicePixelRatioF();
    avatars.size = MergeDelegate::pictureSize() * avatars.devicePixelRatio;
    for (const QList<Match> &group : groups) {
        QStandardItem *const groupItem = newItem(group.constFirst().firstIndex, nullptr, d->mode, avatars);
        for (const Match &match : group) {
            groupItem->appendRow(newItem(match.secondIndex, &match, d->mode, avatars));
        }
        groupItems.append(groupItem);
    }
    // In one insertion: the view lays the list out once. The column first, on its own:
    // Qt 6 would insert it into an empty model in the middle of the rows' insertion.
    d->duplicates->setColumnCount(1);
    d->duplicates->invisibleRootItem()->appendRows(groupItems);
    d->duplicates->invisibleRootItem()->sortChildren(0);

    auto *const delegate = new MergeDelegate(d->view);
    delegate->setRatedMatches(d->mode == DuplicatesFinder::ExtendedMode);
    d->view->setItemDelegate(delegate);
    connect(d->view->selectionModel(), &QItemSelectionModel::selectionChanged, delegate, &MergeDelegate::onSelectedContactsChanged);
    connect(d->view, &QAbstractItemView::doubleClicked, delegate, &MergeDelegate::onClickContactParent);
    Q_EMIT duplicatesListed();
}

void MergeDialog::onMergeButtonClicked()
{
    // Matches whose persons left the model meanwhile are skipped by the solver.
    QList<Match> checked;
    QList<Match> distinct;
    for (int row = 0, rows = d->duplicates->rowCount(); row < rows; ++row) {
        const QStandardItem *const group = d->duplicates->item(row);
        for (int child = 0, children = group->rowCount(); child < children; ++child) {
            const QStandardItem *const matchItem = group->child(child);
            const Match match = matchItem->data(MergeMatchRole).value<Match>();
            // Asked before the group's check mark, so a pair marked as different is recorded even
            // in an unchecked group and is not merged in a checked one.
            if (isDistinct(matchItem)) {
                distinct.append(match);
            } else if (group->checkState() == Qt::Checked) {
                checked.append(match);
            }
        }
    }
    // Runs before the solver starts, while the contacts of the two persons can still be read from
    // separate rows.
    recordDistinct(distinct);

    auto *const solver = new MatchesSolver(mergeableMatches(checked, distinct), d->model, this);
    solver->start();
    d->busyIndicator->show();
    // Keeps the choices from being changed while the solver works on the matches already
    // collected.
    d->view->setEnabled(false);
    connect(solver, &VJob::finished, this, &QDialog::accept);
}

void MergeDialog::recordDistinct(const QList<Match> &matches)
{
    PersonManager *const manager = PersonManager::instance();
    for (const Match &match : matches) {
        // Every contact of one against every contact of the other: the decision holds
        // whichever of them is later split off its person.
        const QStringList contacts = contactsOf(match.firstIndex);
        const QStringList others = contactsOf(match.secondIndex);
        if (!manager->recordDistinctContacts(contacts, others)) {
            qCWarning(LUMO_PEOPLE_WIDGETS) << s_distinctFailedWarning << contacts << others;
        }
    }
}
