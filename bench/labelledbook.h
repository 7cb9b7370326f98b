// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LABELLEDBOOK_H
#define LABELLEDBOOK_H

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>

/**
 * A generated address book whose every card knows the human being it stands for, to
 * measure how well a duplicates search finds the cards of one human and only those.
 *
 * Seeded: the same seed gives the same book. Each human has a first name (some with
 * accents) and a last name made of one of 50 stems (some with accents) and one of 40
 * endings, so that unrelated humans rarely share a whole name, as in a real book, and
 * an e-mail address and a phone number of its own. Cards:
 *  - one card per human, written "First Last", "+1 555 NNN NNNN" and the address;
 *  - duplicates: for 30 % of the humans a second card, for 10 % a third one, each a
 *    variant of the first: the name in other case, without accents, as "Last, First"
 *    or with the first name as an initial; the phone number in national format
 *    ("(555) NNN-NNNN", "555.NNN.NNNN") or left out; the address in other case, left
 *    out, or beside a second address of the human's own. A variant always keeps the
 *    address or the number (a card of "J. Doe" with nothing else is nobody's to find);
 *  - hard negatives: 5 % of the humans have a namesake, another human of exactly the
 *    same name with its own address and number; 5 % share their phone number with a
 *    household member of the same last name and another first name.
 */
class LabelledBook
{
public:
    struct Card {
        int human;
        QString name;
        QStringList emails;
        QStringList phones;
    };

    LabelledBook(int cards, quint32 seed)
    {
        QRandomGenerator random(seed);
        while (m_cards.size() < cards) {
            const int human = newHuman(random);
            addCard(human, m_humans.at(human).first, m_humans.at(human).last, {m_humans.at(human).email}, {m_humans.at(human).phone});
            const int variants = random.bounded(100) < 10 ? 2 : random.bounded(100) < 30 ? 1 : 0;
            for (int i = 0; i < variants; ++i) {
                addVariant(random, human);
            }
            const int roll = random.bounded(100);
            if (roll < 5) {
                const int namesake = newHuman(random, m_humans.at(human).first, m_humans.at(human).last);
                addCard(namesake, m_humans.at(namesake).first, m_humans.at(namesake).last, {m_humans.at(namesake).email}, {m_humans.at(namesake).phone});
            } else if (roll < 10) {
                const int member = newHuman(random, QString(), m_humans.at(human).last, m_humans.at(human).first);
                addCard(member, m_humans.at(member).first, m_humans.at(member).last, {m_humans.at(member).email}, {m_humans.at(human).phone});
            }
        }
        m_cards.resize(cards);
    }

    const QVector<Card> &cards() const
    {
        return m_cards;
    }

private:
    struct Human {
        QString first;
        QString last;
        QString email;
        QString phone;
    };

    static QString pick(QRandomGenerator &random, const QStringList &list)
    {
        return list.at(random.bounded(list.size()));
    }

