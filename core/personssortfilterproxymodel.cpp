// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personssortfilterproxymodel.h"

#include <LumoPeopleBackend/abstractcontact.h>
#include "personsmodel.h"

#include <qtcompat.h>

#include <optional>
#include <string>
#include <vector>

using namespace Orvel;

namespace
{
/**
 * What a row of the source is sorted by, made once from its sort role value so that a
 * sort compares these and does not ask the source for every comparison.
 */
struct SortKey {
    enum Kind {
        NoValue, ///< sorts after every value, as QSortFilterProxyModel sorts invalid values
        Text,
        OtherValue, ///< not a text: compared by QSortFilterProxyModel itself
    };
    Kind kind = NoValue;
    QString text;
    // The UTF-16 units of the text as QString::compare() without letter case compares them:
    // a unit folded alone, a low surrogate as the folded character of its pair.
    std::u32string folded;
};

std::u32string foldedForComparison(const QString &text)
{
    std::u32string folded;
    folded.reserve(size_t(text.size()));
    QChar previous;
    for (const QChar unit : text) {
        const uint character = unit.isLowSurrogate() && previous.isHighSurrogate() ? QChar::surrogateToUcs4(previous, unit) : unit.unicode();
        folded.push_back(char32_t(QChar::toCaseFolded(character)));
        previous = unit;
    }
    return folded;
}

/** The settings of the proxy that the keys were made for; keys made for others are remade. */
struct SortSettings {
    int column = -1;
    int role = -1;
    Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive;
    bool localeAware = false;

    bool operator==(const SortSettings &other) const
    {
        return column == other.column && role == other.role && caseSensitivity == other.caseSensitivity && localeAware == other.localeAware;
    }
};
}

class Orvel::PersonsSortFilterProxyModelPrivate
{
public:
    explicit PersonsSortFilterProxyModelPrivate(PersonsSortFilterProxyModel *proxy)
        : q(proxy)
    {
    }
    Q_DISABLE_COPY(PersonsSortFilterProxyModelPrivate)

    SortSettings currentSettings() const
    {
        return {q->sortColumn(), q->sortRole(), q->sortCaseSensitivity(), q->isSortLocaleAware()};
    }

    SortKey keyOf(int row) const
    {
        const QVariant value = q->sourceModel()->index(row, settings.column).data(settings.role);
        SortKey key;
        if (!value.isValid()) {
            return key;
        }
        if (value.userType() != QMetaType::QString) {
            key.kind = SortKey::OtherValue;
            return key;
        }
        key.kind = SortKey::Text;
        key.text = value.toString();
        if (settings.caseSensitivity == Qt::CaseInsensitive && !settings.localeAware) {
            key.folded = foldedForComparison(key.text);
        }
        return key;
    }

    /** The keys of every top-level source row, made now unless made for the current settings. */
    const std::vector<SortKey> &sortKeys()
    {
        const SortSettings current = currentSettings();
        if (!keysMade || !(settings == current)) {
            settings = current;
            const int rows = q->sourceModel()->rowCount();
            keys.clear();
            keys.reserve(size_t(rows));
            for (int row = 0; row < rows; ++row) {
                keys.push_back(keyOf(row));
            }
            keysMade = true;
        }
        return keys;
    }

    bool isKeyed(const QModelIndex &sourceIndex) const
    {
        return sourceIndex.column() == settings.column && !sourceIndex.parent().isValid() && size_t(sourceIndex.row()) < keys.size();
    }

    void insertKeys(const QModelIndex &parent, int first, int last)
    {
        if (parent.isValid()) {
            return;
        }
        if (keysMade) {
            keys.insert(keys.begin() + first, size_t(last - first + 1), SortKey());
            remakeKeys(first, last);
        }
        if (q->sortColumn() < 0) {
            return;
        }
        // Made now if they are not, for the current settings, for the sort that places the new rows.
        sortKeys();
        rankRun(first, last);
    }

    /** Whether key @p left sorts before key @p right; nothing when one is no text. */
    std::optional<bool> sortsBefore(const SortKey &left, const SortKey &right) const
    {
        if (left.kind == SortKey::NoValue) {
            return false;
        }
        if (right.kind == SortKey::NoValue) {
            return true;
        }
        if (left.kind == SortKey::OtherValue || right.kind == SortKey::OtherValue) {
            return std::nullopt;
        }
        if (settings.localeAware) {
            return left.text.localeAwareCompare(right.text) < 0;
        }
        if (settings.caseSensitivity == Qt::CaseInsensitive) {
            return left.folded < right.folded;
        }
        return left.text < right.text;
    }

    /**
     * Ranks the inserted rows @p first to @p last when their keys come in ascending order,
     * as a source may insert a long listing: the sort that places them then compares their
     * ranks, not their keys. Equal keys share a rank, so that the order of rows with equal
     * keys is the one comparing the keys gives.
     */
    void rankRun(int first, int last)
    {
        runRanks.clear();
        runFirst = first;
        std::vector<int> ranks;
        ranks.reserve(size_t(last - first + 1));
        ranks.push_back(0);
        for (int row = first + 1; row <= last; ++row) {
            const std::optional<bool> before = sortsBefore(keys[size_t(row)], keys[size_t(row - 1)]);
            if (!before || *before) {
                return;
            }
            const bool equal = !sortsBefore(keys[size_t(row - 1)], keys[size_t(row)]).value_or(true);
            ranks.push_back(ranks.back() + (equal ? 0 : 1));
        }
        runRanks.swap(ranks);
    }

