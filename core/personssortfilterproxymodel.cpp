#include "personssortfilterproxymodel.h"

#include <LumoPeopleBackend/abstractcontact.h>
#include "personsmodel.h"

#include <qtcompat.h>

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
        if (!keysMade || parent.isValid()) {
            return;
        }
        keys.insert(keys.begin() + first, size_t(last - first + 1), SortKey());
        remakeKeys(first, last);
    }

    void removeKeys(const QModelIndex &parent, int first, int last)
    {
        if (keysMade && !parent.isValid()) {
            keys.erase(keys.begin() + first, keys.begin() + last + 1);
        }
    }

    void updateKeys(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
    {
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
    const SortKey &left = keys[size_t(sourceLeft.row())];
    const SortKey &right = keys[size_t(sourceRight.row())];
    if (left.kind == SortKey::NoValue) {
        return false;
    }
    if (right.kind == SortKey::NoValue) {
        return true;
    }
    if (left.kind == SortKey::OtherValue || right.kind == SortKey::OtherValue) {
        return QSortFilterProxyModel::lessThan(sourceLeft, sourceRight);
    }
    if (d->settings.localeAware) {
        return left.text.localeAwareCompare(right.text) < 0;
    }
    if (d->settings.caseSensitivity == Qt::CaseInsensitive) {
        return left.folded < right.folded;
    }
    return left.text < right.text;
}