    // A human named @p first and @p last where given, else at random; never with the first name @p otherFirst.
    int newHuman(QRandomGenerator &random, const QString &first = QString(), const QString &last = QString(), const QString &otherFirst = QString())
    {
        static const QStringList firsts{
            QStringLiteral("Zoë"),  QStringLiteral("José"),    QStringLiteral("Jürgen"), QStringLiteral("Åsa"),    QStringLiteral("Łukasz"),
            QStringLiteral("Chloé"), QStringLiteral("Renée"),  QStringLiteral("Søren"),  QStringLiteral("Anna"),   QStringLiteral("John"),
            QStringLiteral("Maria"), QStringLiteral("Peter"),  QStringLiteral("Laura"),  QStringLiteral("David"),  QStringLiteral("Emma"),
            QStringLiteral("Oliver"), QStringLiteral("Mia"),   QStringLiteral("Noah"),   QStringLiteral("Lena"),   QStringLiteral("Paul"),
            QStringLiteral("Sofia"), QStringLiteral("Lucas"),  QStringLiteral("Hannah"), QStringLiteral("Felix"),  QStringLiteral("Clara"),
            QStringLiteral("Jonas"), QStringLiteral("Elena"),  QStringLiteral("Marek"),  QStringLiteral("Ines"),   QStringLiteral("Tomás"),
            QStringLiteral("Nora"),  QStringLiteral("Hugo"),   QStringLiteral("Ida"),    QStringLiteral("Emil"),   QStringLiteral("Greta"),
            QStringLiteral("Björn"), QStringLiteral("Amélie"), QStringLiteral("Nils"),   QStringLiteral("Eva"),    QStringLiteral("Samuel"),
        };
        static const QStringList lasts{
            QStringLiteral("Auberlin"), QStringLiteral("Müller"),   QStringLiteral("García"),  QStringLiteral("Smith"),    QStringLiteral("Kowalski"),
            QStringLiteral("Lefèvre"),  QStringLiteral("Nørgaard"), QStringLiteral("Schmidt"), QStringLiteral("Johnson"),  QStringLiteral("Rossi"),
            QStringLiteral("Novák"),    QStringLiteral("Weber"),    QStringLiteral("Fischer"), QStringLiteral("Brown"),    QStringLiteral("Wagner"),
            QStringLiteral("Becker"),   QStringLiteral("Hoffmann"), QStringLiteral("Martín"),  QStringLiteral("Dubois"),   QStringLiteral("Lambert"),
            QStringLiteral("Ångström"), QStringLiteral("Quillfeather"), QStringLiteral("Stark"), QStringLiteral("Moreau"), QStringLiteral("Jensen"),
            QStringLiteral("Hansen"),   QStringLiteral("Nowak"),    QStringLiteral("Wójcik"),  QStringLiteral("Bauer"),    QStringLiteral("Richter"),
            QStringLiteral("Klein"),    QStringLiteral("Wolf"),     QStringLiteral("Schröder"), QStringLiteral("Neumann"), QStringLiteral("Schwarz"),
            QStringLiteral("Zimmermann"), QStringLiteral("Braun"),  QStringLiteral("Krüger"),  QStringLiteral("Hofmann"),  QStringLiteral("Hartmann"),
            QStringLiteral("Lange"),    QStringLiteral("Schmitt"),  QStringLiteral("Werner"),  QStringLiteral("Krause"),   QStringLiteral("Meier"),
            QStringLiteral("Lehmann"),  QStringLiteral("Köhler"),   QStringLiteral("Herrmann"), QStringLiteral("Walter"),  QStringLiteral("König"),
        };
        const int number = m_humans.size();
        Human human;
        human.first = first.isEmpty() ? pick(random, firsts) : first;
        while (human.first == otherFirst) {
            human.first = pick(random, firsts);
        }
        static const QStringList endings{
            QString(),          QStringLiteral("son"),  QStringLiteral("sen"),  QStringLiteral("mann"), QStringLiteral("er"),
            QStringLiteral("ová"), QStringLiteral("ez"), QStringLiteral("ini"),  QStringLiteral("ford"), QStringLiteral("ley"),
            QStringLiteral("ton"), QStringLiteral("berg"), QStringLiteral("feld"), QStringLiteral("stein"), QStringLiteral("wood"),
            QStringLiteral("ski"), QStringLiteral("ić"),  QStringLiteral("escu"), QStringLiteral("ov"),   QStringLiteral("ek"),
            QStringLiteral("-Hall"), QStringLiteral("-Moor"), QStringLiteral("-Lind"), QStringLiteral("-Vidal"), QStringLiteral("-Brook"),
            QStringLiteral("hardt"), QStringLiteral("hofer"), QStringLiteral("inger"), QStringLiteral("ström"), QStringLiteral("gård"),
            QStringLiteral("ault"), QStringLiteral("eau"),  QStringLiteral("ier"),  QStringLiteral("ard"),  QStringLiteral("oni"),
            QStringLiteral("elli"), QStringLiteral("aro"),  QStringLiteral("ida"),  QStringLiteral("ane"),  QStringLiteral("ow"),
        };
        human.last = last.isEmpty() ? pick(random, lasts) + pick(random, endings) : last;
        human.email = QStringLiteral("h%1@example.org").arg(number);
        human.phone = QStringLiteral("+1 555 %1 %2").arg(200 + number / 10000).arg(number % 10000, 4, 10, QLatin1Char('0'));
        m_humans.append(human);
        return number;
    }

    void addCard(int human, const QString &first, const QString &last, const QStringList &emails, const QStringList &phones)
    {
        m_cards.append({human, first + QLatin1Char(' ') + last, emails, phones});
    }

    static QString withoutAccents(const QString &text)
    {
        QString plain;
        for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
            if (c.category() != QChar::Mark_NonSpacing) {
                plain.append(c);
            }
        }
        return plain;
    }

    void addVariant(QRandomGenerator &random, int number)
    {
        const Human &human = m_humans.at(number);
        QString name;
        const int nameForm = random.bounded(5);
        const bool initial = nameForm == 4;
        switch (nameForm) {
        case 0:
            name = (human.first + QLatin1Char(' ') + human.last).toUpper();
            break;
        case 1:
            name = withoutAccents(human.first + QLatin1Char(' ') + human.last).toLower();
            break;
        case 2:
        case 3:
            name = human.last + QStringLiteral(", ") + human.first;
            break;
        default:
            name = human.first.left(1) + QStringLiteral(". ") + human.last;
            break;
        }
        QStringList emails;
        const int emailForm = random.bounded(4);
        if (emailForm == 1) {
            emails.append(human.email.toUpper());
        } else if (emailForm == 2) {
            emails.append(human.email);
            emails.append(QStringLiteral("second.h%1@example.net").arg(number));
        } else if (emailForm == 3) {
            emails.append(human.email);
        }
        QStringList phones;
        const QString digits = human.phone.mid(3).remove(QLatin1Char(' '));
        const int phoneForm = random.bounded(4);
        if (phoneForm == 1) {
            phones.append(QStringLiteral("(%1) %2-%3").arg(digits.left(3), digits.mid(3, 3), digits.mid(6)));
        } else if (phoneForm == 2) {
            phones.append(QStringLiteral("%1.%2.%3").arg(digits.left(3), digits.mid(3, 3), digits.mid(6)));
        } else if (phoneForm == 3) {
            phones.append(human.phone);
        }
        // Without its address, a variant keeps the number; an initial alone keeps the address.
        if (emails.isEmpty() && phones.isEmpty()) {
            (initial ? emails : phones).append(initial ? human.email : human.phone);
        }
        m_cards.append({number, name, emails, phones});
    }

    QVector<Human> m_humans;
    QVector<Card> m_cards;
};

#endif