    /** The rank of top-level source row @p row in the run being inserted, or -1. */
    int runRank(int row) const
    {
        const size_t position = size_t(row - runFirst);
        return row >= runFirst && position < runRanks.size() ? runRanks[position] : -1;
    }

    void forgetRun()
    {
        runRanks.clear();
    }

    void removeKeys(const QModelIndex &parent, int first, int last)
    {
        forgetRun();
        if (keysMade && !parent.isValid()) {
            keys.erase(keys.begin() + first, keys.begin() + last + 1);
        }
    }

    void updateKeys(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
    {
        forgetRun();
        if (keysMade && !topLeft.parent().isValid() && (roles.isEmpty() || roles.contains(settings.role))) {
            remakeKeys(topLeft.row(), bottomRight.row());
        }
    }

    void remakeKeys(int first, int last)
    {
        for (int row = first; row <= last; ++row) {
            keys[size_t(row)] = keyOf(row);
        }
    }

    void forgetKeys()
    {
        keysMade = false;
        keys.clear();
        forgetRun();
    }

    void followSource(QAbstractItemModel *source)
    {
        for (const QMetaObject::Connection &connection : qAsConst(sourceConnections)) {
            QObject::disconnect(connection);
        }
        sourceConnections.clear();
        forgetKeys();
        if (!source) {
            return;
        }
        const auto forget = [this] {
            forgetKeys();
        };
        sourceConnections = {
            QObject::connect(source, &QAbstractItemModel::rowsInserted, q, [this](const QModelIndex &parent, int first, int last) {
                insertKeys(parent, first, last);
            }),
            QObject::connect(source, &QAbstractItemModel::rowsRemoved, q, [this](const QModelIndex &parent, int first, int last) {
                removeKeys(parent, first, last);
            }),
            QObject::connect(source, &QAbstractItemModel::dataChanged, q,
                             [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
                                 updateKeys(topLeft, bottomRight, roles);
                             }),
            QObject::connect(source, &QAbstractItemModel::rowsMoved, q, forget),
            QObject::connect(source, &QAbstractItemModel::layoutChanged, q, forget),
            QObject::connect(source, &QAbstractItemModel::modelReset, q, forget),
        };
    }

    PersonsSortFilterProxyModel *const q;
    QStringList requiredProperties;
    // One key per top-level source row, in source order, when keysMade.
    std::vector<SortKey> keys;
    bool keysMade = false;
    // The ranks of the rows from runFirst on while the base class places them; see rankRun().
    std::vector<int> runRanks;
    int runFirst = 0;
    SortSettings settings;
    QVector<QMetaObject::Connection> sourceConnections;
};

PersonsSortFilterProxyModel::PersonsSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , d(new PersonsSortFilterProxyModelPrivate(this))
{
}

PersonsSortFilterProxyModel::~PersonsSortFilterProxyModel() = default;

QStringList PersonsSortFilterProxyModel::requiredProperties() const
{
    return d->requiredProperties;
}

void PersonsSortFilterProxyModel::setRequiredProperties(const QStringList &properties)
{
    d->requiredProperties = properties;
    invalidate();
}

void PersonsSortFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // Before the base class connects to the model: the keys follow a change of its rows
    // before the base class sorts them anew.
    d->followSource(model);
    QSortFilterProxyModel::setSourceModel(model);
    if (model) {
        // After the base class placed the inserted rows, their ranks are of no use.
        d->sourceConnections.append(connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
            d->forgetRun();
        }));
    }
}

void PersonsSortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    QSortFilterProxyModel::sort(column, order);
}

bool PersonsSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent)) {
        return false;
    }
    if (d->requiredProperties.isEmpty()) {
        return true;
    }
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const AbstractContact::Ptr contact = index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    if (!contact) {
        return false;
    }
    for (const QString &key : qAsConst(d->requiredProperties)) {
        if (!QtCompat::isNull(contact->customProperty(key))) {
            return true;
        }
    }
    return false;
}

bool PersonsSortFilterProxyModel::lessThan(const QModelIndex &sourceLeft, const QModelIndex &sourceRight) const
{
    // The comparison of the base class, on keys made once per row.
    const std::vector<SortKey> &keys = d->sortKeys();
    if (!d->isKeyed(sourceLeft) || !d->isKeyed(sourceRight)) {
        return QSortFilterProxyModel::lessThan(sourceLeft, sourceRight);
    }
    const int leftRank = d->runRank(sourceLeft.row());
    const int rightRank = d->runRank(sourceRight.row());
    if (leftRank >= 0 && rightRank >= 0) {
        return leftRank < rightRank;
    }
    const std::optional<bool> before = d->sortsBefore(keys[size_t(sourceLeft.row())], keys[size_t(sourceRight.row())]);
    return before ? *before : QSortFilterProxyModel::lessThan(sourceLeft, sourceRight);
}
