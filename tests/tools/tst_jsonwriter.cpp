// SPDX-License-Identifier: LGPL-2.1-or-later
#include "jsonwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace
{
/** Writes @p value with @p writer, walking it as QJsonDocument does: object members by key. */
void write(JsonWriter *writer, const QJsonValue &value)
{
    // Whatever is neither object nor array is written as a string, and toString() gives an empty
    // one for numbers, booleans and null. The documents of this test therefore hold only texts and
    // containers.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        writer->beginObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // The key has to be written right before its value, which may itself be a container
            // that the recursion opens and closes.
            writer->key(it.key());
            write(writer, it.value());
        }
        writer->endObject();
    } else if (value.isArray()) {
        writer->beginArray();
        for (const QJsonValue &element : value.toArray()) {
            write(writer, element);
        }
        writer->endArray();
    } else {
        writer->value(value.toString());
    }
}

QByteArray indented(const QJsonValue &value)
{
    // A QJsonDocument has an array or an object at its root, so a bare text cannot be passed here.
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
}

QJsonObject person(const QString &name)
{
    // Has the shapes a listing mixes: a nested object, arrays with one and two elements, an empty
    // array and plain texts.
    return QJsonObject{{"contacts", QJsonArray{QJsonObject{{"name", name}, {"uri", "vcard:/book?uid=1"}}}},
                       {"emails", QJsonArray{"a@example.org", "b@example.org"}},
                       {"groups", QJsonArray()},
                       {"id", "orvel://1"},
                       {"name", name},
                       {"phoneNumbers", QJsonArray{"+1 555 0101"}}};
}
}

/** JSON written value by value is the document Qt writes, byte for byte. */
class JsonWriterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesAsQtIndents_data();
    void writesAsQtIndents();
    void partsNestInOtherWriters_data();
    void partsNestInOtherWriters();
};

void JsonWriterTest::writesAsQtIndents_data()
{
    QTest::addColumn<QJsonValue>("document");
    // fromUtf16() reads up to the terminating zero, so U+0000 cannot be part of this text. U+007F
    // is included as a control character above the range that JSON requires to be escaped.
    const QString controls = QString::fromUtf16(u"\u0001\u0008\u000c\n\r\t\u001f\u007f");
    QTest::newRow("empty array") << QJsonValue(QJsonArray());
    QTest::newRow("empty object") << QJsonValue(QJsonObject());
    QTest::newRow("array of empty containers") << QJsonValue(QJsonArray{QJsonArray(), QJsonObject(), QJsonArray{QJsonArray()}});
    QTest::newRow("person") << QJsonValue(person(QStringLiteral("Ada Quill")));
    QTest::newRow("persons") << QJsonValue(QJsonArray{person(QStringLiteral("Ada")), person(QStringLiteral("Bruno"))});
    QTest::newRow("pair") << QJsonValue(QJsonArray{QJsonObject{{"first", person("A")}, {"reasons", QJsonArray{"name"}}, {"second", person("B")}}});
    QTest::newRow("quotes and backslashes") << QJsonValue(QJsonArray{"say \"hi\"", "C:\\path\\", "/slash/"});
    QTest::newRow("control characters") << QJsonValue(QJsonArray{controls, "\x1b[31mred"});
    // A null QString and an empty one must both come out as an empty text.
    QTest::newRow("empty text") << QJsonValue(QJsonArray{QString(), QStringLiteral("")});
    QTest::newRow("two- and three-byte characters") << QJsonValue(QJsonArray{"Zoë Straße", "王小明", "\u2028\u00ad\ufeff\uffff"});
    QTest::newRow("surrogate pairs") << QJsonValue(QJsonArray{"🙂 Smile", "\U00010400x"});
    const QChar high(0xd83d);
    const QChar low(0xde42);
    // The two halves form a pair only as high followed by low, which would be U+1F642. Here each
    // stands alone, before or after a letter, or in the reverse order, so none of them can be
    // joined into a character.
    QTest::newRow("lone surrogates") << QJsonValue(QJsonArray{QString(high), QString(QString(low) + QLatin1Char('x')), QString(QLatin1Char('a') + QString(high)), QString(QString(low) + high)});
    QTest::newRow("keys to escape") << QJsonValue(QJsonObject{{"a\"b", "1"}, {"\n", "2"}, {"ü", "3"}});
}

void JsonWriterTest::writesAsQtIndents()
{
    QFETCH(QJsonValue, document);
    JsonWriter writer;
    write(&writer, document);
    // Compares the bytes, so indentation, escapes and the final line feed all count.
    QCOMPARE(writer.take(), indented(document));
}

void JsonWriterTest::partsNestInOtherWriters_data()
{
    QTest::addColumn<QJsonArray>("elements");
    // An array without elements tests that opening and closing still agree with Qt when nothing
    // comes between them.
    QTest::newRow("none") << QJsonArray();
    QTest::newRow("one person") << QJsonArray{person("Ada")};
    QTest::newRow("persons and texts") << QJsonArray{person("Ada"), "text", QJsonArray{"x"}, person("Bruno")};
}

void JsonWriterTest::partsNestInOtherWriters()
{
    QFETCH(QJsonArray, elements);
    // Each element made by a writer of its own at the depth of an element, and each
    // taken out on its own, as a long listing is written.
    JsonWriter document;
    QByteArray streamed;
    document.beginArray();
    for (const QJsonValue &element : elements) {
        // Depth 1 is that of an element in the outer array, so the part indents its inner lines as
        // if the outer writer had written them.
        JsonWriter part(1);
        write(&part, element);
        document.insert(part.take());
        // take() is called in the middle of the array. The outer writer must then still know its
        // depth and whether a comma is due, or the joined pieces would differ from the document Qt
        // writes in one go.
        streamed += document.take();
    }
    document.endArray();
    streamed += document.take();
    QCOMPARE(streamed, indented(elements));

    // A part as the value of a member, two levels deep.
    JsonWriter pairs;
    pairs.beginArray();
    for (const QJsonValue &element : elements) {
        // The value of a member lies two levels deep: one for the array and one for the object
        // around the member. With depth 1 its inner lines would be indented too little.
        JsonWriter member(2);
        write(&member, element);
        pairs.beginObject();
        pairs.key(QStringLiteral("first"));
        pairs.insert(member.take());
        pairs.endObject();
    }
    pairs.endArray();
    QJsonArray expected;
    for (const QJsonValue &element : elements) {
        // Wraps each element in an object with the one key "first", as the loop above does by
        // hand, so that Qt can write the reference.
        expected.append(QJsonObject{{"first", element}});
    }
    QCOMPARE(pairs.take(), indented(expected));
}

// Runs both data-driven tests without a graphical application, as they work on bytes in memory.
QTEST_GUILESS_MAIN(JsonWriterTest)

#include "tst_jsonwriter.moc"
