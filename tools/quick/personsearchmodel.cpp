#include "personsearchmodel.h"

#include <LumoPeopleBackend/abstractcontact.h>

using Orvel::AbstractContact;

namespace
{
const QByteArray s_hasPhotoRoleName = QByteArrayLiteral("hasPhoto");
// The characters a phone number is written with beside its digits.
const QString s_phoneSeparators = QStringLiteral(" +-()./");

QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit()) {
            digits.append(c);
        }
    }
    return digits;
}

/** The digits of @p text when it is written as a phone number; empty otherwise. */
QString phoneDigitsOf(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isDigit() && !s_phoneSeparators.contains(c)) {
            return QString();
        }
    }
    return digitsOf(text);
}
}

PersonSearchModel::PersonSearchModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &PersonSearchModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &PersonSearchModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &PersonSearchModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &PersonSearchModel::countChanged);
}

QString PersonSearchModel::searchText() const
{
    return m_searchText;
}

void PersonSearchModel::setSearchText(const QString &text)
{
    if (text == m_searchText) {
        return;
    }
    m_searchText = text;
    m_wanted = text.trimmed();
    m_searchDigits = phoneDigitsOf(m_wanted);
    // All rows at once: filtering anew row by row costs a pass over the rows per change.
    invalidate();
    Q_EMIT searchTextChanged();
}

int PersonSearchModel::count() const
{
    return rowCount();
}

QVariant PersonSearchModel::data(const QModelIndex &index, int role) const
{
    if (role != HasPhotoRole) {
        return QSortFilterProxyModel::data(index, role);
    }
    const auto contact = index.data(Orvel::PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    return contact && contact->customProperty(AbstractContact::PictureProperty).isValid();
}

QHash<int, QByteArray> PersonSearchModel::roleNames() const
{
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(HasPhotoRole, s_hasPhotoRoleName);
    return names;
}

bool PersonSearchModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Persons are searched; the contacts of a person shown are shown with it.
    if (sourceParent.isValid() || m_wanted.isEmpty()) {
        return true;
    }
    const QModelIndex person = sourceModel()->index(sourceRow, 0, sourceParent);
    if (person.data(Qt::DisplayRole).toString().contains(m_wanted, Qt::CaseInsensitive)) {
        return true;
    }
    const auto contact = person.data(Orvel::PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    if (!contact) {
        return false;
    }
    const QStringList emails = contact->customProperty(AbstractContact::AllEmailsProperty).toStringList();
    for (const QString &email : emails) {
        if (email.contains(m_wanted, Qt::CaseInsensitive)) {
            return true;
        }
    }
    const QStringList phoneNumbers = contact->customProperty(AbstractContact::AllPhoneNumbersProperty).toStringList();
    for (const QString &phoneNumber : phoneNumbers) {
        if (phoneNumber.contains(m_wanted) || (!m_searchDigits.isEmpty() && digitsOf(phoneNumber).contains(m_searchDigits))) {
            return true;
        }
    }
    return false;
}
