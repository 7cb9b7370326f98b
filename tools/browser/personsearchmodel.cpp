#include "personsearchmodel.h"

#include <LumoPeople/personsmodel.h>
#include <LumoPeopleBackend/abstractcontact.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>

using Orvel::AbstractContact;

namespace
{
// What people write between the digits of a phone number.
const QString s_phoneSigns = QStringLiteral("+-()./ ");

QString digitsOf(const QString &text)
{
    QString digits;
    std::copy_if(text.cbegin(), text.cend(), std::back_inserter(digits), [](QChar c) {
        return c.isDigit();
    });
    return digits;
}

bool looksLikePhoneNumber(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isDigit() || s_phoneSigns.contains(c);
    });
}
}

PersonSearchModel::PersonSearchModel(QObject *parent)
    : Orvel::PersonsSortFilterProxyModel(parent)
{
    setSortCaseSensitivity(Qt::CaseInsensitive);
    sort(0);
}

PersonSearchModel::~PersonSearchModel() = default;

QString PersonSearchModel::searchText() const
{
    return m_text;
}

void PersonSearchModel::setAvatarSize(const QSize &size)
{
    m_avatarSize = size;
}

QVariant PersonSearchModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = Orvel::PersonsSortFilterProxyModel::data(index, role);
    if (role != Qt::DecorationRole) {
        return value;
    }
    // A view draws an image or pixmap at the size it has, an icon at most at its icon
    // size; photos come in any size, small ones too.
    QPixmap photo;
    if (value.type() == QVariant::Image) {
        photo = QPixmap::fromImage(value.value<QImage>());
    } else if (value.type() == QVariant::Pixmap) {
        photo = value.value<QPixmap>();
    } else {
        return value;
    }
    return QIcon(photo.scaled(m_avatarSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PersonSearchModel::setSearchText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_text) {
        return;
    }
    m_text = trimmed;
    m_phoneDigits = looksLikePhoneNumber(m_text) ? digitsOf(m_text) : QString();
    invalidateFilter();
}

bool PersonSearchModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!Orvel::PersonsSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent)) {
        return false;
    }
    // Persons are searched; their contacts come with them.
    if (m_text.isEmpty() || sourceParent.isValid()) {
        return true;
    }
    const QModelIndex person = sourceModel()->index(sourceRow, 0, sourceParent);
    const AbstractContact::Ptr contact = person.data(Orvel::PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    if (!contact) {
        return false;
    }
    if (contact->customProperty(AbstractContact::NameProperty).toString().contains(m_text, Qt::CaseInsensitive)) {
        return true;
    }
    const QStringList emails = contact->customProperty(AbstractContact::AllEmailsProperty).toStringList();
    if (std::any_of(emails.cbegin(), emails.cend(), [this](const QString &email) {
            return email.contains(m_text, Qt::CaseInsensitive);
        })) {
        return true;
    }
    if (m_phoneDigits.isEmpty()) {
        return false;
    }
    const QStringList numbers = contact->customProperty(AbstractContact::AllPhoneNumbersProperty).toStringList();
    return std::any_of(numbers.cbegin(), numbers.cend(), [this](const QString &number) {
        return digitsOf(number).contains(m_phoneDigits);
    });
}
