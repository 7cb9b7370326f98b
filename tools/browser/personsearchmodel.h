#ifndef LUMOPEOPLE_BROWSER_PERSONSEARCHMODEL_H
#define LUMOPEOPLE_BROWSER_PERSONSEARCHMODEL_H

#include <LumoPeople/personssortfilterproxymodel.h>

#include <QSize>
#include <QString>

/**
 * The persons of a PersonsModel in the order of their names, letter case aside, showing
 * only those that a search text finds.
 *
 * A person is found when its name or one of its e-mail addresses contains the text,
 * letter case aside, or when the text looks like a phone number (digits and the signs
 * written between them) and the digits of one of its numbers contain the text's digits,
 * so that "5550113" finds "+1 555 0113". The contacts of a shown person are all shown.
 * Photos come as icons of the avatar size.
 */
class PersonSearchModel : public Orvel::PersonsSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit PersonSearchModel(QObject *parent = nullptr);
    ~PersonSearchModel() override;

    QString searchText() const;

    /** Scales photos to fit @p size, the icon size of the view; 32 × 32 unless changed. */
    void setAvatarSize(const QSize &size);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public Q_SLOTS:
    /** Shows the persons that @p text finds; surrounding blanks do not count, an empty text shows everyone. */
    void setSearchText(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QSize m_avatarSize{32, 32};
    QString m_text;
    // The digits of the text when it looks like a phone number, else empty.
    QString m_phoneDigits;
};

#endif
